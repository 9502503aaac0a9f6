/*
 * Stores props as a row of slots that queries can scan without reading the props themselves. Each
 * filed prop knows its cell and slot number, so removing or refreshing it needs no search; every
 * step that moves a slot must update that number. Removal leaves a hole, and holes are squeezed
 * out only when no walk is running, since walks go by index.
 */
#include "kivo-sim/scene/KIVOPartitionCell.h"

#include "kivo-sim/scene/KIVOPartition.h"
#include "kivo-sim/scene/KIVOPartitionResultBuffer.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "qx-util/maths/QXFloat.h"
#include "qx-util/maths/QXFrustum.h"
#include "qx-util/maths/QXIntersection.h"

void KIVOPartitionCell::Slot::Copy(const KIVOProp& prop) {
	mBounds = prop.mBounds;
	mLoc = prop.GetWorldLoc();
	mMask = prop.mMask;
	mPriority = prop.mPriority;
	mExpands = (prop.mFlags & KIVOProp::FLAG_EXPAND_FOR_SORT) != 0;
	// The prop is not changed here; gathers later need it non-const for inside tests and
	// expansions.
	mProp = const_cast<KIVOProp*>(&prop);
	mUserdata = prop.CopyUserdataRef();
}

void KIVOPartitionCell::Append(KIVOProp& prop, const Slot& slot) {
	prop.mCell = this;
	// Taken before the push, when the size is still the new slot's index.
	prop.mCellSlot = static_cast<uint32_t>(mSlots.size());
	mSlots.push_back(slot);
	++mLive;
}

void KIVOPartitionCell::Insert(KIVOProp& prop) {
	if (prop.mCell == this) {
		Refresh(prop);
		return;
	}
	if (prop.mCell) prop.mCell->Remove(prop);
	Slot slot;
	slot.Copy(prop);
	Append(prop, slot);
}

void KIVOPartitionCell::Remove(KIVOProp& prop) {
	if (prop.mCell != this) return;
	Slot& slot = mSlots[prop.mCellSlot];
	slot.mProp = nullptr;
	// With mask 0 a gather usually skips the hole at its first test; the null prop covers a query
	// whose own mask is 0.
	slot.mMask = 0;
	prop.mCell = nullptr;
	--mLive;
	// Must come last, as it may move slots. With 5 slots, 3 live props leave 2 holes and nothing
	// moves; at 2 live the 3 holes outnumber them and the cell closes up.
	CloseUpWhenSparse();
}

void KIVOPartitionCell::Refresh(const KIVOProp& prop) {
	if (prop.mCell != this) return;
	mSlots[prop.mCellSlot].Copy(prop);
}

void KIVOPartitionCell::CloseUp() {
	// stable: the props keep their filing order
	size_t kept = 0;
	for (const Slot& slot : mSlots) {
		if (!slot.mProp) continue;
		slot.mProp->mCellSlot = static_cast<uint32_t>(kept);
		// The write position never passes the read position, so copying in place loses nothing: A,
		// hole, B becomes A, B, and B's number goes from 2 to 1.
		mSlots[kept++] = slot;
	}
	mSlots.resize(kept);
}

void KIVOPartitionCell::RefreshUserdataRef(const KIVOProp& prop) {
	if (prop.mCell != this) return;
	mSlots[prop.mCellSlot].mUserdata = prop.CopyUserdataRef();
}

bool KIVOPartitionCell::Holds(const KIVOProp& prop) const {
	return prop.mCell == this;
}

void KIVOPartitionCell::Clear() {
	// Without the walk, a removal could close the slots up and slide props not yet visited below
	// the index.
	const Walk walk(*this);
	// the removal may free the prop (its partition held the last pin), and
	// its finalizer may file others here: the slots are read again each time
	for (size_t i = 0; i < mSlots.size(); ++i) {
		KIVOProp* prop = mSlots[i].mProp;
		if (!prop) continue;
		if (prop->mPartition) {
			prop->MoveToPartition(nullptr);
		} else {
			Remove(*prop);
		}
	}
}

void KIVOPartitionCell::MoveAllTo(KIVOPartitionCell& target, KIVOPartitionLevel* level) {
	// Appending to the vector being looped over would invalidate the loop.
	if (&target == this) return;
	for (const Slot& slot : mSlots) {
		if (!slot.mProp) continue;
		// The slot is copied as it stands, and Append redirects the prop's cell and number, so no
		// removal is needed here.
		target.Append(*slot.mProp, slot);
		slot.mProp->mLevel = level;
	}
	mSlots.clear();
	mLive = 0;
}

void KIVOPartitionCell::ScheduleAll() {
	for (const Slot& slot : mSlots) {
		if (slot.mProp) slot.mProp->ScheduleUpdate();
	}
}

void KIVOPartitionCell::Expand(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp& prop, uint32_t key) {
	prop.PushPartitionResults(buffer, fill, key);
}

void KIVOPartitionCell::GatherAll(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
	uint32_t mask) {
	WithPartitionFill(fill, [&](auto constant) {
		Gather<false, decltype(constant)::value>(buffer, excluded, mask, [](const Slot&, uint32_t&) { return true; });
	});
}

void KIVOPartitionCell::GatherByPoint(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
	const QXMetaVec3D<float>& point, uint32_t mask) {
	WithPartitionFill(fill, [&](auto constant) {
		// The copied bounds are tested first, so only props near the point are asked. The true
		// flag makes the walk read its slots again, as Inside may run scripts.
		Gather<true, decltype(constant)::value>(buffer, excluded, mask, [&point](const Slot& slot, uint32_t&) {
			return slot.mBounds.Contains(point) && slot.mProp->Inside(point, 0.0f);
		});
	});
}

void KIVOPartitionCell::GatherByFrustum(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
	const QXFrustum& frustum, uint32_t mask) {
	WithPartitionFill(fill, [&](auto constant) {
		Gather<false, decltype(constant)::value>(buffer, excluded, mask,
			[&frustum](const Slot& slot, uint32_t&) { return !frustum.CullsBox(slot.mBounds); });
	});
}

void KIVOPartitionCell::GatherByRay(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
	const QXMetaVec3D<float>& origin, const QXMetaVec3D<float>& direction, uint32_t mask) {
	WithPartitionFill(fill, [&](auto constant) {
		Gather<false, decltype(constant)::value>(buffer, excluded, mask,
			[&origin, &direction](const Slot& slot, uint32_t& key) {
				float entry = 0.0f;
				// Zero means a hit here; any other result rejects the prop.
				if (QXIntersection::RayHitsBox(slot.mBounds, origin, direction, entry) != 0) return false;
				key = QXFloat::FloatToIntKey(entry);
				return true;
			});
	});
}
