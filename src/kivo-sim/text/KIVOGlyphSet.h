#ifndef KIVO_GLYPH_SET_H
#define KIVO_GLYPH_SET_H

#include "kivo-sim/text/KIVOGlyph.h"
#include "qx-util/containers/STLContainers.h"

#include <cstdint>

class KIVOLuaState;

// All glyphs of one size of a font. Glyphs waiting to be rendered and glyphs
// already rendered or placed sit on two lists linked through the records, so
// moving between them allocates nothing; the map never moves a record.
class KIVOGlyphSet {
public:
	KIVOGlyph& EditGlyph(uint32_t code) { return Edit(code, mPending); }
	KIVOGlyph& EditPlacedGlyph(uint32_t code) { return Edit(code, mGlyphs); }
	KIVOGlyph& GetGlyph(uint32_t code) { return mGlyphMap[code]; }

	float GetSize() const { return mSize; }
	float GetHeight() const { return mHeight; }
	float GetAscent() const { return mAscent; }
	void SetHeight(float height) { mHeight = height; }
	void SetAscent(float ascent) { mAscent = ascent; }

	void ReadFromSerializer(KIVOLuaState& state);
	void WriteToSerializer(KIVOLuaState& state) const;

	float mSize = 0;
	float mHeight = 0;
	float mAscent = 0;
	STLMap<uint32_t, KIVOGlyph> mGlyphMap;
	KIVOGlyph* mPending = nullptr;
	KIVOGlyph* mGlyphs = nullptr;

private:
	KIVOGlyph& Edit(uint32_t code, KIVOGlyph*& list);
};

#endif
