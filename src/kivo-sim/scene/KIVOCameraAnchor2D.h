#ifndef KIVO_CAMERA_ANCHOR_2D_H
#define KIVO_CAMERA_ANCHOR_2D_H

#include "kivo-sim/nodes/KIVONode.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec3D.h"

#include <cstdint>

// A rectangle of interest for a camera fitter, carried around the world
// place of a parent transform; it follows the parent through node updates.
class KIVOCameraAnchor2D : public virtual KIVONode {
public:
	typedef KIVONodeAttr<KIVOCameraAnchor2D> KIVOCameraAnchor2DAttr;

	enum : uint32_t {
		INHERIT_LOC,
	};

	KIVOCameraAnchor2D();
	~KIVOCameraAnchor2D() override {}

	void OnNodeUpdate() override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOCameraAnchor2D"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// The rectangle around the parent's place as last taken, in order.
	QXMetaRect<float> GetRect() const;
	void SetRect(const QXMetaRect<float>& rect) { mRect = rect; }

private:
	static int _setParent(lua_State* L);
	static int _setRect(lua_State* L);

	QXMetaRect<float> mRect;
	QXMetaVec3D<float> mLoc {0, 0, 0};
};

#endif
