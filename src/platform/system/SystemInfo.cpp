#include "platform/system/SystemInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace SystemInfo {

namespace {

bool IsLetters(const STLString& code) {
	if (code.size() < 2 || code.size() > 3) return false;
	for (char c : code) {
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
	}
	return true;
}

bool IsPlainNameChar(char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
		c == '-';
}

bool IsPlainName(const STLString& name) {
	if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
	for (char c : name) {
		if (!IsPlainNameChar(c)) return false;
	}
	return true;
}

STLString XdgHome(const char* variable, const char* fallback) {
	const char* value = getenv(variable);
	if (value && value[0] == '/') return value;
	const char* home = getenv("HOME");
	if (!home || home[0] != '/') return STLString();
	return STLString(home) + fallback;
}

STLString NewUuid() {
	unsigned char bytes[16] = {};
	const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
	if (fd >= 0) {
		ssize_t got = read(fd, bytes, sizeof(bytes));
		(void)got;
		close(fd);
	}
	// version 4, variant 1
	bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
	bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
	char text[37];
	snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
		bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11],
		bytes[12], bytes[13], bytes[14], bytes[15]);
	return text;
}

bool ReadSmallFileOpenedWith(const char* path, int openFlags, size_t limit, STLString& text) {
	text.clear();
	const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | openFlags);
	if (fd < 0) return false;
	struct stat info;
	// a folder, pipe or device where a file was expected reads as none
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
		close(fd);
		return false;
	}
	char buffer[4096];
	bool ok = true;
	for (;;) {
		const ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR) continue;
		if (got < 0) {
			ok = false;
			break;
		}
		if (got == 0) break;
		if (text.size() + static_cast<size_t>(got) > limit) {
			ok = false;
			break;
		}
		text.append(buffer, static_cast<size_t>(got));
	}
	close(fd);
	if (!ok) text.clear();
	return ok;
}

// The identifier the file holds: one UUID, alone or on a line of its own
// (ended as on Linux or as on Windows). Never read through a link.
bool ReadDeviceId(const STLString& path, STLString& id) {
	STLString text;
	if (!ReadSmallFileOpenedWith(path.c_str(), O_NOFOLLOW, 64, text)) return false;
	if (!text.empty() && text.back() == '\n') {
		text.pop_back();
		if (!text.empty() && text.back() == '\r') text.pop_back();
	}
	if (!IsUuid(text.c_str(), text.size())) return false;
	id = text;
	return true;
}

// Reasons without an errno: the place is taken by something that is no
// identifier, or by a symbolic link.
const int kHoldsNoIdentifier = -1;
const int kIsLink = -2;

// An empty file in the identifier's place is what a power loss can leave
// of one: it holds nothing, and the identifier replaces it. Runs that find
// it together take turns on a lock of that file; only the first still finds
// it there and empty, the others then read what it put in its place.
// 0 when replaced, EAGAIN when it is no longer that empty file, else why not.
int ReplaceEmptyFile(const STLString& temporary, const STLString& path) {
	const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
	if (fd < 0) return errno == ENOENT ? EAGAIN : errno;
	// a file system without such locks has the check below made without one
	while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
	}
	struct stat opened;
	struct stat named;
	int error = EAGAIN;
	if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size == 0 &&
		lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
		error = rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
	}
	close(fd);
	return error;
}

// Puts the identifier written at `temporary` in place where nothing is yet,
// or only an empty file. 0 (another run's identifier may be there first) or
// the reason it cannot be kept.
int PlaceDeviceId(const STLString& temporary, const STLString& path) {
	// a few turns: each is lost only to another run that put one in place
	for (int attempt = 0; attempt < 4; ++attempt) {
		int error = renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
		// file systems without the flag: a hard link is placed only where no name is either
		if (error == EINVAL || error == ENOSYS) error = link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
		if (error != EEXIST) return error;
		struct stat info;
		if (lstat(path.c_str(), &info) != 0) {
			if (errno == ENOENT) continue;
			return errno;
		}
		if (S_ISLNK(info.st_mode)) return kIsLink;
		if (S_ISDIR(info.st_mode)) return EISDIR;
		if (S_ISREG(info.st_mode) && info.st_size == 0) {
			error = ReplaceEmptyFile(temporary, path);
			if (error != EAGAIN) return error;
			continue;
		}
		// Another run's identifier, or what is someone's (notes, a device)
		// and stays as it is. A file once there and not empty is never
		// replaced by a run, so what is read is what was seen.
		STLString kept;
		return ReadDeviceId(path, kept) ? 0 : kHoldsNoIdentifier;
	}
	return EAGAIN;
}

// Written under a name of this run's own and on the disk before it is put
// in place, so simultaneous first runs never mix their bytes nor overwrite
// one already handed out, and a power loss leaves no empty identifier.
// 0 or the reason it cannot be kept.
int StoreDeviceId(const STLString& folder, const STLString& path, const STLString& id) {
	STLString temporary = folder + "/.device-id-XXXXXX";
	const int fd = mkostemp(&temporary[0], O_CLOEXEC);
	if (fd < 0) return errno;
	const STLString line = id + "\n";
	int error = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : (errno ? errno : EIO);
	if (error == 0 && fsync(fd) != 0) error = errno;
	if (close(fd) != 0 && error == 0) error = errno;
	if (error == 0) error = PlaceDeviceId(temporary, path);
	unlink(temporary.c_str());
	return error;
}

bool IsLink(const STLString& path) {
	struct stat info;
	return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

LocaleCodes ParseLocaleCodes(const char* lcAll, const char* lcMessages, const char* lang) {
	const char* chosen = nullptr;
	for (const char* value : {lcAll, lcMessages, lang}) {
		if (value && *value) {
			chosen = value;
			break;
		}
	}
	LocaleCodes codes;
	if (!chosen) return codes;
	STLString name(chosen, strcspn(chosen, ".@"));
	if (name == "C" || name == "POSIX") return codes;
	const size_t separator = name.find('_');
	const STLString language = name.substr(0, separator);
	const STLString country = separator == STLString::npos ? STLString() : name.substr(separator + 1);
	if (IsLetters(language)) codes.language = language;
	if (IsLetters(country)) codes.country = country;
	return codes;
}

LocaleCodes CurrentLocaleCodes() {
	return ParseLocaleCodes(getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG"));
}

STLString AppFolderName(const char* appID, const char* gameFolder) {
	if (appID && IsPlainName(appID)) return appID;
	STLString folder = gameFolder ? gameFolder : "";
	while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
	const size_t slash = folder.rfind('/');
	STLString name = slash == STLString::npos ? folder : folder.substr(slash + 1);
	for (char& c : name) {
		if (!IsPlainNameChar(c)) c = '_';
	}
	if (name.size() > 200) name.resize(200);
	if (!IsPlainName(name)) name = "game";
	// two games of the same folder name in different places keep apart:
	// FNV-1a of the path, which stays the same from run to run
	uint32_t hash = 0x811c9dc5u;
	for (unsigned char c : folder) hash = (hash ^ c) * 0x01000193u;
	char suffix[10];
	snprintf(suffix, sizeof(suffix), "-%08x", static_cast<unsigned>(hash));
	return name + suffix;
}

STLString DataHome() {
	return XdgHome("XDG_DATA_HOME", "/.local/share");
}

STLString CacheHome() {
	return XdgHome("XDG_CACHE_HOME", "/.cache");
}

bool IsUuid(const char* text, size_t length) {
	if (length != 36) return false;
	for (size_t i = 0; i < length; ++i) {
		const char c = text[i];
		if (i == 8 || i == 13 || i == 18 || i == 23) {
			if (c != '-') return false;
		} else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
			return false;
		}
	}
	return true;
}

STLString ReadOrMakeDeviceId(const STLString& path, const STLString& formerPath, STLString& failure, STLString& keptAt) {
	failure.clear();
	keptAt.clear();
	STLString id;
	if (ReadDeviceId(path, id)) return id;
	const bool moved = !formerPath.empty() && ReadDeviceId(formerPath, id);
	if (!moved) id = NewUuid();
	const size_t slash = path.rfind('/');
	const STLString folder = slash == STLString::npos ? STLString(".") : path.substr(0, slash ? slash : 1);
	// A link in its place, even one to nothing yet, could lead anywhere
	// outside the data folder: nothing is made or written through it.
	int error = IsLink(path) ? kIsLink : 0;
	errno = 0;
	if (error == 0 && !MakeFolders(folder)) error = errno ? errno : ENOTDIR;
	if (error == 0) error = StoreDeviceId(folder, path, id);
	if (error != 0) {
		failure = error == kIsLink ? "it is a symbolic link"
			: error == kHoldsNoIdentifier ? "it holds no identifier" : strerror(error);
		if (moved) keptAt = formerPath;
		return id;
	}
	// the first run to store one wins: the others take its identifier
	STLString stored;
	if (ReadDeviceId(path, stored)) id = stored;
	// read there once: from now on the identifier is kept here alone
	if (moved) unlink(formerPath.c_str());
	return id;
}

STLString HostName() {
	char name[256] = {};
	if (gethostname(name, sizeof(name) - 1) != 0) return STLString();
	return name;
}

STLString KernelVersion() {
	struct utsname info;
	if (uname(&info) != 0) return STLString();
	return info.release;
}

STLString MachineName() {
	struct utsname info;
	if (uname(&info) != 0) return STLString();
	return info.machine;
}

bool ReadSmallFile(const char* path, size_t limit, STLString& text) {
	return ReadSmallFileOpenedWith(path, 0, limit, text);
}

bool MakeFolders(const STLString& path) {
	struct stat info;
	if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
	const size_t slash = path.rfind('/');
	if (slash != STLString::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
	return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool ListInterfaceAddresses(std::vector<InterfaceAddress>& addresses) {
	struct ifaddrs* list = nullptr;
	if (getifaddrs(&list) != 0) return false;
	for (const struct ifaddrs* entry = list; entry; entry = entry->ifa_next) {
		if (!entry->ifa_addr || !entry->ifa_name) continue;
		const int family = entry->ifa_addr->sa_family;
		if (family != AF_INET && family != AF_INET6) continue;
		InterfaceAddress address;
		address.name = entry->ifa_name;
		address.ipv6 = family == AF_INET6;
		char text[INET6_ADDRSTRLEN] = {};
		const void* bytes = address.ipv6
			? static_cast<const void*>(&reinterpret_cast<const struct sockaddr_in6*>(entry->ifa_addr)->sin6_addr)
			: static_cast<const void*>(&reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr)->sin_addr);
		if (inet_ntop(family, bytes, text, sizeof(text))) address.text = text;
		addresses.push_back(address);
	}
	freeifaddrs(list);
	return true;
}

} // namespace SystemInfo
