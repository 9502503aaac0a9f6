/*
 * Drives dialogs from a script's request to its callback without a screen. Scripts queue dialogs,
 * AKUIosUpdateServices shows them between frames, and the fixture's presenter returns a button
 * index or a special code that becomes the callback's result. Tests fill mAnswers before turning
 * the loop, then compare mShown, the Lua global results and the counts of waiting and unanswered
 * dialogs. Further tests cover a run without a presenter, the button order on its own and refused
 * allocations.
 */
#include "kivo-iphone/KIVODialogIOS.h"

#include "kivo-core/KIVOTestContext.h"
#include "kivo-iphone/AKUIos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Dialogs answered by a presenter of the test's own: it writes down what
// each dialog showed and chooses the button the test queued for it.
class KIVODialogIOSTest : public ::testing::Test {
protected:
	void SetUp() override {
		KIVODialogIOS::RegisterLuaType();
		// The presenter captures the fixture, so TearDown must remove it before the fixture's
		// members are gone.
		KIVODialogIOS::SetPresenter([this](const LuaAlertView& alert) {
			std::string shown = alert.Title() + "/" + alert.Message() + ":";
			for (const STLString& button : alert.Buttons()) shown += "[" + button + "]";
			mShown.push_back(shown);
			// With no answer queued the dialog counts as unanswerable, so a dialog the test did
			// not expect shows up in mShown. The cast makes both returns an int, as a lambda with
			// a deduced return type requires.
			if (mAnswers.empty()) return static_cast<int>(KIVODialogIOS::NEVER_DISMISSED);
			const int answer = mAnswers.front();
			mAnswers.erase(mAnswers.begin());
			return answer;
		});
	}
	void TearDown() override { KIVODialogIOS::SetPresenter(nullptr); }

	std::string Results() {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		lua_getglobal(state, "results");
		return lua_isstring(state, -1) ? lua_tostring(state, -1) : "(none)";
	}

	std::vector<std::string> mShown;
	std::vector<int> mAnswers;
	KIVOTestContext mContext;
};

} // namespace

TEST_F(KIVODialogIOSTest, ButtonsMapToResultsAndDialogsShowBetweenFramesInOrder) {
	ASSERT_EQ(mContext.Run(R"(
		results = ""
		local function record(result) results = results .. result .. " " end
		KIVODialogIOS.showDialog("Quit?", "Sure?", "Yes", nil, "No", true, record)
		KIVODialogIOS.showDialog("Quit?", "Sure?", "Yes", nil, "No", true, record)
		KIVODialogIOS.showDialog("Three", "", "A", "B", "C", false, record)
		KIVODialogIOS.showDialog("Empty label", "", "")
	)"), 0);
	// nothing shows inside the script's call
	EXPECT_TRUE(mShown.empty());
	// Cancel is the platform's first button: 0 Cancel, 1 Yes, 2 No
	mAnswers = {2, 0, 1, 0};
	// One turn more than there are dialogs, to show that none comes back. Index 2 is No and gives
	// 2, index 0 is Cancel and gives 3, and index 1 of the third dialog is the neutral B and gives
	// 1. The fourth has no callback and adds nothing.
	for (int turn = 0; turn < 5; ++turn) AKUIosUpdateServices();
	EXPECT_EQ(mShown, (std::vector<std::string>{"Quit?/Sure?:[Cancel][Yes][No]", "Quit?/Sure?:[Cancel][Yes][No]",
		"Three/:[A][B][C]", "Empty label/:[]"}));
	EXPECT_EQ(Results(), "2 3 1 ");
	EXPECT_EQ(KIVODialogIOS::Get()->WaitingCount(), 0u);
}

TEST_F(KIVODialogIOSTest, ClosedDialogsComeBackAndUnanswerableOnesStay) {
	ASSERT_EQ(mContext.Run(R"(
		results = ""
		KIVODialogIOS.showDialog("", "")
		KIVODialogIOS.showDialog("t", "m", "OK", nil, nil, false, function(r) results = results .. r end)
	)"), 0);
	// The dialog without buttons takes the first answer and stays, which the unanswered count of 1
	// shows. The second dialog is closed, shown again and then answered with OK, so two dialogs
	// make three showings.
	mAnswers = {KIVODialogIOS::NEVER_DISMISSED, KIVODialogIOS::CLOSED, 0};
	for (int turn = 0; turn < 4; ++turn) AKUIosUpdateServices();
	EXPECT_EQ(mShown.size(), 3u);
	EXPECT_EQ(Results(), "0");
	EXPECT_EQ(KIVODialogIOS::Get()->UnansweredCount(), 1u);
}

TEST_F(KIVODialogIOSTest, DismissedDialogsAreCancelledWithOrWithoutACancelButton) {
	ASSERT_EQ(mContext.Run(R"(
		results = ""
		local function record(result) results = results .. result .. " " end
		KIVODialogIOS.showDialog("Quit?", "Sure?", "Yes", nil, "No", true, record)
		KIVODialogIOS.showDialog("Keep?", "", "Yes", nil, nil, false, record)
	)"), 0);
	// The second dialog has just a Yes button, yet dismissing it must also report 3, the cancel
	// result.
	mAnswers = {KIVODialogIOS::DISMISSED, KIVODialogIOS::DISMISSED};
	for (int turn = 0; turn < 3; ++turn) AKUIosUpdateServices();
	EXPECT_EQ(Results(), "3 3 ");
	EXPECT_EQ(KIVODialogIOS::Get()->WaitingCount(), 0u);
	EXPECT_EQ(KIVODialogIOS::Get()->UnansweredCount(), 0u);
}

TEST_F(KIVODialogIOSTest, AFailingCallbackIsReportedAndItsDialogReleased) {
	ASSERT_EQ(mContext.Run(R"(KIVODialogIOS.showDialog("t", "m", "OK", nil, nil, false, function() error("bad button") end))"), 0);
	mAnswers = {0};
	const std::string log = CapturedOutput([] { AKUIosUpdateServices(); });
	EXPECT_NE(log.find("bad button"), std::string::npos) << log;
	EXPECT_EQ(KIVODialogIOS::Get()->WaitingCount(), 0u);
	// The extra turn shows that the dialog was released although its callback raised an error;
	// shown again, it would be a second entry in mShown.
	AKUIosUpdateServices();
	EXPECT_EQ(mShown.size(), 1u);
}

TEST_F(KIVODialogIOSTest, AContextFreedWithADialogWaitingCallsNothing) {
	ASSERT_EQ(mContext.Run(R"(KIVODialogIOS.showDialog("t", "m", "OK", nil, nil, false, function() print("called") end))"), 0);
	// The dialog is still queued when its Lua state goes. The next turn must neither reach the
	// presenter nor call into the freed state.
	mContext.Destroy();
	mAnswers = {0};
	const std::string log = CapturedOutput([] { AKUIosUpdateServices(); });
	EXPECT_TRUE(mShown.empty());
	EXPECT_EQ(log, "");
}

TEST(KIVODialogIOSHeadless, ADialogWithNobodyToAnswerIsLoggedAndStays) {
	KIVOTestContext context;
	KIVODialogIOS::RegisterLuaType();
	ASSERT_EQ(context.Run(R"(KIVODialogIOS.showDialog("Rate us", "", "OK", nil, nil, false, function() print("called") end))"), 0);
	// Two turns and one exact log line: the message is not repeated for a dialog that stays.
	const std::string log = CapturedOutput([] {
		AKUIosUpdateServices();
		AKUIosUpdateServices();
	});
	EXPECT_EQ(log, "KIVODialogIOS: no display to show the dialog \"Rate us\" on; it stays unanswered\n");
	EXPECT_EQ(KIVODialogIOS::Get()->UnansweredCount(), 1u);
}

TEST(LuaAlertView, TheDesktopShowsTheLabelledButtonsBeforeCancel) {
	LuaAlertView cancelable("t", "m", "Cancel");
	cancelable.positiveButtonIndex = cancelable.AddButtonWithTitle("Yes");
	cancelable.negativeButtonIndex = cancelable.AddButtonWithTitle("No");
	// The list holds button indices in display order: Yes is 1, No is 2 and Cancel, added first,
	// is 0. A position on the desktop must go through this list before ResultOf, so position 1
	// means index 2, the negative result. An index without a button, such as 7, gives -1.
	EXPECT_EQ(cancelable.DesktopButtonOrder(), (std::vector<int>{1, 2, 0}));
	EXPECT_EQ(cancelable.ResultOf(cancelable.DesktopButtonOrder()[1]), KIVODialogIOS::DIALOG_RESULT_NEGATIVE);
	EXPECT_EQ(cancelable.ResultOf(cancelable.DesktopButtonOrder()[2]), KIVODialogIOS::DIALOG_RESULT_CANCEL);
	EXPECT_EQ(cancelable.ResultOf(7), -1);

	// A null cancel title adds no button, so the first one added gets index 0.
	LuaAlertView plain("t", "m", nullptr);
	plain.neutralButtonIndex = plain.AddButtonWithTitle("Later");
	EXPECT_EQ(plain.DesktopButtonOrder(), (std::vector<int>{0}));
	EXPECT_EQ(plain.ResultOf(0), KIVODialogIOS::DIALOG_RESULT_NEUTRAL);
}

// A call that raises a Lua error (memory running out as the callback is
// kept: the reference table grows now and then) leaves no dialog behind.
TEST_F(KIVODialogIOSTest, ACallThatFailsLeavesNoDialog) {
	// The callback is made once beforehand, so the refused allocations fall in showDialog and not
	// in creating the function.
	ASSERT_EQ(mContext.Run("callback = function() end"), 0);
	const int calls = 2000;
	int failures = 0;
	CapturedOutput([&] {
		for (int i = 0; i < calls; ++i) {
			failures += RefuseEachAllocation("KIVODialogIOS.showDialog('t', 'm', 'OK', nil, nil, false, callback)");
		}
	});
	EXPECT_GT(failures, 0);
	// Each round leaves one dialog, from the attempt that gets through. A dialog left by a failed
	// attempt would push the count above 2000.
	EXPECT_EQ(KIVODialogIOS::Get()->WaitingCount(), static_cast<size_t>(calls));
}
