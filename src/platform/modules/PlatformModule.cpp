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

} // namespace

bool CheckPlatformModuleFile(const char* path, std::string& reason) {
	const int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0) return true;
	struct stat info;
	Elf64_Ehdr header;
	bool sound = true;
	if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadAt(fd, &header, sizeof(header), 0) &&
		memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
		header.e_phentsize == sizeof(Elf64_Phdr)) {
		const uint64_t size = static_cast<uint64_t>(info.st_size);
		// in 64 bits, so no offset the file declares can wrap
		const uint64_t headersEnd = header.e_phoff + static_cast<uint64_t>(header.e_phnum) * sizeof(Elf64_Phdr);
		if (header.e_phoff > size || headersEnd > size) {
			reason = CutShort(path, "its program headers", headersEnd, size);
			sound = false;
		}
		for (uint16_t index = 0; sound && index < header.e_phnum; ++index) {
			Elf64_Phdr segment;
			if (!ReadAt(fd, &segment, sizeof(segment), static_cast<off_t>(header.e_phoff + index * sizeof(segment)))) {
				break;
			}
			if (segment.p_type != PT_LOAD) continue;
			const uint64_t segmentEnd = segment.p_offset + segment.p_filesz;
			if (segment.p_offset > size || segment.p_filesz > size || segmentEnd > size) {
				reason = CutShort(path, "its loadable segments", segmentEnd, size);
				sound = false;
			}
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
	std::string reason;
	bool present = false;
	for (const std::string& place : folders) {
		const std::string candidate = place + file;
		if (access(candidate.c_str(), F_OK) != 0) continue;
		present = true;
		if (!CheckPlatformModuleFile(candidate.c_str(), reason)) continue;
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
