#include "kivo-sim/decks/KIVOTileDeck2D.h"

#include "kivo-core/KIVODeserializer.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOSerializer.h"
#include "kivo-sim/gfx/KIVOGfxState.h"

KIVOTileDeck2D::KIVOTileDeck2D() {
	// a deck and a grid space at once, wherever either is asked for
	BeginRTTI<KIVOTileDeck2D>(this);
	ExtendRTTI<KIVODeck>(this);
	ExtendRTTI<KIVOGridSpace>(this);
	EndRTTI();
	SetContentMask(1);
	mQuad.SetRect(-0.5f, -0.5f, 0.5f, 0.5f);
	mQuad.SetUVRect(-0.5f, -0.5f, 0.5f, 0.5f);
}

KIVOTileDeck2D::~KIVOTileDeck2D() {
}

KIVOLuaClass* KIVOTileDeck2D::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOTileDeck2D>::Get();
}

void KIVOTileDeck2D::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOTileDeck2D>::Get()->FinishRegistration();
}

void KIVOTileDeck2D::FillClassTable(KIVOLuaState& state) {
	KIVODeck::FillClassTable(state);
	KIVOGridSpace::RegisterConstants(state);
}

void KIVOTileDeck2D::FillInterfaceTable(KIVOLuaState& state) {
	KIVODeck::FillInterfaceTable(state);
	// the deck's own setSize, registered after, replaces the grid space's
	KIVOGridSpace::RegisterMethods(state);
	KIVOSingleQuadMethods<KIVOTileDeck2D>::Register(state);
	const luaL_Reg methods[] = {
		{"setSize", _setSize},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOTileDeck2D::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) {
	ReadGridFields(state);
	state.PushField(-1, "mTexture");
	const uintptr_t textureID = KIVODeserializer::ReadMemberID(state, -1);
	state.Drop(1);
	SetTexture(textureID ? deserializer.MemberIDToObject<KIVOGfxState>(textureID) : nullptr);
}

void KIVOTileDeck2D::WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) {
	WriteGridFields(state);
	const uintptr_t textureID = mTexture ? serializer.AffirmMemberID(mTexture.Get()) : 0;
	state.SetField(-1, "mTexture", static_cast<KIVOUintPtr>(textureID));
}

QXBox KIVOTileDeck2D::ComputeItemBounds(uint32_t) {
	return FlatBox(mQuad.GetVtxBounds());
}

void KIVOTileDeck2D::DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
	float) {
	KIVOQuadBrush::BeginDeckQuads();
	// no layout yet (a new deck): no tiles to show
	if (mWidth <= 0 || mHeight <= 0) return;
	const KIVOCellCoord coord = CellAddrToCoord(static_cast<int>(item) - 1);
	const QXMetaRect<float> rect = GetTileRect(coord);
	// v runs down the texture: the smaller v shows at the top of the quad
	mQuad.Draw(xOff, yOff, zOff, xScale, yScale, rect.xMin + (mTileWidth * 0.5f), rect.yMin + (mTileHeight * 0.5f),
		mTileWidth, -mTileHeight);
}

int KIVOTileDeck2D::_setSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTileDeck2D* self = KIVOLogMgr::LuaSetup<KIVOTileDeck2D>(state, "UNN");
	if (!self) return 0;
	// by default the tiles fill the texture
	self->SetSizeFromLua(state, true);
	return 0;
}
