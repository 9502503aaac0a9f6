#ifndef KIVO_SCRIPT_DECK_H
#define KIVO_SCRIPT_DECK_H

#include "kivo-core/KIVOLuaRef.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "qx-util/maths/QXMetaRect.h"

// A deck whose items a script draws and bounds: the draw callback gets each
// item drawn with its offset and scale, in the immediate-mode drawing set-up;
// rect callbacks give item and deck bounds, else mRect does.
class KIVOScriptDeck : public KIVODeck {
public:
	KIVOScriptDeck();
	~KIVOScriptDeck() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOScriptDeck"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

protected:
	QXBox ComputeDeckBounds() override;
	QXBox ComputeItemBounds(uint32_t item) override;
	void DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
		float zScale) override;

private:
	KIVOScopedLuaState ScopedSelfForCall();
	// mRect, or the four numbers the callback returns for the arguments
	// pushed by pushArguments, ordered.
	template <typename PUSH_ARGUMENTS>
	QXBox CallRectCallback(KIVOLuaMemberRef& callback, int argumentCount, PUSH_ARGUMENTS pushArguments);

	static int _setDrawCallback(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setRectCallback(lua_State* L);
	static int _setTotalRectCallback(lua_State* L);

	QXMetaRect<float> mRect {};
	KIVOLuaMemberRef mOnDraw;
	KIVOLuaMemberRef mOnRect;
	KIVOLuaMemberRef mOnTotalRect;
};

#endif
