#ifndef LUA_ALERT_VIEW_H
#define LUA_ALERT_VIEW_H

#include "kivo-core/KIVOLuaRef.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>
#include <vector>

// One dialog of the dialog service: its texts, its buttons in the order the
// platform numbers them (the cancel button first, when there is one), the
// index of each labelled button and the script's callback.
class LuaAlertView {
public:
	LuaAlertView(const char* title, const char* message, const char* cancelButtonTitle);

	// the index the new button has
	int AddButtonWithTitle(const char* title);

	// Reports the chosen button to the callback, when one is set: 0 positive,
	// 1 neutral, 2 negative, 3 cancel, -1 any other index.
	void DidDismissWithButtonIndex(int buttonIndex);
	// Reports 3 (cancel) to the callback: taken down without an answer.
	void DidCancel();
	int ResultOf(int buttonIndex) const;
	// The button indexes in the order a desktop shows them: the labelled
	// buttons, then "Cancel".
	std::vector<int> DesktopButtonOrder() const;

	const STLString& Title() const { return mTitle; }
	const STLString& Message() const { return mMessage; }
	const std::vector<STLString>& Buttons() const { return mButtons; }
	int CancelButtonIndex() const { return mCancelButtonIndex; }

	int positiveButtonIndex = -1;
	int neutralButtonIndex = -1;
	int negativeButtonIndex = -1;
	KIVOLuaStrongRef callback;

private:
	void Report(int32_t result);

	STLString mTitle;
	STLString mMessage;
	std::vector<STLString> mButtons;
	int mCancelButtonIndex = -1;
};

#endif
