#ifndef DESKTOP_URL_OPENER_H
#define DESKTOP_URL_OPENER_H

#include <string>

// Hands URLs to the desktop's own opener, `xdg-open`, started directly
// (never through a shell) with the URL as its only argument. Only http,
// https and mailto URLs are ever handed on: a script must not reach local
// files or other programs' schemes this way. Main thread only.
class DesktopURLOpener {
public:
	enum class Result { STARTED, REFUSED, NO_DESKTOP, NOT_STARTED };

	// g_uri_parse takes it, it holds no space or control byte and its
	// scheme is http, https or mailto
	static bool IsOpenable(const char* url);
	// openable, with a display to open it on and xdg-open on PATH
	static bool CanOpen(const char* url);
	// Starts the opener, left to run: QXChildProcesses::ReapEnded collects it.
	static Result Open(const char* url);

	// Percent-escapes every byte but letters, digits, "-._~" and those in
	// kept; UTF-8 text stays UTF-8 byte by byte.
	static std::string Escape(const char* text, const char* kept);
	// what may stand in a URL besides the unreserved characters
	static const char* const URL_CHARACTERS;
};

#endif
