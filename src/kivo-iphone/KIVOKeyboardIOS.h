#ifndef KIVO_KEYBOARD_IOS_H
#define KIVO_KEYBOARD_IOS_H

#include "kivo-core/KIVOEventSource.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-iphone/KIVOTextFieldDelegate.h"
#include "platform/keyboard/KivoTextField.h"

#include <deque>
#include <memory>
#include <string>

// The keyboard service for scripts: a hidden text field that takes the
// window's typing while the keyboard is open, reporting each change
// (EVENT_INPUT, on a later turn of the loop) and each return (EVENT_RETURN,
// whose listener decides whether the keyboard closes). Scripts draw the
// text themselves.
class KIVOKeyboardIOS : public KIVOGlobalClass<KIVOKeyboardIOS, KIVOGlobalEventSource> {
public:
	enum : uint32_t {
		EVENT_INPUT = 0,
		EVENT_RETURN = 1,
	};

	KIVOKeyboardIOS() {}
	~KIVOKeyboardIOS() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOKeyboardIOS"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void ShowKeyboard(const char* text, int32_t keyboardType, int32_t returnKeyType, bool secure,
		int32_t autocapitalization, int32_t appearance);
	void HideKeyboard();
	const KivoTextField* TextField() const { return mTextField.get(); }

	// From the text field's delegate: a change to report later, and return.
	void ScheduleChanged(KivoTextRange range, const std::string& replacement);
	bool OnReturn();
	// Reports the changes scheduled so far, in order (the host's loop).
	void DeliverChanges();
	size_t ScheduledCount() const { return mChanges.size(); }

private:
	struct Change {
		KivoTextRange range;
		std::string text;
	};

	static int _getText(lua_State* L);
	static int _hideKeyboard(lua_State* L);
	static int _showKeyboard(lua_State* L);

	// the delegate goes after the field that points to it
	std::unique_ptr<KIVOTextFieldDelegate> mDelegate;
	std::unique_ptr<KivoTextField> mTextField;
	std::deque<Change> mChanges;
};

#endif
