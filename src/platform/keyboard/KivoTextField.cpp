/*
 * Keeps text as UTF-8 while describing each edit to the delegate in UTF-16 units. InsertText and
 * DeleteBackward build a range and hand it to Replace, which asks the delegate and then converts
 * the range to byte offsets. A single global pointer names the field that takes input, and SDL's
 * text input is switched along with it.
 */
#include "platform/keyboard/KivoTextField.h"

#include <SDL.h>

namespace {

KivoTextField* gFirstResponder = nullptr;

bool IsContinuation(unsigned char byte) {
	return (byte & 0xC0) == 0x80;
}

// the byte offset of a UTF-16 position, at a character's start
size_t ByteOffset(const std::string& text, uint32_t units) {
	// A position inside a surrogate pair moves past the whole character: in "a" plus a 4-byte
	// character, unit 2 gives offset 5. Positions past the end give the text's size.
	size_t offset = 0;
	uint32_t counted = 0;
	while (offset < text.size() && counted < units) {
		const unsigned char lead = static_cast<unsigned char>(text[offset]);
		counted += lead >= 0xF0 ? 2 : 1;
		++offset;
		while (offset < text.size() && IsContinuation(static_cast<unsigned char>(text[offset]))) ++offset;
	}
	return offset;
}

void SetTextInput(bool on) {
	// without a video subsystem there is no text input to start
	if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
	if (on) {
		SDL_StartTextInput();
	} else {
		SDL_StopTextInput();
	}
}

} // namespace

KivoTextField::~KivoTextField() {
	// Clears the global pointer if it names this field, so it cannot outlast the object.
	ResignFirstResponder();
}

KivoTextField* KivoTextField::FirstResponder() {
	return gFirstResponder;
}

void KivoTextField::BecomeFirstResponder() {
	gFirstResponder = this;
	SetTextInput(true);
}

void KivoTextField::ResignFirstResponder() {
	// A field that has lost the role to another must not switch off the new one's input.
	if (gFirstResponder != this) return;
	gFirstResponder = nullptr;
	SetTextInput(false);
}

uint32_t KivoTextField::UTF16Length(const std::string& text) {
	uint32_t units = 0;
	for (unsigned char byte : text) {
		if (IsContinuation(byte)) continue;
		units += byte >= 0xF0 ? 2 : 1;
	}
	return units;
}

void KivoTextField::Replace(KivoTextRange range, const std::string& replacement) {
	if (mDelegate && !mDelegate->ShouldChangeCharacters(range, replacement)) return;
	// Offsets are taken after the delegate has answered, so they fit the text even if it called
	// SetText meanwhile.
	const size_t start = ByteOffset(mText, range.location);
	const size_t end = ByteOffset(mText, range.location + range.length);
	mText.replace(start, end - start, replacement);
}

void KivoTextField::InsertText(const std::string& text) {
	if (text.empty()) return;
	KivoTextRange range;
	range.location = UTF16Length(mText);
	Replace(range, text);
}

void KivoTextField::DeleteBackward() {
	// an empty field still tells its delegate, with an empty range
	size_t last = mText.size();
	while (last > 0 && IsContinuation(static_cast<unsigned char>(mText[last - 1]))) --last;
	// Steps from the continuation bytes onto the lead byte. For "a€" (4 bytes) last goes from 4 to
	// 2, then 1, giving location 1 and length 1.
	if (last > 0) --last;
	KivoTextRange range;
	range.location = UTF16Length(mText.substr(0, last));
	range.length = UTF16Length(mText.substr(last));
	Replace(range, std::string());
}

void KivoTextField::PressReturn() {
	if (mDelegate) mDelegate->ShouldReturn();
}
