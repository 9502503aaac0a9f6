#ifndef KIVO_TEXT_STYLE_H
#define KIVO_TEXT_STYLE_H

#include "kivo-sim/nodes/KIVONode.h"

#include <cstdint>

class KIVOFont;

// The plain values of a style, copied by text boxes to remember how a style
// looked at their last layout.
class KIVOTextStyleState {
public:
	// Only font and size change where glyphs go; scale and colour do not count.
	bool NeedsLayout(const KIVOTextStyleState& other) const { return mFont != other.mFont || mSize != other.mSize; }

	KIVOFont* mFont = nullptr;
	float mSize = 0;
	float mScale = 1.0f;
	uint32_t mColor = 0xFFFFFFFF;
};

// How a run of text looks: font, size in pixels (0: the font's default),
// extra scale and colour. A node, so text boxes linked to it hear of font and
// size changes; the font is pinned by the style.
class KIVOTextStyle : public KIVONode, public KIVOTextStyleState {
public:
	KIVOTextStyle();
	~KIVOTextStyle() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOTextStyle"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	// a style keeps none of its values in a save
	void ReadFromSerializer(KIVOLuaState&, KIVODeserializer&) override {}
	void WriteToSerializer(KIVOLuaState&, KIVOSerializer&) override {}
	static void RegisterLuaType();

	KIVOFont* GetFont() { return mFont; }
	float GetSize() const { return mSize; }
	void SetFont(KIVOFont* font);
	void SetSize(float size) {
		if (size != mSize) mSize = size;
	}
	// Font, size and colour of the other style; the scale stays, since a
	// colour tag is there to change only the colour of what follows it.
	void Init(KIVOTextStyle& other);
	// Queues the glyph for rendering; nothing without a font.
	void AffirmGlyph(uint32_t code);

private:
	static int _getColor(lua_State* L);
	static int _getFont(lua_State* L);
	static int _getScale(lua_State* L);
	static int _getSize(lua_State* L);
	static int _setColor(lua_State* L);
	static int _setFont(lua_State* L);
	static int _setScale(lua_State* L);
	static int _setSize(lua_State* L);
};

// A style as a text box remembers it: the style, and its values at the
// last check (whose font the box pins, so glyphs laid out in it stay valid
// until the box lays out again).
class KIVOTextStyleRef {
public:
	bool NeedsLayout() const { return mStyle && mState.NeedsLayout(*mStyle); }
	void UpdateState() {
		if (mStyle) mState = *mStyle;
	}

	KIVOTextStyle* mStyle = nullptr;
	KIVOTextStyleState mState;
};

#endif
