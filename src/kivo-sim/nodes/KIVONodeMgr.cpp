#include "kivo-sim/nodes/KIVONodeMgr.h"

#include "kivo-sim/nodes/KIVONode.h"

KIVONodeMgr::~KIVONodeMgr() {
	for (KIVONode* node = mHead; node; node = node->mNext) {
		node->mState = KIVONode::STATE_IDLE;
	}
	mHead = mTail = nullptr;
}

void KIVONodeMgr::Update() {
	// A pass started from inside a pass would end the outer one's list
	// under its walk.
	if (mWalking) return;
	mWalking = true;
	KIVONode* node = mHead;
	while (node) {
		mWalkNode = node;
		mWalkNext = nullptr;
		// the list runs through the nodes: the next one is fetched while this one updates
		__builtin_prefetch(node->mNext);
		node->ProcessUpdate(mPullWork);
		node = mWalkNode ? mWalkNode->mNext : mWalkNext;
	}
	mWalkNode = nullptr;
	mWalking = false;

	for (KIVONode* idle = mHead; idle; idle = idle->mNext) {
		idle->mState = KIVONode::STATE_IDLE;
	}
	mHead = mTail = nullptr;
}

void KIVONodeMgr::PushBack(KIVONode& node) {
	node.mPrev = nullptr;
	node.mNext = nullptr;
	if (mTail) {
		mTail->mNext = &node;
		node.mPrev = mTail;
		mTail = &node;
	} else {
		mHead = mTail = &node;
	}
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
