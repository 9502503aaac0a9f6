#include "kivo-sim/actions/KIVOAction.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/actions/KIVOActionMgr.h"
#include "qx-util/system/QXSystemClock.h"

#include <optional>
#include <vector>

namespace {

// Steps that take this long or more are reported while profiling is on.
const double kProfileThreshold = 0.005;

} // namespace

KIVOAction::KIVOAction() {
	mChildLink.Data(this);
	BeginRTTI<KIVOAction>(this);
	ExtendRTTI<KIVOLuaObject>(this);
	ExtendRTTI<KIVOInstanceEventSource>(this);
	EndRTTI();
}

KIVOAction::~KIVOAction() {
	ReleaseChildren();
	// only a parent's pin keeps an attached action alive, but should one go
	// anyway, its parent's visit of the children must not land on it
	if (mParent && mParent->mChildCursor == &mChildLink) mParent->mChildCursor = mChildLink.Next();
}

void KIVOAction::OnUnblocked() {
	KIVOActionMgr* actionMgr = KIVOActionMgr::Find();
	if (!actionMgr) return;
	mIsNew = true;
	mPass = actionMgr->ReserveNextPass();
}

KIVOLuaClass* KIVOAction::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOAction>::Get();
}

void KIVOAction::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOAction>::Get()->FinishRegistration();
}

bool KIVOAction::IsDone() {
	return mAutoStop && mChildren.Count() == 0;
}

bool KIVOAction::IsCurrent() const {
	KIVOActionMgr* actionMgr = KIVOActionMgr::Find();
	return actionMgr && actionMgr->GetCurrentAction() == this;
}

bool KIVOAction::IsDescendantOf(const KIVOAction& ancestor) const {
	for (const KIVOAction* cursor = mParent; cursor; cursor = cursor->mParent) {
		if (cursor == &ancestor) return true;
	}
	return false;
}

void KIVOAction::OnStopped() {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (FetchListenerAndSelf(EVENT_STOP, state)) state.ProtectedCall(1, 0);
}

void KIVOAction::Attach(KIVOAction* parent) {
	if (parent == mParent) return;
	// a cycle would make the tree's visit endless; only an action with
	// children can have the parent below it
	if (parent && (parent == this || (mChildren.Count() != 0 && parent->IsDescendantOf(*this)))) {
		KIVOLogPrintf("KIVOAction: refused to attach %s under itself or one of its descendants\n", TypeName());
		return;
	}

	// Kept through the old parent's unpin, which may drop the last other
	// reference. While its userdata lives, that on the stack keeps it: a
	// Lua error raised below (the pin, a listener; memory running out or a
	// script's __gc) lets go of the stack, but would skip the release of a
	// native hold. A native hold is taken only when no userdata lives, and
	// then no listener of its own can run.
	std::optional<KIVOScopedLuaState> stack;
	if (KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find()) {
		stack.emplace(runtime->ScopedState());
		stack->Reserve(1);
	}
	const bool heldNatively = !stack || !PushUserdata(*stack);
	if (parent) parent->PinObject(this);
	if (heldNatively) AddRef();
	KIVOAction* const oldParent = mParent;
	if (oldParent) {
		if (oldParent->mChildCursor == &mChildLink) oldParent->mChildCursor = mChildLink.Next();
		oldParent->mChildren.Remove(mChildLink);
		LeaveBlocker();
		ReleaseAllBlocked();
		mParent = nullptr;
		oldParent->UnpinObject(this);
		if (!parent) OnStopped();
	}
	if (parent) {
		parent->mChildren.PushBack(mChildLink);
		mParent = parent;
		if (!oldParent) {
			mIsNew = true;
			KIVOActionMgr* actionMgr = KIVOActionMgr::Find();
			mPass = actionMgr ? actionMgr->ReserveNextPass() : 0;
			if (!mIsPaused) OnStarted();
		}
	}
	if (heldNatively) DropRef();
}

void KIVOAction::Start() {
	KIVOActionMgr* actionMgr = KIVOActionMgr::Find();
	if (!actionMgr) return;
	Attach(actionMgr->GetOrCreateRoot());
	mIsPaused = false;
}

void KIVOAction::Stop() {
	Attach(nullptr);
	mIsPaused = false;
}

void KIVOAction::DetachChildren() {
	while (ChildLink* link = mChildren.Head()) {
		link->Data()->Attach(nullptr);
	}
}

namespace {

// The children of actions being deleted, each held by one reference: the
// outermost deletion lets them go one by one, so a deep tree is released
// level by level and never by nested destructors.
std::vector<KIVOAction*>* sReleasing = nullptr;

} // namespace

void KIVOAction::ReleaseChildren() {
	if (mChildren.Count() == 0) return;
	std::vector<KIVOAction*> releasing;
	const bool outermost = !sReleasing;
	if (outermost) sReleasing = &releasing;
	while (ChildLink* link = mChildren.Head()) {
		KIVOAction* const child = link->Data();
		child->AddRef();
		child->Attach(nullptr);
		sReleasing->push_back(child);
	}
	if (!outermost) return;
	// deleting a child may queue its own children behind the others
	for (size_t i = 0; i < releasing.size(); ++i) releasing[i]->DropRef();
	sReleasing = nullptr;
}

void KIVOAction::Update(float step, uint32_t pass, bool checkPass) {
	// The subtree is visited depth-first on a work list the manager keeps,
	// never on the native stack: a script can nest actions deeper than it holds.
	KIVOActionMgr* actionMgr = KIVOActionMgr::Find();
	std::vector<Visit> ownWork;
	std::vector<Visit>& work = actionMgr ? actionMgr->mVisitWork : ownWork;
	const size_t base = work.size();
	BeginVisit(actionMgr, work, step, pass, checkPass);
	while (work.size() > base) {
		Visit& visit = work.back();
		KIVOAction* const action = visit.mAction;
		if (ChildLink* link = action->mChildCursor) {
			ChildLink* const next = link->Next();
			action->mChildCursor = next;
			// the siblings lie apart in memory: the next one's link is on
			// its way while this child steps
			if (next) __builtin_prefetch(next);
			KIVOAction* child = link->Data();
			if (child->mParent) child->BeginVisit(actionMgr, work, visit.mStep, pass, visit.mCheckPass);
			continue;
		}
		action->mChildCursor = visit.mOuterCursor;
		work.pop_back();
		action->EndVisit();
	}
}

void KIVOAction::EndVisit() {
	if (IsDone()) Attach(nullptr);
	ReleaseFromVisit();
}

uint32_t KIVOAction::WalkHolds() const {
	if (mVisitHolds) mCountReadWhileHeld = true;
	return mVisitHolds;
}

void KIVOAction::ReleaseFromVisit() {
	--mVisitHolds;
	// with no count read meanwhile, no reference went and no collection ran
	if (mVisitHolds || !mCountReadWhileHeld) return;
	mCountReadWhileHeld = false;
	if (RefCount() == 0) OnRefDropped(0);
}

void KIVOAction::BeginVisit(KIVOActionMgr* actionMgr, std::vector<Visit>& work, float step, uint32_t pass,
	bool checkPass) {
	const bool profiling = actionMgr && actionMgr->GetProfilingEnabled();

	if (mIsPaused || HasBlocker()) {
		if (mIsNew) {
			mIsNew = false;
			mPass = 0;
		}
		return;
	}
	if (checkPass && pass < mPass) return;

	// a step may stop this action and drop the last reference to it
	HoldForVisit();
	const double startTime = profiling ? QXSystemClock::GetSeconds() : 0.0;
	step *= mThrottle;
	if (mIsNew) {
		step = 0.0f;
		checkPass = false;
	}
	if (!checkPass || pass == mPass) {
		if (actionMgr) actionMgr->SetCurrentAction(this);
		OnStep(step);
	}
	if (profiling) {
		const double elapsed = QXSystemClock::GetSeconds() - startTime;
		if (elapsed >= kProfileThreshold) LogProfile(step, elapsed);
	}
	mPass = 0;
	mIsNew = false;

	// an action without children ends its visit here, as it would once its
	// (empty) visit of the children came off the work list
	if (!mChildren.Head()) {
		EndVisit();
		return;
	}
	// the children's visit: the cursor is the next child link, which a
	// child's step may stop, move or remove
	work.push_back(Visit { this, step, checkPass, mChildCursor });
	mChildCursor = mChildren.Head();
}

void KIVOAction::ForgetPendingPasses() {
	// a walk by the links alone: nothing runs, so the tree holds still
	KIVOAction* action = this;
	while (action) {
		action->mPass = 0;
		if (ChildLink* first = action->mChildren.Head()) {
			action = first->Data();
			continue;
		}
		while (action != this && !action->mChildLink.Next()) action = action->mParent;
		action = action == this ? nullptr : action->mChildLink.Next()->Data();
	}
}

void KIVOAction::LogProfile(float step, double elapsed) const {
	const STLString label = GetDebugLabel();
	KIVOLogReport(nullptr, KIVOAction_Profile_PSFF, static_cast<const void*>(this), TypeName(), label.c_str(),
		static_cast<double>(step) * 1000.0, elapsed * 1000.0);
}

void KIVOAction::FillClassTable(KIVOLuaState& state) {
	KIVOInstanceEventSource::FillClassTable(state);
	state.SetField(-1, "EVENT_STOP", static_cast<uint32_t>(EVENT_STOP));
}

void KIVOAction::FillInterfaceTable(KIVOLuaState& state) {
	KIVOInstanceEventSource::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"addChild", _addChild},
		{"attach", _attach},
		{"clear", _clear},
		{"detach", _detach},
		{"isActive", _isActive},
		{"isBusy", _isBusy},
		{"isDone", _isDone},
		{"pause", _pause},
		{"setAutoStop", _setAutoStop},
		{"start", _start},
		{"stop", _stop},
		{"throttle", _throttle},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

//================================================================//
// script methods
//================================================================//

namespace {

int ReturnSelf(KIVOLuaState& state) {
	state.PushCopy(1);
	return 1;
}

} // namespace

int KIVOAction::_addChild(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "UU");
	if (!self) return 0;
	if (KIVOAction* child = state.GetLuaObject<KIVOAction>(2, true)) child->Attach(self);
	return ReturnSelf(state);
}

int KIVOAction::_attach(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "U");
	if (!self) return 0;
	self->Attach(state.GetLuaObject<KIVOAction>(2, true));
	return ReturnSelf(state);
}

int KIVOAction::_clear(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "U");
	if (!self) return 0;
	self->DetachChildren();
	return ReturnSelf(state);
}

int KIVOAction::_detach(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "U");
	if (!self) return 0;
	self->Attach(nullptr);
	return ReturnSelf(state);
}

int KIVOAction::_isActive(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "U");
	if (!self) return 0;
	state.Push(self->IsActive());
	return 1;
}

int KIVOAction::_isBusy(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "U");
	if (!self) return 0;
	state.Push(self->IsBusy());
	return 1;
}

int KIVOAction::_isDone(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "U");
	if (!self) return 0;
	state.Push(self->IsDone());
	return 1;
}

int KIVOAction::_pause(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "U");
	if (!self) return 0;
	self->mIsPaused = state.ReadValue<bool>(2, true);
	return 0;
}

int KIVOAction::_setAutoStop(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "U");
	if (!self) return 0;
	self->mAutoStop = state.ReadValue<bool>(2, false);
	return 0;
}

int KIVOAction::_start(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "U");
	if (!self) return 0;
	KIVOAction* parent = state.GetLuaObject<KIVOAction>(2, true);
	if (!parent) {
		// no manager, no root: nothing to start under
		KIVOActionMgr* actionMgr = KIVOActionMgr::Find();
		if (!actionMgr) return ReturnSelf(state);
		parent = actionMgr->GetOrCreateRoot();
	}
	self->Attach(parent);
	self->mIsPaused = false;
	return ReturnSelf(state);
}

int KIVOAction::_stop(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "U");
	if (!self) return 0;
	self->Stop();
	return ReturnSelf(state);
}

int KIVOAction::_throttle(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAction* self = KIVOLogMgr::LuaSetup<KIVOAction>(state, "U");
	if (!self) return 0;
	self->mThrottle = state.ReadValue<float>(2, 1.0f);
	return ReturnSelf(state);
}
