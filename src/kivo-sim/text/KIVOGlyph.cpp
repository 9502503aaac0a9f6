/*
 * Places a glyph's cell on screen, looks up its kerning and carries it to and from a Lua table.
 * Draw and GetRect both take a pen position and a scale, but only Draw touches the device. Saving
 * and loading use the same field names and expect the glyph's table on top of the Lua stack, where
 * they leave it.
 */
#include "kivo-sim/text/KIVOGlyph.h"

#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOTextureBase.h"

#include <climits>

void KIVOGlyph::Draw(KIVOTextureBase* texture, float x, float y, float scale) const {
	// the UVs divide by the page size: a missing or empty page draws nothing
	if (!texture) return;
	KIVOGfxDevice::Get()->BindTexture(texture);
	if (!texture->GetTexWidth() || !texture->GetTexHeight()) return;

	// The pen is on the baseline and y grows downwards, so the upward bearing is subtracted: y
	// 100, bearing 8 and scale 2 put the top at 84.
	const float xMin = x + mBearingX * scale;
	const float yMin = y - mBearingY * scale;
	const float xMax = xMin + mWidth * scale;
	const float yMax = yMin + mHeight * scale;

	const float uScale = 1.0f / static_cast<float>(texture->GetTexWidth());
	const float vScale = 1.0f / static_cast<float>(texture->GetTexHeight());
	const float uMin = static_cast<float>(mSrcX) * uScale;
	const float vMin = static_cast<float>(mSrcY) * vScale;

	KIVOQuadBrush brush;
	brush.SetRect(xMin, yMin, xMax, yMax);
	// The size is not scaled here: the scale stretches the quad on screen, while the cell in the
	// page stays the same. A cell at 64 in a page 256 wide starts at u 0.25.
	brush.SetUVRect(uMin, vMin, uMin + mWidth * uScale, vMin + mHeight * vScale);
	brush.Draw();
}

// Reaches from the pen position to bearing plus size, so it is not the quad Draw fills: at x 0,
// bearing 2, width 10 and scale 2 end at 24.
QXMetaRect<float> KIVOGlyph::GetRect(float x, float y, float scale) const {
	QXMetaRect<float> rect;
	rect.Init(x, y, x + (mBearingX + mWidth) * scale, y + (mBearingY + mHeight) * scale);
	return rect;
}

// Searches in table order, so the first entry for a code wins. A miss gives a zero offset named
// NO_CODE, which can be added without a check.
KIVOKernVec KIVOGlyph::GetKerning(uint32_t code) const {
	for (uint32_t i = 0; i < mKernTable.Size(); ++i) {
		if (mKernTable[i].mName == code) return mKernTable[i];
	}
	KIVOKernVec none;
	none.Init(0, 0);
	none.mName = NO_CODE;
	return none;
}

// Each field offers its present value as the default for one the table lacks.
void KIVOGlyph::ReadFromSerializer(KIVOLuaState& state) {
	mCode = state.GetField<uint32_t>(-1, "mCode", mCode);
	mPageID = state.GetField<uint32_t>(-1, "mPageID", mPageID);
	mWidth = state.GetField<float>(-1, "mWidth", mWidth);
	mHeight = state.GetField<float>(-1, "mHeight", mHeight);
	mAdvanceX = state.GetField<float>(-1, "mAdvanceX", mAdvanceX);
	mBearingX = state.GetField<float>(-1, "mBearingX", mBearingX);
	mBearingY = state.GetField<float>(-1, "mBearingY", mBearingY);
	mSrcX = state.GetField<uint32_t>(-1, "mSrcX", mSrcX);
	mSrcY = state.GetField<uint32_t>(-1, "mSrcY", mSrcY);

	if (!state.PushFieldOfType(-1, "mKernTable", LUA_TTABLE)) return;
	// the entries up to the first hole: a table with holes can have a length
	// of a billion with a few dozen entries
	const size_t length = lua_objlen(state, -1);
	uint32_t count = 0;
	// The INT_MAX bound keeps count + 1 within the int that PushField takes.
	while (count < length && count < static_cast<uint32_t>(INT_MAX)) {
		state.PushField(-1, static_cast<int>(count + 1));
		const bool hole = lua_isnil(state, -1);
		state.Drop(1);
		if (hole) break;
		++count;
	}
	mKernTable.Init(count);
	for (uint32_t i = 0; i < mKernTable.Size(); ++i) {
		if (!state.PushFieldOfType(-1, static_cast<int>(i + 1), LUA_TTABLE)) continue;
		KIVOKernVec& kern = mKernTable[i];
		kern.mName = state.GetField<uint32_t>(-1, "mName", 0);
		kern.x = state.GetField<float>(-1, "mX", 0);
		kern.y = state.GetField<float>(-1, "mY", 0);
		state.Drop(1);
	}
	// Takes the kerning table off again, so the glyph's own table is back on top for the caller.
	state.Drop(1);
}

void KIVOGlyph::WriteToSerializer(KIVOLuaState& state) const {
	state.SetField(-1, "mCode", mCode);
	state.SetField(-1, "mPageID", mPageID);
	state.SetField(-1, "mWidth", mWidth);
	state.SetField(-1, "mHeight", mHeight);
	state.SetField(-1, "mAdvanceX", mAdvanceX);
	state.SetField(-1, "mBearingX", mBearingX);
	state.SetField(-1, "mBearingY", mBearingY);
	state.SetField(-1, "mSrcX", mSrcX);
	state.SetField(-1, "mSrcY", mSrcY);
	// A glyph without kerning writes no table, which the reader takes as nothing to load.
	if (!mKernTable.Size()) return;

	// Room for the kerning table, one entry and a value being set in it.
	state.Reserve(3);
	lua_newtable(state);
	for (uint32_t i = 0; i < mKernTable.Size(); ++i) {
		lua_newtable(state);
		state.SetField(-1, "mName", mKernTable[i].mName);
		state.SetField(-1, "mX", mKernTable[i].x);
		state.SetField(-1, "mY", mKernTable[i].y);
		// Stores the entry and pops it. Indices start at 1 and have no gaps, as the reader stops
		// at the first hole.
		lua_rawseti(state, -2, static_cast<int>(i + 1));
	}
	lua_setfield(state, -2, "mKernTable");
}
