#include "platform/modules/PlatformModule.h"

#include <gmodule.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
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

} // namespace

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
	std::string reason;
	for (const std::string& candidate : {folder + file, folder + KIVO_MODULE_DIR_FROM_BINARY "/" + file}) {
		// Through GModule, as GStreamer loads its plugins on its threads: the
		// libraries' constructors open modules too, and taking GModule's lock
		// before the loader's, as they do, cannot deadlock with them. Kept for
		// the process: its objects and GLib's types live as long.
		GModule* handle = g_module_open(candidate.c_str(), G_MODULE_BIND_LOCAL);
		if (!handle) {
			if (reason.empty() || access(candidate.c_str(), F_OK) == 0) reason = g_module_error();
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
	if (!table) fprintf(stderr, "kivo: the %s layer is not available: %s\n", name, reason.c_str());
	return table;
}
