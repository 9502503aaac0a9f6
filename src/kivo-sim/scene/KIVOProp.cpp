/*
 * Implements a scene prop that shows one deck item or a grid of them and is filed in a partition
 * by its world bounds. OnNodeUpdate turns model bounds into world bounds, refiles the prop and
 * settles its visibility. Queries then add it to a result buffer through PushPartitionResults, as
 * one record or one per grid cell, and Draw accepts such a cell address to draw that cell alone.
 * Priority, mask and the expand flag refresh the cell slot at once, while a new index or bounds
 * override waits for the next update. The static functions near the end are the Lua methods.
 */
#include "kivo-sim/scene/KIVOProp.h"

#include "kivo-core/KIVODeserializer.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOSerializer.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/decks/KIVODeckGfxState.h"
#include "kivo-sim/decks/KIVODeckRemapper.h"
#include "kivo-sim/decks/KIVOGrid.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/gfx/KIVOTexture.h"
#include "kivo-sim/scene/KIVODebugLines.h"
#include "kivo-sim/scene/KIVODraw.h"
#include "kivo-sim/scene/KIVOPartition.h"
#include "kivo-sim/scene/KIVOPartitionResultBuffer.h"
#include "kivo-sim/scene/KIVOScissorRect.h"
#include "kivo-sim/scene/KIVOTransformList.h"
#include "qx-util/maths/QXSaturate.h"

#include <cfloat>

namespace {

// Lets the index be written only from a float operand, so that GetValue's fallback of 0 is not
// stored for another type.
bool HoldsFloat(const KIVOAttrOp& attrOp) {
	return attrOp.GetTypeID() == QXTypeID<float>::GetID();
}

// A prop method taking one flag (default given) into one of the flag bits.
int SetFlagFromLua(lua_State* L, uint32_t flag, bool fallback) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	// The prop itself is argument 1, so the flag is read from 2.
	self->SetFlag(flag, state.ReadValue<bool>(2, fallback));
	return 0;
}

// Keeps an object through calls that may let go of it elsewhere.
class Hold {
public:
	// AddRef here pairs with DropRef in the destructor, so the hold ends on whichever return path
	// is taken. Copying is deleted because a copy would drop a reference it never took.
	explicit Hold(KIVOObject& object) : mObject(object) { mObject.AddRef(); }
	~Hold() { mObject.DropRef(); }
	Hold(const Hold&) = delete;
	Hold& operator=(const Hold&) = delete;

private:
	KIVOObject& mObject;
};

} // namespace

KIVOProp::KIVOProp() {
	BeginRTTI<KIVOProp>(this);
	ExtendRTTI<KIVOTransform>(this);
	ExtendRTTI<KIVOColor>(this);
	ExtendRTTI<KIVORenderable>(this);
	EndRTTI();
	// Both boxes start as the point at the origin, so they can be read before the first update has
	// run.
	mBounds.Init(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
	mBoundsOverride.Init(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

KIVOProp::~KIVOProp() {
	// The cell goes first, so that it keeps no entry for a prop that is being taken apart.
	if (mCell) mCell->Remove(*this);
	mDeck.Set(*this, nullptr);
	mRemapper.Set(*this, nullptr);
	mSkeleton.Set(*this, nullptr);
	mGrid.Set(*this, nullptr);
	mShader.Set(*this, nullptr);
	mTexture.Set(*this, nullptr);
	mUVTransform.Set(*this, nullptr);
	mScissorRect.Set(*this, nullptr);
}

KIVOLuaClass* KIVOProp::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOProp>::Get();
}

void KIVOProp::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOProp>::Get()->FinishRegistration();
}

//================================================================//
// state
//================================================================//

void KIVOProp::SetFlag(uint32_t flag, bool set) {
	mFlags = set ? (mFlags | flag) : (mFlags & ~flag);
	// Queries split a prop by this flag, so the slot has to follow it. Other flags, such as
	// FLAG_VISIBLE set on each update, leave the filing alone.
	if (flag & FLAG_EXPAND_FOR_SORT) RefreshFiling();
}

void KIVOProp::SetPriority(int32_t priority) {
	mPriority = priority;
	RefreshFiling();
}

// Does nothing for a prop that is in no cell.
void KIVOProp::RefreshFiling() {
	if (mCell) mCell->Refresh(*this);
}

void KIVOProp::OnUserdataRefChanged() {
	// Query records carry the slot's copy of this reference and PushProps tries it before the
	// prop, so it has to follow each change.
	if (mCell) mCell->RefreshUserdataRef(*this);
	if (mPartition) mPartition->HoldWhileGathering(*this);
}

void KIVOProp::OnRefDropped(uint32_t refCount) {
	// When the last reference to a collected prop goes and the partition agrees to hold it, the
	// base handler is skipped. That keeps the prop for a gather that may still have records
	// pointing at it.
	if ((refCount == 0) && IsCollected() && mPartition && mPartition->HoldWhileGathering(*this)) return;
	KIVONode::OnRefDropped(refCount);
}

// Changes the prop's own wish only; FLAG_VISIBLE is worked out from it and the inherited value in
// the next OnNodeUpdate.
void KIVOProp::SetLocalVisible(bool visible) {
	SetFlag(FLAG_LOCAL_VISIBLE, visible);
	ScheduleUpdate();
}

void KIVOProp::SetMask(uint32_t mask) {
	mMask = mask;
	RefreshFiling();
}

void KIVOProp::SetDeck(KIVODeck* deck) {
	mDeck.Set(*this, deck);
	// The mask follows the deck's content. Without a deck it is 0, which has no bit in common with
	// any query mask. SetMask also refreshes the slot.
	SetMask(deck ? deck->GetContentMask() : 0);
}

void KIVOProp::SetGrid(KIVOGrid* grid) {
	mGrid.Set(*this, grid);
}

void KIVOProp::SetRemapper(KIVODeckRemapper* remapper) {
	SetDependentMember(mRemapper, remapper);
}

void KIVOProp::SetShader(KIVOShader* shader) {
	SetDependentMember(mShader, shader);
}

void KIVOProp::SetTexture(KIVOGfxState* texture) {
	mTexture.Set(*this, texture);
}

void KIVOProp::SetUVTransform(KIVOTransformBase* transform) {
	SetDependentMember(mUVTransform, transform);
}

void KIVOProp::SetScissorRect(KIVOScissorRect* scissorRect) {
	mScissorRect.Set(*this, scissorRect);
}

void KIVOProp::SetSkeleton(KIVOTransformList* skeleton) {
	SetDependentMember(mSkeleton, skeleton);
}

//================================================================//
// attributes and update
//================================================================//

bool KIVOProp::HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) {
	// Ids that are not the prop's, and prop ids without a case below, go on to the colour and then
	// the transform at the end.
	if (KIVOPropAttr::Check(attrID)) {
		switch (attrID & ATTR_INDEX_MASK) {
			case ATTR_INDEX:
				if (op == KIVOAttrOp::OP_GET || op == KIVOAttrOp::OP_CHECK) {
					attrOp.ApplyNoAdd<float>(static_cast<float>(mIndex), op, ATTR_READ_WRITE);
				} else {
					// This branch bypasses ApplyNoAdd, so the access flags are set by hand.
					attrOp.SetFlags(ATTR_READ_WRITE);
					// summed in double: a float would drop the low item bits under the flag bits
					if (HoldsFloat(attrOp)) {
						const double value = attrOp.GetValue<float>(0.0f);
						// Adding 1 to index 0x80000001 gives 0x80000002 in double, while a float
						// would already have rounded the index to 0x80000000. The result is then
						// brought into the range of 32 bits.
						mIndex = QXSaturate<uint32_t>(op == KIVOAttrOp::OP_ADD ? mIndex + value : value);
					}
				}
				return true;
			case ATTR_SHADER: {
				KIVOShader* shader = attrOp.ApplyNoAdd<KIVOShader*>(mShader.Get(), op, ATTR_READ_WRITE);
				// Acted on for a set alone: a get or check passes through here too and must not
				// touch the shader.
				if (op == KIVOAttrOp::OP_SET) mShader.Set(*this, shader);
				return true;
			}
			case ATTR_PARTITION: {
				KIVOPartition* partition = attrOp.ApplyNoAdd<KIVOPartition*>(mPartition, op, ATTR_READ_WRITE);
				if (op == KIVOAttrOp::OP_SET) MoveToPartition(partition);
				return true;
			}
			case ATTR_BLEND_MODE:
				mBlendMode = attrOp.ApplyNoAdd<KIVOBlendMode>(mBlendMode, op, ATTR_READ_WRITE);
				return true;
			case ATTR_LOCAL_VISIBLE: {
				const float current = (mFlags & FLAG_LOCAL_VISIBLE) ? 1.0f : 0.0f;
				const float value = attrOp.ApplyNoAdd<float>(current, op, ATTR_READ_WRITE);
				// An add counts as a set here: the value is taken as given, and anything but 0
				// means visible.
				if (op == KIVOAttrOp::OP_SET || op == KIVOAttrOp::OP_ADD) SetLocalVisible(value != 0.0f);
				return true;
			}
			case ATTR_VISIBLE:
				// Read only, as it is derived; scripts and links change ATTR_LOCAL_VISIBLE
				// instead.
				attrOp.ApplyNoAdd<float>(IsVisible() ? 1.0f : 0.0f, op, ATTR_FLAG_READ);
				return true;
			default:
				break;
		}
	}
	return KIVOColor::HandleAttrOp(attrID, attrOp, op) || KIVOTransform::HandleAttrOp(attrID, attrOp, op);
}

void KIVOProp::OnNodeUpdate() {
	// The colour and transform come first because the bounds below are placed with the world
	// matrix.
	KIVOColor::OnNodeUpdate();
	KIVOTransform::OnNodeUpdate();

	QXBox bounds;
	const uint32_t status = ComputeModelBounds(bounds);
	if (status == BOUNDS_OK) {
		bounds.Transform(mLocalToWorldMtx);
	} else if (status == BOUNDS_GLOBAL) {
		// finite, so rays and overlaps against it still compute
		bounds.Init(-FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX);
	} else {
		// An empty prop gets a single point at its world location, so its bounds still say where
		// it is.
		bounds.Init(GetWorldLoc());
	}
	StoreBoundsAndRefile(bounds, status);

	// The fallback of 1 counts as visible, so a prop without a parent link depends on its own flag
	// alone.
	const bool inherited = GetLinkedValue<float>(KIVOPropAttr::Pack(INHERIT_VISIBLE), 1.0f) != 0.0f;
	SetFlag(FLAG_VISIBLE, inherited && (mFlags & FLAG_LOCAL_VISIBLE));
}

// Returns the status as filed, which may differ from the one given.
uint32_t KIVOProp::StoreBoundsAndRefile(const QXBox& bounds, uint32_t status) {
	mBounds = bounds;
	mBounds.Bless();
	// A box shrunk to a point has no extent to be hit or drawn, so it is filed as empty. Global
	// bounds never take this path, as the status has to be BOUNDS_OK.
	if (status == BOUNDS_OK && mBounds.IsSinglePoint()) status = BOUNDS_EMPTY;
	mBoundsStatus = status;
	// The box and status are stored first because the grid levels choose a cell from mBounds.
	if (mPartition) mPartition->RefileProp(*this, status);
	return status;
}

void KIVOProp::MoveToPartition(KIVOPartition* partition) {
	// This also catches null to null, so mPartition is set whenever the removal below is reached.
	if (partition == mPartition) return;
	if (partition) {
		// The prop is not taken out of its old partition here, so InsertProp has to deal with
		// that.
		partition->InsertProp(*this);
	} else {
		mPartition->RemoveProp(*this);
	}
}

void KIVOProp::PushPartitionResults(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, uint32_t key) {
	// A prop is split into cells only with the flag, a grid and a deck all present; otherwise it
	// adds one record that stands for the whole prop.
	if (!(mFlags & FLAG_EXPAND_FOR_SORT) || !mGrid || !mDeck) {
		buffer.AddResult(fill, this, key, static_cast<uint32_t>(NO_SUBPRIM_ID), mPriority, GetWorldLoc(), mBounds,
			CopyUserdataRef());
		return;
	}
	// the deck's bounds may come from a script, which may take the deck, the
	// grid or the prop itself out of play meanwhile: all three are held, and
	// a prop that left its cell leaves no record to point at it
	const Hold self(*this);
	// Local references are used from here on, as a script run by the deck may replace mDeck or
	// mGrid in the middle of the loop.
	KIVODeck& deck = *mDeck;
	const Hold deckHold(deck);
	KIVOGrid& grid = *mGrid;
	const Hold gridHold(grid);
	// Cell, slot and record count are noted before anything can run a script, for the comparison
	// at the end.
	const KIVOPartitionCell* const cell = mCell;
	const uint32_t slot = mCellSlot;
	const uint32_t before = buffer.GetTotalResults();
	// no cell shows when the view misses the grid's plane: no record, as no draw
	KIVOCellCoord first;
	KIVOCellCoord last;
	if (!GetCellRangeInView(deck, grid, first, last)) return;
	for (int y = first.y; y <= last.y; ++y) {
		for (int x = first.x; x <= last.x; ++x) {
			// On a repeating grid x and y may lie outside the grid. The wrapped pair picks the
			// tile, while the plain pair below places it, so each repetition gets its own
			// location.
			const KIVOCellCoord wrapped = grid.WrapCoord(x, y);
			const uint32_t tile = grid.GetTile(wrapped.x, wrapped.y);
			// Empty tiles (0) and hidden ones draw nothing and get no record.
			if ((tile == 0) || (tile & KIVOGridSpace::TILE_HIDE)) continue;

			const KIVOCellCoord coord(x, y);
			const QXMetaVec2D<float> center = grid.GetTileLoc(coord, KIVOGridSpace::TILE_CENTER);
			QXMetaVec3D<float> loc(center.x, center.y, 0.0f);
			QXBox bounds = deck.GetBounds(tile, mRemapper);
			// The offset is in model space, so it comes before the world transform. For the same
			// reason loc itself is transformed only after it has been used here.
			bounds.Offset(loc);
			bounds.Transform(mLocalToWorldMtx);
			mLocalToWorldMtx.Transform(loc);
			buffer.AddResult(fill, this, key, static_cast<uint32_t>(grid.GetCellAddr(coord)), mPriority, loc, bounds,
				CopyUserdataRef());
		}
	}
	// With 3 records before and 4 added here, the total goes back to 3. Records of earlier props
	// are untouched.
	if ((mCell != cell) || (mCellSlot != slot)) buffer.DropResultsFrom(before);
}

bool KIVOProp::GetCellDebugRects(QXMetaRect<float>* cellRect, QXMetaRect<float>* paddedRect) {
	if (!cellRect && !paddedRect) return false;
	// A prop that is in no grid level has no cell, so both rectangles are zeroed and the answer is
	// false.
	if (!mLevel) {
		if (cellRect) cellRect->Init(0.0f, 0.0f, 0.0f, 0.0f);
		if (paddedRect) paddedRect->Init(0.0f, 0.0f, 0.0f, 0.0f);
		return false;
	}
	QXMetaVec3D<float> center;
	mBounds.GetCenter(center);
	const KIVOGridSpace& grid = mLevel->GetGrid();
	// The coordinate is not wrapped, so the rectangle lies around the prop's centre even when the
	// prop is far outside the grid's first span.
	const QXMetaRect<float> rect = grid.GetCellRect(grid.LocToCoord(center.x, center.y));
	if (cellRect) *cellRect = rect;
	if (paddedRect) {
		// Half a cell is how far a filed prop may reach out of its cell: with cells of 10, a cell
		// from 10 to 20 is padded to 5 to 25.
		const float half = mLevel->GetCellSize() * 0.5f;
		paddedRect->Init(rect.xMin - half, rect.yMin - half, rect.xMax + half, rect.yMax + half);
	}
	return true;
}

//================================================================//
// bounds, hit test and drawing
//================================================================//

uint32_t KIVOProp::ComputeModelBounds(QXBox& bounds) {
	// The first source present wins: the override, then the grid, then the deck item. The box is
	// written only when BOUNDS_OK is returned, so callers check the status before reading it.
	if (mFlags & FLAG_OVERRIDE_BOUNDS) {
		bounds = mBoundsOverride;
		return BOUNDS_OK;
	}
	if (mGrid) {
		// A repeating grid has no edge, so no finite box can describe it.
		if (mGrid->GetRepeat()) return BOUNDS_GLOBAL;
		const QXMetaRect<float> rect = mGrid->GetGridRect();
		bounds.Init(rect.xMin, rect.yMax, rect.xMax, rect.yMin, 0.0f, 0.0f);
		return BOUNDS_OK;
	}
	if (mDeck) {
		bounds = mDeck->GetBounds(mIndex, mRemapper);
		return BOUNDS_OK;
	}
	return BOUNDS_EMPTY;
}

bool KIVOProp::Inside(const QXMetaVec3D<float>& point, float pad) {
	// The point is brought into model space, where the box is aligned to the axes. The pad is
	// therefore in model units too: on a prop scaled by 2, a pad of 3 reaches 6 world units.
	QXMetaVec3D<float> local = point;
	mWorldToLocalMtx.Transform(local);
	QXBox bounds;
	const uint32_t status = ComputeModelBounds(bounds);
	if (status == BOUNDS_GLOBAL) return true;
	if (status == BOUNDS_EMPTY) return false;
	bounds.Bless();
	// A box from 0 to 4 with a pad of -3 becomes 3 to 1, which the second Bless turns into 1 to 3.
	bounds.Inflate(pad);
	// a negative pad may turn the box inside out
	if (pad != 0.0f) bounds.Bless();
	return bounds.Contains(local);
}

void KIVOProp::Render() {
	Draw(NO_SUBPRIM_ID);
}

void KIVOProp::Draw(int32_t subPrimID) {
	// The deck is checked here for all the drawing helpers below, which use it without a test of
	// their own.
	if (!IsVisible() || !mDeck) return;
	LoadGfxState();
	if (mGrid) {
		DrawGridCells(subPrimID);
	} else {
		DrawSingleItem();
	}
}

void KIVOProp::LoadGfxState() {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();

	KIVODeckGfxState gfxState;
	// The deck fills the state first, so that the prop's own shader and texture are set over the
	// deck's.
	if (mDeck) mDeck->FillGfxState(gfxState);
	gfxState.SetShader(mShader);
	gfxState.SetTexture(mTexture);
	device->ApplyGfxState(gfxState.GetShader());
	device->ApplyGfxState(gfxState.GetTexture());

	device->SetPenColorVec(mFinalColor);
	device->ApplyCullMode(mCullMode);
	device->ApplyDepthTest(mDepthTest);
	device->ApplyDepthMask(mDepthMask);
	device->ApplyBlendMode(mBlendMode);

	if (mScissorRect) {
		QXMetaMatrix4x4<float> worldToWindow;
		device->ComputeWorldToWindowMatrix(worldToWindow);
		device->ApplyScissorRect(mScissorRect->GetScissorRect(worldToWindow));
	} else {
		// Switched off explicitly, as is the UV transform below; otherwise the device would keep
		// what the prop drawn before had set.
		device->DisableScissor();
	}

	if (mUVTransform) {
		device->LoadUVTransform(mUVTransform->GetLocalToWorld());
	} else {
		device->ResetUVTransform();
	}
	if (mSkeleton) device->ApplySkeleton(mSkeleton);
}

void KIVOProp::LoadWorldMatrix() {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// The billboard matrix comes from the device, so the world matrix is built anew for each draw.
	// The filed bounds still come from mLocalToWorldMtx.
	if (mFlags & FLAG_BILLBOARD) {
		QXMetaAffine3D<float> billboard;
		billboard.Init(device->GetBillboardMatrix());
		QXMetaAffine3D<float> world;
		BuildBillboardMatrix(world, billboard);
		device->SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, world);
	} else {
		device->SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, mLocalToWorldMtx);
	}
}

void KIVOProp::DrawSingleItem() {
	LoadWorldMatrix();
	mDeck->Draw(mIndex, mRemapper);
}

void KIVOProp::DrawGridCells(int32_t subPrimID) {
	LoadWorldMatrix();
	KIVOCellCoord first;
	KIVOCellCoord last;
	if (subPrimID == NO_SUBPRIM_ID) {
		// a view that misses the grid's plane shows no cell at all
		if (!GetCellRangeInView(first, last)) return;
	} else {
		// The address is the one PushPartitionResults put in the record; it turns back into a
		// range of one cell.
		first = mGrid->CellAddrToCoord(subPrimID);
		last = first;
	}
	mGrid->Draw(*mDeck, mRemapper, first, last);
}

// Needs both a deck and a grid, which Draw and DrawGridCells have checked. The overload below
// takes them as arguments, so that a gather can pass the ones it holds.
bool KIVOProp::GetCellRangeInView(KIVOCellCoord& first, KIVOCellCoord& last) {
	return GetCellRangeInView(*mDeck, *mGrid, first, last);
}

bool KIVOProp::GetCellRangeInView(KIVODeck& deck, const KIVOGrid& grid, KIVOCellCoord& first, KIVOCellCoord& last) {
	QXMetaRect<float> section;
	if (!KIVOGfxDevice::Get()->GetViewVolume().GetSectionRect(mWorldToLocalMtx, section)) return false;
	// The range is found with the rectangle of the deck's items, so that an item larger than its
	// cell is considered for its real extent.
	const QXMetaRect<float> itemRect = deck.GetBounds().GetRect(QXBox::PLANE_XY);
	return grid.GetCellRangeInRect(section, first, last, itemRect);
}

void KIVOProp::DrawDebugOverlay(int32_t) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	KIVODebugLines* debugLines = KIVODebugLines::Get();

	KIVODraw::BindDrawState();
	device->SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, mLocalToWorldMtx);
	device->SetVertexStageRange(KIVOGfxDevice::STAGE_MODEL, KIVOGfxDevice::STAGE_CLIP);
	if (debugLines->BindStyle(KIVODebugLines::PROP_MODEL_BOUNDS)) {
		QXBox bounds;
		if (ComputeModelBounds(bounds) == BOUNDS_OK) KIVODraw::DrawBoxOutline(bounds);
	}
	// Undone before the next outline, because mBounds is already in world space and would be
	// transformed twice.
	device->ResetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM);
	// empty and global props keep stand-in bounds, not an outline worth drawing
	if (mBoundsStatus == BOUNDS_OK && debugLines->BindStyle(KIVODebugLines::PROP_WORLD_BOUNDS)) {
		KIVODraw::DrawBoxOutline(mBounds);
	}
	// Checked up front so that the cell rectangles are computed only when one of the two styles is
	// shown.
	if (debugLines->IsStyleVisible(KIVODebugLines::PARTITION_CELLS)
		|| debugLines->IsStyleVisible(KIVODebugLines::PARTITION_PADDED_CELLS)) {
		QXMetaRect<float> cellRect;
		QXMetaRect<float> paddedRect;
		if (GetCellDebugRects(&cellRect, &paddedRect)) {
			if ((cellRect.Area() != 0.0f) && debugLines->BindStyle(KIVODebugLines::PARTITION_CELLS)) {
				KIVODraw::DrawRect(cellRect.xMin, cellRect.yMin, cellRect.xMax, cellRect.yMax);
			}
			if ((paddedRect.Area() != 0.0f) && debugLines->BindStyle(KIVODebugLines::PARTITION_PADDED_CELLS)) {
				KIVODraw::DrawRect(paddedRect.xMin, paddedRect.yMin, paddedRect.xMax, paddedRect.yMax);
			}
		}
	}
}

//================================================================//
// class and interface tables, serialization
//================================================================//

void KIVOProp::FillClassTable(KIVOLuaState& state) {
	// The base classes fill the table first, so a prop constant with the same name replaces
	// theirs.
	KIVOTransform::FillClassTable(state);
	KIVOColor::FillClassTable(state);
	// The position in this list is the attribute's index, so the names have to stay in the order
	// of the enum.
	static const char* const attrNames[TOTAL_ATTR] = {
		"ATTR_INDEX", "ATTR_PARTITION", "ATTR_SHADER", "ATTR_BLEND_MODE", "ATTR_LOCAL_VISIBLE",
		"ATTR_VISIBLE", "INHERIT_VISIBLE", "INHERIT_FRAME", "FRAME_TRAIT",
	};
	for (uint32_t index = 0; index < TOTAL_ATTR; ++index) state.SetField(-1, attrNames[index], KIVOPropAttr::Pack(index));

	struct Constant {
		const char* mName;
		uint32_t mValue;
	};
	// DEPTH_TEST_DISABLE and CULL_NONE are 0, the same value _setDepthTest and _setCullMode fall
	// back to without an argument.
	static const Constant constants[] = {
		{"BLEND_NORMAL", KIVOBlendMode::BLEND_NORMAL},
		{"BLEND_ADD", KIVOBlendMode::BLEND_ADD},
		{"BLEND_MULTIPLY", KIVOBlendMode::BLEND_MULTIPLY},
		{"GL_FUNC_ADD", QGL_FUNC_ADD},
		{"GL_FUNC_SUBTRACT", QGL_FUNC_SUBTRACT},
		{"GL_FUNC_REVERSE_SUBTRACT", QGL_FUNC_REVERSE_SUBTRACT},
		{"GL_DST_ALPHA", QGL_DST_ALPHA},
		{"GL_DST_COLOR", QGL_DST_COLOR},
		{"GL_ONE", QGL_ONE},
		{"GL_ONE_MINUS_DST_ALPHA", QGL_ONE_MINUS_DST_ALPHA},
		{"GL_ONE_MINUS_DST_COLOR", QGL_ONE_MINUS_DST_COLOR},
		{"GL_ONE_MINUS_SRC_ALPHA", QGL_ONE_MINUS_SRC_ALPHA},
		{"GL_ONE_MINUS_SRC_COLOR", QGL_ONE_MINUS_SRC_COLOR},
		{"GL_SRC_ALPHA", QGL_SRC_ALPHA},
		{"GL_SRC_ALPHA_SATURATE", QGL_SRC_ALPHA_SATURATE},
		{"GL_SRC_COLOR", QGL_SRC_COLOR},
		{"GL_ZERO", QGL_ZERO},
		{"DEPTH_TEST_DISABLE", 0},
		{"DEPTH_TEST_ALWAYS", QGL_ALWAYS},
		{"DEPTH_TEST_EQUAL", QGL_EQUAL},
		{"DEPTH_TEST_LESS", QGL_LESS},
		{"DEPTH_TEST_LESS_EQUAL", QGL_LEQUAL},
		{"DEPTH_TEST_GREATER_EQUAL", QGL_GEQUAL},
		{"DEPTH_TEST_GREATER", QGL_GREATER},
		{"DEPTH_TEST_NEVER", QGL_NEVER},
		{"DEPTH_TEST_NOTEQUAL", QGL_NOTEQUAL},
		{"CULL_NONE", 0},
		{"CULL_ALL", QGL_FRONT_AND_BACK},
		{"CULL_BACK", QGL_BACK},
		{"CULL_FRONT", QGL_FRONT},
	};
	for (const Constant& constant : constants) state.SetField(-1, constant.mName, constant.mValue);
}

void KIVOProp::FillInterfaceTable(KIVOLuaState& state) {
	// Base methods go in first, so one registered below under the same name takes their place.
	KIVOTransform::FillInterfaceTable(state);
	KIVOColor::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getBounds", _getBounds},
		{"getDims", _getDims},
		{"getGrid", _getGrid},
		{"getIndex", _getIndex},
		{"getPriority", _getPriority},
		{"getWorldBounds", _getWorldBounds},
		{"inside", _inside},
		{"isVisible", _isVisible},
		{"setBillboard", _setBillboard},
		{"setBlendEquation", _setBlendEquation},
		{"setBlendMode", _setBlendMode},
		{"setBounds", _setBounds},
		{"setCullMode", _setCullMode},
		{"setDeck", _setDeck},
		{"setDepthMask", _setDepthMask},
		{"setDepthTest", _setDepthTest},
		{"setExpandForSort", _setExpandForSort},
		{"setGrid", _setGrid},
		{"setGridScale", _setGridScale},
		{"setIndex", _setIndex},
		{"setParent", _setParent},
		{"setPriority", _setPriority},
		{"setRemapper", _setRemapper},
		{"setScissorRect", _setScissorRect},
		{"setShader", _setShader},
		{"setSkeleton", _setSkeleton},
		{"setTexture", _setTexture},
		{"setUVTransform", _setUVTransform},
		{"setVisible", _setVisible},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Only what the prop draws travels; its transform and colour stay behind.
void KIVOProp::WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) {
	// Members are written as ids, not pointers; ReadFromSerializer turns the ids back into
	// objects.
	state.SetField(-1, "mDeck", static_cast<KIVOUintPtr>(serializer.AffirmMemberID(mDeck.Get())));
	state.SetField(-1, "mGrid", static_cast<KIVOUintPtr>(serializer.AffirmMemberID(mGrid.Get())));
}

void KIVOProp::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) {
	state.PushField(-1, "mDeck");
	mDeck.Set(*this, deserializer.MemberIDToObject<KIVODeck>(KIVODeserializer::ReadMemberID(state, -1)));
	// Each pushed field is dropped again, so that -1 names the table for the next read.
	state.Drop(1);
	state.PushField(-1, "mGrid");
	mGrid.Set(*this, deserializer.MemberIDToObject<KIVOGrid>(KIVODeserializer::ReadMemberID(state, -1)));
	state.Drop(1);
}

//================================================================//
// script methods
//================================================================//

int KIVOProp::_getBounds(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	QXBox bounds;
	// Empty and global props return no values, as there is no box to give.
	if (self->ComputeModelBounds(bounds) != BOUNDS_OK) return 0;
	KIVOTransformBase::PushVec(state, bounds.min);
	KIVOTransformBase::PushVec(state, bounds.max);
	return 6;
}

int KIVOProp::_getDims(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	QXBox bounds;
	if (self->ComputeModelBounds(bounds) != BOUNDS_OK) return 0;
	QXMetaVec3D<float> dims = bounds.max;
	dims.Sub(bounds.min);
	return KIVOTransformBase::PushVec(state, dims);
}

int KIVOProp::_getGrid(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self || !self->mGrid) return 0;
	state.Push(static_cast<KIVOLuaObject*>(self->mGrid.Get()));
	return 1;
}

int KIVOProp::_getIndex(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	state.Push(self->mIndex);
	return 1;
}

int KIVOProp::_getPriority(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	// An unset priority is returned as no value, so a script sees nil and not the internal marker.
	if (!self || self->mPriority == PRIORITY_UNSET) return 0;
	state.Push(self->mPriority);
	return 1;
}

int KIVOProp::_getWorldBounds(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self || !self->mPartition) return 0;
	// Changes still waiting for an update are applied first, so the box returned is the current
	// one.
	self->ForceUpdate();
	// the update may have run a script that took the prop out
	KIVOPartition* partition = self->mPartition;
	if (!partition || partition->IsInGlobals(*self) || partition->IsInEmpties(*self)) return 0;
	const QXBox& bounds = self->mBounds;
	state.Push(bounds.min.x);
	state.Push(bounds.min.y);
	state.Push(bounds.min.z);
	state.Push(bounds.max.x);
	state.Push(bounds.max.y);
	state.Push(bounds.max.z);
	return 6;
}

int KIVOProp::_inside(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	// The point takes arguments 2 to 4, which leaves 5 for the optional pad.
	const QXMetaVec3D<float> point = state.GetVec3D<float>(2);
	state.Push(self->Inside(point, state.ReadValue<float>(5, 0.0f)));
	return 1;
}

int KIVOProp::_isVisible(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	state.Push(self->IsVisible());
	return 1;
}

int KIVOProp::_setBillboard(lua_State* L) {
	return SetFlagFromLua(L, FLAG_BILLBOARD, false);
}

int KIVOProp::_setBlendEquation(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	self->mBlendMode.SetEquation(state.ReadValue<uint32_t>(2, QGL_FUNC_ADD));
	self->ScheduleUpdate();
	return 0;
}

int KIVOProp::_setBlendMode(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	// No number restores the normal blend, one number names a preset, and two are the source and
	// destination factors.
	if (!state.HasNumberAt(2)) {
		self->mBlendMode.SetPreset(KIVOBlendMode::BLEND_NORMAL);
	} else if (!state.HasNumberAt(3)) {
		self->mBlendMode.SetPreset(state.ReadValue<uint32_t>(2, KIVOBlendMode::BLEND_NORMAL));
	} else {
		self->mBlendMode.SetFactors(state.ReadValue<uint32_t>(2, QGL_ONE), state.ReadValue<uint32_t>(3, QGL_ZERO));
	}
	self->ScheduleUpdate();
	return 0;
}

int KIVOProp::_setBounds(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	// six numbers set the bounds; fewer (none too) give the deck's own
	// again; a value that is no number is told and changes nothing
	if (state.MatchSignature(2, "NNNNNN", false)) {
		self->mBoundsOverride = state.ReadBox(2);
		self->SetFlag(FLAG_OVERRIDE_BOUNDS, true);
	} else if (state.CheckNumberArgs(2, 7)) {
		self->SetFlag(FLAG_OVERRIDE_BOUNDS, false);
	} else {
		return 0;
	}
	// The new bounds reach mBounds and the partition only through the next update.
	self->ScheduleUpdate();
	return 0;
}

int KIVOProp::_setCullMode(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	// Read when the prop is drawn and without effect on its bounds, so no update is scheduled.
	self->mCullMode = state.ReadValue<uint32_t>(2, 0);
	return 0;
}

int KIVOProp::_setDeck(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	// A nil takes the deck away, which also sets the mask to 0.
	self->SetDeck(state.GetLuaObject<KIVODeck>(2, true));
	return 0;
}

int KIVOProp::_setDepthMask(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	self->mDepthMask = state.ReadValue<bool>(2, true);
	return 0;
}

int KIVOProp::_setDepthTest(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	self->mDepthTest = state.ReadValue<uint32_t>(2, 0);
	return 0;
}

int KIVOProp::_setExpandForSort(lua_State* L) {
	return SetFlagFromLua(L, FLAG_EXPAND_FOR_SORT, false);
}

int KIVOProp::_setGrid(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	// nil keeps the grid: a prop never loses it once given
	if (KIVOGrid* grid = state.GetLuaObject<KIVOGrid>(2, true)) self->SetGrid(grid);
	return 0;
}

int KIVOProp::_setGridScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	self->mGridScale.Init(state.ReadValue<float>(2, 1.0f), state.ReadValue<float>(3, 1.0f));
	return 0;
}

int KIVOProp::_setIndex(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	self->mIndex = state.ReadValue<uint32_t>(2, 1);
	// The deck's bounds depend on the index, so the prop has to be measured and filed again.
	self->ScheduleUpdate();
	return 0;
}

int KIVOProp::_setParent(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	// each link only where the parent has its source: a plain transform
	// passes its matrix, neither colour nor visibility
	KIVONode* parent = state.GetLuaObject<KIVONode>(2, true);
	self->SetAttrLink(KIVOColorAttr::Pack(INHERIT_COLOR), parent, KIVOColorAttr::Pack(COLOR_TRAIT));
	self->SetAttrLink(KIVOTransformAttr::Pack(INHERIT_TRANSFORM), parent, KIVOTransformBaseAttr::Pack(TRANSFORM_TRAIT));
	// OnNodeUpdate reads this link, so hiding a parent prop hides its children once they update.
	self->SetAttrLink(KIVOPropAttr::Pack(INHERIT_VISIBLE), parent, KIVOPropAttr::Pack(ATTR_VISIBLE));
	return 0;
}

int KIVOProp::_setPriority(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	// Without a number the priority becomes unset and the partition is then asked to assign one.
	// Outside a partition it stays unset, and getPriority returns nothing.
	self->SetPriority(state.ReadValue<int32_t>(2, PRIORITY_UNSET));
	if (self->mPartition) self->mPartition->AssignPriority(*self);
	return 0;
}

int KIVOProp::_setRemapper(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	self->SetRemapper(state.GetLuaObject<KIVODeckRemapper>(2, true));
	return 0;
}

int KIVOProp::_setScissorRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	self->SetScissorRect(state.GetLuaObject<KIVOScissorRect>(2, true));
	return 0;
}

int KIVOProp::_setShader(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	self->SetShader(state.GetLuaObject<KIVOShader>(2, true));
	return 0;
}

int KIVOProp::_setSkeleton(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	self->SetSkeleton(state.GetLuaObject<KIVOTransformList>(2, true));
	return 0;
}

int KIVOProp::_setTexture(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	self->SetTexture(KIVOTexture::AffirmFromLua(state, 2));
	// The texture in use is handed back to the script; without one the method returns no value.
	if (!self->mTexture) return 0;
	state.Push(static_cast<KIVOLuaObject*>(self->mTexture.Get()));
	return 1;
}

int KIVOProp::_setUVTransform(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	self->SetUVTransform(state.GetLuaObject<KIVOTransformBase>(2, true));
	return 0;
}

int KIVOProp::_setVisible(lua_State* L) {
	KIVOLuaState state(L);
	KIVOProp* self = KIVOLogMgr::LuaSetup<KIVOProp>(state, "U");
	if (!self) return 0;
	// Called without an argument, setVisible shows the prop.
	self->SetLocalVisible(state.ReadValue<bool>(2, true));
	return 0;
}
