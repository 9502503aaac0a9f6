#include "platform/modules/PlatformModule.h"

#include "platform/modules/PlatformSha256.h"

#include <elf.h>
#include <fcntl.h>
#include <gmodule.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// the folder the running executable is in, with its slash
std::string ExecutableFolder() {
	char path[PATH_MAX];
	const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0) return std::string();
	const std::string executable(path, static_cast<size_t>(length));
	return executable.substr(0, executable.rfind('/') + 1);
}

bool ReadAt(int fd, void* buffer, size_t size, off_t offset) {
	char* into = static_cast<char*>(buffer);
	while (size > 0) {
		const ssize_t got = pread(fd, into, size, offset);
		if (got < 0 && errno == EINTR) continue;
		if (got <= 0) return false;
		into += got;
		size -= static_cast<size_t>(got);
		offset += got;
	}
	return true;
}

bool Refuse(std::string& reason, const std::string& why) {
	reason = why;
	return false;
}

// What the loader maps of an ELF object: its header and program headers.
struct MappedParts {
	Elf64_Ehdr header;
	std::vector<Elf64_Phdr> segments;

	// the bytes the build's digest covers
	uint64_t Length() const {
		uint64_t length = sizeof(header) + segments.size() * sizeof(Elf64_Phdr);
		// each within the file, at most 65,535 of them: no sum can wrap
		for (const Elf64_Phdr& segment : segments) {
			if (segment.p_type == PT_LOAD) length += segment.p_filesz;
		}
		return length;
	}
};

enum class Layout { NOT_ELF, PAST_THE_END, WITHIN };

// The linker writes the section headers last, and stripping keeps them at
// the end: a file that holds them whole is not cut short, and what its
// headers place past its end was put there by a damaged header.
bool HoldsSectionHeaders(const Elf64_Ehdr& header, uint64_t size) {
	return header.e_shoff != 0 && header.e_shnum != 0 && header.e_shoff <= size &&
		static_cast<uint64_t>(header.e_shnum) * header.e_shentsize <= size - header.e_shoff;
}

// What `placer` places past the file's end (`placed`, `length` bytes at
// `offset`), named as the damage it is; `cut` is the part a cut left short.
std::string PastTheEnd(const std::string& path, const MappedParts& parts, uint64_t size, const std::string& placer,
	const char* placed, const char* cut, uint64_t offset, uint64_t length) {
	if (HoldsSectionHeaders(parts.header, size)) {
		return path + " is damaged: " + placer + " places " + placed + " of " + std::to_string(length) +
			" bytes at byte " + std::to_string(offset) + ", past the end of its " + std::to_string(size) + " bytes";
	}
	return path + " is cut short: " + cut + " end at byte " + std::to_string(offset + length) + " of " +
		std::to_string(size);
}

// The file's ELF header and program headers; PAST_THE_END, with the reason,
// when the program headers or a loadable segment reach past its `size` bytes.
Layout ReadMappedParts(int fd, const std::string& path, uint64_t size, MappedParts& parts, std::string& reason) {
	Elf64_Ehdr& header = parts.header;
	if (!ReadAt(fd, &header, sizeof(header), 0) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
		header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr)) {
		return Layout::NOT_ELF;
	}
	const uint64_t tableLength = static_cast<uint64_t>(header.e_phnum) * sizeof(Elf64_Phdr);
	if (header.e_phoff > size || tableLength > size - header.e_phoff) {
		reason = PastTheEnd(path, parts, size, "its ELF header", "its program headers", "its program headers",
			header.e_phoff, tableLength);
		return Layout::PAST_THE_END;
	}
	parts.segments.resize(header.e_phnum);
	if (!ReadAt(fd, parts.segments.data(), tableLength, static_cast<off_t>(header.e_phoff))) return Layout::NOT_ELF;
	for (size_t index = 0; index < parts.segments.size(); ++index) {
		const Elf64_Phdr& segment = parts.segments[index];
		if (segment.p_type != PT_LOAD) continue;
		if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) {
			reason = PastTheEnd(path, parts, size, "its program header " + std::to_string(index), "a loadable segment",
				"its loadable segments", segment.p_offset, segment.p_filesz);
			return Layout::PAST_THE_END;
		}
	}
	return Layout::WITHIN;
}

// The SHA-256 of what the loader maps, in lowercase hex: the ELF header
// without its section-header fields, which stripping rewrites, the program
// headers and each loadable segment's bytes, with those fields and the note
// segments as zeros where a segment holds them (packagers' tools may write
// another build id there). Empty when the file cannot be read.
std::string HashMappedParts(int fd, const MappedParts& parts) {
	Elf64_Ehdr header = parts.header;
	header.e_shoff = 0;
	header.e_shnum = 0;
	header.e_shstrndx = 0;
	// the byte ranges set aside, [first, second)
	std::vector<std::pair<uint64_t, uint64_t>> asideRanges = {
		{offsetof(Elf64_Ehdr, e_shoff), offsetof(Elf64_Ehdr, e_shoff) + sizeof(header.e_shoff)},
		{offsetof(Elf64_Ehdr, e_shnum), offsetof(Elf64_Ehdr, e_shstrndx) + sizeof(header.e_shstrndx)},
	};
	for (const Elf64_Phdr& note : parts.segments) {
		if (note.p_type == PT_NOTE) {
			asideRanges.emplace_back(note.p_offset, note.p_offset + std::min<uint64_t>(note.p_filesz, UINT64_MAX - note.p_offset));
		}
	}
	PlatformSha256 hash;
	hash.Update(&header, sizeof(header));
	hash.Update(parts.segments.data(), parts.segments.size() * sizeof(Elf64_Phdr));
	unsigned char block[65536];
	bool read = true;
	for (const Elf64_Phdr& segment : parts.segments) {
		if (segment.p_type != PT_LOAD) continue;
		for (uint64_t done = 0; read && done < segment.p_filesz;) {
			const uint64_t at = segment.p_offset + done;
			const size_t length = static_cast<size_t>(std::min<uint64_t>(sizeof(block), segment.p_filesz - done));
			read = ReadAt(fd, block, length, static_cast<off_t>(at));
			for (const auto& aside : asideRanges) {
				const uint64_t from = std::max(at, aside.first);
				const uint64_t to = std::min(at + length, aside.second);
				if (from < to) memset(block + (from - at), 0, static_cast<size_t>(to - from));
			}
			hash.Update(block, length);
			done += length;
		}
	}
	return read ? hash.HexDigest() : "";
}

std::string NotTheBuilds(const char* path) {
	return std::string(path) + " is not the module this program was built with: ";
}

// The modules loaded so far and the build's records of them; sounds and
// transfers may load theirs on other threads than the main one.
struct Loaded {
	std::mutex lock;
	// each module's table, or null, from its first load on
	std::map<std::string, const void*> tables;
	const PlatformModuleDigest* built = nullptr;
};

Loaded& Modules() {
	static Loaded loaded;
	return loaded;
}

} // namespace

void SetPlatformModuleDigests(const PlatformModuleDigest* digests) {
	Loaded& loaded = Modules();
	const std::lock_guard<std::mutex> lock(loaded.lock);
	loaded.built = digests;
}

bool DigestPlatformModuleFile(const char* path, uint64_t& mapped, std::string& sha256, std::string& reason) {
	const int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0) return Refuse(reason, std::string(path) + " cannot be read: " + strerror(errno));
	struct stat info;
	MappedParts parts;
	Layout layout = Layout::NOT_ELF;
	if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
		layout = ReadMappedParts(fd, path, static_cast<uint64_t>(info.st_size), parts, reason);
	}
	if (layout == Layout::NOT_ELF) reason = std::string(path) + " is no 64-bit ELF object";
	if (layout == Layout::WITHIN) {
		mapped = parts.Length();
		sha256 = HashMappedParts(fd, parts);
		if (sha256.empty()) {
			layout = Layout::NOT_ELF;
			reason = std::string(path) + " cannot be read";
		}
	}
	close(fd);
	return layout == Layout::WITHIN;
}

bool CheckPlatformModuleFile(const char* path, const PlatformModuleDigest* built, std::string& reason) {
	// Looked at before it is opened: opening a FIFO waits for a writer, for
	// ever. Not blocking all the same, should one take the file's place.
	struct stat info;
	if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
		return Refuse(reason, std::string(path) + " is not a regular file");
	}
	const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0) {
		// left to the loader, which says why
		if (!built) return true;
		return Refuse(reason, std::string(path) + " cannot be read: " + strerror(errno));
	}
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
		close(fd);
		return Refuse(reason, std::string(path) + " is not a regular file");
	}
	MappedParts parts;
	const Layout layout = ReadMappedParts(fd, path, static_cast<uint64_t>(info.st_size), parts, reason);
	bool sound = layout != Layout::PAST_THE_END;
	if (sound && built) {
		// the length first: hashing what is plainly another file is wasted
		const uint64_t mapped = layout == Layout::WITHIN ? parts.Length() : 0;
		if (layout == Layout::NOT_ELF) {
			sound = Refuse(reason, NotTheBuilds(path) + "it is no 64-bit ELF object");
		} else if (mapped != built->mapped) {
			sound = Refuse(reason, NotTheBuilds(path) + "what it maps holds " + std::to_string(mapped) +
				" bytes, where the build's holds " + std::to_string(built->mapped));
		} else {
			const std::string digest = HashMappedParts(fd, parts);
			if (digest != built->sha256) {
				sound = Refuse(reason, NotTheBuilds(path) + "what it maps has SHA-256 " +
					(digest.empty() ? "unreadable" : digest) + ", where the build's has " + built->sha256);
			}
		}
	}
	close(fd);
	return sound;
}

const void* LoadPlatformModule(const char* name, const char* entry, const void* (*linked)()) {
	Loaded& loaded = Modules();
	const std::lock_guard<std::mutex> lock(loaded.lock);
	const auto found = loaded.tables.find(name);
	if (found != loaded.tables.end()) return found->second;
	const void*& table = loaded.tables[name];
	if (linked) {
		table = linked();
		return table;
	}
	// beside the executable in the build tree; under the library folder once installed
	const std::string file = std::string("kivo-") + name + ".so";
	const std::string folder = ExecutableFolder();
	const std::string folders[] = {folder, folder + KIVO_MODULE_DIR_FROM_BINARY "/"};
	// only the build this program was linked with is mapped: any other may
	// crash on first use, past anything a look at its headers can tell
	const PlatformModuleDigest* built = nullptr;
	for (const PlatformModuleDigest* digest = loaded.built; digest && digest->name && !built; ++digest) {
		if (strcmp(digest->name, name) == 0) built = digest;
	}
	std::string reason;
	bool present = false;
	for (const std::string& place : folders) {
		const std::string candidate = place + file;
		if (access(candidate.c_str(), F_OK) != 0) continue;
		present = true;
		if (!built) {
			reason = candidate + " is not a module this program was built with";
			continue;
		}
		if (!CheckPlatformModuleFile(candidate.c_str(), built, reason)) continue;
		// Through GModule, as GStreamer loads its plugins on its threads: the
		// libraries' constructors open modules too, and taking GModule's lock
		// before the loader's, as they do, cannot deadlock with them. Kept for
		// the process: its objects and GLib's types live as long.
		GModule* handle = g_module_open(candidate.c_str(), G_MODULE_BIND_LOCAL);
		if (!handle) {
			reason = g_module_error();
			continue;
		}
		g_module_make_resident(handle);
		gpointer function = nullptr;
		if (g_module_symbol(handle, entry, &function) && function) {
			table = reinterpret_cast<const void* (*)()>(function)();
		}
		if (!table) reason = candidate + " has no entry " + entry;
		break;
	}
	if (!present) {
		reason = file + " is missing: looked for in " + folders[0].substr(0, folders[0].size() - 1) + " and " +
			folders[1].substr(0, folders[1].size() - 1);
	}
	if (!table) fprintf(stderr, "kivo: the %s layer is not available: %s\n", name, reason.c_str());
	return table;
}
