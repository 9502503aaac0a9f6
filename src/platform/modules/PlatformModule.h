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

// A module as the build made it, by what the loader maps of it: the ELF
// header (its section-header fields set aside), the program headers and the
// bytes of each loadable segment (note segments set aside). Stripping, as
// packagers do, keeps these; any damage that crashes on first use lies in
// them. `mapped` is their length, `sha256` their digest (lowercase hex).
struct PlatformModuleDigest {
	const char* name;
	uint64_t mapped;
	const char* sha256;
};

// Hands over the modules the executable was built with, recorded when it was
// linked (the list ends with a null name), before the first module loads.
// Without them, as in programs that link the layers, no module is mapped.
void SetPlatformModuleDigests(const PlatformModuleDigest* digests);

// The digest of the module at `path` as the build records it; false, with
// the reason, when it is no 64-bit ELF object one could map.
bool DigestPlatformModuleFile(const char* path, uint64_t& mapped, std::string& sha256, std::string& reason);

// The table of module `name` (kivo-<name>.so): the one linked into the
// program when `linked` is (test programs link the layers themselves), else
// the module's, loaded once from beside the executable or from the installed
// module folder. Null when it cannot be loaded; the reason is on standard
// error, once. The module's engine references resolve to the executable's.
const void* LoadPlatformModule(const char* name, const char* entry, const void* (*linked)());

// False, with the reason, when the file at `path` is not one to map: no
// regular file (a FIFO would block its reader for ever), an ELF object whose
// program headers or loadable segments reach past its end (a module cut
// short faults on first touch of the missing pages; one whose headers are
// damaged, at random places), or, when `built` is given, one whose mapped
// parts are not the build's (a module damaged inside its size crashes on
// first use): their length is compared first, their digest only when it
// agrees. Without `built`, files that are no 64-bit ELF object pass, for the
// loader to refuse with its reason, and so does a missing one.
bool CheckPlatformModuleFile(const char* path, const PlatformModuleDigest* built, std::string& reason);

// The typed form: `Table` is the module's entry table, `Entry` its entry point.
template <typename Table>
const Table* LoadPlatformModule(const char* name, const char* entryName, const Table* (*entry)()) {
	return static_cast<const Table*>(
		LoadPlatformModule(name, entryName, reinterpret_cast<const void* (*)()>(entry)));
}

#endif
