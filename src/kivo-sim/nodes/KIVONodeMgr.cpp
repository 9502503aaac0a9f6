#include "kivo-sim/nodes/KIVONodeMgr.h"

#include "kivo-sim/nodes/KIVONode.h"

#include <atomic>

namespace {

// Labels lie in [0, kLabelEnd). The first node of a list takes the middle,
// and nodes added at either end keep kLabelGap from their neighbour, so a
// list built by appending is never relabelled.
constexpr uint64_t kLabelEnd = uint64_t(1) << 63;
constexpr uint64_t kLabelGap = uint64_t(1) << 32;

} // namespace

uint64_t KIVONodeMgr::NewStamp() {
	// the low bits of a node's listing hold its state
	constexpr uint64_t kStride = KIVONode::kStateBits + 1;
	static std::atomic<uint64_t> lastStamp { 0 };
	return lastStamp.fetch_add(kStride, std::memory_order_relaxed) + kStride;
}

KIVONodeMgr::KIVONodeMgr() : mStamp(NewStamp()) {}

void KIVONodeMgr::Update() {
	// A pass started from inside a pass would end the outer one's list
	// under its walk.
	if (mWalking) return;
	mWalking = true;
	const uint64_t stamp = mStamp;
	const uint64_t scheduled = stamp | KIVONode::STATE_SCHEDULED;
	KIVONode* node = mHead;
	while (node) {
		// The list runs through the nodes: the next one's listing is fetched
		// while this one updates. That is the line the pass reads, a few
		// lines past the start of a timer's or a transform's node part.
		if (KIVONode* const next = node->mNext) __builtin_prefetch(&next->mListing);
		// A node whose update would do nothing (a timer most often) only
		// becomes active, as its update would leave it; no code runs, so the
		// list holds still.
		if (node->UpdatesSilently() && node->mListing == scheduled) {
			node->mListing = stamp | KIVONode::STATE_ACTIVE;
			node = node->mNext;
			continue;
		}
		mWalkNode = node;
		mWalkNext = nullptr;
		node->ProcessUpdate(mPullWork, stamp);
		node = mWalkNode ? mWalkNode->mNext : mWalkNext;
	}
	mWalkNode = nullptr;
	mWalking = false;

	// every node the pass listed is idle from here on
	mStamp = NewStamp();
	mHead = mTail = nullptr;
}

void KIVONodeMgr::PushBack(KIVONode& node) {
	node.mPrev = nullptr;
	node.mNext = nullptr;
	if (mTail) {
		mTail->mNext = &node;
		node.mPrev = mTail;
		// the common case, inline: room after the tail
		if (kLabelEnd - mTail->mOrder > kLabelGap) {
			node.mOrder = mTail->mOrder + kLabelGap;
			mTail = &node;
			return;
		}
		mTail = &node;
	} else {
		mHead = mTail = &node;
	}
	Label(node);
}

void KIVONodeMgr::PushFront(KIVONode& node) {
	node.mPrev = nullptr;
	node.mNext = nullptr;
	if (mHead) {
		mHead->mPrev = &node;
		node.mNext = mHead;
		mHead = &node;
	} else {
		mHead = mTail = &node;
	}
	Label(node);
}

void KIVONodeMgr::InsertBefore(KIVONode& next, KIVONode& node) {
	if (!next.mPrev) {
		PushFront(node);
		return;
	}
	node.mPrev = next.mPrev;
	node.mNext = &next;
	next.mPrev->mNext = &node;
	next.mPrev = &node;
	Label(node);
}

void KIVONodeMgr::InsertAfter(KIVONode& prev, KIVONode& node) {
	if (!prev.mNext) {
		PushBack(node);
		return;
	}
	node.mPrev = &prev;
	node.mNext = prev.mNext;
	prev.mNext->mPrev = &node;
	prev.mNext = &node;
	Label(node);
}

void KIVONodeMgr::Remove(KIVONode& node) {
	if (mWalking) {
		if (&node == mWalkNode) {
			mWalkNode = nullptr;
			mWalkNext = node.mNext;
		} else if (!mWalkNode && &node == mWalkNext) {
			mWalkNext = node.mNext;
		}
	}
	if (node.mPrev) {
		node.mPrev->mNext = node.mNext;
	} else {
		mHead = node.mNext;
	}
	if (node.mNext) {
		node.mNext->mPrev = node.mPrev;
	} else {
		mTail = node.mPrev;
	}
}

void KIVONodeMgr::Label(KIVONode& node) {
	KIVONode* const prev = node.mPrev;
	KIVONode* const next = node.mNext;
	if (!prev && !next) {
		node.mOrder = kLabelEnd / 2;
		return;
	}
	if (!next && kLabelEnd - prev->mOrder > kLabelGap) {
		node.mOrder = prev->mOrder + kLabelGap;
		return;
	}
	if (!prev && next->mOrder >= kLabelGap) {
		node.mOrder = next->mOrder - kLabelGap;
		return;
	}
	const uint64_t low = prev ? prev->mOrder + 1 : 0;
	const uint64_t high = next ? next->mOrder : kLabelEnd;
	if (low < high) {
		node.mOrder = low + (high - low) / 2;
		return;
	}
	Relabel(node);
}

// The labels around the node are spread again over the smallest aligned
// range of labels that holds the node's neighbour and is sparse enough: a
// range of 2^k labels may hold at most (4/3)^k nodes. Ranges grow by
// doubling, so a relabelling touches few nodes on the average however the
// nodes come (a long chain of sources put one by one ahead of its dependent).
void KIVONodeMgr::Relabel(KIVONode& node) {
	const uint64_t anchor = node.mPrev ? node.mPrev->mOrder : node.mNext->mOrder;
	KIVONode* first = &node;
	KIVONode* last = &node;
	uint64_t count = 1;
	double limit = 1.0;
	for (int bits = 1;; ++bits) {
		limit *= 4.0 / 3.0;
		const uint64_t size = uint64_t(1) << bits;
		const uint64_t low = anchor & ~(size - 1);
		while (first->mPrev && first->mPrev->mOrder >= low) {
			first = first->mPrev;
			++count;
		}
		while (last->mNext && last->mNext->mOrder - low < size) {
			last = last->mNext;
			++count;
		}
		// the whole range of labels holds every list that fits in memory
		if (static_cast<double>(count) > limit && size != kLabelEnd) continue;
		const uint64_t spacing = size / count;
		uint64_t label = low;
		for (KIVONode* cursor = first;; cursor = cursor->mNext) {
			cursor->mOrder = label;
			label += spacing;
			if (cursor == last) return;
		}
	}
}
