#ifndef KIVO_PROP_H
#define KIVO_PROP_H

#include "kivo-sim/gfx/KIVOBlendMode.h"
#include "kivo-sim/gfx/KIVORenderable.h"
#include "kivo-sim/scene/KIVOColor.h"
#include "kivo-sim/scene/KIVOTransform.h"
#include "qx-util/maths/QXBox.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"

#include <cstdint>

class KIVODeck;
class KIVODeckRemapper;
class KIVOGfxState;
class KIVOGrid;
class KIVOScissorRect;
class KIVOShader;
class KIVOTransformList;
class KIVOCellCoord;
class KIVOPartition;
class KIVOPartitionCell;
class KIVOPartitionLevel;
class KIVOPartitionResultBuffer;
enum class KIVOPartitionFill : uint8_t;

// The drawable node of the scene: a transform with a colour that a render
// table or a layer draws. It draws one deck item chosen by its index, or the
// cells of a grid in view, in its own render state, and keeps world bounds
// that follow its transform at each node update.
class KIVOProp : public KIVOTransform, public KIVOColor, public KIVORenderable {
public:
	typedef KIVONodeAttr<KIVOProp> KIVOPropAttr;

	enum : uint32_t {
		ATTR_INDEX,
		ATTR_PARTITION,
		ATTR_SHADER,
		ATTR_BLEND_MODE,
		ATTR_LOCAL_VISIBLE,
		ATTR_VISIBLE,
		INHERIT_VISIBLE,
		INHERIT_FRAME,
		FRAME_TRAIT,
		TOTAL_ATTR,
	};

	enum : uint32_t {
		FLAG_OVERRIDE_BOUNDS = 0x01,
		FLAG_EXPAND_FOR_SORT = 0x02,
		FLAG_BILLBOARD = 0x04,
		FLAG_LOCAL_VISIBLE = 0x08,
		FLAG_VISIBLE = 0x10,
	};

	enum : uint32_t {
		BOUNDS_EMPTY = 0,
		BOUNDS_GLOBAL = 1,
		BOUNDS_OK = 2,
	};

	static constexpr int32_t PRIORITY_UNSET = INT32_MIN;
	// the sub-primitive id that draws the whole prop
	static constexpr int32_t NO_SUBPRIM_ID = -1;

	KIVOProp();
	~KIVOProp() override;

	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override;
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	void OnNodeUpdate() override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOProp"; }
	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override;
	void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) override;
	static void RegisterLuaType();

	// Model-space bounds; the box is written only for BOUNDS_OK.
	virtual uint32_t ComputeModelBounds(QXBox& bounds);
	// The whole prop for NO_SUBPRIM_ID, else one cell of its grid.
	virtual void Draw(int32_t subPrimID);
	virtual void DrawDebugOverlay(int32_t subPrimID);
	// Whether the world point lies in the model bounds grown by pad.
	virtual bool Inside(const QXMetaVec3D<float>& point, float pad);
	void Render() override;

	// False when no cell shows: the view volume does not reach the model
	// plane z = 0 (both left untouched), or the section is no rectangle.
	bool GetCellRangeInView(KIVOCellCoord& first, KIVOCellCoord& last);
	bool GetCellRangeInView(KIVODeck& deck, const KIVOGrid& grid, KIVOCellCoord& first, KIVOCellCoord& last);
	void DrawGridCells(int32_t subPrimID);
	void DrawSingleItem();

	QXBox GetBounds() const { return mBounds; }
	// The status the last update filed the world bounds with.
	uint32_t GetBoundsStatus() const { return mBoundsStatus; }
	int32_t GetPriority() const { return mPriority; }
	void SetPriority(int32_t priority);
	uint32_t GetMask() const { return mMask; }
	// The cell the prop is filed in keeps a copy of the mask.
	void SetMask(uint32_t mask);
	uint32_t GetFlags() const { return mFlags; }
	bool IsVisible() const { return (mFlags & (FLAG_LOCAL_VISIBLE | FLAG_VISIBLE)) == (FLAG_LOCAL_VISIBLE | FLAG_VISIBLE); }
	void SetLocalVisible(bool visible);
	void SetFlag(uint32_t flag, bool set);
	uint32_t GetIndex() const { return mIndex; }
	void SetIndex(uint32_t index) { mIndex = index; }
	const KIVOBlendMode& GetPropBlendMode() const { return mBlendMode; }
	const QXBox& GetBoundsOverride() const { return mBoundsOverride; }
	const QXMetaVec2D<float>& GetGridScale() const { return mGridScale; }

	KIVODeck* GetDeck() { return mDeck.Get(); }
	KIVOGrid* GetGrid() { return mGrid.Get(); }
	KIVODeckRemapper* GetRemapper() { return mRemapper.Get(); }
	// The mask becomes the deck's content mask, 0 without a deck.
	void SetDeck(KIVODeck* deck);
	void SetGrid(KIVOGrid* grid);
	void SetRemapper(KIVODeckRemapper* remapper);
	void SetShader(KIVOShader* shader);
	void SetTexture(KIVOGfxState* texture);
	void SetUVTransform(KIVOTransformBase* transform);
	void SetScissorRect(KIVOScissorRect* scissorRect);
	void SetSkeleton(KIVOTransformList* skeleton);
	void SetCullMode(uint32_t cullMode) { mCullMode = cullMode; }
	void SetDepthTest(uint32_t depthTest) { mDepthTest = depthTest; }
	void SetDepthMask(bool depthMask) { mDepthMask = depthMask; }
	void SetBlendMode(const KIVOBlendMode& blendMode) { mBlendMode = blendMode; }

	// Files the prop in the partition, or takes it out of its own for none.
	void MoveToPartition(KIVOPartition* partition);
	KIVOPartition* GetPartition() { return mPartition; }
	const KIVOPartitionLevel* GetLevel() const { return mLevel; }
	// One result for the prop, or one per visible, non-empty cell of its
	// grid when it expands for sorting; filled as the gather's fill asks.
	void PushPartitionResults(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, uint32_t key);
	// The level cell holding the prop and that cell grown by half a cell on
	// each side; false, zeroing the rects given, when no level holds it.
	bool GetCellDebugRects(QXMetaRect<float>* cellRect, QXMetaRect<float>* paddedRect);

protected:
	// World bounds from a world-space box: blessed, a single point counts as
	// empty. The status filed is returned.
	uint32_t StoreBoundsAndRefile(const QXBox& bounds, uint32_t status);
	// The cell the prop is filed in copies what queries read of it: a
	// subclass that changes the world matrix after the prop's own update
	// tells it here.
	void RefreshFiling();
	// the cell's copy of the userdata reference follows it
	void OnUserdataRefChanged() override;
	// Collected while a gather of our partition runs: its records of us go
	// before we do.
	void OnRefDropped(uint32_t refCount) override;
	// Loads everything but the world matrix into the device; props without
	// a deck (text boxes) bind only their own shader and texture.
	void LoadGfxState();
	KIVOShader* GetShader() { return mShader.Get(); }

private:
	friend class KIVOPartition;
	friend class KIVOPartitionCell;
	friend class KIVOPartitionLevel;

	void LoadWorldMatrix();

	static int _getBounds(lua_State* L);
	static int _getDims(lua_State* L);
	static int _getGrid(lua_State* L);
	static int _getIndex(lua_State* L);
	static int _getPriority(lua_State* L);
	static int _getWorldBounds(lua_State* L);
	static int _inside(lua_State* L);
	static int _isVisible(lua_State* L);
	static int _setBillboard(lua_State* L);
	static int _setBlendEquation(lua_State* L);
	static int _setBlendMode(lua_State* L);
	static int _setBounds(lua_State* L);
	static int _setCullMode(lua_State* L);
	static int _setDeck(lua_State* L);
	static int _setDepthMask(lua_State* L);
	static int _setDepthTest(lua_State* L);
	static int _setExpandForSort(lua_State* L);
	static int _setGrid(lua_State* L);
	static int _setGridScale(lua_State* L);
	static int _setIndex(lua_State* L);
	static int _setParent(lua_State* L);
	static int _setPriority(lua_State* L);
	static int _setRemapper(lua_State* L);
	static int _setScissorRect(lua_State* L);
	static int _setShader(lua_State* L);
	static int _setSkeleton(lua_State* L);
	static int _setTexture(lua_State* L);
	static int _setUVTransform(lua_State* L);
	static int _setVisible(lua_State* L);

	// written by the partition only: where the prop is filed
	KIVOPartition* mPartition = nullptr;
	KIVOPartitionCell* mCell = nullptr;
	KIVOPartitionLevel* mLevel = nullptr;
	// the prop's place in its cell
	uint32_t mCellSlot = 0;
	uint32_t mMask = 0xFFFFFFFF;
	QXBox mBounds;
	uint32_t mBoundsStatus = BOUNDS_EMPTY;
	int32_t mPriority = PRIORITY_UNSET;
	uint32_t mFlags = FLAG_LOCAL_VISIBLE | FLAG_VISIBLE;

	KIVOLuaSharedPtr<KIVODeck> mDeck;
	KIVOLuaSharedPtr<KIVODeckRemapper> mRemapper;
	uint32_t mIndex = 1;
	KIVOLuaSharedPtr<KIVOGrid> mGrid;
	QXMetaVec2D<float> mGridScale {1.0f, 1.0f};

	KIVOLuaSharedPtr<KIVOShader> mShader;
	KIVOLuaSharedPtr<KIVOGfxState> mTexture;
	KIVOLuaSharedPtr<KIVOTransformBase> mUVTransform;
	KIVOLuaSharedPtr<KIVOScissorRect> mScissorRect;
	KIVOLuaSharedPtr<KIVOTransformList> mSkeleton;

	uint32_t mCullMode = 0;
	uint32_t mDepthTest = 0;
	bool mDepthMask = true;
	KIVOBlendMode mBlendMode;
	QXBox mBoundsOverride;
};

#endif
