#ifndef KIVO_ACTION_MGR_H
#define KIVO_ACTION_MGR_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/actions/KIVOAction.h"

#include <cstdint>
#include <vector>

// Owns the root of the action tree and steps the tree once per simulation
// step, in passes: an action started during a pass gets its first, zero
// step in one more pass of the same update.
class KIVOActionMgr : public KIVOGlobalClass<KIVOActionMgr, KIVOLuaObject> {
public:
	static constexpr uint32_t kNoPass = 0xffffffff;
	static constexpr uint32_t kMaxPassesPerUpdate = 1000;

	KIVOActionMgr();
	~KIVOActionMgr() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOActionMgr"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void Update(float step);
	KIVOAction* GetOrCreateRoot();
	KIVOAction* GetRoot() { return mRoot; }
	// The new root is pinned, the old one let go; null empties the root.
	void SetRoot(KIVOAction* root);
	// The pass an action started now is due in; one more pass is made for it.
	uint32_t ReserveNextPass();

	uint32_t GetCurrentPass() const { return mCurrentPass; }
	uint32_t GetTotalPasses() const { return mTotalPasses; }
	KIVOAction* GetCurrentAction() const { return mCurrentAction; }
	void SetCurrentAction(KIVOAction* action) { mCurrentAction = action; }
	bool GetProfilingEnabled() const { return mProfilingEnabled; }
	void SetProfilingEnabled(bool enabled) { mProfilingEnabled = enabled; }
	bool GetThreadInfoEnabled() const { return mThreadInfoEnabled; }
	void SetThreadInfoEnabled(bool enabled) { mThreadInfoEnabled = enabled; }

private:
	friend class KIVOAction;

	static int _getRoot(lua_State* L);
	static int _setProfilingEnabled(lua_State* L);
	static int _setRoot(lua_State* L);
	static int _setThreadInfoEnabled(lua_State* L);

	uint32_t mCurrentPass = kNoPass;
	uint32_t mTotalPasses = 0;
	bool mProfilingEnabled = false;
	bool mThreadInfoEnabled = false;
	KIVOLuaSharedPtr<KIVOAction> mRoot;
	KIVOAction* mCurrentAction = nullptr;
	bool mPassLimitLogged = false;
	// The work list of the tree's visit, kept from update to update so a
	// visit allocates only to go deeper than any before it.
	std::vector<KIVOAction::Visit> mVisitWork;
};

#endif
