#ifndef KIVO_TEXT_FIELD_DELEGATE_H
#define KIVO_TEXT_FIELD_DELEGATE_H

#include "platform/keyboard/KivoTextField.h"

#include <deque>
#include <string>

class KIVOKeyboardIOS;

// The keyboard service's delegate of its text field: every change is
// accepted and reported to scripts on a later turn of the loop, each with
// its own range; return asks the script whether the keyboard closes.
class KIVOTextFieldDelegate : public KivoTextFieldDelegate {
public:
	explicit KIVOTextFieldDelegate(KIVOKeyboardIOS& keyboard) : mKeyboard(keyboard) {}

	bool ShouldChangeCharacters(KivoTextRange range, const std::string& replacement) override;
	bool ShouldReturn() override;

	// the most recent change's range
	KivoTextRange Range() const { return mRange; }

private:
	KIVOKeyboardIOS& mKeyboard;
	KivoTextRange mRange;
};

#endif
