#ifndef KIVO_PARTITION_RESULT_BUFFER_H
#define KIVO_PARTITION_RESULT_BUFFER_H

#include "kivo-core/KIVOLuaRef.h"
#include "qx-util/maths/QXBox.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/maths/QXMetaVec3D.h"
#include "qx-util/containers/RadixSort32.h"

#include <cstdint>
#include <type_traits>

class KIVOLuaState;
class KIVOProp;

// One hit of a partition query. The key comes first: the radix sort reads it
// there.
struct KIVOPartitionResult : public QXRadixKey32Base {
	KIVOProp* mProp = nullptr;
	static constexpr uint32_t WHOLE_PROP = 0xFFFFFFFF;

	// WHOLE_PROP, else the grid cell address it stands for.
	uint32_t mSubPrimID = WHOLE_PROP;
	int32_t mPriority = 0;
	QXMetaVec3D<float> mLoc {0, 0, 0};
	QXBox mBounds;
	// the prop's userdata reference as its cell slot keeps it
	KIVOLuaRefCopy mUserdata;

	KIVOPartitionResult() { mKey = 0; }
};

// What a gather writes into each record. It is the gather's own, passed down
// to every record it adds and kept nowhere: a query that raises midway
// leaves nothing behind for the next one to undo.
enum class KIVOPartitionFill : uint8_t {
	// Whatever a sort may read. Whoever gathers to draw goes on to read the
	// props, which lie far apart in a large scene: each is asked for from
	// memory as it is added.
	WHOLE,
	// For a script's list: as whole, without asking for the props, which
	// the push does not read (it reads the userdata reference given, and the
	// prop only when there is none).
	SCRIPT,
	// For a script's list whose sort reads no priority, location or bounds
	// (none, or by the gather's keys): the key, the prop and its userdata
	// reference alone.
	KEYS,
};

// Calls the function with the fill as a constant of its type (a
// std::integral_constant): the gathers' inner loops then hold no test of it.
template <typename FUNCTION>
__attribute__((always_inline)) inline void WithPartitionFill(KIVOPartitionFill fill, FUNCTION function) {
	switch (fill) {
		case KIVOPartitionFill::WHOLE:
			function(std::integral_constant<KIVOPartitionFill, KIVOPartitionFill::WHOLE>());
			break;
		case KIVOPartitionFill::SCRIPT:
			function(std::integral_constant<KIVOPartitionFill, KIVOPartitionFill::SCRIPT>());
			break;
		case KIVOPartitionFill::KEYS:
			function(std::integral_constant<KIVOPartitionFill, KIVOPartitionFill::KEYS>());
			break;
	}
}

// The hits of one query: keyed by a sort mode, ordered, picked from or
// pushed to a script. Its arrays only grow, in whole blocks of records and
// at least doubling, so queries and frame draws that stay within earlier
// sizes allocate nothing.
class KIVOPartitionResultBuffer {
public:
	// Bit 31 asks for descending order; the low bits pick the key.
	enum : uint32_t {
		SORT_NONE = 0,
		SORT_ISO = 1,
		SORT_KEY_ASCENDING = 2,
		SORT_PRIORITY_ASCENDING = 3,
		SORT_X_ASCENDING = 4,
		SORT_Y_ASCENDING = 5,
		SORT_Z_ASCENDING = 6,
		SORT_VECTOR_ASCENDING = 7,
		SORT_FLAG_DESCENDING = 0x80000000,
		SORT_MODE_MASK = 0x7FFFFFFF,
	};
	static constexpr uint32_t RECORD_BLOCK = 512;

	KIVOPartitionResultBuffer() {}

	void Reset();
	// Inline for the gathers' inner loops (forced: the compiler leaves it
	// out of line otherwise); growing is out of line. The fill is the
	// gather's, handed down by its caller.
	template <KIVOPartitionFill FILL>
	__attribute__((always_inline)) void AddResult(KIVOProp* prop, uint32_t key, uint32_t subPrimID, int32_t priority,
		const QXMetaVec3D<float>& loc, const QXBox& bounds, const KIVOLuaRefCopy& userdata = KIVOLuaRefCopy()) {
		if (FILL == KIVOPartitionFill::WHOLE) __builtin_prefetch(prop);
		if ((mTotalResults >= mMainBuffer.Size()) && !GrowForResult()) return;
		KIVOPartitionResult& result = mMainBuffer.Elem(mTotalResults++);
		result.mKey = key;
		result.mProp = prop;
		result.mSubPrimID = subPrimID;
		result.mUserdata = userdata;
		if (FILL == KIVOPartitionFill::KEYS) return;
		result.mPriority = priority;
		result.mLoc = loc;
		result.mBounds = bounds;
	}
	// The same for a fill known only as the gather runs.
	void AddResult(KIVOPartitionFill fill, KIVOProp* prop, uint32_t key, uint32_t subPrimID, int32_t priority,
		const QXMetaVec3D<float>& loc, const QXBox& bounds, const KIVOLuaRefCopy& userdata = KIVOLuaRefCopy()) {
		WithPartitionFill(fill, [&](auto constant) {
			AddResult<decltype(constant)::value>(prop, key, subPrimID, priority, loc, bounds, userdata);
		});
	}
	// Keeps, in their order, the records the function accepts (it may
	// change them).
	template <typename KEEP>
	void KeepResults(KEEP keep) {
		uint32_t kept = 0;
		for (uint32_t i = 0; i < mTotalResults; ++i) {
			KIVOPartitionResult& result = mMainBuffer.Elem(i);
			if (!keep(result)) continue;
			if (kept != i) mMainBuffer.Elem(kept) = result;
			++kept;
		}
		mTotalResults = kept;
	}
	// Forgets the records from the given count on.
	void DropResultsFrom(uint32_t total) {
		if (total < mTotalResults) mTotalResults = total;
	}
	void BuildSortKeys(uint32_t mode, float xScale, float yScale, float zScale, float priorityScale);
	uint32_t Sort(uint32_t mode);
	KIVOProp* PickBest() const;
	// The props on top of the stack (maybe above a table of the runtime's):
	// false, pushing nothing, when the stack cannot take every prop.
	bool PushProps(KIVOLuaState& state);

	// The fill of a script's list query sorted by the mode.
	static KIVOPartitionFill ScriptFill(uint32_t mode) {
		return SortReadsFields(mode) ? KIVOPartitionFill::SCRIPT : KIVOPartitionFill::KEYS;
	}
	// Whether sorting by the mode reads a record's priority, location or bounds.
	static bool SortReadsFields(uint32_t mode) {
		const uint32_t key = mode & SORT_MODE_MASK;
		return (key != SORT_NONE) && (key != SORT_KEY_ASCENDING);
	}

	KIVOPartitionResult* GetResultUnsafe(uint32_t index) { return &mResults[index]; }
	uint32_t GetTotalResults() const { return mTotalResults; }
	uint32_t GetCapacity() const { return mMainBuffer.Size(); }

private:
	struct IsoSortItem {
		KIVOPartitionResult* mResult;
		IsoSortItem* mNext;
	};

	struct IsoSortList {
		IsoSortItem* mHead = nullptr;
		IsoSortItem* mTail = nullptr;

		void Clear() { mHead = mTail = nullptr; }
		void PushBack(IsoSortItem& item);
		void Append(IsoSortList& list);
	};

	// Room for one more record; false when no block could be had, which
	// drops the hit, not the earlier ones.
	bool GrowForResult();
	void IsoSort();
	void AffirmSwapBuffer();

	QXLeanArray<KIVOPartitionResult> mMainBuffer;
	QXLeanArray<KIVOPartitionResult> mSwapBuffer;
	KIVOPartitionResult* mResults = nullptr;
	uint32_t mTotalResults = 0;
	// scratch of the iso sort, kept for the next one
	QXLeanArray<IsoSortItem> mIsoItems;
};

#endif
