#include "platform/system/SystemInfo.h"

#include "qx-vfs/QXVfsFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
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

// the identifier the file holds: one UUID, with or without a newline
bool ReadDeviceId(const STLString& path, STLString& id) {
	STLString text;
	if (!ReadSmallFile(path.c_str(), 64, text)) return false;
	if (!text.empty() && text.back() == '\n') text.pop_back();
	if (!IsUuid(text.c_str(), text.size())) return false;
	id = text;
	return true;
}

// no errno: the place is taken by something that is no identifier
const int kHoldsNoIdentifier = -1;

// Written under a name of this run's own, then put in place only where no
// identifier is yet, so simultaneous first runs never mix their bytes nor
// overwrite one already handed out. 0 or the reason it cannot be kept.
int StoreDeviceId(const STLString& folder, const STLString& path, const STLString& id) {
	STLString temporary = folder + "/.device-id-XXXXXX";
	const int fd = mkostemp(&temporary[0], O_CLOEXEC);
	if (fd < 0) return errno;
	const STLString line = id + "\n";
	int error = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : (errno ? errno : EIO);
	if (close(fd) != 0 && error == 0) error = errno;
	if (error == 0 && renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
		error = errno;
		// file systems without the flag: a hard link is placed only where no name is either
		if (error == EINVAL || error == ENOSYS) error = link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
		STLString kept;
		// what holds no identifier there is someone's (notes, a device a link
		// points to) and stays as it is, as a folder there does
		if (error == EEXIST && !ReadDeviceId(path, kept)) {
			struct stat info;
			error = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? EISDIR : kHoldsNoIdentifier;
		} else if (error == EEXIST) {
			error = 0;
		}
	}
	unlink(temporary.c_str());
	return error;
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
	// a link in its place is the user's: the identifier goes where it points
	const STLString target = QXVfsFileSystem::Get().FollowHostLinks(path.c_str());
	const size_t slash = target.rfind('/');
	const STLString folder = slash == STLString::npos ? STLString(".") : target.substr(0, slash ? slash : 1);
	errno = 0;
	if (!MakeFolders(folder)) {
		failure = strerror(errno ? errno : ENOTDIR);
		if (moved) keptAt = formerPath;
		return id;
	}
	const int error = StoreDeviceId(folder, target, id);
	if (error != 0) {
		failure = error == kHoldsNoIdentifier ? "it holds no identifier" : strerror(error);
		if (moved) keptAt = formerPath;
		return id;
	}
	// the first run to store one wins: the others take its identifier
	STLString stored;
	if (ReadDeviceId(target, stored)) id = stored;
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
	text.clear();
	const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
