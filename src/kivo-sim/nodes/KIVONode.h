#ifndef KIVO_NODE_H
#define KIVO_NODE_H

#include "kivo-core/KIVOEventSource.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/nodes/KIVOAttrOp.h"
#include "kivo-sim/nodes/KIVODepLink.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class KIVONodeMgr;

// A node of the attribute dependency graph. It answers numbered attributes
// through HandleAttrOp and is brought up to date by the node manager once
// per step, after the nodes it depends on. Subclasses add attributes by
// answering their own ids in HandleAttrOp and passing the rest to their base,
// and add per-update work in OnNodeUpdate.
class KIVONode : public virtual KIVOInstanceEventSource {
public:
	enum : uint32_t {
		STATE_IDLE = 0,
		STATE_ACTIVE = 1,
		STATE_SCHEDULED = 2,
		STATE_UPDATING = 3,
	};

	enum : uint32_t {
		EVENT_UPDATE = 0,
	};

	KIVONode();
	~KIVONode() override;

	// Nodes of every class come from pools of their size: those a script
	// makes one after another lie side by side, as the passes visit them.
	static void* operator new(size_t size);
	static void operator delete(void* block, size_t size);

	virtual void OnNodeUpdate() {}
	// For a class whose OnNodeUpdate is final and does nothing.
	void SkipNodeUpdateCall() { mSkipsNodeUpdate = true; }
	// Held by a running update, the node goes only once that update is over.
	void OnRefDropped(uint32_t refCount) override;
	// Notes that the node has listeners to look up in its updates.
	void EnsureListenerTable(KIVOLuaState& state) override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVONode"; }
	// True when the node answers the id; see KIVOAttrOp for the operations.
	virtual bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op);
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	template <typename T>
	static uint32_t PackAttrID(uint32_t index) {
		return ((QXTypeID<T>::GetID() & 0x3fff) << 16) | (index & ATTR_INDEX_MASK);
	}

	template <typename T>
	static bool CheckAttrID(uint32_t attrID) {
		return (attrID & ATTR_CLASS_MASK) >> 16 == QXTypeID<T>::GetID();
	}

	void ScheduleUpdate();
	// Brings the node up to date now, after its scheduled sources.
	void ForceUpdate();
	// Lists this node, when idle, right before the dependent (which must be
	// listed), with its own idle sources before it.
	void ActivateSource(KIVONode& dependent);

	void SetAttrLink(uint32_t attrID, KIVONode* srcNode, uint32_t srcAttrID);
	void SetNodeLink(KIVONode& srcNode);
	void ClearAttrLink(uint32_t attrID);
	void ClearNodeLink(KIVONode& srcNode);
	KIVODepLink* FindAttrLink(uint32_t attrID);
	KIVODepLink* FindNodeLink(KIVONode& srcNode);

	bool HasAttribute(uint32_t attrID);
	uint32_t GetAttrFlags(uint32_t attrID);
	// Fills the record from the source of the link that feeds the attribute.
	bool GetLinkedValue(uint32_t attrID, KIVOAttrOp& attrOp);

	template <typename T>
	T GetAttributeValue(uint32_t attrID, T fallback) {
		if (attrID == NULL_ATTR_ID) return fallback;
		KIVOAttrOp attrOp;
		HandleAttrOp(attrID, attrOp, KIVOAttrOp::OP_GET);
		return attrOp.GetValue<T>(fallback);
	}

	// Whether any link feeds the node: without, every linked value is the fallback.
	bool HasPullLinks() const { return mPullLinks != nullptr; }

	template <typename T>
	T GetLinkedValue(uint32_t attrID, T fallback) {
		KIVOAttrOp attrOp;
		if (!GetLinkedValue(attrID, attrOp)) return fallback;
		return attrOp.GetValue<T>(fallback);
	}

	// Points a member at another node (a layer, a transform, ...): the old
	// one stops feeding this node, the new one starts, and this node updates.
	template <typename T>
	void SetDependentMember(KIVOLuaSharedPtr<T>& member, T* object) {
		if (member.Get() == object) return;
		if (member) ClearNodeLink(*member);
		member.Set(*this, object);
		if (object) SetNodeLink(*object);
		ScheduleUpdate();
	}

	// The state in the current context's pass.
	uint32_t GetState() const;
	KIVONode* GetNextInUpdateList() const { return mNext; }

	static void RegisterLuaType();

protected:
	static int _clearAttrLink(lua_State* L);
	static int _clearNodeLink(lua_State* L);
	static int _forceUpdate(lua_State* L);
	static int _getAttr(lua_State* L);
	static int _getAttrLink(lua_State* L);
	static int _moveAttr(lua_State* L);
	static int _scheduleUpdate(lua_State* L);
	static int _seekAttr(lua_State* L);
	static int _setAttr(lua_State* L);
	static int _setAttrLink(lua_State* L);
	static int _setNodeLink(lua_State* L);

private:
	friend class KIVONodeMgr;

	// A node of a running update, waiting at its pull cursor; the awaited
	// link is the one whose source is being brought up to date first.
	struct PullFrame {
		KIVONode* mNode;
		KIVODepLink* mAwaitedLink;
	};

	// A node the schedule walk reaches, and the link it came by when that is
	// the last of the node's pull list (null otherwise).
	struct ScheduleStep {
		KIVONode* mNode;
		KIVODepLink* mLastPullLink;
	};

	// ScheduleUpdate's walk for a node with links: apart, so that a node
	// without links is scheduled without the walk's set-up.
	[[gnu::noinline]] void ScheduleLinked(KIVONodeMgr& nodeMgr);
	// Updates the node, when scheduled, after the scheduled sources it pulls
	// from, with the work list given.
	void ProcessUpdate(std::vector<PullFrame>& work, uint64_t stamp);
	// Holds the node and sets its pull cursor at its first link.
	void BeginUpdate();
	// Copies the source attribute, when the link moves values, and steps
	// the cursor past the link unless the copy removed it. Inlined into
	// ProcessUpdate's first loop, whatever files the build compiles with
	// this one: a call there costs a third more per link. The work-list
	// loop, for the rarer sources scheduled after their dependent, calls
	// it apart, which keeps the first loop's registers as few.
	[[gnu::always_inline]] inline void PullLink(KIVODepLink& link);
	[[gnu::noinline]] void PullLinkApart(KIVODepLink& link);
	// The listener and OnNodeUpdate, once the pulls are done.
	void FinishUpdate();
	// Lists this node's idle sources, and theirs, ahead of it as active nodes.
	void ActivateSources(KIVONodeMgr& nodeMgr);
	void FixUpdateOrder(KIVONode& srcNode);
	// An update would pull nothing, call no listener and run no code of
	// the class: it only moves the node from scheduled to active.
	bool UpdatesSilently() const { return mSkipsNodeUpdate && !mHasListenerTable && !mPullLinks; }
	// The state of the node in the pass of the given stamp: idle unless
	// that pass listed it.
	uint32_t StateIn(uint64_t stamp) const {
		return (mListing & ~kStateBits) == stamp ? static_cast<uint32_t>(mListing & kStateBits) : STATE_IDLE;
	}
	// For a node listed in the running pass.
	void SetListedState(uint32_t state) { mListing = (mListing & ~kStateBits) | state; }
	bool FollowsInUpdateList(KIVONode& node);
	// Takes the link out of this node's push list (as its source) or pull list.
	void RemoveDepLink(KIVODepLink& link);
	void UnlinkPush(KIVODepLink& link);
	void UnlinkPull(KIVODepLink& link);
	// Takes one of this node's pull links out of both its lists and frees it.
	void DeletePullLink(KIVODepLink& link);
	void CallUpdateListener();

	// What scheduling alone touches comes first, after the vtable pointer;
	// what the pass reads of a node whose pulls and listeners are plain
	// comes last, together: often one cache line of a timer, whose update
	// leaves the vtable pointer unread.
	KIVODepLink* mPushLinks = nullptr;
	KIVONode* mPrev = nullptr;
	// The node's place in the update list as a number that grows along the
	// list (see KIVONodeMgr): two listed nodes are ordered without a walk.
	uint64_t mOrder = 0;
	// The stamp of the pass that listed the node, with its state in that
	// pass in the low bits. A node listed by an earlier pass, or by a
	// manager gone since, is idle: a pass ends by taking a new stamp instead
	// of visiting its nodes again.
	static constexpr uint64_t kStateBits = 3;
	uint64_t mListing = 0;
	KIVODepLink* mPullLinks = nullptr;
	// The pull link being visited while this node pulls: scripts run by a
	// source's update may delete links, and UnlinkPull steps it past them.
	KIVODepLink* mPullCursor = nullptr;
	KIVONode* mNext = nullptr;
	// A running update holds the node as a reference would, without the
	// canary: a last reference dropped meanwhile (a collection run by a
	// listener) is acted on when the update is over.
	bool mHeldByUpdate = false;
	bool mRefDroppedWhileHeld = false;
	// Set once the node made a listener table; until then an update looks
	// up no listener.
	bool mHasListenerTable = false;
	// The class's OnNodeUpdate is final and empty: the pass leaves the
	// call, and with it the vtable pointer's line, out.
	bool mSkipsNodeUpdate = false;
};

// The nested attribute-id helper of a node class T, declared as
// `typedef KIVONodeAttr<T> TAttr;` (KIVOTimer::KIVOTimerAttr, ...): Pack makes
// T's ids for the ATTR_ constants, Check tells T's handler which ids are its own.
template <typename T>
class KIVONodeAttr {
public:
	static uint32_t Pack(uint32_t index) { return KIVONode::PackAttrID<T>(index); }
	static bool Check(uint32_t attrID) { return KIVONode::CheckAttrID<T>(attrID); }
};

#endif
