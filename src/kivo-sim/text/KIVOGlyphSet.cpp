/*
 * Keeps the glyph records of one font size and threads each onto the pending or the finished list.
 * Edit creates and links a record on first use. Loading refills the map, then builds both lists
 * anew from the page ids, since the links themselves are not saved here.
 */
#include "kivo-sim/text/KIVOGlyphSet.h"

#include "kivo-core/KIVOLuaState.h"

KIVOGlyph& KIVOGlyphSet::Edit(uint32_t code, KIVOGlyph*& list) {
	auto found = mGlyphMap.find(code);
	if (found != mGlyphMap.end()) return found->second;
	KIVOGlyph& glyph = mGlyphMap[code];
	glyph.mCode = code;
	// Only a new record is linked. One that exists stays on the list it is on, whichever list the
	// caller passed.
	glyph.mNext = list;
	list = &glyph;
	return glyph;
}

void KIVOGlyphSet::ReadFromSerializer(KIVOLuaState& state) {
	mSize = state.GetField<float>(-1, "mSize", mSize);
	mHeight = state.GetField<float>(-1, "mHeight", mHeight);
	mAscent = state.GetField<float>(-1, "mAscent", mAscent);

	if (state.PushFieldOfType(-1, "mGlyphMap", LUA_TTABLE)) {
		const int walk = state.BeginTableWalk(-1);
		while (state.StepTableWalk(walk)) {
			if (!state.HasTypeAt(-1, LUA_TTABLE)) continue;
			mGlyphMap[state.ReadValue<uint32_t>(-2, 0)].ReadFromSerializer(state);
		}
		state.Drop(1);
	}

	// rendered glyphs are ready; the rest render again at the next pass
	mPending = nullptr;
	mGlyphs = nullptr;
	for (auto& entry : mGlyphMap) {
		KIVOGlyph*& list = entry.second.mPageID == KIVOGlyph::NO_PAGE ? mPending : mGlyphs;
		entry.second.mNext = list;
		list = &entry.second;
	}
}

void KIVOGlyphSet::WriteToSerializer(KIVOLuaState& state) const {
	state.SetField(-1, "mSize", mSize);
	state.SetField(-1, "mHeight", mHeight);
	state.SetField(-1, "mAscent", mAscent);
	// Room for the map table, a key and that glyph's table, which are on the stack together.
	state.Reserve(3);
	lua_newtable(state);
	for (const auto& entry : mGlyphMap) {
		state.Push(entry.first);
		lua_newtable(state);
		entry.second.WriteToSerializer(state);
		lua_rawset(state, -3);
	}
	lua_setfield(state, -2, "mGlyphMap");
}
