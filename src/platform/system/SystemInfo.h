#ifndef SYSTEM_INFO_H
#define SYSTEM_INFO_H

#include "qx-util/streams/STLString.h"

#include <cstddef>
#include <vector>

// What the host tells scripts about the machine and where it keeps an
// application's files, read from the environment and the kernel. Every
// value that comes from outside is bounded before it is handed on.
namespace SystemInfo {

// A locale's codes; empty when absent.
struct LocaleCodes {
	STLString language;
	STLString country;
};

// From the first set of LC_ALL, LC_MESSAGES and LANG, as the C library
// picks them: "de_AT.UTF-8" gives "de" and "AT"; C and POSIX give neither;
// a code that is not 2 or 3 ASCII letters is absent.
LocaleCodes ParseLocaleCodes(const char* lcAll, const char* lcMessages, const char* lang);
LocaleCodes CurrentLocaleCodes();

// The name of an application's own folders, the one place that names them:
// the app ID when it is a plain name ([A-Za-z0-9._-], not "." or ".."),
// else the game folder's last name made one (so no path leaves the folders
// it is joined to) with "-" and a hash of the folder's path in 8 hex digits
// (so games in folders of the same name keep apart).
STLString AppFolderName(const char* appID, const char* gameFolder);

// $XDG_DATA_HOME and $XDG_CACHE_HOME when absolute, else their defaults
// under $HOME; empty when neither is known.
STLString DataHome();
STLString CacheHome();

bool IsUuid(const char* text, size_t length);
// The identifier kept in the file at `path`: read when it holds one UUID
// (and a line end); else the one kept at `formerPath` (may be empty), moved
// here; else a new random one. Stored under a name of its own, flushed to
// disk and put in place only where nothing is yet, or an empty file (what
// a power loss can leave), so runs that start together agree on the first
// one stored (folders made, mode 0600). Whatever else is there is never
// replaced, and a symbolic link there is never followed, to read or write.
// When it cannot be kept, `failure` says why and the identifier is returned
// all the same; `keptAt` then names the former file it stays in, or is
// empty when it is this run's.
STLString ReadOrMakeDeviceId(
	const STLString& path, const STLString& formerPath, STLString& failure, STLString& keptAt);

STLString HostName();
STLString KernelVersion();
// the machine's hardware name, as uname reports it ("x86_64")
STLString MachineName();

// One address of a network interface.
struct InterfaceAddress {
	STLString name;
	bool ipv6 = false;
	// the address as text, dotted IPv4 or IPv6
	STLString text;
};
// The machine's IPv4 and IPv6 interface addresses in the kernel's order;
// false when they cannot be listed.
bool ListInterfaceAddresses(std::vector<InterfaceAddress>& addresses);

// Reads a file of at most limit bytes; false when it does not open, is not
// a regular file or special file of the kernel, or is larger.
bool ReadSmallFile(const char* path, size_t limit, STLString& text);
// Makes the folder and its parents (mode 0700 for new ones); true when it exists afterwards.
bool MakeFolders(const STLString& path);

} // namespace SystemInfo

#endif
