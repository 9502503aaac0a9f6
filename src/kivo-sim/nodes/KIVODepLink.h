#ifndef KIVO_DEP_LINK_H
#define KIVO_DEP_LINK_H

#include "kivo-sim/nodes/KIVOAttrOp.h"

class KIVONode;

// One dependency between two nodes, owned by the graph. It sits in two
// lists at once: the source's push list and the dependent's pull list. Each
// list is walked forward only, but every link also knows the pointer that
// points at it in each list, so it leaves either list without a walk: a box
// links one style per colour tag and lets go of them oldest first.
// An attribute link copies the source attribute into the destination
// attribute at each update of the dependent; a node link carries
// NULL_ATTR_ID at both ends and only orders and schedules updates.
class KIVODepLink {
public:
	// The pull flag: set when the source can be read and the destination written.
	void Update();

	bool IsNodeLink() const { return (mDestAttrID & ATTR_ID_MASK) == NULL_ATTR_ID; }

	KIVONode* mSource = nullptr;
	KIVONode* mDependent = nullptr;
	KIVODepLink* mNextInSource = nullptr;
	KIVODepLink* mNextInDependent = nullptr;
	// The list head or the previous link's next pointer that points here;
	// null while the link is in no such list.
	KIVODepLink** mSlotInSource = nullptr;
	KIVODepLink** mSlotInDependent = nullptr;
	uint32_t mSrcAttrID = NULL_ATTR_ID;
	uint32_t mDestAttrID = NULL_ATTR_ID;
	bool mPullAttr = false;
	// Both ends are script nodes: the pull copies the float itself, as their
	// HandleAttrOp pair would.
	bool mCopiesScriptFloat = false;
};

#endif
