#ifndef KIVO_TEXT_FIELD_H
#define KIVO_TEXT_FIELD_H

#include <cstdint>
#include <string>

// A range of a text field's text, counted in UTF-16 units as the
// platform's text fields count.
struct KivoTextRange {
	uint32_t location = 0;
	uint32_t length = 0;
};

// Asked before each change of a text field and when return is pressed.
class KivoTextFieldDelegate {
public:
	virtual ~KivoTextFieldDelegate() {}
	// true lets the change happen
	virtual bool ShouldChangeCharacters(KivoTextRange range, const std::string& replacement) = 0;
	// true: the field may end editing
	virtual bool ShouldReturn() = 0;
};

// A hidden, single-line text field. While it is the first responder the
// window's text input reaches it (SDL's text input runs only then): each
// committed text is inserted at the end, Backspace deletes the last
// character and Return or keypad Enter presses return. Its settings are
// kept for what asks, nothing more. Main thread only.
class KivoTextField {
public:
	KivoTextField() {}
	~KivoTextField();
	KivoTextField(const KivoTextField&) = delete;
	KivoTextField& operator=(const KivoTextField&) = delete;

	void SetDelegate(KivoTextFieldDelegate* delegate) { mDelegate = delegate; }
	const std::string& Text() const { return mText; }
	void SetText(const std::string& text) { mText = text; }

	// Starts the window's text input and takes it from any other field.
	void BecomeFirstResponder();
	void ResignFirstResponder();
	bool IsFirstResponder() const { return FirstResponder() == this; }
	static KivoTextField* FirstResponder();

	// What the window's input does to the first responder.
	void InsertText(const std::string& text);
	void DeleteBackward();
	void PressReturn();

	// settings, stored as given
	bool hidden = false;
	int32_t autocapitalizationType = 0;
	int32_t autocorrectionType = 0;
	int32_t spellCheckingType = 0;
	bool enablesReturnKeyAutomatically = false;
	int32_t keyboardAppearance = 0;
	int32_t keyboardType = 0;
	int32_t returnKeyType = 0;
	bool secureTextEntry = false;

	// UTF-16 units of UTF-8 text (a character beyond U+FFFF counts 2)
	static uint32_t UTF16Length(const std::string& text);

private:
	void Replace(KivoTextRange range, const std::string& replacement);

	std::string mText;
	KivoTextFieldDelegate* mDelegate = nullptr;
};

#endif
