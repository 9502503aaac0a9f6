#ifndef KIVO_TEXT_BOX_H
#define KIVO_TEXT_BOX_H

#include "kivo-sim/actions/KIVOAction.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "kivo-sim/text/KIVOTextLayout.h"

// The prop that shows text: it lays one page of its styled string out in
// its frame and draws it with the glyph shader. As an action ("spool") it
// reveals the page glyph by glyph and ends when all of it shows.
class KIVOTextBox : public KIVOProp, public KIVOAction, public KIVOTextLayout {
public:
	KIVOTextBox();
	~KIVOTextBox() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOTextBox"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void OnNodeUpdate() override;
	uint32_t ComputeModelBounds(QXBox& bounds) override;
	void Draw(int32_t subPrimID) override;
	void DrawDebugOverlay(int32_t subPrimID) override;
	bool IsDone() override;
	void OnStep(float step) override;

private:
	static int _clearHighlights(lua_State* L);
	static int _getAlignment(lua_State* L);
	static int _getGlyphScale(lua_State* L);
	static int _getLineSpacing(lua_State* L);
	static int _getRect(lua_State* L);
	static int _getStringBounds(lua_State* L);
	static int _getStyle(lua_State* L);
	static int _more(lua_State* L);
	static int _nextPage(lua_State* L);
	static int _reserveCurves(lua_State* L);
	static int _revealAll(lua_State* L);
	static int _setAlignment(lua_State* L);
	static int _setCurve(lua_State* L);
	static int _setGlyphScale(lua_State* L);
	static int _setHighlight(lua_State* L);
	static int _setLineSpacing(lua_State* L);
	static int _setLetterSpacing(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setReveal(lua_State* L);
	static int _setSnapToViewportScale(lua_State* L);
	static int _setSpeed(lua_State* L);
	static int _setString(lua_State* L);
	static int _setStyle(lua_State* L);
	static int _setWordBreak(lua_State* L);
	static int _setYFlip(lua_State* L);
	static int _spool(lua_State* L);
};

#endif
