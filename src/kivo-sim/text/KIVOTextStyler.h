#ifndef KIVO_TEXT_STYLER_H
#define KIVO_TEXT_STYLER_H

#include "qx-util/containers/QXLeanStack.h"

#include <cstdint>

class KIVOTextLayout;
class KIVOTextStyle;

// Turns a box's string into style spans, reading its markup: "<name>"
// pushes a named style, "</...>" and "<>" pop, "<c:hex>" pushes a colour,
// "<<" is a '<'. Affirms every character it will lay out in its span's style,
// then has each font render what it needs in one pass.
class KIVOTextStyler {
public:
	KIVOTextStyler() = default;

	void ApplyStyles(KIVOTextLayout& layout);
	static uint32_t PackHexColor(const uint8_t* digits, uint32_t count);

private:
	void ParseText();
	bool ParseStyle();
	uint32_t GetChar();
	void CloseSpan();
	// Named styles join the used list (searched, but the box has only so
	// many names); a fresh colour style shares its parent's font, which is
	// on the list already, so it never needs to join.
	void PushStyle(KIVOTextStyle* style, bool fresh);
	void PopStyle();

	int32_t mIdx = 0;
	int32_t mPrevIdx = 0;
	int32_t mSpanStart = 0;
	int32_t mSpanEnd = 0;
	const char* mStr = nullptr;
	KIVOTextLayout* mLayout = nullptr;
	QXLeanStack<KIVOTextStyle*, 8> mStyleStack;
	QXLeanStack<KIVOTextStyle*, 8> mUsedStyles;
	KIVOTextStyle* mCurrentStyle = nullptr;
	// A name that failed ran through [mNoTagFrom, mNoTagTo] without a '>'
	// and stopped on what ends a name at mNoTagTo: a later name read inside
	// that range fails the same way, so it is not read again.
	int32_t mNoTagFrom = 0;
	int32_t mNoTagTo = -1;
};

#endif
