#include "kivo-sim/actions/KIVOActionMgr.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"

KIVOActionMgr::KIVOActionMgr() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOActionMgr::~KIVOActionMgr() {
	mRoot.Set(*this, nullptr);
}

KIVOLuaClass* KIVOActionMgr::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOActionMgr>::Get();
}

void KIVOActionMgr::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOActionMgr>::Get()->FinishRegistration();
}

void KIVOActionMgr::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"getRoot", _getRoot},
		{"setProfilingEnabled", _setProfilingEnabled},
		{"setRoot", _setRoot},
		{"setThreadInfoEnabled", _setThreadInfoEnabled},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVOActionMgr::Update(float step) {
	if (!mRoot) return;
	// A script may replace the root during the update; the one read here is
	// stepped to the end, so it must live that long.
	KIVOAction* const root = mRoot;
	root->AddRef();
	ReserveNextPass();
	for (mCurrentPass = 0; mCurrentPass < mTotalPasses; ++mCurrentPass) {
		// Actions that start again in every pass (a stop listener that
		// restarts its own empty group) would keep the update going for
		// ever: what is left waits for the next update.
		if (mCurrentPass == kMaxPassesPerUpdate) {
			if (!mPassLimitLogged) {
				KIVOLogPrintf("KIVOActionMgr: an update reached %u passes; the actions started in its last pass "
							  "run in the next update\n",
					kMaxPassesPerUpdate);
				mPassLimitLogged = true;
			}
			root->ForgetPendingPasses();
			break;
		}
		root->Update(step, mCurrentPass, true);
	}
	mCurrentPass = kNoPass;
	mCurrentAction = nullptr;
	root->DropRef();
}

KIVOAction* KIVOActionMgr::GetOrCreateRoot() {
	if (!mRoot) KIVOLuaObject::MakeHeld<KIVOAction>([this](KIVOAction* root) { mRoot.Set(*this, root); });
	return mRoot;
}

void KIVOActionMgr::SetRoot(KIVOAction* root) {
	mRoot.Set(*this, root);
}

uint32_t KIVOActionMgr::ReserveNextPass() {
	mTotalPasses = mCurrentPass + 2;
	return mCurrentPass + 1;
}

//================================================================//
// script functions
//================================================================//

namespace {

// The setters read their last argument, so they work called with a colon too.
bool ReadLastFlag(KIVOLuaState& state) {
	const int top = state.TopIndex();
	return top > 0 && state.ReadValue<bool>(top, false);
}

} // namespace

int KIVOActionMgr::_getRoot(lua_State* L) {
	KIVOLuaState state(L);
	KIVOActionMgr* actionMgr = Find();
	if (!actionMgr) return 0;
	state.Push(static_cast<KIVOLuaObject*>(actionMgr->GetOrCreateRoot()));
	return 1;
}

int KIVOActionMgr::_setProfilingEnabled(lua_State* L) {
	KIVOLuaState state(L);
	KIVOActionMgr* actionMgr = Find();
	if (!actionMgr) return 0;
	actionMgr->SetProfilingEnabled(ReadLastFlag(state));
	return 0;
}

int KIVOActionMgr::_setRoot(lua_State* L) {
	KIVOLuaState state(L);
	KIVOActionMgr* actionMgr = Find();
	if (!actionMgr) return 0;
	const int top = state.TopIndex();
	actionMgr->SetRoot(top > 0 ? state.GetLuaObject<KIVOAction>(top, true) : nullptr);
	return 0;
}

int KIVOActionMgr::_setThreadInfoEnabled(lua_State* L) {
	KIVOLuaState state(L);
	KIVOActionMgr* actionMgr = Find();
	if (!actionMgr) return 0;
	actionMgr->SetThreadInfoEnabled(ReadLastFlag(state));
	return 0;
}
