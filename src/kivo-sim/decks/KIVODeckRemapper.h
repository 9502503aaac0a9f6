#ifndef KIVO_DECK_REMAPPER_H
#define KIVO_DECK_REMAPPER_H

#include "kivo-sim/nodes/KIVONode.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

// Redirects deck item numbers before a deck draws or measures them. The
// entries are the node's attributes (id n is item n's entry), so actions and
// links can animate a whole tile set at once.
class KIVODeckRemapper : public virtual KIVONode {
public:
	// Entries hold deck indices, whose item number has 28 bits.
	static constexpr uint32_t kMaxEntries = 0x0FFFFFFF;

	KIVODeckRemapper();
	~KIVODeckRemapper() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVODeckRemapper"; }
	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override;
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	uint32_t Remap(uint32_t index) const;
	// count entries mapping each item to itself; a count that is too large
	// or cannot be allocated is refused, with a message, and leaves none.
	bool Reserve(uint32_t count);
	void SetBase(uint32_t base) { mBase = base; }
	// Stores the deck index for item (1-based); nothing past the table.
	void SetRemap(uint32_t item, uint32_t value);
	uint32_t GetBase() const { return mBase; }
	uint32_t EntryCount() const { return mRemap.Size(); }

	static void RegisterLuaType();

private:
	static int _reserve(lua_State* L);
	static int _setBase(lua_State* L);
	static int _setRemap(lua_State* L);

	uint32_t mBase = 0;
	QXLeanArray<uint32_t> mRemap;
};

#endif
