/*
 * Types into the keyboard service's text field directly and checks what Lua listeners and getText
 * report. Changes to the field are queued and reach the input listener when AKUIosUpdateServices
 * runs, so tests turn the loop before reading heard. The Return key is tested without such a turn,
 * by whether the field is still open afterwards.
 */
#include "kivo-iphone/KIVOKeyboardIOS.h"

#include "kivo-core/KIVOTestContext.h"
#include "kivo-iphone/AKUIos.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Typing reaches the open keyboard's field as the window's input does;
// the listeners write down what they were told.
class KIVOKeyboardIOSTest : public ::testing::Test {
protected:
	void SetUp() override {
		KIVOKeyboardIOS::RegisterLuaType();
		ASSERT_EQ(mContext.Run(R"LUA(
			heard = ""
			KIVOKeyboardIOS.setListener(KIVOKeyboardIOS.EVENT_INPUT, function(start, length, text)
				heard = heard .. ("(%d,%d,%q)"):format(start, length, text)
			end)
		)LUA"), 0);
	}

	// A nil global gives "nil", so a closed keyboard's getText differs from an open one with empty
	// text.
	std::string Global(const char* name) {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		lua_getglobal(state, name);
		return lua_isstring(state, -1) ? lua_tostring(state, -1) : lua_isnil(state, -1) ? "nil" : "?";
	}

	// Null while no keyboard is open, so tests check it before typing.
	KivoTextField* Field() { return KivoTextField::FirstResponder(); }

	KIVOTestContext mContext;
};

} // namespace

TEST_F(KIVOKeyboardIOSTest, ChangesAreReportedLaterInUTF16UnitsEachWithItsOwnRange) {
	ASSERT_EQ(mContext.Run("KIVOKeyboardIOS.showKeyboard()"), 0);
	ASSERT_NE(Field(), nullptr);
	Field()->InsertText("a");
	// reported on the loop's turn, never inside the change
	EXPECT_EQ(Global("heard"), "");
	AKUIosUpdateServices();
	EXPECT_EQ(Global("heard"), "(0,0,\"a\")");
	Field()->DeleteBackward();
	AKUIosUpdateServices();
	EXPECT_EQ(Global("heard"), "(0,0,\"a\")(0,1,\"\")");

	ASSERT_EQ(mContext.Run("heard = ''"), 0);
	// three changes before the turn: each keeps its own range
	Field()->InsertText("\xc3\xa9");
	Field()->InsertText("\xf0\x9f\x98\x80");
	Field()->InsertText("z");
	Field()->DeleteBackward();
	Field()->DeleteBackward();
	AKUIosUpdateServices();
	// Offsets count UTF-16 units, not bytes: é takes one and the emoji two, so the three inserts
	// start at 0, 1 and 3. Deleting z reports (3,1) and deleting the emoji (1,2), with both units
	// in one step. Ranges worked out at the turn, from the final text é, would all be wrong.
	EXPECT_EQ(Global("heard"),
		"(0,0,\"\xc3\xa9\")(1,0,\"\xf0\x9f\x98\x80\")(3,0,\"z\")(3,1,\"\")(1,2,\"\")");
	ASSERT_EQ(mContext.Run("text = KIVOKeyboardIOS.getText()"), 0);
	EXPECT_EQ(Global("text"), "\xc3\xa9");
}

TEST_F(KIVOKeyboardIOSTest, ReturnClosesUnlessTheListenerSaysFalse) {
	// Just the boolean false keeps the keyboard open. In particular nil, 0, which is true in Lua,
	// and a listener that raises an error all let it close.
	const struct {
		const char* listener;
		bool staysOpen;
	} cases[] = {
		{"nil", false},
		{"function() end", false},
		{"function() return nil end", false},
		{"function() return 0 end", false},
		{"function() return true end", false},
		{"function() error('broken') end", false},
		{"function() return false end", true},
	};
	for (const auto& c : cases) {
		ASSERT_EQ(mContext.Run(std::string("KIVOKeyboardIOS.setListener(KIVOKeyboardIOS.EVENT_RETURN, ") +
			c.listener + ") KIVOKeyboardIOS.showKeyboard('kept')"), 0);
		ASSERT_NE(Field(), nullptr);
		// Capturing keeps the message of the failing listener out of the test's own output.
		CapturedOutput([this] { Field()->PressReturn(); });
		ASSERT_EQ(mContext.Run("text = KIVOKeyboardIOS.getText()"), 0);
		EXPECT_EQ(Global("text"), c.staysOpen ? "kept" : "nil") << c.listener;
		EXPECT_EQ(Field() != nullptr, c.staysOpen) << c.listener;
	}
}

TEST_F(KIVOKeyboardIOSTest, GetTextIsNilWhileClosedAndSettingsAreStored) {
	ASSERT_EQ(mContext.Run("before = KIVOKeyboardIOS.getText()"), 0);
	EXPECT_EQ(Global("before"), "nil");
	ASSERT_EQ(mContext.Run("KIVOKeyboardIOS.showKeyboard('abc', 6, KIVOKeyboardIOS.RETURN_KEY_DONE, true, 3, 1)"), 0);
	// The pointer is kept to prove that the second showKeyboard reuses this object. It is read
	// again after that call, so the field must not be replaced there.
	const KivoTextField* field = KIVOKeyboardIOS::Get()->TextField();
	ASSERT_NE(field, nullptr);
	EXPECT_EQ(field->keyboardType, 6);
	EXPECT_EQ(field->returnKeyType, 9);
	EXPECT_TRUE(field->secureTextEntry);
	EXPECT_EQ(field->autocapitalizationType, 3);
	EXPECT_EQ(field->keyboardAppearance, 1);
	EXPECT_TRUE(field->hidden);
	// a second show reuses the field with the new text and defaults
	ASSERT_EQ(mContext.Run("KIVOKeyboardIOS.showKeyboard()"), 0);
	EXPECT_EQ(KIVOKeyboardIOS::Get()->TextField(), field);
	EXPECT_EQ(field->Text(), "");
	EXPECT_EQ(field->keyboardType, 0);
	// Hiding a keyboard that is already hidden must not raise an error.
	ASSERT_EQ(mContext.Run("KIVOKeyboardIOS.hideKeyboard() KIVOKeyboardIOS.hideKeyboard() after = KIVOKeyboardIOS.getText()"), 0);
	EXPECT_EQ(Global("after"), "nil");
	EXPECT_EQ(Field(), nullptr);
}

TEST_F(KIVOKeyboardIOSTest, ChangesWaitingWhenTheContextGoesAreNeverReported) {
	ASSERT_EQ(mContext.Run("KIVOKeyboardIOS.showKeyboard()"), 0);
	Field()->InsertText("a");
	// The change is still queued when the context goes, so the turn below would call a listener in
	// a freed Lua state if the queue were kept.
	mContext.Destroy();
	// the field went with the service: typing reaches nothing
	EXPECT_EQ(Field(), nullptr);
	const std::string log = CapturedOutput([] { AKUIosUpdateServices(); });
	EXPECT_EQ(log, "");
}
