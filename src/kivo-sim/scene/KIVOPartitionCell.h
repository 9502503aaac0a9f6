#ifndef KIVO_PARTITION_CELL_H
#define KIVO_PARTITION_CELL_H

#include "kivo-core/KIVOLuaRef.h"
#include "kivo-sim/scene/KIVOPartitionResultBuffer.h"
#include "qx-util/maths/QXBox.h"
#include "qx-util/maths/QXMetaVec3D.h"

#include <cstdint>
#include <vector>

class KIVOPartitionLevel;
class KIVOProp;
class QXFrustum;

// The props filed in one cell of a level, or in one of a partition's lists,
// in filing order. Each slot keeps a copy of what a query reads of its prop
// (world bounds, mask, priority, world location, whether it expands for
// sorting, the reference to its userdata), made when the prop is filed and
// whenever one of them changes, so a query reads the slots one after another
// and touches a prop only to ask its own inside test or to expand it, and
// its results are pushed to a script without reading the props.
// A prop that leaves empties its slot; the slots close up once more of them
// are empty than filled, never while the cell is walked.
class KIVOPartitionCell {
public:
	KIVOPartitionCell() {}
	~KIVOPartitionCell() {}

	KIVOPartitionCell(const KIVOPartitionCell&) = delete;
	KIVOPartitionCell& operator=(const KIVOPartitionCell&) = delete;

	// A prop already here keeps its place; its bounds and mask are copied again.
	void Insert(KIVOProp& prop);
	void Remove(KIVOProp& prop);
	// What the slot copies of the prop changed while it stays here.
	void Refresh(const KIVOProp& prop);
	// The prop's userdata reference alone changed.
	void RefreshUserdataRef(const KIVOProp& prop);
	// Takes every prop out of its partition.
	void Clear();
	void MoveAllTo(KIVOPartitionCell& target, KIVOPartitionLevel* level);
	void ScheduleAll();

	// Each gather adds its records filled as the fill asks.
	void GatherAll(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded, uint32_t mask);
	void GatherByPoint(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
		const QXMetaVec3D<float>& point, uint32_t mask);
	// Inline: a level's rectangle walk runs each cell's loop in its own.
	// Forced, as the link's pull in the node graph: left to the compiler,
	// whether and how it is inlined follows whichever files the build
	// compiles in one unit with its callers.
	template <KIVOPartitionFill FILL>
	__attribute__((always_inline)) void GatherByBox(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXBox& box, uint32_t mask) {
		Gather<false, FILL>(buffer, excluded, mask,
			[&box](const Slot& slot, uint32_t&) { return slot.mBounds.Overlap(box); });
	}
	void GatherByFrustum(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
		const QXFrustum& frustum, uint32_t mask);
	void GatherByRay(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
		const QXMetaVec3D<float>& origin, const QXMetaVec3D<float>& direction, uint32_t mask);

	uint32_t Count() const { return mLive; }
	// Asks the memory for the slots ahead of a walk (a cell's few props fill
	// a few cache lines).
	void Prefetch() const {
		const char* bytes = reinterpret_cast<const char*>(mSlots.data());
		const size_t size = mSlots.size() * sizeof(Slot);
		for (size_t offset = 0; offset < size && offset < PREFETCH_BYTES; offset += 64) __builtin_prefetch(bytes + offset);
	}
	bool Holds(const KIVOProp& prop) const;

private:
	static constexpr size_t PREFETCH_BYTES = 256;

	struct Slot {
		QXBox mBounds;
		QXMetaVec3D<float> mLoc;
		uint32_t mMask;
		int32_t mPriority;
		bool mExpands;
		// null once the prop left
		KIVOProp* mProp;
		KIVOLuaRefCopy mUserdata;

		void Copy(const KIVOProp& prop);
	};

	// Keeps the slots in place while the cell is walked: the props a walk
	// calls may file, move or drop props here.
	class Walk {
	public:
		explicit Walk(KIVOPartitionCell& cell) : mCell(cell) { ++mCell.mWalks; }
		~Walk() {
			--mCell.mWalks;
			mCell.CloseUpWhenSparse();
		}
		Walk(const Walk&) = delete;
		Walk& operator=(const Walk&) = delete;

	private:
		KIVOPartitionCell& mCell;
	};

	void Append(KIVOProp& prop, const Slot& slot);
	void CloseUpWhenSparse() {
		if (!mWalks && (mSlots.size() - mLive > mLive)) CloseUp();
	}
	void CloseUp();
	// Adds, with its key, every accepted prop whose slot passes the test;
	// the slots are read again after whatever may have run scripts (a test
	// that runs them says so, an expansion).
	template <bool TEST_RUNS_SCRIPTS, KIVOPartitionFill FILL, typename TEST>
	__attribute__((always_inline)) void Gather(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, uint32_t mask,
		TEST test) {
		if (mSlots.empty()) return;
		const Walk walk(*this);
		// Only scripts (a test's, an expansion's) move the slots: until one
		// runs they are walked from locals.
		const Slot* slots = mSlots.data();
		size_t count = mSlots.size();
		for (size_t i = 0; i < count; ++i) {
			const Slot& slot = slots[i];
			// an empty slot has mask 0, and no prop for a mask of 0 to accept
			if (((mask != 0) && !(slot.mMask & mask)) || !slot.mProp || (slot.mProp == excluded)) continue;
			uint32_t key = 0;
			KIVOProp* prop = slot.mProp;
			if (TEST_RUNS_SCRIPTS) {
				const bool passed = test(slot, key);
				// the test may have run scripts that moved the slots or took the
				// prop out, which may have freed it: it is not read again, and
				// one filed here again comes up at its new slot
				Reread(slots, count);
				if (!passed || (slots[i].mProp != prop)) continue;
			} else if (!test(slot, key)) {
				continue;
			}
			if (!slots[i].mExpands) {
				// out of line after a test that calls out: inline, it crowds
				// the registers the loop keeps across that call
				if (TEST_RUNS_SCRIPTS) {
					AddSlotOutOfLine<FILL>(buffer, slots[i], key);
				} else {
					AddSlot<FILL>(buffer, slots[i], key);
				}
			} else {
				Expand(buffer, FILL, *prop, key);
				Reread(slots, count);
			}
		}
	}
	// The slots may have grown (never shrunk) while the walk ran scripts.
	void Reread(const Slot*& slots, size_t& count) const {
		slots = mSlots.data();
		count = mSlots.size();
	}
	// The slot's record; the prop's own, for one that expands (which may
	// run scripts).
	template <KIVOPartitionFill FILL>
	__attribute__((always_inline)) static void AddSlot(KIVOPartitionResultBuffer& buffer, const Slot& slot,
		uint32_t key) {
		buffer.AddResult<FILL>(slot.mProp, key, KIVOPartitionResult::WHOLE_PROP, slot.mPriority, slot.mLoc, slot.mBounds,
			slot.mUserdata);
	}
	template <KIVOPartitionFill FILL>
	__attribute__((noinline)) static void AddSlotOutOfLine(KIVOPartitionResultBuffer& buffer, const Slot& slot,
		uint32_t key) {
		AddSlot<FILL>(buffer, slot, key);
	}
	static void Expand(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp& prop, uint32_t key);

	std::vector<Slot> mSlots;
	uint32_t mLive = 0;
	uint32_t mWalks = 0;
};

#endif
