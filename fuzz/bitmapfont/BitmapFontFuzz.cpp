// Bitmap fonts through the engine's readers: by the first byte, the rest is
// either a BMFont description (text) loaded into a font, or a page picture
// (PNG) whose glyph cells the bitmap reader finds. Glyphs are then made
// from it as a script would.
#include "FuzzCheck.h"
#include "FuzzChecksums.h"

#include "kivo-sim/sim/AKUSim.h"

#include <lua.hpp>

namespace {

struct Input {
	FuzzHostFile* file;
	bool page;
};

int PushInput(lua_State* L, void* user) {
	const Input* input = static_cast<const Input*>(user);
	lua_pushstring(L, input->file->Path());
	lua_pushboolean(L, input->page);
	return 2;
}

void FixPage(uint8_t* data, size_t size) {
	if (size >= 1 && (data[0] & 1)) FuzzFixPngChecksums(data + 1, size - 1);
}

} // namespace

// a page's edits keep its PNG checksums, so they reach the cells
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
	return FuzzMutateAndFix(data, size, maxSize, seed, FixPage);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size < 1) return 0;
	FuzzAffirmContext(AKUSimSetupContext);
	FuzzHostFile file(data + 1, size - 1);
	Input input{&file, (data[0] & 1) != 0};
	FuzzRunLua(
		"local path, page = ...\n"
		"local font = KIVOFont.new()\n"
		"if page then\n"
		"  local reader = KIVOBitmapFontReader.new()\n"
		"  reader:loadPage(path, 'ABCDEFGHIJabcdefghij0123456789 .,', 16)\n"
		"  font:setReader(reader)\n"
		"  font:setCache(KIVOGlyphCache.new())\n"
		"  font:preloadGlyphs('ABCaz09 ,', 16)\n"
		"  font:preloadGlyphs('AB', 12)\n"
		"else\n"
		"  font:loadFromBMFont(path)\n"
		"  font:preloadGlyphs('ABC abc', 16)\n"
		"end\n"
		"local style = KIVOTextStyle.new()\n"
		"style:setFont(font)\n"
		"style:setSize(16)\n"
		"local box = KIVOTextBox.new()\n"
		"box:setStyle(style)\n"
		"box:setRect(0, 0, 200, 100)\n"
		"box:setString('AB abc\\nCA 09')\n"
		"box:getStringBounds(1, 12)\n",
		PushInput, &input);
	return 0;
}
