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
// header (its section-header fields and program-header count set aside), the
// program headers and the bytes of each loadable segment (notes set aside).
// Stripping, as packagers do, keeps these; any damage that crashes on first
// use lies in them. `mapped` is their length, `sha256` their digest
// (lowercase hex). The read-only range after relocation is compared on its
// own (`relro`, the digest of its program header; empty when the build has
// none): removing a section with objcopy drops that header, and a module
// without it only goes unprotected.
struct PlatformModuleDigest {
	const char* name;
	uint64_t mapped;
	const char* sha256;
	const char* relro;
};

// Hands over the modules the executable was built with, recorded when it was
// linked (the list ends with a null name), before the first module loads.
// Without them, as in programs that link the layers, no module is mapped.
// Called first thing: it also notes the executable's folder, which, without
// /proc, is found from the path the program was started by, relative to the
// folder it was started in.
void SetPlatformModuleDigests(const PlatformModuleDigest* digests);

// The digest of the module at `path` as the build records it; false, with
// the reason, when it is no 64-bit ELF object one could map.
bool DigestPlatformModuleFile(
	const char* path, uint64_t& mapped, std::string& sha256, std::string& relro, std::string& reason);

// The table of module `name` (kivo-<name>.so): the one linked into the
// program when `linked` is (test programs link the layers themselves), else
// the module's, loaded once from beside the executable or from the installed
// module folder. Null when it cannot be loaded; the reason is on standard
// error, once. The module's engine references resolve to the executable's.
// What is loaded is the file that was checked, through its open descriptor
// (or, without /proc, a private copy of it): a module renamed into place
// since, as a package upgrade does, is not mapped unchecked.
const void* LoadPlatformModule(const char* name, const char* entry, const void* (*linked)());

// For tests: `checked` is called with a module's path once the file is
// checked, before it is loaded.
void SetPlatformModuleCheckedHook(void (*checked)(const char* path));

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
