#ifndef KIVO_NODE_MGR_H
#define KIVO_NODE_MGR_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/RTTIBase.h"
#include "kivo-sim/nodes/KIVONode.h"

#include <vector>


// Keeps the list of nodes that need an update and updates them once per
// step, sources before dependents. The list runs through the nodes
// themselves, so a pass allocates nothing. Each listed node carries a label
// that grows along the list, so a new link learns whether its dependent lies
// ahead of its source without walking the list.
class KIVONodeMgr : public KIVOGlobalClass<KIVONodeMgr, RTTIBase> {
public:
	KIVONodeMgr();

	const char* TypeName() const override { return "KIVONodeMgr"; }

	// One pass over the update list.
	void Update();

	void PushBack(KIVONode& node);
	void PushFront(KIVONode& node);
	void InsertBefore(KIVONode& next, KIVONode& node);
	void InsertAfter(KIVONode& prev, KIVONode& node);
	void Remove(KIVONode& node);

	KIVONode* Head() const { return mHead; }

private:
	friend class KIVONode;

	struct Activation {
		KIVONode* mSource;
		KIVONode* mDependent;
	};

	// Gives a node just put in the list a label between its neighbours',
	// relabelling the nodes around it when they leave no room.
	void Label(KIVONode& node);
	void Relabel(KIVONode& node);
	static uint64_t NewStamp();

	// The stamp of the running or next pass (see KIVONode::mListing), taken
	// from one count for the whole process, so no two managers share one:
	// the nodes of a gone manager, or of another context, read as idle.
	uint64_t mStamp;
	KIVONode* mHead = nullptr;
	KIVONode* mTail = nullptr;
	// The walk of a running pass: the node being updated, or, once a script
	// run by its update has removed it, the node the walk goes on with.
	KIVONode* mWalkNode = nullptr;
	KIVONode* mWalkNext = nullptr;
	bool mWalking = false;
	// Work lists of the nodes' graph walks, kept from step to step so a
	// walk allocates only to go deeper than any before it.
	std::vector<KIVONode::ScheduleStep> mScheduleWork;
	std::vector<Activation> mActivationWork;
	std::vector<KIVONode::PullFrame> mPullWork;
};

#endif
