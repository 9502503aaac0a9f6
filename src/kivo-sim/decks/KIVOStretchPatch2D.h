#ifndef KIVO_STRETCH_PATCH_2D_H
#define KIVO_STRETCH_PATCH_2D_H

#include "kivo-sim/decks/KIVODeck.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/maths/QXMetaRect.h"

// A row or a column of a stretch patch: its share of the patch's height or
// width, and whether it takes up stretching.
struct KIVOStretchPatchSpan {
	float mPercent = 0;
	bool mCanStretch = false;
};

// A rectangle cut into rows and columns whose fixed spans keep their size
// while the stretchable ones absorb the scale of the prop drawing it (a
// nine-patch for frames and buttons). Every item is the same geometry with
// its own UV rect.
class KIVOStretchPatch2D : public KIVODeck {
public:
	KIVOStretchPatch2D();
	~KIVOStretchPatch2D() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOStretchPatch2D"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Spans start with share 0, fixed; UV rects show the whole texture.
	bool ReserveRows(uint32_t count);
	bool ReserveColumns(uint32_t count);
	bool ReserveUVRects(uint32_t count);
	void SetRect(const QXMetaRect<float>& rect);

protected:
	QXBox ComputeDeckBounds() override { return ComputeItemBounds(0); }
	QXBox ComputeItemBounds(uint32_t item) override;
	void DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
		float zScale) override;

private:
	void UpdateParams();
	void DrawStretch(uint32_t item, float xStretch, float yStretch);
	bool SetSpan(KIVOLuaState& state, QXLeanArray<KIVOStretchPatchSpan>& spans);

	static int _reserveColumns(lua_State* L);
	static int _reserveRows(lua_State* L);
	static int _reserveUVRects(lua_State* L);
	static int _setColumn(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setRow(lua_State* L);
	static int _setUVRect(lua_State* L);

	QXLeanArray<KIVOStretchPatchSpan> mRows;
	QXLeanArray<KIVOStretchPatchSpan> mCols;
	QXMetaRect<float> mRect {};
	QXLeanArray<QXMetaRect<float>> mUVRects;
	float mXFix = 0;
	float mXFlex = 0;
	float mYFix = 0;
	float mYFlex = 0;
	bool mNeedsUpdate = true;
};

#endif
