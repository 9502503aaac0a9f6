#include "kivo-iphone/KIVODialogIOS.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/streams/STLString.h"

namespace {

KIVODialogIOS::Presenter& CurrentPresenter() {
	static KIVODialogIOS::Presenter presenter;
	return presenter;
}

} // namespace

KIVOLuaClass* KIVODialogIOS::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVODialogIOS>::Get();
}

void KIVODialogIOS::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVODialogIOS>::Get()->FinishRegistration();
}

void KIVODialogIOS::FillClassTable(KIVOLuaState& state) {
	const struct {
		const char* name;
		int32_t value;
	} constants[] = {
		{"DIALOG_RESULT_POSITIVE", DIALOG_RESULT_POSITIVE},
		{"DIALOG_RESULT_NEUTRAL", DIALOG_RESULT_NEUTRAL},
		{"DIALOG_RESULT_NEGATIVE", DIALOG_RESULT_NEGATIVE},
		{"DIALOG_RESULT_CANCEL", DIALOG_RESULT_CANCEL},
	};
	for (const auto& constant : constants) state.SetField(-1, constant.name, constant.value);
	const luaL_Reg functions[] = {
		{"showDialog", _showDialog},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVODialogIOS::SetPresenter(Presenter presenter) {
	CurrentPresenter() = std::move(presenter);
}

int KIVODialogIOS::LogUnanswered(const LuaAlertView& alert) {
	KIVOLogPrintf("KIVODialogIOS: no display to show the dialog \"%s\" on; it stays unanswered\n",
		STLString::printable(alert.Title().c_str()).c_str());
	return NEVER_DISMISSED;
}

bool KIVODialogIOS::PresentNext() {
	if (mWaiting.empty()) return false;
	// the dialog leaves the queue first: its callback may ask for more
	std::unique_ptr<LuaAlertView> alert = std::move(mWaiting.front());
	mWaiting.pop_front();
	const Presenter& presenter = CurrentPresenter();
	const int answer = presenter ? presenter(*alert) : LogUnanswered(*alert);
	if (answer == NEVER_DISMISSED) {
		mUnanswered.push_back(std::move(alert));
	} else if (answer == CLOSED) {
		mWaiting.push_front(std::move(alert));
	} else if (answer == DISMISSED) {
		alert->DidCancel();
	} else {
		alert->DidDismissWithButtonIndex(answer);
	}
	return true;
}

int KIVODialogIOS::_showDialog(lua_State* L) {
	KIVOLuaState state(L);
	KIVODialogIOS* service = Find();
	if (!service) return 0;
	const char* title = state.ReadValue<const char*>(1, "");
	const char* message = state.ReadValue<const char*>(2, "");
	const bool cancelable = state.ReadValue<bool>(6, false);
	// Every read and the callback's reference come before the alert is
	// made: each can raise a Lua error (a number made text, memory running
	// out), which would leave through this frame with the alert in it.
	const char* positive = state.ReadValue<const char*>(3, nullptr);
	const char* neutral = state.ReadValue<const char*>(4, nullptr);
	const char* negative = state.ReadValue<const char*>(5, nullptr);
	KIVOLuaStrongRef callback;
	if (lua_isfunction(L, 7)) callback.Capture(state, 7);
	std::unique_ptr<LuaAlertView> alert(new LuaAlertView(title, message, cancelable ? "Cancel" : nullptr));
	alert->callback.Take(callback);
	// an empty label is a label: only a missing one leaves its button out
	if (positive) alert->positiveButtonIndex = alert->AddButtonWithTitle(positive);
	if (neutral) alert->neutralButtonIndex = alert->AddButtonWithTitle(neutral);
	if (negative) alert->negativeButtonIndex = alert->AddButtonWithTitle(negative);
	service->mWaiting.push_back(std::move(alert));
	return 0;
}
