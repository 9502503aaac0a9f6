#ifndef KIVO_DECK_H
#define KIVO_DECK_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/decks/KIVODeckGfxState.h"
#include "kivo-sim/gfx/KIVOGfxState.h"
#include "kivo-core/KIVOLogMgr.h"
#include "qx-util/maths/QXBox.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"

#include <cstdint>

class KIVODeckRemapper;

// A collection of drawable items that props, grids and particles draw by a
// 32-bit deck index. The base owns the index format (remapping, hide, flips),
// bounds with a cached whole-deck box, the proposed shader and texture and
// the content mask; each deck kind supplies the geometry of its items.
class KIVODeck : public virtual KIVOLuaObject {
public:
	// The deck index: a 1-based item number under three flags. Bit 28 means
	// nothing to decks; it goes with the flags.
	enum : uint32_t {
		INDEX_ITEM_MASK = 0x0FFFFFFF,
		INDEX_X_FLIP = 0x20000000,
		INDEX_Y_FLIP = 0x40000000,
		INDEX_FLIP_MASK = 0x60000000,
		INDEX_HIDE = 0x80000000,
	};

	KIVODeck();
	~KIVODeck() override;

	const char* TypeName() const override { return "KIVODeck"; }

	// Item n of a deck kind is its element (n - 1) mod count in 32-bit
	// unsigned arithmetic: numbers past the count wrap, and item 0 (a flip
	// without a number, or the bounds path) is element (2^32 - 1) mod count.
	static uint32_t WrapItem(uint32_t item, uint32_t count) { return count ? (item - 1) % count : 0; }

	void Draw(uint32_t index, KIVODeckRemapper* remapper);
	void Draw(uint32_t index, KIVODeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale,
		float yScale, float zScale);
	// The box of one raw index in item space.
	QXBox GetBounds(uint32_t index, KIVODeckRemapper* remapper);
	// The box of all items, made symmetric about the origin so that any flip
	// of any item stays inside; cached until the geometry changes.
	QXBox GetBounds();
	void InvalidateBounds() { mBoundsDirty = true; }

	uint32_t GetContentMask() const { return mContentMask; }
	void SetContentMask(uint32_t mask) { mContentMask = mask; }

	virtual bool ItemContains(uint32_t index, KIVODeckRemapper* remapper, const QXMetaVec2D<float>& point);
	virtual void FillGfxState(KIVODeckGfxState& state);
	void FillInterfaceTable(KIVOLuaState& state) override;

	// The natives behind the script setters: null clears.
	void SetBoundsDeck(KIVODeck* boundsDeck) { mBoundsDeck.Set(*this, boundsDeck); }
	void SetShader(KIVOGfxState* shader) { mShader.Set(*this, shader); }
	void SetTexture(KIVOGfxState* texture) { mTexture.Set(*this, texture); }
	KIVODeck* GetBoundsDeck() { return mBoundsDeck; }
	KIVOGfxState* GetShader() { return mShader; }
	KIVOGfxState* GetTexture() { return mTexture; }

	// The local-to-world matrix of the transform at the position, brought up
	// to date first; null without one (an object of another class is logged).
	static const QXMetaAffine3D<float>* TransformFromLua(KIVOLuaState& state, int index);

protected:
	// Replaces the array by count default items. A count past what an index
	// can name, or one that cannot be allocated, is refused with a message
	// and leaves the array empty. Either way the deck box is stale.
	template <typename T>
	bool ReserveItems(QXLeanArray<T>& items, uint32_t count) {
		InvalidateBounds();
		return AllocItems(items, count);
	}
	// The same refusals without touching the deck box.
	template <typename T>
	bool AllocItems(QXLeanArray<T>& items, uint32_t count) const {
		items.Clear();
		if (count <= INDEX_ITEM_MASK && items.Init(count)) return true;
		KIVOLogPrintf("%s: cannot reserve %u items\n", TypeName(), count);
		return false;
	}
	// A rectangle as a box with no depth.
	static QXBox FlatBox(const QXMetaRect<float>& rect) {
		QXBox box;
		box.Init(rect.xMin, rect.yMax, rect.xMax, rect.yMin, 0, 0);
		return box;
	}
	static QXBox ZeroBox() {
		QXBox box;
		box.Init(0, 0, 0, 0, 0, 0);
		return box;
	}

	virtual QXBox ComputeDeckBounds() = 0;
	// The item is the index without its flags; the scales carry the flips.
	virtual void DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
		float zScale);
	virtual QXBox ComputeItemBounds(uint32_t item) = 0;

	// Lets go of the deck the slot holds. A deck that goes with it lets go
	// of its own inner decks only after this returns, so a chain of decks
	// thousands long is released in a loop, not a recursion as deep.
	void ReleaseDeck(KIVOLuaSharedPtr<KIVODeck>& slot);

	static int _setBoundsDeck(lua_State* L);
	static int _setShader(lua_State* L);
	static int _setTexture(lua_State* L);

	// Only bounds decks are set here from scripts; the native side takes any
	// deck, since it asks nothing of it but its item bounds.
	KIVOLuaSharedPtr<KIVODeck> mBoundsDeck;
	KIVOLuaSharedPtr<KIVOGfxState> mShader;
	KIVOLuaSharedPtr<KIVOGfxState> mTexture;
	uint32_t mContentMask = 0xFFFFFFFF;
	uint32_t mDefaultShaderID = 0;
	QXBox mMaxBounds;
	bool mBoundsDirty = true;
};

#endif
