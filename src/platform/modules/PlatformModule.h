#ifndef PLATFORM_MODULE_H
#define PLATFORM_MODULE_H

#include <cstdint>
#include <string>

// The platform layers that bring large libraries with them (the web view's
// GTK and WebKit, movies' GStreamer, location's GeoClue, HTTP's libcurl and
// its TLS libraries) are modules of
// their own, loaded when a game first uses one: a game that uses none starts
// without them. Each module hands over one table of entry points, which the
// engine takes from the accessor beside it (platform/curl/PlatformCurl.h and
// the like).

// A module as the build made it: its size and SHA-256 (lowercase hex).
struct PlatformModuleDigest {
	const char* name;
	uint64_t size;
	const char* sha256;
};

// The modules the executable was built with, recorded when it was linked;
// the list ends with a null name. Programs that link the layers have none.
extern "C" const PlatformModuleDigest* KivoPlatformModuleDigests() __attribute__((weak));

// The table of module `name` (kivo-<name>.so): the one linked into the
// program when `linked` is (test programs link the layers themselves), else
// the module's, loaded once from beside the executable or from the installed
// module folder. Null when it cannot be loaded; the reason is on standard
// error, once. The module's engine references resolve to the executable's.
const void* LoadPlatformModule(const char* name, const char* entry, const void* (*linked)());

// False, with the reason, when the file at `path` is not one to map: no
// regular file (a FIFO would block its reader for ever), an ELF object whose
// program headers or loadable segments reach past its end (a module cut
// short faults on first touch of the missing pages), or, when `built` is
// given, a file of another size or digest than the build's (a module damaged
// inside its size crashes on first use). Without `built`, files that are no
// 64-bit ELF object pass, for the loader to refuse with its reason, and so
// does a missing one.
bool CheckPlatformModuleFile(const char* path, const PlatformModuleDigest* built, std::string& reason);

// The typed form: `Table` is the module's entry table, `Entry` its entry point.
template <typename Table>
const Table* LoadPlatformModule(const char* name, const char* entryName, const Table* (*entry)()) {
	return static_cast<const Table*>(
		LoadPlatformModule(name, entryName, reinterpret_cast<const void* (*)()>(entry)));
}

#endif
