#include "kivo-sim/nodes/KIVONode.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/nodes/KIVOScriptNode.h"
#include "qx-base/QXBlockPool.h"

#include <algorithm>
#include <new>
#include <typeinfo>

namespace {

bool SameAttr(uint32_t a, uint32_t b) {
	return (a & ATTR_ID_MASK) == (b & ATTR_ID_MASK);
}

// A script node answers every id with the float at its index, read or
// written; a subclass might not.
bool IsScriptNode(KIVONode& node) {
	return typeid(node) == typeid(KIVOScriptNode);
}

// The pull of a link between script nodes: an index past either end's count
// moves nothing, as with the operation records.
void CopyScriptFloat(KIVODepLink& link) {
	const float* value = static_cast<KIVOScriptNode*>(link.mSource)->FindAttr(link.mSrcAttrID);
	if (!value) return;
	if (float* dest = static_cast<KIVOScriptNode*>(link.mDependent)->FindAttr(link.mDestAttrID)) *dest = *value;
}

// The two lists a link is in, each by its next pointer and the slot that
// points at the link.
struct LinkList {
	KIVODepLink* KIVODepLink::*mNext;
	KIVODepLink** KIVODepLink::*mSlot;
};
constexpr LinkList kPushList { &KIVODepLink::mNextInSource, &KIVODepLink::mSlotInSource };
constexpr LinkList kPullList { &KIVODepLink::mNextInDependent, &KIVODepLink::mSlotInDependent };

void LinkAtHead(KIVODepLink*& head, KIVODepLink& link, LinkList list) {
	link.*list.mNext = head;
	if (head) head->*list.mSlot = &(link.*list.mNext);
	head = &link;
	link.*list.mSlot = &head;
}

void Unlink(KIVODepLink& link, LinkList list) {
	KIVODepLink* const next = link.*list.mNext;
	if (KIVODepLink** const slot = link.*list.mSlot) {
		*slot = next;
		if (next) next->*list.mSlot = slot;
	}
	link.*list.mNext = nullptr;
	link.*list.mSlot = nullptr;
}

// Node sizes in steps of a cache line up to this; larger nodes are few.
constexpr size_t kPooledNodeSizes = 16;

QXBlockPool* NodePool(size_t size) {
#if defined(__SANITIZE_ADDRESS__)
	// Each node a heap block of its own: the leak check sees a node nothing
	// holds only so, as a pool's chunks stay reachable.
	(void)size;
	return nullptr;
#endif
	const size_t sizeClass = (size + QXBlockPool::kAlignment - 1) / QXBlockPool::kAlignment;
	if (sizeClass == 0 || sizeClass > kPooledNodeSizes) return nullptr;
	// made once and never destroyed: nodes may outlive every static
	static QXBlockPool** const pools = [] {
		QXBlockPool** made = new QXBlockPool*[kPooledNodeSizes];
		for (size_t i = 0; i < kPooledNodeSizes; ++i) made[i] = new QXBlockPool((i + 1) * QXBlockPool::kAlignment);
		return made;
	}();
	return pools[sizeClass - 1];
}

} // namespace

void* KIVONode::operator new(size_t size) {
	QXBlockPool* pool = NodePool(size);
	if (!pool) return ::operator new(size);
	void* block = pool->Alloc();
	if (!block) throw std::bad_alloc();
	return block;
}

void KIVONode::operator delete(void* block, size_t size) {
	if (QXBlockPool* pool = NodePool(size)) {
		pool->Release(block);
	} else {
		::operator delete(block);
	}
}

KIVONode::KIVONode() {
	SimpleRTTI<KIVOInstanceEventSource>(this);
}

KIVONode::~KIVONode() {
	while (mPullLinks) DeletePullLink(*mPullLinks);
	// dependents keep their last values and are not scheduled
	while (KIVODepLink* link = mPushLinks) {
		UnlinkPush(*link);
		link->mDependent->UnlinkPull(*link);
		delete link;
	}
	KIVONodeMgr* nodeMgr = KIVONodeMgr::Find();
	if (nodeMgr && StateIn(nodeMgr->mStamp) != STATE_IDLE) nodeMgr->Remove(*this);
}

uint32_t KIVONode::GetState() const {
	KIVONodeMgr* nodeMgr = KIVONodeMgr::Find();
	return nodeMgr ? StateIn(nodeMgr->mStamp) : STATE_IDLE;
}

KIVOLuaClass* KIVONode::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVONode>::Get();
}

void KIVONode::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVONode>::Get()->FinishRegistration();
}

bool KIVONode::HandleAttrOp(uint32_t, KIVOAttrOp&, uint32_t) {
	return false;
}

void KIVONode::FillClassTable(KIVOLuaState& state) {
	KIVOInstanceEventSource::FillClassTable(state);
	state.SetField(-1, "EVENT_UPDATE", static_cast<uint32_t>(EVENT_UPDATE));
}

void KIVONode::FillInterfaceTable(KIVOLuaState& state) {
	KIVOInstanceEventSource::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"clearAttrLink", _clearAttrLink},
		{"clearNodeLink", _clearNodeLink},
		{"forceUpdate", _forceUpdate},
		{"getAttr", _getAttr},
		{"getAttrLink", _getAttrLink},
		{"moveAttr", _moveAttr},
		{"scheduleUpdate", _scheduleUpdate},
		{"seekAttr", _seekAttr},
		{"setAttr", _setAttr},
		{"setAttrLink", _setAttrLink},
		{"setNodeLink", _setNodeLink},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// The graph walks below run on work lists the node manager keeps, never on
// the native stack: a script can link nodes deeper than the stack holds.
// Each visits the nodes in the order a depth-first recursion would.

namespace {

// Pushes the entries of a link list so that the head's comes off first.
template <typename Entry, typename MakeEntry>
void PushReversed(std::vector<Entry>& work, KIVODepLink* link, KIVODepLink* KIVODepLink::*next, MakeEntry makeEntry) {
	const size_t first = work.size();
	for (; link; link = link->*next) work.push_back(makeEntry(*link));
	std::reverse(work.begin() + static_cast<std::ptrdiff_t>(first), work.end());
}

} // namespace

void KIVONode::ScheduleUpdate() {
	KIVONodeMgr* nodeMgr = KIVONodeMgr::Find();
	if (!nodeMgr) return;
	if (mPushLinks || mPullLinks) {
		ScheduleLinked(*nodeMgr);
		return;
	}
	// A node linked to nothing (a timer, most often) has no dependents to
	// list and no sources to activate: only its own state changes.
	const uint64_t stamp = nodeMgr->mStamp;
	const uint32_t state = StateIn(stamp);
	if (state == STATE_IDLE) nodeMgr->PushBack(*this);
	if (state != STATE_UPDATING) mListing = stamp | STATE_SCHEDULED;
}

void KIVONode::ScheduleLinked(KIVONodeMgr& manager) {
	KIVONodeMgr* const nodeMgr = &manager;
	const uint64_t stamp = nodeMgr->mStamp;
	std::vector<ScheduleStep>& work = nodeMgr->mScheduleWork;
	const size_t base = work.size();
	work.push_back(ScheduleStep { this, nullptr });
	while (work.size() > base) {
		const ScheduleStep step = work.back();
		work.pop_back();
		// the steps come off in order: the node a few steps on is read meanwhile
		constexpr size_t kLookahead = 4;
		if (work.size() >= base + kLookahead) __builtin_prefetch(work[work.size() - kLookahead].mNode);
		KIVONode* const node = step.mNode;
		const uint32_t state = node->StateIn(stamp);
		if (state == STATE_SCHEDULED || state == STATE_UPDATING) continue;
		node->mListing = stamp | STATE_SCHEDULED;
		if (state == STATE_IDLE) {
			nodeMgr->PushBack(*node);
			// a node whose one pull link came from the node just listed has no idle source
			if (!step.mLastPullLink || node->mPullLinks != step.mLastPullLink) node->ActivateSources(*nodeMgr);
		}
		// then every dependent, each in its turn, with its own dependents after it
		PushReversed(work, node->mPushLinks, &KIVODepLink::mNextInSource, [](KIVODepLink& link) {
			return ScheduleStep { link.mDependent, link.mNextInDependent ? nullptr : &link };
		});
	}
}

void KIVONode::ForceUpdate() {
	ScheduleUpdate();
	if (KIVONodeMgr* nodeMgr = KIVONodeMgr::Find()) {
		ProcessUpdate(nodeMgr->mPullWork, nodeMgr->mStamp);
	} else {
		// no stamp matches: every node is idle, none updates
		std::vector<PullFrame> work;
		ProcessUpdate(work, 0);
	}
}

void KIVONode::ActivateSource(KIVONode& dependent) {
	KIVONodeMgr* nodeMgr = KIVONodeMgr::Find();
	if (!nodeMgr) return;
	const uint64_t stamp = nodeMgr->mStamp;
	if (StateIn(stamp) != STATE_IDLE || dependent.StateIn(stamp) == STATE_IDLE) return;
	nodeMgr->InsertBefore(dependent, *this);
	mListing = stamp | STATE_ACTIVE;
	ActivateSources(*nodeMgr);
}

void KIVONode::ActivateSources(KIVONodeMgr& nodeMgr) {
	std::vector<KIVONodeMgr::Activation>& work = nodeMgr.mActivationWork;
	const size_t base = work.size();
	PushReversed(work, mPullLinks, &KIVODepLink::mNextInDependent,
		[this](KIVODepLink& link) { return KIVONodeMgr::Activation { link.mSource, this }; });
	while (work.size() > base) {
		const KIVONodeMgr::Activation activation = work.back();
		work.pop_back();
		KIVONode* const node = activation.mSource;
		// the dependent was listed just before: only the source is checked
		if (node->StateIn(nodeMgr.mStamp) != STATE_IDLE) continue;
		nodeMgr.InsertBefore(*activation.mDependent, *node);
		node->mListing = nodeMgr.mStamp | STATE_ACTIVE;
		PushReversed(work, node->mPullLinks, &KIVODepLink::mNextInDependent,
			[node](KIVODepLink& link) { return KIVONodeMgr::Activation { link.mSource, node }; });
	}
}

void KIVONode::ProcessUpdate(std::vector<PullFrame>& work, uint64_t stamp) {
	const uint64_t scheduled = stamp | STATE_SCHEDULED;
	if (mListing != scheduled) {
		// an idle node is in no list, and must not look as if it were
		if (StateIn(stamp) != STATE_IDLE) SetListedState(STATE_ACTIVE);
		return;
	}
	BeginUpdate();
	// Most nodes pull only from sources already up to date: they need no
	// frame on the work list, which the first scheduled source starts.
	while (KIVODepLink* const link = mPullCursor) {
		if (link->mSource->mListing == scheduled) break;
		PullLink(*link);
	}
	if (!mPullCursor) {
		FinishUpdate();
		return;
	}
	const size_t base = work.size();
	work.push_back(PullFrame { this, nullptr });
	while (work.size() > base) {
		PullFrame& frame = work.back();
		KIVONode* const node = frame.mNode;
		KIVODepLink* const link = node->mPullCursor;
		if (!link) {
			work.pop_back();
			node->FinishUpdate();
			continue;
		}
		// A scheduled source is brought up to date first; one that is
		// updating is not entered again, which ends cycles. Coming back, the
		// link is pulled without a second look at its source, unless the
		// source's scripts removed it and the cursor moved on.
		if (link != frame.mAwaitedLink && link->mSource->mListing == scheduled) {
			frame.mAwaitedLink = link;
			link->mSource->BeginUpdate();
			work.push_back(PullFrame { link->mSource, nullptr });
			continue;
		}
		frame.mAwaitedLink = nullptr;
		node->PullLinkApart(*link);
	}
}

void KIVONode::BeginUpdate() {
	// Scripts run during the update may drop every other reference to this
	// node (a collection from a listener); it goes only once the update is over.
	mHeldByUpdate = true;
	SetListedState(STATE_UPDATING);
	// the pull cursor: scripts run by a source's update may delete links,
	// and the walk must step past them
	mPullCursor = mPullLinks;
}

void KIVONode::PullLink(KIVODepLink& link) {
	if (link.mCopiesScriptFloat) {
		if (link.mPullAttr) CopyScriptFloat(link);
	} else if (link.mPullAttr && !link.IsNodeLink()) {
		KIVOAttrOp attrOp;
		link.mSource->HandleAttrOp(link.mSrcAttrID, attrOp, KIVOAttrOp::OP_GET);
		HandleAttrOp(link.mDestAttrID, attrOp, KIVOAttrOp::OP_SET);
	}
	if (mPullCursor == &link) mPullCursor = link.mNextInDependent;
}

void KIVONode::PullLinkApart(KIVODepLink& link) { PullLink(link); }

void KIVONode::FinishUpdate() {
	CallUpdateListener();
	if (!mSkipsNodeUpdate) OnNodeUpdate();
	SetListedState(STATE_ACTIVE);
	mHeldByUpdate = false;
	if (mRefDroppedWhileHeld) {
		mRefDroppedWhileHeld = false;
		// may delete the node
		OnRefDropped(RefCount());
	}
}

void KIVONode::OnRefDropped(uint32_t refCount) {
	if (mHeldByUpdate) {
		mRefDroppedWhileHeld = true;
		return;
	}
	KIVOInstanceEventSource::OnRefDropped(refCount);
}

void KIVONode::EnsureListenerTable(KIVOLuaState& state) {
	KIVOInstanceEventSource::EnsureListenerTable(state);
	mHasListenerTable = true;
}

void KIVONode::CallUpdateListener() {
	if (!mHasListenerTable) return;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (FetchListenerAndSelf(EVENT_UPDATE, state)) state.ProtectedCall(1, 0);
}

void KIVONode::SetAttrLink(uint32_t attrID, KIVONode* srcNode, uint32_t srcAttrID) {
	if (SameAttr(attrID, NULL_ATTR_ID)) return;
	if (srcNode && !srcNode->HasAttribute(srcAttrID)) srcNode = nullptr;
	if (!srcNode || srcAttrID == NULL_ATTR_ID) {
		ClearAttrLink(attrID | GetAttrFlags(attrID));
		return;
	}
	const uint32_t destAttrID = attrID | GetAttrFlags(attrID);
	const uint32_t fullSrcAttrID = srcAttrID | srcNode->GetAttrFlags(srcAttrID);

	KIVODepLink* link = FindAttrLink(destAttrID);
	if (!link) {
		link = new KIVODepLink();
		link->mDependent = this;
		link->mDestAttrID = destAttrID;
		LinkAtHead(mPullLinks, *link, kPullList);
		LinkAtHead(srcNode->mPushLinks, *link, kPushList);
	} else if (link->mSource != srcNode) {
		link->mSource->RemoveDepLink(*link);
		LinkAtHead(srcNode->mPushLinks, *link, kPushList);
	}
	link->mSource = srcNode;
	link->mSrcAttrID = fullSrcAttrID;
	link->Update();
	link->mCopiesScriptFloat = IsScriptNode(*srcNode) && IsScriptNode(*this);
	FixUpdateOrder(*srcNode);
}

void KIVONode::SetNodeLink(KIVONode& srcNode) {
	if (&srcNode == this || FindNodeLink(srcNode)) return;
	KIVODepLink* link = new KIVODepLink();
	link->mSource = &srcNode;
	link->mDependent = this;
	link->mPullAttr = true;
	LinkAtHead(mPullLinks, *link, kPullList);
	LinkAtHead(srcNode.mPushLinks, *link, kPushList);
	FixUpdateOrder(srcNode);
}

void KIVONode::ClearAttrLink(uint32_t attrID) {
	// node links carry the null id; they are cleared through ClearNodeLink
	if (SameAttr(attrID, NULL_ATTR_ID)) return;
	KIVODepLink* link = mPullLinks;
	while (link) {
		KIVODepLink* const next = link->mNextInDependent;
		if (SameAttr(link->mDestAttrID, attrID)) {
			DeletePullLink(*link);
			ScheduleUpdate();
		}
		link = next;
	}
}

void KIVONode::ClearNodeLink(KIVONode& srcNode) {
	// a pair of nodes has one node link at most
	if (KIVODepLink* link = FindNodeLink(srcNode)) DeletePullLink(*link);
}

KIVODepLink* KIVONode::FindAttrLink(uint32_t attrID) {
	if (SameAttr(attrID, NULL_ATTR_ID)) return nullptr;
	for (KIVODepLink* link = mPullLinks; link; link = link->mNextInDependent) {
		if (SameAttr(link->mDestAttrID, attrID)) return link;
	}
	return nullptr;
}

KIVODepLink* KIVONode::FindNodeLink(KIVONode& srcNode) {
	// The link is in both this node's pull list and the source's push list:
	// walking the two side by side ends with the shorter, so a box with many
	// styles finds a new style's link, or its absence, at once.
	KIVODepLink* pull = mPullLinks;
	KIVODepLink* push = srcNode.mPushLinks;
	for (; pull && push; pull = pull->mNextInDependent, push = push->mNextInSource) {
		if (pull->mSource == &srcNode && pull->IsNodeLink()) return pull;
		if (push->mDependent == this && push->IsNodeLink()) return push;
	}
	return nullptr;
}

bool KIVONode::HasAttribute(uint32_t attrID) {
	if (attrID == NULL_ATTR_ID) return false;
	KIVOAttrOp attrOp;
	HandleAttrOp(attrID, attrOp, KIVOAttrOp::OP_CHECK);
	return attrOp.IsValid();
}

uint32_t KIVONode::GetAttrFlags(uint32_t attrID) {
	KIVOAttrOp attrOp;
	HandleAttrOp(attrID, attrOp, KIVOAttrOp::OP_CHECK);
	return attrOp.GetFlags();
}

bool KIVONode::GetLinkedValue(uint32_t attrID, KIVOAttrOp& attrOp) {
	for (KIVODepLink* link = mPullLinks; link; link = link->mNextInDependent) {
		if ((link->mDestAttrID & ATTR_ID_MASK) == attrID && (link->mSrcAttrID & ATTR_FLAG_READ)) {
			link->mSource->HandleAttrOp(link->mSrcAttrID, attrOp, KIVOAttrOp::OP_GET);
			return true;
		}
	}
	return false;
}

void KIVONode::FixUpdateOrder(KIVONode& srcNode) {
	KIVONodeMgr* nodeMgr = KIVONodeMgr::Find();
	if (!nodeMgr) return;
	const uint32_t state = StateIn(nodeMgr->mStamp);
	if (state == STATE_IDLE) return;
	if (srcNode.StateIn(nodeMgr->mStamp) == STATE_IDLE) {
		srcNode.ActivateSource(*this);
		return;
	}
	if (state != STATE_UPDATING && srcNode.FollowsInUpdateList(*this)) {
		nodeMgr->Remove(*this);
		nodeMgr->InsertAfter(srcNode, *this);
	}
}

bool KIVONode::FollowsInUpdateList(KIVONode& node) {
	// both are listed: their labels grow along the list
	return node.mOrder < mOrder;
}

void KIVONode::RemoveDepLink(KIVODepLink& link) {
	if (link.mSource == this) {
		UnlinkPush(link);
	} else {
		UnlinkPull(link);
	}
	link.Update();
}

void KIVONode::UnlinkPush(KIVODepLink& link) {
	Unlink(link, kPushList);
}

void KIVONode::UnlinkPull(KIVODepLink& link) {
	if (mPullCursor == &link) mPullCursor = link.mNextInDependent;
	Unlink(link, kPullList);
}

void KIVONode::DeletePullLink(KIVODepLink& link) {
	UnlinkPull(link);
	link.mSource->UnlinkPush(link);
	delete &link;
}

//================================================================//
// script methods
//================================================================//

int KIVONode::_clearAttrLink(lua_State* L) {
	KIVOLuaState state(L);
	KIVONode* self = KIVOLogMgr::LuaSetup<KIVONode>(state, "UN");
	if (!self) return 0;
	self->ClearAttrLink(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVONode::_clearNodeLink(lua_State* L) {
	KIVOLuaState state(L);
	KIVONode* self = KIVOLogMgr::LuaSetup<KIVONode>(state, "UU");
	if (!self) return 0;
	if (KIVONode* srcNode = state.GetLuaObject<KIVONode>(2, true)) self->ClearNodeLink(*srcNode);
	return 0;
}

int KIVONode::_forceUpdate(lua_State* L) {
	KIVOLuaState state(L);
	KIVONode* self = KIVOLogMgr::LuaSetup<KIVONode>(state, "U");
	if (!self) return 0;
	self->ForceUpdate();
	return 0;
}

int KIVONode::_getAttr(lua_State* L) {
	KIVOLuaState state(L);
	KIVONode* self = KIVOLogMgr::LuaSetup<KIVONode>(state, "UN");
	if (!self) return 0;
	KIVOAttrOp attrOp;
	self->HandleAttrOp(state.ReadValue<uint32_t>(2, 0), attrOp, KIVOAttrOp::OP_GET);
	if (!attrOp.IsValid()) {
		KIVOLogReport(L, KIVONode_AttributeNotFound);
		return 0;
	}
	state.Push(attrOp.GetValue<float>(0.0f));
	return 1;
}

int KIVONode::_getAttrLink(lua_State* L) {
	KIVOLuaState state(L);
	KIVONode* self = KIVOLogMgr::LuaSetup<KIVONode>(state, "UN");
	if (!self) return 0;
	KIVODepLink* link = self->FindAttrLink(state.ReadValue<uint32_t>(2, 0));
	if (!link || !link->mSource) return 0;
	state.Push(static_cast<KIVOLuaObject*>(link->mSource));
	if (link->mSrcAttrID == NULL_ATTR_ID) return 1;
	state.Push(link->mSrcAttrID);
	return 2;
}

int KIVONode::_scheduleUpdate(lua_State* L) {
	KIVOLuaState state(L);
	KIVONode* self = KIVOLogMgr::LuaSetup<KIVONode>(state, "U");
	if (!self) return 0;
	self->ScheduleUpdate();
	return 0;
}

int KIVONode::_setAttr(lua_State* L) {
	KIVOLuaState state(L);
	KIVONode* self = KIVOLogMgr::LuaSetup<KIVONode>(state, "UNN");
	if (!self) return 0;
	const uint32_t attrID = state.ReadValue<uint32_t>(2, 0);
	if (!self->HasAttribute(attrID)) {
		KIVOLogReport(L, KIVONode_AttributeNotFound);
		return 0;
	}
	KIVOAttrOp attrOp;
	attrOp.SetValue<float>(state.ReadValue<float>(3, 0.0f));
	// a link left in place would overwrite the value at the next pull
	self->ClearAttrLink(attrID);
	self->HandleAttrOp(attrID, attrOp, KIVOAttrOp::OP_SET);
	self->ScheduleUpdate();
	return 0;
}

int KIVONode::_setAttrLink(lua_State* L) {
	KIVOLuaState state(L);
	KIVONode* self = KIVOLogMgr::LuaSetup<KIVONode>(state, "UNU");
	if (!self) return 0;
	KIVONode* srcNode = state.GetLuaObject<KIVONode>(3, true);
	if (!srcNode) return 0;
	const uint32_t attrID = state.ReadValue<uint32_t>(2, 0);
	const uint32_t srcAttrID = state.ReadValue<uint32_t>(4, attrID);
	if (!srcNode->HasAttribute(srcAttrID)) {
		KIVOLogReport(L, KIVONode_AttributeNotFound);
		return 0;
	}
	self->SetAttrLink(attrID, srcNode, srcAttrID);
	self->ScheduleUpdate();
	return 0;
}

int KIVONode::_setNodeLink(lua_State* L) {
	KIVOLuaState state(L);
	KIVONode* self = KIVOLogMgr::LuaSetup<KIVONode>(state, "UU");
	if (!self) return 0;
	if (KIVONode* srcNode = state.GetLuaObject<KIVONode>(2, true)) self->SetNodeLink(*srcNode);
	return 0;
}
