#ifndef KIVO_SCISSOR_RECT_H
#define KIVO_SCISSOR_RECT_H

#include "kivo-sim/scene/KIVOTransform.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"
#include "qx-util/maths/QXMetaRect.h"

// A transform carrying a rectangle in its model space; a prop naming it is
// clipped to the window rectangle that covers it, within every ancestor's.
class KIVOScissorRect : public KIVOTransform {
public:
	KIVOScissorRect();
	~KIVOScissorRect() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOScissorRect"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void SetRect(const QXMetaRect<float>& rect) { mRect = rect; }
	const QXMetaRect<float>& GetRect() const { return mRect; }
	// False, changing nothing, when the parent is this rect or below it.
	bool SetScissorRect(KIVOScissorRect* parent);
	KIVOScissorRect* GetScissorRect() { return mScissorRect; }
	// The window rectangle through the world-to-window matrix, clipped by
	// every ancestor's.
	QXMetaRect<float> GetScissorRect(const QXMetaMatrix4x4<float>& worldToWindow) const;

private:
	static int _getRect(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setScissorRect(lua_State* L);

	// This rect alone, unclipped.
	QXMetaRect<float> GetWindowRect(const QXMetaMatrix4x4<float>& worldToWindow) const;

	QXMetaRect<float> mRect;
	KIVOLuaSharedPtr<KIVOScissorRect> mScissorRect;
	// How many rects name this one as their parent.
	uint32_t mChildCount = 0;
};

#endif
