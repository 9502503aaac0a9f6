/*
 * Keeps one tile value per cell and moves the values between scripts, saved data, byte streams and
 * a deck that draws them. The methods share mTiles, which is rebuilt as zeros when the size
 * changes or saved data is read. It can be empty even though the grid has a size, if its memory
 * could not be had, so access by cell checks the array as well as the coordinates. Script
 * functions that name a cell go through GetTile and SetTile, which leave cells outside the grid
 * alone.
 */
#include "kivo-sim/decks/KIVOGrid.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "kivo-core/KIVOStream.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "qx-util/streams/QXBase64Reader.h"
#include "qx-util/streams/QXBase64Writer.h"
#include "qx-util/codecs/QXBlockCodec.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-util/codecs/QXZip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The highest of zlib's compression levels, trading time when saving for smaller data.
constexpr int DATA_LEVEL = 9;

// The tiles' bytes; an array past 4 GiB streams its first 4 GiB.
uint32_t ByteSize(const QXLeanArray<uint32_t>& tiles) {
	return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(tiles.Size()) * sizeof(uint32_t), UINT32_MAX));
}

} // namespace

KIVOGrid::KIVOGrid() {
	SimpleRTTI<KIVOGridSpace>(this);
}

KIVOGrid::~KIVOGrid() {
	mTiles.Clear();
}

KIVOLuaClass* KIVOGrid::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOGrid>::Get();
}

void KIVOGrid::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOGrid>::Get()->FinishRegistration();
}

void KIVOGrid::FillInterfaceTable(KIVOLuaState& state) {
	KIVOGridSpace::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"clearTileFlags", _clearTileFlags},
		{"fill", _fill},
		{"getTile", _getTile},
		{"getTileFlags", _getTileFlags},
		{"setRow", _setRow},
		{"setTile", _setTile},
		{"setTileFlags", _setTileFlags},
		{"streamTilesIn", _streamTilesIn},
		{"streamTilesOut", _streamTilesOut},
		{"toggleTileFlags", _toggleTileFlags},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// A size without cells is accepted. The product is taken in 64 bits because two large ints would
// overflow: 4096 x 4096 gives 16777216 and just fits, while 5000 x 5000 gives 25000000 and is
// refused.
bool KIVOGrid::AcceptsSize(int width, int height) const {
	if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height <= kMaxCells) return true;
	KIVOLogPrintf("%s: cannot hold %d x %d cells\n", TypeName(), width, height);
	return false;
}

void KIVOGrid::OnSizeChanged() {
	SizeCellArray<uint32_t>(mTiles, 0);
}

void KIVOGrid::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) {
	// The base reads first, so that the array below is sized from whatever dimensions it has
	// restored.
	KIVOGridSpace::ReadFromSerializer(state, deserializer);
	// cells the data does not reach are 0, never what the array held before
	SizeCellArray<uint32_t>(mTiles, 0);
	state.PushField(-1, "mData");
	size_t length = 0;
	// The type is checked first because lua_tolstring would also accept a number, converting the
	// stack value in place.
	const char* text = state.HasTypeAt(-1, LUA_TSTRING) ? lua_tolstring(state, -1, &length) : nullptr;
	// The whole text decodes into its own buffer: compressed data may be
	// longer than the tiles it holds.
	if (text && (length <= UINT32_MAX) && mTiles.Size()) {
		QXBase64Reader reader;
		QXMemStream decoded;
		QXLeanArray<uint8_t> bytes;
		QXBlockCodec::Decode(text, static_cast<uint32_t>(length), reader, decoded);
		if (QXBlockCodec::CopyOut(decoded, bytes)) {
			// no more than the tiles hold, however far the data inflates
			QXZip::InflateInto(bytes.Data(), bytes.Size(), mTiles.Data(), ByteSize(mTiles));
		}
	}
	// Lua guarantees the text pointer only while the string is on the stack, so this pop has to
	// follow the decoding.
	state.Drop(1);
}

void KIVOGrid::WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) {
	KIVOGridSpace::WriteToSerializer(state, serializer);
	// the encoded tiles are pushed protected (see KIVOLuaProtectedStep)
	KIVOLuaProtectedStep step(state);
	// Declared outside the block so that the message below can tell a failed compression from a
	// failed encoding.
	bool compressed = false;
	{
		// The buffers in this block are released at its closing brace, before step.Return() is
		// called.
		QXLeanArray<uint8_t> deflated;
		compressed = QXZip::Deflate(mTiles.Data(), ByteSize(mTiles), deflated, DATA_LEVEL) == Z_OK;
		QXBase64Writer writer;
		QXMemStream encoded;
		if (compressed && QXBlockCodec::Encode(deflated.Data(), deflated.Size(), writer, encoded)) {
			KIVOStream::PushWholeStream(step, state, encoded);
		}
	}
	if (step.Return() != 1) {
		if (compressed) {
			KIVOLogPrintf("%s: cannot encode the tiles\n", TypeName());
		} else {
			KIVOLogPrintf("%s: cannot compress the tiles\n", TypeName());
		}
		return;
	}
	// The encoded text is on top of the stack, which puts the table receiving it at -2;
	// lua_setfield pops the text again.
	lua_setfield(state, -2, "mData");
}

uint32_t KIVOGrid::GetTile(int x, int y) const {
	if (!IsValidCoord(KIVOCellCoord(x, y))) return 0;
	const uint32_t addr = static_cast<uint32_t>(GetCellAddr(x, y));
	// The coordinates can be valid while the array is empty after a failed allocation, hence the
	// second check.
	return (addr < mTiles.Size()) ? mTiles.Elem(addr) : 0;
}

void KIVOGrid::SetTile(int x, int y, uint32_t value) {
	if (!IsValidCoord(KIVOCellCoord(x, y))) return;
	const uint32_t addr = static_cast<uint32_t>(GetCellAddr(x, y));
	if (addr < mTiles.Size()) mTiles.Elem(addr) = value;
}

// A grid without tiles has no array to copy from or into: no bytes move.
uint32_t KIVOGrid::StreamTilesIn(QXStream* stream) {
	return (stream && mTiles.Size()) ? stream->ReadBytes(mTiles.Data(), ByteSize(mTiles)) : 0;
}

uint32_t KIVOGrid::StreamTilesOut(QXStream* stream) {
	return (stream && mTiles.Size()) ? stream->WriteBytes(mTiles.Data(), ByteSize(mTiles)) : 0;
}

void KIVOGrid::Draw(KIVODeck& deck, KIVODeckRemapper* remapper, const KIVOCellCoord& c0, const KIVOCellCoord& c1) {
	// WrapCoord would have nothing to wrap into, and no cell holds a tile
	if ((GetCellCount() <= 0) || !mTiles.Size()) return;
	const float tileWidth = mTileWidth;
	const float tileHeight = mTileHeight;
	// 64-bit counters: a range ending at the largest int still ends
	for (int64_t y = c0.y; y <= c1.y; ++y) {
		// Both ends are included, so equal corners draw one cell and a reversed range draws none.
		for (int64_t x = c0.x; x <= c1.x; ++x) {
			const KIVOCellCoord cell(static_cast<int>(x), static_cast<int>(y));
			const KIVOCellCoord wrapped = WrapCoord(cell.x, cell.y);
			// Only the lookup uses the wrapped cell; the position comes from the original. In a
			// repeating grid 10 cells wide, x 12 shows the tile of x 2 at the place of x 12.
			const uint32_t tile = GetTile(wrapped.x, wrapped.y);
			const QXMetaVec2D<float> loc = GetTileLoc(cell, TILE_CENTER);
			deck.Draw(tile, remapper, loc.x, loc.y, 0.0f, tileWidth, tileHeight, 1.0f);
		}
	}
}

//================================================================//
// script face
//================================================================//

int KIVOGrid::ChangeTileFlags(lua_State* L, uint32_t (*change)(uint32_t value, uint32_t mask)) {
	KIVOLuaState state(L);
	KIVOGrid* self = KIVOLogMgr::LuaSetup<KIVOGrid>(state, "UNNN");
	if (!self) return 0;
	const int x = ScriptCell(state, 2);
	const int y = ScriptCell(state, 3);
	// For a cell outside the grid, the read gives 0 and the write is dropped, so nothing changes.
	self->SetTile(x, y, change(self->GetTile(x, y), state.ReadValue<uint32_t>(4, 0)));
	return 0;
}

int KIVOGrid::StreamTiles(lua_State* L, uint32_t (KIVOGrid::*stream)(QXStream* stream)) {
	KIVOLuaState state(L);
	KIVOGrid* self = KIVOLogMgr::LuaSetup<KIVOGrid>(state, "UU");
	if (!self) return 0;
	// Without a stream object the script gets no value at all, whereas a stream that moves nothing
	// returns a count of 0.
	KIVOStream* scriptStream = state.GetLuaObject<KIVOStream>(2, true);
	if (!scriptStream) return 0;
	// a byte count is a size value
	state.Push(static_cast<KIVOUintPtr>((self->*stream)(scriptStream->GetQXStream())));
	return 1;
}

int KIVOGrid::_clearTileFlags(lua_State* L) {
	// Value 7 with mask 4 becomes 3; mask bits that are already 0 stay 0.
	return ChangeTileFlags(L, [](uint32_t value, uint32_t mask) { return value & ~mask; });
}

int KIVOGrid::_fill(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGrid* self = KIVOLogMgr::LuaSetup<KIVOGrid>(state, "UN");
	if (!self) return 0;
	// The fallback here is 1, while setTile falls back to 0.
	self->Fill(state.ReadValue<uint32_t>(2, 1));
	return 0;
}

int KIVOGrid::_getTile(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGrid* self = KIVOLogMgr::LuaSetup<KIVOGrid>(state, "UNN");
	if (!self) return 0;
	state.Push(self->GetTile(ScriptCell(state, 2), ScriptCell(state, 3)));
	return 1;
}

int KIVOGrid::_getTileFlags(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGrid* self = KIVOLogMgr::LuaSetup<KIVOGrid>(state, "UNNN");
	if (!self) return 0;
	const uint32_t value = self->GetTile(ScriptCell(state, 2), ScriptCell(state, 3));
	// The result is the masked bits, not a boolean: value 6 with mask 4 gives 4. Lua treats 0 as
	// true, so scripts must compare the result with 0.
	state.Push(value & state.ReadValue<uint32_t>(4, 0));
	return 1;
}

int KIVOGrid::_setRow(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGrid* self = KIVOLogMgr::LuaSetup<KIVOGrid>(state, "UN");
	if (!self) return 0;
	// The signature covers only the grid and the row, as any number of values may follow. Row 2
	// with values 7 and 8 writes 7 to (0, 1) and 8 to (1, 1); values beyond the grid's width are
	// dropped by SetTile.
	SetRowValues<uint32_t>(state, 0, [self](int x, int y, uint32_t value) { self->SetTile(x, y, value); });
	return 0;
}

int KIVOGrid::_setTile(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGrid* self = KIVOLogMgr::LuaSetup<KIVOGrid>(state, "UNNN");
	if (!self) return 0;
	self->SetTile(ScriptCell(state, 2), ScriptCell(state, 3), state.ReadValue<uint32_t>(4, 0));
	return 0;
}

int KIVOGrid::_setTileFlags(lua_State* L) {
	return ChangeTileFlags(L, [](uint32_t value, uint32_t mask) { return value | mask; });
}

int KIVOGrid::_streamTilesIn(lua_State* L) {
	return StreamTiles(L, &KIVOGrid::StreamTilesIn);
}

int KIVOGrid::_streamTilesOut(lua_State* L) {
	return StreamTiles(L, &KIVOGrid::StreamTilesOut);
}

int KIVOGrid::_toggleTileFlags(lua_State* L) {
	// Bits in the mask flip and the rest stay: value 7 with mask 6 becomes 1, and a second call
	// restores 7.
	return ChangeTileFlags(L, [](uint32_t value, uint32_t mask) { return value ^ mask; });
}
