/*
 * Stores a mask and a fixed-length vector of floats for each terrain and lets scripts fill and
 * read them. Reserve sets both sizes and must come first, since a new deck has no terrains and
 * every index is refused. The vectors lie end to end in one array, so a terrain's values start at
 * (index - 1) times the vector size. The script functions check the index before they touch the
 * arrays; GetMask and GetTerrainVec do not.
 */
#include "kivo-sim/decks/KIVOPathTerrainDeck.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"

#include <climits>
#include <cstdint>

KIVOPathTerrainDeck::KIVOPathTerrainDeck() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOPathTerrainDeck::~KIVOPathTerrainDeck() {
	mMasks.Clear();
	mVectors.Clear();
}

KIVOLuaClass* KIVOPathTerrainDeck::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOPathTerrainDeck>::Get();
}

void KIVOPathTerrainDeck::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOPathTerrainDeck>::Get()->FinishRegistration();
}

void KIVOPathTerrainDeck::FillInterfaceTable(KIVOLuaState& state) {
	KIVOLuaObject::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getMask", _getMask},
		{"getTerrainVec", _getTerrainVec},
		{"reserve", _reserve},
		{"setMask", _setMask},
		{"setTerrainVec", _setTerrainVec},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

bool KIVOPathTerrainDeck::Reserve(uint32_t deckSize, uint32_t vectorSize) {
	// Checked before anything is cleared, so a refusal here keeps the old contents. With 1048576
	// terrains, 16 values each just fit and 17 are refused.
	if (deckSize > kMaxTerrains || static_cast<uint64_t>(deckSize) * vectorSize > kMaxValues) {
		KIVOLogPrintf("%s: cannot reserve %u terrains of %u values\n", TypeName(), deckSize, vectorSize);
		return false;
	}
	mMasks.Clear();
	mVectors.Clear();
	// The sizes go to 0 before the new arrays are made and are set only once both exist, so after
	// a failure the index checks turn every terrain away.
	mDeckSize = 0;
	mVectorSize = 0;
	// the product of two 32-bit sizes wrapped, leaving a short vector array
	const uint64_t floats = static_cast<uint64_t>(deckSize) * vectorSize;
	if (floats > UINT32_MAX || !mMasks.Init(deckSize) || !mVectors.Init(static_cast<uint32_t>(floats))) {
		mMasks.Clear();
		KIVOLogPrintf("%s: cannot reserve %u terrains of %u values\n", TypeName(), deckSize, vectorSize);
		return false;
	}
	// The defaults are neutral: all ones shares a bit with any finder mask but 0, and zero vectors
	// add nothing to a step's cost.
	mMasks.Fill(0xFFFFFFFF);
	mVectors.Fill(0.0f);
	mDeckSize = deckSize;
	mVectorSize = vectorSize;
	return true;
}

int KIVOPathTerrainDeck::_getMask(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathTerrainDeck* self = KIVOLogMgr::LuaSetup<KIVOPathTerrainDeck>(state, "UN");
	if (!self) return 0;
	const uint32_t index = state.ReadValue<uint32_t>(2, 1);
	if (index == 0 || index > self->mDeckSize) return 0;
	state.Push(self->GetMask(index));
	return 1;
}

int KIVOPathTerrainDeck::_getTerrainVec(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathTerrainDeck* self = KIVOLogMgr::LuaSetup<KIVOPathTerrainDeck>(state, "UN");
	if (!self) return 0;
	const uint32_t index = state.ReadValue<uint32_t>(2, 1);
	// An index outside the deck returns no values at all, not nil or zeros.
	if (index == 0 || index > self->mDeckSize) return 0;
	const uint32_t size = self->mVectorSize;
	// Lua does not check pushes itself: a stack it will not grow that far
	// gets no results at all rather than values written past its end
	if (size > INT_MAX || !lua_checkstack(L, static_cast<int>(size))) return 0;
	const float* vector = self->GetTerrainVec(index);
	for (uint32_t i = 0; i < size; ++i) lua_pushnumber(L, vector[i]);
	// Tells Lua how many of the pushed numbers are results, one for each component.
	return static_cast<int>(size);
}

int KIVOPathTerrainDeck::_reserve(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathTerrainDeck* self = KIVOLogMgr::LuaSetup<KIVOPathTerrainDeck>(state, "UN");
	if (!self) return 0;
	// Only the deck size is required; a vector size left out reads as 0, for terrains that have
	// masks alone.
	self->Reserve(state.ReadValue<uint32_t>(2, 0), state.ReadValue<uint32_t>(3, 0));
	return 0;
}

int KIVOPathTerrainDeck::_setMask(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathTerrainDeck* self = KIVOLogMgr::LuaSetup<KIVOPathTerrainDeck>(state, "UNN");
	if (!self) return 0;
	const uint32_t index = state.ReadValue<uint32_t>(2, 1);
	if (index == 0 || index > self->mDeckSize) return 0;
	// read signed, so -1 sets every bit; beyond the int range it saturates
	self->mMasks.Elem(index - 1) = static_cast<uint32_t>(state.ReadValue<int32_t>(3, 0));
	return 0;
}

// Takes the components as separate arguments after the index. With a vector size of 3, two values
// replace the first two components and leave the third as it was, while a fourth value would be
// ignored.
int KIVOPathTerrainDeck::_setTerrainVec(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathTerrainDeck* self = KIVOLogMgr::LuaSetup<KIVOPathTerrainDeck>(state, "UN");
	if (!self) return 0;
	const uint32_t index = state.ReadValue<uint32_t>(2, 1);
	if (index == 0 || index > self->mDeckSize) return 0;
	const int top = state.TopIndex();
	// The deck and the index fill the first two stack places; a call with nothing after them gives
	// 0 and changes nothing.
	const uint32_t given = top > 2 ? static_cast<uint32_t>(top - 2) : 0;
	const uint32_t count = given < self->mVectorSize ? given : self->mVectorSize;
	// With a vector size of 4, terrain 3 starts at float 8. The offset is computed as size_t so
	// that the product is not cut to 32 bits where size_t is wider.
	float* vector = self->mVectors.Data() + static_cast<size_t>(index - 1) * self->mVectorSize;
	for (uint32_t i = 0; i < count; ++i) vector[i] = state.ReadValue<float>(static_cast<int>(i) + 3, 0.0f);
	return 0;
}
