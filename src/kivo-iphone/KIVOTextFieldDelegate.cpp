/*
 * Accepts each edit at once, keeps its range and leaves the report to the keyboard service's
 * schedule.
 */
#include "kivo-iphone/KIVOTextFieldDelegate.h"

#include "kivo-iphone/KIVOKeyboardIOS.h"

bool KIVOTextFieldDelegate::ShouldChangeCharacters(KivoTextRange range, const std::string& replacement) {
	mRange = range;
	mKeyboard.ScheduleChanged(range, replacement);
	return true;
}

bool KIVOTextFieldDelegate::ShouldReturn() {
	return mKeyboard.OnReturn();
}
