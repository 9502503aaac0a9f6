#ifndef KIVO_DIALOG_IOS_H
#define KIVO_DIALOG_IOS_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-iphone/LuaAlertView.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The dialog service for scripts: an alert with up to three labelled
// buttons and an optional "Cancel", whose chosen button goes to a callback.
// A dialog is never shown inside the script's call: the host's loop shows
// the waiting ones between frames, one at a time, in the order asked for,
// and runs the callback from there. The dialogs belong to the context and
// go with it, unanswered.
class KIVODialogIOS : public KIVOGlobalClass<KIVODialogIOS, KIVOLuaObject> {
public:
	enum : int32_t {
		DIALOG_RESULT_POSITIVE = 0,
		DIALOG_RESULT_NEUTRAL = 1,
		DIALOG_RESULT_NEGATIVE = 2,
		DIALOG_RESULT_CANCEL = 3,
	};

	// What a presenter answers: the chosen button's index, or one of these.
	enum : int {
		// closed without a button: shown again later
		CLOSED = -1,
		// cannot be shown (no display): it stays up, unanswered, for good
		NEVER_DISMISSED = -2,
		// taken down without an answer as the run ends: the callback gets
		// DIALOG_RESULT_CANCEL, with or without a "Cancel" button
		DISMISSED = -3,
	};
	// Shows a dialog and waits for the user.
	using Presenter = std::function<int(const LuaAlertView& alert)>;

	KIVODialogIOS() {}
	~KIVODialogIOS() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVODialogIOS"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// The process's presenter; null restores the one that logs each dialog
	// and leaves it unanswered, as where there is no display.
	static void SetPresenter(Presenter presenter);
	static int LogUnanswered(const LuaAlertView& alert);

	// Shows the first waiting dialog, when there is one, and reports its
	// answer; false when none was waiting.
	bool PresentNext();
	size_t WaitingCount() const { return mWaiting.size(); }
	size_t UnansweredCount() const { return mUnanswered.size(); }

private:
	static int _showDialog(lua_State* L);

	std::deque<std::unique_ptr<LuaAlertView>> mWaiting;
	// shown where nobody can answer them; kept until the context goes
	std::vector<std::unique_ptr<LuaAlertView>> mUnanswered;
};

#endif
