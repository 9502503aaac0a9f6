#ifndef KIVO_EMBEDDED_H
#define KIVO_EMBEDDED_H

#include <cstddef>

// Files the build puts into the executable (cmake/KivoEmbed.py).

// A Lua module's text under the name require knows it by.
struct KivoEmbeddedText {
	const char* requireName;
	const char* chunkName;
	const char* text;
	size_t size;
};

// the compatibility script (KivoCompat.lua), raw deflated, with its closing NUL
extern const unsigned char gKivoCompatScript[];
extern const size_t gKivoCompatScriptSize;

// LuaSocket's own Lua modules, from Debian's lua-socket
extern const KivoEmbeddedText gLuaSocketTexts[];
extern const size_t gLuaSocketTextsCount;

#endif
