#ifndef KIVO_CAMERA_FITTER_2D_H
#define KIVO_CAMERA_FITTER_2D_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/actions/KIVOAction.h"
#include "kivo-sim/nodes/KIVONode.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec3D.h"
#include "qx-util/containers/STLContainers.h"

#include <cstdint>

class KIVOCameraAnchor2D;
class KIVOTransform;
class KIVOViewport;

// Moves and zooms a 2D camera so that its anchors stay in view, optionally
// inside bounds, covering a share of the remaining way each step. Stepped
// as an action; the work is done in its node update, after the anchors'.
class KIVOCameraFitter2D : public KIVOAction, public virtual KIVONode {
public:
	enum : uint32_t {
		FITTING_MODE_SEEK_LOC = 1,
		FITTING_MODE_SEEK_SCALE = 2,
		FITTING_MODE_APPLY_ANCHORS = 4,
		FITTING_MODE_APPLY_BOUNDS = 8,
		FITTING_MODE_DEFAULT = 7,
		FITTING_MODE_MASK = 15,
	};

	KIVOCameraFitter2D();
	~KIVOCameraFitter2D() override;

	void OnStep(float step) override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOCameraFitter2D"; }
	bool IsDone() override { return false; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	void OnNodeUpdate() override;
	static void RegisterLuaType();

	void AddAnchor(KIVOCameraAnchor2D& anchor);
	void RemoveAnchor(KIVOCameraAnchor2D& anchor);
	// Lets go of every anchor, the camera and the viewport.
	void Clear();
	void SetCamera(KIVOTransform* camera) { mCamera.Set(*this, camera); }
	void SetViewport(KIVOViewport* viewport) { mViewport.Set(*this, viewport); }
	void SetBounds(const QXMetaRect<float>& bounds);
	void SetDamper(float damper) { mDamper = damper; }
	void SetMin(float min) { mMin = min; }
	void SetFitLoc(float x, float y);
	void SetFitScale(float scale);
	void SetFitMode(uint32_t mask) { mFittingMode |= mask; }
	void ClearFitMode(uint32_t mask) { mFittingMode &= ~mask; }

	uint32_t GetFitMode() const { return mFittingMode; }
	const QXMetaVec3D<float>& GetFitLoc() const { return mFitLoc; }
	float GetFitScale() const { return mFitScale; }
	const QXMetaVec3D<float>& GetTargetLoc() const { return mTargetLoc; }
	float GetTargetScale() const { return mTargetScale; }
	float GetFitDistance();

	QXMetaRect<float> GetAnchorRect() const;
	void UpdateFit();
	void UpdateTarget();
	void SnapToTargetLoc(KIVOTransform& transform) const;
	void SnapToTargetScale(KIVOTransform& transform) const;

private:
	static int _clearAnchors(lua_State* L);
	static int _clearFitMode(lua_State* L);
	static int _getFitDistance(lua_State* L);
	static int _getFitLoc(lua_State* L);
	static int _getFitMode(lua_State* L);
	static int _getFitScale(lua_State* L);
	static int _getTargetLoc(lua_State* L);
	static int _getTargetScale(lua_State* L);
	static int _insertAnchor(lua_State* L);
	static int _removeAnchor(lua_State* L);
	static int _setBounds(lua_State* L);
	static int _setCamera(lua_State* L);
	static int _setDamper(lua_State* L);
	static int _setFitLoc(lua_State* L);
	static int _setFitMode(lua_State* L);
	static int _setFitScale(lua_State* L);
	static int _setMin(lua_State* L);
	static int _setViewport(lua_State* L);
	static int _snapToTarget(lua_State* L);

	// The world rectangle the viewport shows through an unmoved camera;
	// false for one without area, which nothing can be fitted into.
	bool GetViewRect(QXMetaRect<float>& view) const;

	KIVOLuaSharedPtr<KIVOTransform> mCamera;
	KIVOLuaSharedPtr<KIVOViewport> mViewport;
	STLSet<KIVOCameraAnchor2D*> mAnchors;
	QXMetaVec3D<float> mFitLoc {0, 0, 0};
	float mFitScale = 1.0f;
	QXMetaVec3D<float> mTargetLoc {0, 0, 0};
	float mTargetScale = 1.0f;
	QXMetaRect<float> mBounds;
	float mMin = 0.0f;
	float mDamper = 0.0f;
	uint32_t mFittingMode = FITTING_MODE_DEFAULT;
};

#endif
