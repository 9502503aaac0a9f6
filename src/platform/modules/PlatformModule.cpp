#include "platform/modules/PlatformModule.h"

#include "platform/modules/PlatformSha256.h"

#include <elf.h>
#include <fcntl.h>
#include <gmodule.h>
#include <limits.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The folder the running executable is in, with its slash; empty, with the
// reason, when it cannot be told. Without /proc, the path the program was
// started by, resolved from the folder it was started in.
std::string ExecutableFolder(std::string& why) {
	char path[PATH_MAX];
	const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length > 0) {
		const std::string executable(path, static_cast<size_t>(length));
		return executable.substr(0, executable.rfind('/') + 1);
	}
	const std::string unread = strerror(errno);
	const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
	if (started && realpath(started, path)) {
		const std::string executable(path);
		return executable.substr(0, executable.rfind('/') + 1);
	}
	why = "the executable's folder is unknown: /proc/self/exe cannot be read (" + unread +
		"), nor the path the program was started by resolved (" + strerror(started ? errno : ENOENT) + ")";
	return std::string();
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

	// The program headers the digest covers, as the loader reads them: notes
	// are set aside (packagers' tools rewrite or drop them; `NoteOutsideMapped`
	// checks where they point), and so is the read-only range after relocation
	// (see PlatformModuleDigest); the stack's alignment, which the loader
	// does not read, is zero.
	std::vector<Elf64_Phdr> Hashed() const {
		std::vector<Elf64_Phdr> hashed;
		for (const Elf64_Phdr& segment : segments) {
			if (segment.p_type == PT_NOTE || segment.p_type == PT_GNU_RELRO) continue;
			hashed.push_back(segment);
			if (segment.p_type == PT_GNU_STACK) hashed.back().p_align = 0;
		}
		return hashed;
	}

	// the digest of the read-only range's program headers; empty without one
	std::string Relro() const {
		PlatformSha256 hash;
		bool any = false;
		for (const Elf64_Phdr& segment : segments) {
			if (segment.p_type != PT_GNU_RELRO) continue;
			hash.Update(&segment, sizeof(segment));
			any = true;
		}
		return any ? hash.HexDigest() : std::string();
	}

	// the bytes the build's digest covers
	uint64_t Length() const {
		uint64_t length = sizeof(header) + Hashed().size() * sizeof(Elf64_Phdr);
		// each within the file, at most 65,535 of them: no sum can wrap
		for (const Elf64_Phdr& segment : segments) {
			if (segment.p_type == PT_LOAD) length += segment.p_filesz;
		}
		return length;
	}

	// where the last byte the loader reads ends
	uint64_t Extent() const {
		uint64_t extent = header.e_phoff + segments.size() * sizeof(Elf64_Phdr);
		for (const Elf64_Phdr& segment : segments) {
			if (segment.p_type == PT_LOAD) extent = std::max(extent, segment.p_offset + segment.p_filesz);
		}
		return std::max<uint64_t>(extent, sizeof(header));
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
// An end no file can reach (past the largest offset, or wrapping) is damage
// too, whatever the section headers say.
std::string PastTheEnd(const std::string& path, const MappedParts& parts, uint64_t size, const std::string& placer,
	const char* placed, const char* cut, uint64_t offset, uint64_t length) {
	const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
	if (HoldsSectionHeaders(parts.header, size) || offset > largest || length > largest - offset) {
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
// without its section-header fields, which stripping rewrites, and its count
// of program headers, the program headers the digest covers and each
// loadable segment's bytes, with the headers and the notes as zeros where a
// segment holds them (packagers' tools may write another build id or drop
// it; a note moved over other bytes zeroes them, which changes the digest).
// Empty when the file cannot be read.
std::string HashMappedParts(int fd, const MappedParts& parts) {
	Elf64_Ehdr header = parts.header;
	header.e_phnum = 0;
	header.e_shoff = 0;
	header.e_shentsize = 0;
	header.e_shnum = 0;
	header.e_shstrndx = 0;
	const std::vector<Elf64_Phdr> hashed = parts.Hashed();
	// the byte ranges set aside, [first, second)
	std::vector<std::pair<uint64_t, uint64_t>> asideRanges = {
		{0, sizeof(header)},
		{header.e_phoff, header.e_phoff + parts.segments.size() * sizeof(Elf64_Phdr)},
	};
	for (const Elf64_Phdr& note : parts.segments) {
		if (note.p_type == PT_NOTE) {
			asideRanges.emplace_back(note.p_offset, note.p_offset + std::min<uint64_t>(note.p_filesz, UINT64_MAX - note.p_offset));
		}
	}
	PlatformSha256 hash;
	hash.Update(&header, sizeof(header));
	hash.Update(hashed.data(), hashed.size() * sizeof(Elf64_Phdr));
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

// A note the loader reads (its property notes) outside what it maps would
// be read from no page at all.
bool NoteOutsideMapped(const char* path, const MappedParts& parts, std::string& reason) {
	for (size_t index = 0; index < parts.segments.size(); ++index) {
		const Elf64_Phdr& note = parts.segments[index];
		if (note.p_type != PT_NOTE || note.p_memsz == 0) continue;
		const bool inside = std::any_of(parts.segments.begin(), parts.segments.end(), [&note](const Elf64_Phdr& load) {
			return load.p_type == PT_LOAD && note.p_vaddr >= load.p_vaddr && note.p_memsz <= load.p_memsz &&
				note.p_vaddr - load.p_vaddr <= load.p_memsz - note.p_memsz;
		});
		if (!inside) {
			reason = std::string(path) + " is damaged: its program header " + std::to_string(index) + " places a note of " +
				std::to_string(note.p_memsz) + " bytes at address " + std::to_string(note.p_vaddr) + ", outside what it maps";
			return true;
		}
	}
	return false;
}

// The module at `path` opened and checked as CheckPlatformModuleFile says;
// when it is sound, `fd` is left open on the very file checked (-1 if it
// could not be opened and is left to the loader) and `extent` is where what
// the loader reads of it ends.
bool OpenCheckedModule(
	const char* path, const PlatformModuleDigest* built, int& fd, uint64_t& extent, std::string& reason) {
	fd = -1;
	// Looked at before it is opened: opening a FIFO waits for a writer, for
	// ever. Not blocking all the same, should one take the file's place.
	struct stat info;
	if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
		return Refuse(reason, std::string(path) + " is not a regular file");
	}
	const int opened = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (opened < 0) {
		// left to the loader, which says why
		if (!built) return true;
		return Refuse(reason, std::string(path) + " cannot be read: " + strerror(errno));
	}
	if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
		close(opened);
		return Refuse(reason, std::string(path) + " is not a regular file");
	}
	MappedParts parts;
	const Layout layout = ReadMappedParts(opened, path, static_cast<uint64_t>(info.st_size), parts, reason);
	bool sound = layout != Layout::PAST_THE_END;
	if (sound && built) {
		// the length first: hashing what is plainly another file is wasted
		const uint64_t mapped = layout == Layout::WITHIN ? parts.Length() : 0;
		const std::string relro = layout == Layout::WITHIN ? parts.Relro() : std::string();
		if (layout == Layout::NOT_ELF) {
			sound = Refuse(reason, NotTheBuilds(path) + "it is no 64-bit ELF object");
		} else if (mapped != built->mapped) {
			sound = Refuse(reason, NotTheBuilds(path) + "what it maps holds " + std::to_string(mapped) +
				" bytes, where the build's holds " + std::to_string(built->mapped));
		} else if (NoteOutsideMapped(path, parts, reason)) {
			sound = false;
		} else if (!relro.empty() && relro != built->relro) {
			sound = Refuse(reason, NotTheBuilds(path) + "its read-only range after relocation is another");
		} else {
			const std::string digest = HashMappedParts(opened, parts);
			if (digest != built->sha256) {
				sound = Refuse(reason, NotTheBuilds(path) + "what it maps has SHA-256 " +
					(digest.empty() ? "unreadable" : digest) + ", where the build's has " + built->sha256);
			}
		}
	}
	if (!sound) {
		close(opened);
		return false;
	}
	fd = opened;
	extent = layout == Layout::WITHIN ? parts.Extent() : static_cast<uint64_t>(info.st_size);
	return true;
}

// "/proc/<pid>/fd/<fd>" when it names the very file open at `fd`, else
// empty. By the process's number, not "self": debuggers and symbolizers
// read the loader's names from other processes.
std::string DescriptorPath(int fd) {
	const std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
	struct stat named, open;
	if (stat(path.c_str(), &named) != 0 || fstat(fd, &open) != 0 || named.st_dev != open.st_dev ||
		named.st_ino != open.st_ino) {
		return std::string();
	}
	return path;
}

// Without /proc no name reaches an open file: a copy of what the loader
// reads of it, in a folder of this process's own. The copy's path (the
// caller removes it and `folder` once it is mapped), or empty with the reason.
std::string PrivateCopy(int fd, uint64_t extent, const std::string& file, std::string& folder, std::string& why) {
	const char* temporary = getenv("TMPDIR");
	std::string pattern = std::string(temporary && temporary[0] == '/' ? temporary : "/tmp") + "/kivo-module-XXXXXX";
	if (!mkdtemp(&pattern[0])) {
		why = "no private folder can be made in " + pattern.substr(0, pattern.rfind('/')) + ": " + strerror(errno);
		return std::string();
	}
	folder = pattern;
	const std::string copy = folder + "/" + file;
	const int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
	bool copied = out >= 0;
	char block[65536];
	for (uint64_t done = 0; copied && done < extent;) {
		const size_t length = static_cast<size_t>(std::min<uint64_t>(sizeof(block), extent - done));
		copied = ReadAt(fd, block, length, static_cast<off_t>(done));
		for (size_t written = 0; copied && written < length;) {
			const ssize_t put = write(out, block + written, length - written);
			if (put < 0 && errno == EINTR) continue;
			copied = put > 0;
			if (copied) written += static_cast<size_t>(put);
		}
		done += length;
	}
	if (out >= 0 && close(out) != 0) copied = false;
	if (!copied) {
		why = "no private copy can be written in " + folder + ": " + strerror(errno);
		unlink(copy.c_str());
		rmdir(folder.c_str());
		folder.clear();
		return std::string();
	}
	return copy;
}

// `text` with the loader's name for a module in it replaced by the module's path
std::string Renamed(std::string text, const std::string& name, const std::string& path) {
	const size_t at = name.empty() ? std::string::npos : text.find(name);
	if (at != std::string::npos) text.replace(at, name.size(), path);
	return text;
}

// Maps the checked module open at `fd` (`extent` bytes read of it, from
// `path`), as that very file: a module renamed into the path since is not
// what is mapped. Through GModule, as GStreamer loads its plugins on its
// threads: the libraries' constructors open modules too, and taking
// GModule's lock before the loader's, as they do, cannot deadlock with them.
GModule* MapCheckedModule(int fd, uint64_t extent, const std::string& path, const std::string& file, std::string& reason) {
	std::string name = DescriptorPath(fd), folder, why;
	if (name.empty()) name = PrivateCopy(fd, extent, file, folder, why);
	GModule* handle = name.empty() ? nullptr : g_module_open(name.c_str(), G_MODULE_BIND_LOCAL);
	if (!handle && !name.empty()) reason = Renamed(g_module_error(), name, path);
	if (!folder.empty()) {
		// once mapped, the copy's name is not needed
		unlink(name.c_str());
		rmdir(folder.c_str());
	}
	if (!handle && (name.empty() || !folder.empty())) {
		// without /proc and a private copy that maps (a temporary folder
		// mounted noexec): the checked path, as it now is
		handle = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
		if (!handle) {
			reason = g_module_error();
		} else {
			fprintf(stderr, "kivo: %s is loaded by its name, not as checked: /proc is not mounted, and %s\n",
				path.c_str(), why.empty() ? ("its private copy cannot be mapped (" + reason + ")").c_str() : why.c_str());
		}
	}
	// The loader knows its objects by name, and a descriptor number used
	// again would name this module: the descriptor stays open as long as the
	// module stays mapped, which is for the process.
	if (!handle || name.empty() || !folder.empty()) close(fd);
	return handle;
}

// The modules loaded so far and the build's records of them; sounds and
// transfers may load theirs on other threads than the main one.
struct Loaded {
	std::mutex lock;
	// each module's table, or null, from its first load on
	std::map<std::string, const void*> tables;
	const PlatformModuleDigest* built = nullptr;
	// the executable's folder, once found, or why it cannot be
	bool placed = false;
	std::string folder;
	std::string unplaced;
	void (*checked)(const char* path) = nullptr;

	void Place() {
		unplaced.clear();
		folder = ExecutableFolder(unplaced);
		placed = true;
	}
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
	// before the run changes folder, which a relative starting path is relative to
	loaded.Place();
}

void SetPlatformModuleCheckedHook(void (*checked)(const char* path)) {
	Loaded& loaded = Modules();
	const std::lock_guard<std::mutex> lock(loaded.lock);
	loaded.checked = checked;
}

bool DigestPlatformModuleFile(
	const char* path, uint64_t& mapped, std::string& sha256, std::string& relro, std::string& reason) {
	const int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0) return Refuse(reason, std::string(path) + " cannot be read: " + strerror(errno));
	struct stat info;
	MappedParts parts;
	Layout layout = Layout::NOT_ELF;
	if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
		layout = ReadMappedParts(fd, path, static_cast<uint64_t>(info.st_size), parts, reason);
	}
	if (layout == Layout::NOT_ELF) reason = std::string(path) + " is no 64-bit ELF object";
	// what the check refuses is never recorded as the build's
	if (layout == Layout::WITHIN && NoteOutsideMapped(path, parts, reason)) layout = Layout::NOT_ELF;
	if (layout == Layout::WITHIN) {
		mapped = parts.Length();
		sha256 = HashMappedParts(fd, parts);
		relro = parts.Relro();
		if (sha256.empty()) {
			layout = Layout::NOT_ELF;
			reason = std::string(path) + " cannot be read";
		}
	}
	close(fd);
	return layout == Layout::WITHIN;
}

bool CheckPlatformModuleFile(const char* path, const PlatformModuleDigest* built, std::string& reason) {
	int fd = -1;
	uint64_t extent = 0;
	const bool sound = OpenCheckedModule(path, built, fd, extent, reason);
	if (fd >= 0) close(fd);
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
	if (!loaded.placed) loaded.Place();
	// beside the executable in the build tree; under the library folder once installed
	const std::string file = std::string("kivo-") + name + ".so";
	const std::string& folder = loaded.folder;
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
		if (folder.empty() || access(candidate.c_str(), F_OK) != 0) continue;
		present = true;
		if (!built) {
			reason = candidate + " is not a module this program was built with";
			continue;
		}
		int fd = -1;
		uint64_t extent = 0;
		if (!OpenCheckedModule(candidate.c_str(), built, fd, extent, reason)) continue;
		if (loaded.checked) loaded.checked(candidate.c_str());
		// kept for the process: its objects and GLib's types live as long
		GModule* handle = MapCheckedModule(fd, extent, candidate, file, reason);
		if (!handle) continue;
		g_module_make_resident(handle);
		gpointer function = nullptr;
		if (g_module_symbol(handle, entry, &function) && function) {
			table = reinterpret_cast<const void* (*)()>(function)();
		}
		if (!table) reason = candidate + " has no entry " + entry;
		break;
	}
	if (folder.empty()) {
		reason = file + " cannot be looked for: " + loaded.unplaced;
	} else if (!present) {
		reason = file + " is missing: looked for in " + folders[0].substr(0, folders[0].size() - 1) + " and " +
			folders[1].substr(0, folders[1].size() - 1);
	}
	if (!table) fprintf(stderr, "kivo: the %s layer is not available: %s\n", name, reason.c_str());
	return table;
}
