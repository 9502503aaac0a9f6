#include "platform/modules/PlatformModule.h"

#include <elf.h>
#include <fcntl.h>
#include <gmodule.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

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

std::string CutShort(const std::string& path, const char* what, uint64_t end, uint64_t size) {
	return path + " is cut short: " + what + " end at byte " + std::to_string(end) + " of " + std::to_string(size);
}

bool Refuse(std::string& reason, const std::string& why) {
	reason = why;
	return false;
}

// False, with the reason, when an ELF object's program headers or loadable
// segments reach past the end of its `size` bytes.
bool Whole(int fd, const std::string& path, uint64_t size, std::string& reason) {
	Elf64_Ehdr header;
	if (!ReadAt(fd, &header, sizeof(header), 0) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
		header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr)) {
		return true;
	}
	// in 64 bits, so no offset the file declares can wrap
	const uint64_t headersEnd = header.e_phoff + static_cast<uint64_t>(header.e_phnum) * sizeof(Elf64_Phdr);
	if (header.e_phoff > size || headersEnd > size) {
		return Refuse(reason, CutShort(path, "its program headers", headersEnd, size));
	}
	for (uint16_t index = 0; index < header.e_phnum; ++index) {
		Elf64_Phdr segment;
		if (!ReadAt(fd, &segment, sizeof(segment), static_cast<off_t>(header.e_phoff + index * sizeof(segment)))) {
			break;
		}
		if (segment.p_type != PT_LOAD) continue;
		const uint64_t segmentEnd = segment.p_offset + segment.p_filesz;
		if (segment.p_offset > size || segment.p_filesz > size || segmentEnd > size) {
			return Refuse(reason, CutShort(path, "its loadable segments", segmentEnd, size));
		}
	}
	return true;
}

// The SHA-256 of the file's bytes in lowercase hex; empty when it cannot be read.
std::string Sha256(int fd) {
	GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
	unsigned char block[65536];
	off_t offset = 0;
	ssize_t got = 0;
	while ((got = pread(fd, block, sizeof(block), offset)) != 0) {
		if (got < 0 && errno == EINTR) continue;
		if (got < 0) break;
		g_checksum_update(checksum, block, got);
		offset += got;
	}
	std::string digest = got == 0 ? g_checksum_get_string(checksum) : "";
	g_checksum_free(checksum);
	return digest;
}

} // namespace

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
	const uint64_t size = static_cast<uint64_t>(info.st_size);
	bool sound = Whole(fd, path, size, reason);
	if (sound && built) {
		const std::string digest = Sha256(fd);
		if (size != built->size || digest != built->sha256) {
			sound = Refuse(reason, std::string(path) + " is not the module this program was built with: " +
				std::to_string(size) + " bytes, SHA-256 " + (digest.empty() ? "unreadable" : digest) +
				", where the build's has " + std::to_string(built->size) + " bytes, SHA-256 " + built->sha256);
		}
	}
	close(fd);
	return sound;
}

const void* LoadPlatformModule(const char* name, const char* entry, const void* (*linked)()) {
	// each module's table, or null, from its first load on; sounds and
	// transfers may load theirs on other threads than the main one
	static std::mutex loading;
	static std::map<std::string, const void*> modules;
	const std::lock_guard<std::mutex> lock(loading);
	const auto found = modules.find(name);
	if (found != modules.end()) return found->second;
	const void*& table = modules[name];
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
	for (const PlatformModuleDigest* digest = KivoPlatformModuleDigests ? KivoPlatformModuleDigests() : nullptr;
		 digest && digest->name && !built; ++digest) {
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
