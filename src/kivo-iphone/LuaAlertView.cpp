/*
 * Holds a dialog's texts and buttons and turns the index of the button that closed it into a
 * result code for a Lua callback. Both ways of closing end in Report, which makes the call.
 */
#include "kivo-iphone/LuaAlertView.h"

#include "kivo-core/KIVOLuaRuntime.h"

LuaAlertView::LuaAlertView(const char* title, const char* message, const char* cancelButtonTitle)
	: mTitle(title ? title : ""), mMessage(message ? message : "") {
	// Added before any other button, so its index is 0; without a title the index stays -1.
	if (cancelButtonTitle) mCancelButtonIndex = AddButtonWithTitle(cancelButtonTitle);
}

int LuaAlertView::AddButtonWithTitle(const char* title) {
	mButtons.push_back(title ? title : "");
	return static_cast<int>(mButtons.size()) - 1;
}

int LuaAlertView::ResultOf(int buttonIndex) const {
	if (buttonIndex == positiveButtonIndex) return 0;
	if (buttonIndex == neutralButtonIndex) return 1;
	if (buttonIndex == negativeButtonIndex) return 2;
	if (buttonIndex == mCancelButtonIndex) return 3;
	return -1;
}

// Buttons Cancel, Yes, No (0, 1, 2) give 1, 2, 0.
std::vector<int> LuaAlertView::DesktopButtonOrder() const {
	std::vector<int> order;
	for (int i = 0; i < static_cast<int>(mButtons.size()); ++i) {
		if (i != mCancelButtonIndex) order.push_back(i);
	}
	if (mCancelButtonIndex >= 0) order.push_back(mCancelButtonIndex);
	return order;
}

void LuaAlertView::DidDismissWithButtonIndex(int buttonIndex) {
	Report(static_cast<int32_t>(ResultOf(buttonIndex)));
}

void LuaAlertView::DidCancel() {
	Report(3);
}

void LuaAlertView::Report(int32_t result) {
	// Without a callback or a Lua runtime the result is dropped.
	if (!callback || !KIVOLuaRuntime::Find()) return;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	if (!callback.PushValue(state)) return;
	state.Push(result);
	state.ProtectedCall(1, 0);
}
