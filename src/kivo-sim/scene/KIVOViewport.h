#ifndef KIVO_VIEWPORT_H
#define KIVO_VIEWPORT_H

#include "kivo-core/KIVOLuaObject.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"

// Where on the window a layer draws (the rectangle, in window pixels) and
// how many world units fit across it, with a rotation and an offset: the
// projection from view space to normalised device space and its inverse.
class KIVOViewport : public virtual KIVOLuaObject, public QXMetaRect<float> {
public:
	KIVOViewport();
	~KIVOViewport() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOViewport"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void SetOffset(float x, float y) { mOffset.Init(x, y); }
	void SetRotation(float degrees) { mRotation = degrees; }
	// An axis given as 0 is not scaled: it follows the other, or pixels.
	void SetScale(float x, float y);

	QXMetaRect<float> CopyRect() const { return *this; }
	float GetRotation() const { return mRotation; }
	const QXMetaVec2D<float>& GetOffset() const { return mOffset; }
	// Pixels per world unit on x and y.
	QXMetaVec2D<float> ComputeWorldScale() const;

	void BuildProjection(QXMetaMatrix4x4<float>& out) const;
	void BuildInverseProjection(QXMetaMatrix4x4<float>& out) const;
	void BuildNormalizedToWindow(QXMetaMatrix4x4<float>& out) const;
	void BuildWindowToWorld(const QXMetaMatrix4x4<float>& view, QXMetaMatrix4x4<float>& out) const;

private:
	static int _setOffset(lua_State* L);
	static int _setRotation(lua_State* L);
	static int _setScale(lua_State* L);
	static int _setSize(lua_State* L);

	bool mXScale = true;
	bool mYScale = true;
	QXMetaVec2D<float> mScale {1, 1};
	QXMetaVec2D<float> mOffset {0, 0};
	float mRotation = 0.0f;
};

#endif
