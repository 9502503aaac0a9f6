#ifndef KIVO_PATH_TERRAIN_DECK_H
#define KIVO_PATH_TERRAIN_DECK_H

#include "kivo-core/KIVOLuaObject.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

// The terrain kinds a path search can meet, numbered from 1 like deck items:
// for each a mask that the finder ANDs with its own to tell whether the
// terrain may be entered, and a vector of floats that its terrain weights
// price steps with. Plain data; draws nothing.
class KIVOPathTerrainDeck : public KIVOLuaObject {
public:
	// Far more terrain kinds and values than a map's searches tell apart,
	// and arrays quick to make.
	static constexpr uint32_t kMaxTerrains = 1u << 20;
	static constexpr uint64_t kMaxValues = 1u << 24;

	KIVOPathTerrainDeck();
	~KIVOPathTerrainDeck() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOPathTerrainDeck"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Every mask all ones, every vector all zeros. More than kMaxTerrains
	// terrains or kMaxValues values in all are refused, with a message, and
	// change nothing; sizes whose arrays cannot be had leave the deck empty.
	bool Reserve(uint32_t deckSize, uint32_t vectorSize);

	// index is 1-based, 1 to the deck size: callers keep to it
	uint32_t GetMask(uint32_t index) const { return mMasks.Elem(index - 1); }
	const float* GetTerrainVec(uint32_t index) const {
		return mVectors.Data() + static_cast<size_t>(index - 1) * mVectorSize;
	}
	uint32_t GetDeckSize() const { return mDeckSize; }
	uint32_t GetVectorSize() const { return mVectorSize; }

private:
	static int _getMask(lua_State* L);
	static int _getTerrainVec(lua_State* L);
	static int _reserve(lua_State* L);
	static int _setMask(lua_State* L);
	static int _setTerrainVec(lua_State* L);

	QXLeanArray<uint32_t> mMasks;
	QXLeanArray<float> mVectors;
	uint32_t mDeckSize = 0;
	uint32_t mVectorSize = 0;
};

#endif
