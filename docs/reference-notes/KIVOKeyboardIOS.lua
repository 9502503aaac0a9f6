local include = ...

return {
	about = "The on-screen keyboard over a hidden text field, reporting edits through listeners.",
	functions = include("node", {
		getListener = { "(eventID: number) -> listener: function", "the function called for the event, or nil" },
		getText = { "() -> text: string|nil", "the text field's text; nil while the keyboard is not shown" },
		hideKeyboard = { "() -> nothing", "closes the keyboard (the text goes with it)" },
		setListener = { "(eventID: number, listener: function = nil) -> nothing", "the function called for the event (with the event's values, no object); nil takes it away" },
		showKeyboard = { '(text: string = "", keyboardType: number = KIVOKeyboardIOS.KEYBOARD_DEFAULT, returnKeyType: number = KIVOKeyboardIOS.RETURN_KEY_DEFAULT, secure: boolean = false, autocapitalization: number = KIVOKeyboardIOS.AUTOCAP_NONE, appearance: number = KIVOKeyboardIOS.APPEARANCE_DEFAULT) -> nothing', "shows the keyboard editing the text with these settings (secure hides what is typed); when it is already up, applies them to it" },
	}),
	values = {
		{ "Events (for `setListener`)", { "EVENT_INPUT", "an edit: called with start (0-based), the count of characters replaced, and the new text (\"\" for a deletion)" },
			{ "EVENT_RETURN", "the return key: return false to keep the keyboard open" } },
		{ "Keyboards (for `showKeyboard`)", "KEYBOARD_DEFAULT", "KEYBOARD_ASCII", "KEYBOARD_NUMERIC", "KEYBOARD_URL", "KEYBOARD_NUM_PAD", "KEYBOARD_PHONE_PAD", "KEYBOARD_EMAIL", "KEYBOARD_DECIMAL_PAD", "KEYBOARD_TWITTER" },
		{ "Return keys (for `showKeyboard`)", "RETURN_KEY_DEFAULT", "RETURN_KEY_GO", "RETURN_KEY_JOIN", "RETURN_KEY_NEXT", "RETURN_KEY_ROUTE", "RETURN_KEY_SEARCH", "RETURN_KEY_SEND", "RETURN_KEY_DONE" },
		{ "Capitals (for `showKeyboard`)", "AUTOCAP_NONE", "AUTOCAP_WORDS", "AUTOCAP_SENTENCES", "AUTOCAP_ALL" },
		{ "Looks (for `showKeyboard`)", "APPEARANCE_DEFAULT", "APPEARANCE_ALERT" },
	},
}
