/*
 * Vets a URL and passes it to the desktop's opener as a child process. Open and CanOpen both begin
 * with IsOpenable, so a URL that fails it never reaches the opener. CanOpen also searches PATH,
 * while Open leaves finding the program to the process start. Escape stands apart: it prepares
 * text for use in a URL, and none of the checks call it.
 */
#include "platform/browser/DesktopURLOpener.h"

#include "qx-util/system/QXChildProcesses.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kOpener = "xdg-open";

bool HasDisplay() {
	const char* x11 = getenv("DISPLAY");
	const char* wayland = getenv("WAYLAND_DISPLAY");
	return (x11 && *x11) || (wayland && *wayland);
}

bool OpenerOnPath() {
	const char* path = getenv("PATH");
	if (!path) return false;
	std::string entries = path;
	size_t start = 0;
	// The end itself counts as a start, so a trailing empty entry is seen: "/bin:" gives "/bin",
	// then start 5 equals the size and the folder is ".", the usual meaning of an empty PATH
	// entry.
	while (start <= entries.size()) {
		size_t end = entries.find(':', start);
		if (end == std::string::npos) end = entries.size();
		const std::string folder = end > start ? entries.substr(start, end - start) : ".";
		const std::string candidate = folder + "/" + kOpener;
		struct stat info;
		// access alone would also accept a folder of that name, since X_OK on a folder means it
		// may be searched.
		if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
			return true;
		}
		start = end + 1;
	}
	return false;
}

} // namespace

const char* const DesktopURLOpener::URL_CHARACTERS = "!#$&'()*+,/:;=?@[]";

bool DesktopURLOpener::IsOpenable(const char* url) {
	if (!url || !*url) return false;
	for (const char* c = url; *c; ++c) {
		const unsigned char byte = static_cast<unsigned char>(*c);
		if (byte <= 0x20 || byte == 0x7f) return false;
	}
	GUri* uri = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
	if (!uri) return false;
	const char* scheme = g_uri_get_scheme(uri);
	const bool allowed = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 ||
		g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "mailto") == 0);
	// The scheme's text belongs to the URI, so it is compared before this release.
	g_uri_unref(uri);
	return allowed;
}

bool DesktopURLOpener::CanOpen(const char* url) {
	return IsOpenable(url) && HasDisplay() && OpenerOnPath();
}

DesktopURLOpener::Result DesktopURLOpener::Open(const char* url) {
	// Runs ahead of the checks, so even a refused call collects openers that have ended.
	QXChildProcesses::ReapEnded();
	if (!IsOpenable(url)) return Result::REFUSED;
	if (!HasDisplay()) return Result::NO_DESKTOP;
	// the URL is its one argument: no shell reads it
	const char* const argv[] = {kOpener, url, nullptr};
	const pid_t opener = QXChildProcesses::Start(QXChildProcesses::Kind::LEFT_TO_RUN, kOpener, argv, -1, 0);
	return opener < 0 ? Result::NOT_STARTED : Result::STARTED;
}

std::string DesktopURLOpener::Escape(const char* text, const char* kept) {
	static const char hex[] = "0123456789ABCDEF";
	std::string escaped;
	if (!text) return escaped;
	for (const char* c = text; *c; ++c) {
		const unsigned char byte = static_cast<unsigned char>(*c);
		if (g_ascii_isalnum(byte) || strchr("-._~", byte) || (kept && strchr(kept, byte))) {
			escaped += static_cast<char>(byte);
		} else {
			// A space (0x20) becomes "%20". A percent sign is escaped too unless kept lists it, so
			// "%20" passed in comes out as "%2520".
			escaped += '%';
			escaped += hex[byte >> 4];
			escaped += hex[byte & 15];
		}
	}
	return escaped;
}
