#ifndef KIVO_ACTION_H
#define KIVO_ACTION_H

#include "kivo-core/KIVOEventSource.h"
#include "kivo-sim/actions/KIVOBlocker.h"
#include "qx-util/containers/QXLeanList.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>
#include <vector>

class KIVOActionMgr;

// An element of the action tree. The action manager steps the tree once per
// simulation step; each action does its work in OnStep and stops by itself
// when IsDone answers true. A plain action does nothing itself: it groups
// its children and, with auto-stop on, ends when its last child has ended.
class KIVOAction : public KIVOBlocker, public virtual KIVOInstanceEventSource {
public:
	enum : uint32_t {
		EVENT_STOP = 1,
	};

	typedef QXLeanLink<KIVOAction*> ChildLink;

	KIVOAction();
	// Released by RemoveBlocked: new again, due in the next pass.
	void OnUnblocked() override;
	~KIVOAction() override;
	virtual void OnStarted() {}
	// Raises EVENT_STOP with the action as the listener's only argument.
	virtual void OnStopped();
	virtual void OnStep(float) {}
	virtual STLString GetDebugLabel() const { return TypeName(); }
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOAction"; }
	virtual bool IsDone();
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	// Re-parents the action; null detaches it. An action is never attached
	// under itself or one of its descendants.
	void Attach(KIVOAction* parent);
	// Attaches under the root (made when missing) and unpauses.
	void Start();
	void Stop();
	// One visit of the action and its subtree in a pass of the manager.
	void Update(float step, uint32_t pass, bool checkPass);
	void DetachChildren();
	// Sets every pass number of the subtree to 0: what was due in a later
	// pass of an update runs in the first pass of the next.
	void ForgetPendingPasses();

	// The holds of the running visits of this action.
	uint32_t WalkHolds() const override;

	bool IsActive() const { return mParent != nullptr; }
	bool IsBusy() { return IsActive() && !IsDone(); }
	bool IsCurrent() const;
	bool IsPaused() const { return mIsPaused; }
	void SetPaused(bool paused) { mIsPaused = paused; }
	bool IsNew() const { return mIsNew; }
	uint32_t GetPass() const { return mPass; }
	float GetThrottle() const { return mThrottle; }
	void SetThrottle(float throttle) { mThrottle = throttle; }
	bool GetAutoStop() const { return mAutoStop; }
	void SetAutoStop(bool autoStop) { mAutoStop = autoStop; }
	KIVOAction* GetParent() const { return mParent; }
	uint32_t ChildCount() const { return mChildren.Count(); }
	// Whether the action lies below the given one in the tree.
	bool IsDescendantOf(const KIVOAction& ancestor) const;

	static void RegisterLuaType();

private:
	static int _addChild(lua_State* L);
	static int _attach(lua_State* L);
	static int _clear(lua_State* L);
	static int _detach(lua_State* L);
	static int _isActive(lua_State* L);
	static int _isBusy(lua_State* L);
	static int _isDone(lua_State* L);
	static int _pause(lua_State* L);
	static int _setAutoStop(lua_State* L);
	static int _start(lua_State* L);
	static int _stop(lua_State* L);
	static int _throttle(lua_State* L);

	friend class KIVOActionMgr;

	// An action of a running visit, its children being visited.
	struct Visit {
		KIVOAction* mAction;
		float mStep;
		bool mCheckPass;
		// the child cursor of an outer visit of the same action, put back after
		ChildLink* mOuterCursor;
	};

	// The visit's own part: the checks, the step and the profile; pushes the
	// action when its children are to be visited.
	void BeginVisit(KIVOActionMgr* actionMgr, std::vector<Visit>& work, float step, uint32_t pass, bool checkPass);
	// A step may stop the action and drop the last reference to it; the
	// action goes once the visit is over. The hold lives with the walk's own
	// data, so a visit reaches neither the canary nor the object's base.
	void HoldForVisit() { ++mVisitHolds; }
	// May delete the action, as dropping its last reference does.
	void ReleaseFromVisit();
	// Detaches the action when done and lets go of the visit's hold.
	void EndVisit();
	// Detaches the children when the action is deleted, letting go of those
	// it held last without deleting them inside this deletion.
	void ReleaseChildren();
	void LogProfile(float step, double elapsed) const;

	// What a visit reads and writes sits together, after the blocker's links.
	KIVOAction* mParent = nullptr;
	// The next child link of a running visit of the children: a child's step
	// may stop, move or remove any sibling, and the visit steps past it.
	ChildLink* mChildCursor = nullptr;
	ChildLink mChildLink;
	QXLeanList<KIVOAction*> mChildren;
	uint32_t mPass = 0;
	float mThrottle = 1.0f;
	uint32_t mVisitHolds = 0;
	bool mIsNew = true;
	bool mIsPaused = false;
	bool mAutoStop = true;
	// Set when the count was read during a hold: a reference may have gone.
	mutable bool mCountReadWhileHeld = false;
};

#endif
