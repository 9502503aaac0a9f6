#ifndef KIVO_CAMERA_H
#define KIVO_CAMERA_H

#include "kivo-sim/scene/KIVOTransform.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"

class KIVOViewport;

// A transform a layer looks through: its placement gives the view and
// billboard matrices, its projection settings with the layer's viewport the
// projection. It looks down its local -z axis.
class KIVOCamera : public virtual KIVOTransform {
public:
	KIVOCamera();
	~KIVOCamera() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOCamera"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void BuildView(QXMetaMatrix4x4<float>& out) const;
	void BuildBillboard(QXMetaMatrix4x4<float>& out) const;
	void BuildProjection(const KIVOViewport& viewport, QXMetaMatrix4x4<float>& out) const;
	// False when the settings give no view volume: near and far planes
	// alike, or a perspective whose field of view spans 0 or 180 degrees.
	bool HasFiniteProjection() const;

	void SetOrtho(bool ortho) { mOrtho = ortho; }
	void SetNearPlane(float nearPlane) { mNearPlane = nearPlane; }
	void SetFarPlane(float farPlane) { mFarPlane = farPlane; }
	void SetFieldOfView(float degrees) { mFieldOfView = degrees; }
	// The local -z axis in world space, normalised when it has a length.
	QXMetaVec3D<float> GetHeading() const;

private:
	static int _getFarPlane(lua_State* L);
	static int _getFieldOfView(lua_State* L);
	static int _getFocalLength(lua_State* L);
	static int _getHeading(lua_State* L);
	static int _getNearPlane(lua_State* L);
	static int _setFarPlane(lua_State* L);
	static int _setFieldOfView(lua_State* L);
	static int _setNearPlane(lua_State* L);
	static int _setOrtho(lua_State* L);

	float mFieldOfView = 60.0f;
	float mNearPlane = 1.0f;
	float mFarPlane = 10000.0f;
	bool mOrtho = false;
};

#endif
