/*
 * Collects the hits of one query and turns them into an ordered list, a single best prop or values
 * on a Lua stack. A gather appends to the main buffer, BuildSortKeys rewrites the records' 32-bit
 * keys, and Sort points mResults at the buffer holding the outcome, which PushProps then reads.
 * Call them in that order after Reset; records added after Sort can make the main buffer grow and
 * leave mResults stale.
 */
#include "kivo-sim/scene/KIVOPartitionResultBuffer.h"

#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/scene/KIVOProp.h"

#include "qx-util/maths/QXFloat.h"

#include <algorithm>

// The arrays keep their memory for the next query. With mResults null, PushProps pushes nothing
// until Sort has run.
void KIVOPartitionResultBuffer::Reset() {
	mResults = nullptr;
	mTotalResults = 0;
}

bool KIVOPartitionResultBuffer::GrowForResult() {
	const uint32_t index = mTotalResults;
	// whole blocks, at least doubling: a gather of n records copies O(n)
	const uint32_t size = mMainBuffer.Size();
	// Size 0 gives one block of 512 and 512 gives 1024. A size too large to double is kept, so the
	// sum cannot wrap and the block formula decides.
	const uint32_t doubled = (size <= UINT32_MAX / 2) ? size * 2 : size;
	mMainBuffer.Grow(std::max(doubled, (index + 1) / RECORD_BLOCK * RECORD_BLOCK + RECORD_BLOCK));
	// The size is read back, so a Grow that got no memory shows up as false.
	return index < mMainBuffer.Size();
}

void KIVOPartitionResultBuffer::BuildSortKeys(uint32_t mode, float xScale, float yScale, float zScale, float priorityScale) {
	const bool descending = (mode & SORT_FLAG_DESCENDING) != 0;
	const float sign = descending ? -1.0f : 1.0f;
	// keys wrap as 32-bit integers: negating INT_MIN's pattern gives itself
	const uint32_t intSign = descending ? 0xFFFFFFFFu : 1u;

	for (uint32_t i = 0; i < mTotalResults; ++i) {
		KIVOPartitionResult& result = mMainBuffer.Elem(i);
		switch (mode & SORT_MODE_MASK) {
			case SORT_KEY_ASCENDING:
				result.mKey = result.mKey * intSign;
				break;
			case SORT_PRIORITY_ASCENDING:
				// Flipping the top bit makes signed priorities order as unsigned keys: -1 becomes
				// 0x7FFFFFFF, 0 becomes 0x80000000 and 1 becomes 0x80000001.
				result.mKey = (static_cast<uint32_t>(result.mPriority) * intSign) ^ 0x80000000u;
				break;
			case SORT_X_ASCENDING:
				result.mKey = QXFloat::FloatToIntKey(result.mLoc.x * sign);
				break;
			case SORT_Y_ASCENDING:
				result.mKey = QXFloat::FloatToIntKey(result.mLoc.y * sign);
				break;
			case SORT_Z_ASCENDING:
				result.mKey = QXFloat::FloatToIntKey(result.mLoc.z * sign);
				break;
			case SORT_VECTOR_ASCENDING: {
				const float sum = (result.mLoc.x * xScale) + (result.mLoc.y * yScale) + (result.mLoc.z * zScale)
					+ (static_cast<float>(result.mPriority) * priorityScale);
				result.mKey = QXFloat::FloatToIntKey(sum * sign);
				break;
			}
			// SORT_NONE and SORT_ISO need no keys. The mode is the same for each record, so the
			// first one ends the loop.
			default:
				return;
		}
	}
}

// Sized to the main buffer's capacity and not to the hit count, so it is allocated again only
// after the main buffer has grown.
void KIVOPartitionResultBuffer::AffirmSwapBuffer() {
	if (mSwapBuffer.Size() < mMainBuffer.Size()) {
		// the old records are scratch: nothing to carry over
		mSwapBuffer.Init(mMainBuffer.Size());
	}
}

uint32_t KIVOPartitionResultBuffer::Sort(uint32_t mode) {
	mResults = mMainBuffer.Data();
	if (mode == SORT_NONE || mTotalResults == 0) return mTotalResults;
	if (mode == SORT_ISO) {
		IsoSort();
		return mTotalResults;
	}
	AffirmSwapBuffer();
	// Without scratch room the hits stay in gather order; none is lost.
	if (mSwapBuffer.Size() < mTotalResults) return mTotalResults;
	mResults = RadixSort32(mMainBuffer.Data(), mSwapBuffer.Data(), mTotalResults);
	return mTotalResults;
}

void KIVOPartitionResultBuffer::IsoSortList::PushBack(IsoSortItem& item) {
	item.mNext = nullptr;
	if (mTail) {
		mTail->mNext = &item;
	} else {
		mHead = &item;
	}
	mTail = &item;
}

// Moves the whole chain in constant time. The source is cleared because its items now belong to
// this list.
void KIVOPartitionResultBuffer::IsoSortList::Append(IsoSortList& list) {
	if (!list.mHead) return;
	if (mTail) {
		mTail->mNext = list.mHead;
	} else {
		mHead = list.mHead;
	}
	mTail = list.mTail;
	list.Clear();
}

// Inserts the records one by one into a list ordered by how their boxes lie to each other. Each
// insertion walks the entire list, so the cost grows with the square of the hit count.
void KIVOPartitionResultBuffer::IsoSort() {
	if (mIsoItems.Size() < mTotalResults) {
		mIsoItems.Grow(mTotalResults, RECORD_BLOCK);
	}
	AffirmSwapBuffer();
	// mResults already points at the main buffer, so giving up here leaves the gather order.
	if ((mIsoItems.Size() < mTotalResults) || (mSwapBuffer.Size() < mTotalResults)) return;

	IsoSortList sorted;
	IsoSortList below;
	IsoSortList above;
	IsoSortList undecided;

	for (uint32_t i = 0; i < mTotalResults; ++i) {
		IsoSortItem& item = mIsoItems.Elem(i);
		item.mResult = &mMainBuffer.Elem(i);
		item.mNext = nullptr;
		const QXBox& b = item.mResult->mBounds;

		below.Clear();
		above.Clear();
		undecided.Clear();

		IsoSortItem* next = sorted.mHead;
		while (next) {
			IsoSortItem& earlier = *next;
			next = earlier.mNext;
			const QXBox& c = earlier.mResult->mBounds;

			const bool isBelow = (c.max.x < b.min.x) || (c.max.y < b.min.y) || (c.max.z < b.min.z);
			const bool isAbove = (b.max.x < c.min.x) || (b.max.y < c.min.y) || (b.max.z < c.min.z);
			// Equal flags mean that the boxes overlap on all axes, or that two axes disagree. Such
			// an item waits and joins the next decided one, keeping their order.
			if (isBelow == isAbove) {
				undecided.PushBack(earlier);
			} else if (isBelow) {
				below.Append(undecided);
				below.PushBack(earlier);
			} else {
				above.Append(undecided);
				above.PushBack(earlier);
			}
		}

		// With A below, B undecided and C above the new item, B goes along with C and the list
		// becomes A, item, B, C.
		sorted = below;
		sorted.PushBack(item);
		sorted.Append(above);
		sorted.Append(undecided);
	}

	uint32_t position = 0;
	for (IsoSortItem* item = sorted.mHead; item; item = item->mNext, ++position) {
		KIVOPartitionResult& copy = mSwapBuffer.Elem(position);
		copy = *item->mResult;
		copy.mKey = position;
	}
	mResults = mSwapBuffer.Data();
}

// Takes the highest key, and the earliest record among equals. It scans the main buffer, so no
// Sort is needed first.
KIVOProp* KIVOPartitionResultBuffer::PickBest() const {
	if (mTotalResults == 0) return nullptr;
	const KIVOPartitionResult* best = &mMainBuffer.Elem(0);
	for (uint32_t i = 1; i < mTotalResults; ++i) {
		const KIVOPartitionResult& result = mMainBuffer.Elem(i);
		if (result.mKey > best->mKey) best = &result;
	}
	return best->mProp;
}

bool KIVOPartitionResultBuffer::PushProps(KIVOLuaState& state) {
	if (!mResults) return true;
	// Lua's stack stops near 8,000 slots: more props than that cannot be
	// returned at once, and pushing past the room corrupts the state
	if (mTotalResults >= static_cast<uint32_t>(LUAI_MAXCSTACK) || !lua_checkstack(state, static_cast<int>(mTotalResults) + 1)) {
		return false;
	}
	// the weak reference table read in place, left below the props: the
	// caller returns just the props
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime || !runtime->GetWeakRefTable().IsOpen()) {
		for (uint32_t i = 0; i < mTotalResults; ++i) {
			state.Push(static_cast<KIVOLuaObject*>(mResults[i].mProp));
		}
		return true;
	}
	KIVOLuaRefTable& weakTable = runtime->GetWeakRefTable();
	weakTable.PushTable(state);
	// An index kept from here still names the table while the props pile up above it.
	const int weakTableIndex = state.TopIndex();
	// The record's copy of the userdata reference leaves the prop unread;
	// records without one (props not bound when filed) ask the prop.
	for (uint32_t i = 0; i < mTotalResults; ++i) {
		const KIVOPartitionResult& result = mResults[i];
		if (result.mUserdata.PushLiveValueFrom(state, weakTable, weakTableIndex)) continue;
		KIVOProp* prop = result.mProp;
		if (prop) {
			static_cast<KIVOLuaObject*>(prop)->PushToLua(state, weakTable, weakTableIndex);
		} else {
			// A nil keeps one value per record, so the number pushed matches the total.
			lua_pushnil(state);
		}
	}
	return true;
}
