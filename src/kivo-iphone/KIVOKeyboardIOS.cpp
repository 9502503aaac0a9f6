/*
 * Lets scripts take typed text through a hidden text field. ShowKeyboard makes the field and its
 * delegate when there are none, and HideKeyboard takes both down. Edits are queued by
 * ScheduleChanged and reach the EVENT_INPUT listener when DeliverChanges runs, while OnReturn
 * calls its listener at once and uses the answer to decide whether to close.
 */
#include "kivo-iphone/KIVOKeyboardIOS.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"

KIVOKeyboardIOS::~KIVOKeyboardIOS() {
	// Takes the field down while this object is still whole, since the delegate was constructed
	// with it.
	HideKeyboard();
}

KIVOLuaClass* KIVOKeyboardIOS::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOKeyboardIOS>::Get();
}

void KIVOKeyboardIOS::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOKeyboardIOS>::Get()->FinishRegistration();
}

void KIVOKeyboardIOS::FillClassTable(KIVOLuaState& state) {
	// ShowKeyboard hands these numbers to the text field unchanged, so gaps such as the one
	// between 5 and 7 must not be closed up.
	const struct {
		const char* name;
		uint32_t value;
	} constants[] = {
		{"EVENT_INPUT", EVENT_INPUT},
		{"EVENT_RETURN", EVENT_RETURN},
		{"KEYBOARD_DEFAULT", 0},
		{"KEYBOARD_ASCII", 1},
		{"KEYBOARD_NUMERIC", 2},
		{"KEYBOARD_URL", 3},
		{"KEYBOARD_NUM_PAD", 4},
		{"KEYBOARD_PHONE_PAD", 5},
		{"KEYBOARD_EMAIL", 7},
		{"KEYBOARD_DECIMAL_PAD", 8},
		{"KEYBOARD_TWITTER", 9},
		{"AUTOCAP_NONE", 0},
		{"AUTOCAP_WORDS", 1},
		{"AUTOCAP_SENTENCES", 2},
		{"AUTOCAP_ALL", 3},
		{"APPEARANCE_DEFAULT", 0},
		{"APPEARANCE_ALERT", 1},
		{"RETURN_KEY_DEFAULT", 0},
		{"RETURN_KEY_GO", 1},
		{"RETURN_KEY_JOIN", 3},
		{"RETURN_KEY_NEXT", 4},
		{"RETURN_KEY_ROUTE", 5},
		{"RETURN_KEY_SEARCH", 6},
		{"RETURN_KEY_SEND", 7},
		{"RETURN_KEY_DONE", 9},
	};
	for (const auto& constant : constants) state.SetField(-1, constant.name, constant.value);

	const luaL_Reg functions[] = {
		{"getListener", &KIVOGlobalEventSource::_getListener<KIVOKeyboardIOS>},
		{"getText", _getText},
		{"hideKeyboard", _hideKeyboard},
		{"setListener", &KIVOGlobalEventSource::_setListener<KIVOKeyboardIOS>},
		{"showKeyboard", _showKeyboard},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVOKeyboardIOS::ShowKeyboard(const char* text, int32_t keyboardType, int32_t returnKeyType, bool secure,
	int32_t autocapitalization, int32_t appearance) {
	// When the keyboard is already open, the same field is kept and just gets the new text and
	// settings.
	if (!mTextField) {
		mTextField.reset(new KivoTextField());
		mDelegate.reset(new KIVOTextFieldDelegate(*this));
		mTextField->SetDelegate(mDelegate.get());
	}
	KivoTextField& field = *mTextField;
	field.hidden = true;
	field.SetText(text ? text : "");
	field.autocapitalizationType = autocapitalization;
	field.autocorrectionType = 1;
	field.spellCheckingType = 1;
	field.enablesReturnKeyAutomatically = false;
	field.keyboardAppearance = appearance;
	field.keyboardType = keyboardType;
	field.returnKeyType = returnKeyType;
	field.secureTextEntry = secure;
	// Comes last, so the field has its text and settings before it takes typing.
	field.BecomeFirstResponder();
}

void KIVOKeyboardIOS::HideKeyboard() {
	// Makes a repeated call harmless, as when an EVENT_RETURN listener hides the keyboard and
	// OnReturn then does so again.
	if (!mTextField) return;
	// The field resigns with its delegate still attached, is then detached, and goes before the
	// delegate it pointed to. Changes already queued stay and are still delivered.
	mTextField->ResignFirstResponder();
	mTextField->SetDelegate(nullptr);
	mTextField.reset();
	mDelegate.reset();
}

void KIVOKeyboardIOS::ScheduleChanged(KivoTextRange range, const std::string& replacement) {
	mChanges.push_back(Change{range, replacement});
}

void KIVOKeyboardIOS::DeliverChanges() {
	// only the changes already waiting: a listener's own changes wait a turn
	size_t count = mChanges.size();
	while (count-- > 0 && !mChanges.empty()) {
		// Copied and removed before the listener runs, so a change whose listener fails is not
		// sent twice, and the listener may add to the queue.
		const Change change = mChanges.front();
		mChanges.pop_front();
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		// Without a listener the change is dropped, not kept for a later one.
		if (!FetchListener(EVENT_INPUT, state)) continue;
		state.Push(change.range.location);
		state.Push(change.range.length);
		state.Push(change.text.c_str());
		state.ProtectedCall(3, 0);
	}
}

bool KIVOKeyboardIOS::OnReturn() {
	// Only a listener that returns the boolean false keeps the keyboard open; no listener, an
	// error, nil or the number 0 all close it.
	bool answer = true;
	{
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		if (FetchListener(EVENT_RETURN, state) && state.ProtectedCall(0, 1) == 0 && lua_isboolean(state, -1)) {
			answer = lua_toboolean(state, -1) != 0;
		}
	}
	if (answer) HideKeyboard();
	return answer;
}

int KIVOKeyboardIOS::_getText(lua_State* L) {
	KIVOLuaState state(L);
	KIVOKeyboardIOS* keyboard = Find();
	// Scripts get nil for a closed keyboard and "" for an open, empty one.
	if (!keyboard || !keyboard->mTextField) {
		state.Push();
	} else {
		state.Push(keyboard->mTextField->Text().c_str());
	}
	return 1;
}

int KIVOKeyboardIOS::_hideKeyboard(lua_State*) {
	if (KIVOKeyboardIOS* keyboard = Find()) keyboard->HideKeyboard();
	return 0;
}

int KIVOKeyboardIOS::_showKeyboard(lua_State* L) {
	KIVOLuaState state(L);
	KIVOKeyboardIOS* keyboard = Find();
	if (!keyboard) return 0;
	// Omitted arguments read as "", 0 or false, and 0 is the DEFAULT or NONE constant of each
	// setting, so a bare showKeyboard() works.
	keyboard->ShowKeyboard(state.ReadValue<const char*>(1, ""), state.ReadValue<int32_t>(2, 0),
		state.ReadValue<int32_t>(3, 0), state.ReadValue<bool>(4, false), state.ReadValue<int32_t>(5, 0),
		state.ReadValue<int32_t>(6, 0));
	return 0;
}
