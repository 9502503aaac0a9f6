// TrueType and OpenType faces through the engine's FreeType reader, as a
// script uses a font: loaded from a file, glyphs made at two sizes (one
// not whole), kerning tables built. Nothing is compared: FreeType is both
// sides here; the target looks for what the reader does with what FreeType
// hands it (metrics, bitmaps, kerning pairs).
#include "FuzzCheck.h"

#include "kivo-sim/sim/AKUSim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzAffirmContext(AKUSimSetupContext);
	FuzzHostFile file(data, size);
	FuzzRunLua(
		"local path = ...\n"
		"local font = KIVOFont.new()\n"
		"font:setReader(KIVOFreeTypeFontReader.new())\n"
		"font:setCache(KIVOGlyphCache.new())\n"
		"font:load(path)\n"
		"font:preloadGlyphs('AVTWay.,fi\\195\\169\\226\\130\\172 0', 12)\n"
		"font:preloadGlyphs('AVo', 30.5)\n"
		"font:rebuildKerningTables()\n"
		"font:rebuildKerningTables(12)\n",
		FuzzPushPath, &file);
	return 0;
}
