#ifndef KIVO_DEP_LINK_H
#define KIVO_DEP_LINK_H

#include "kivo-sim/nodes/KIVOAttrOp.h"

class KIVONode;

// One dependency between two nodes, owned by the graph. It sits in two
// singly linked lists at once: the source's push list and the dependent's
// pull list. An attribute link copies the source attribute into the
// destination attribute at each update of the dependent; a node link carries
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
	uint32_t mSrcAttrID = NULL_ATTR_ID;
	uint32_t mDestAttrID = NULL_ATTR_ID;
	bool mPullAttr = false;
	// Both ends are script nodes: the pull copies the float itself, as their
	// HandleAttrOp pair would.
	bool mCopiesScriptFloat = false;
};

#endif
