#ifndef KIVO_LAYER_H
#define KIVO_LAYER_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/gfx/KIVOClearableView.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec3D.h"

#include <cstdint>

class KIVOCamera;
class KIVOPartition;
class KIVOViewport;

// Draws the props of its partition through its camera and viewport in the
// order of its sort mode, and converts between window and world positions
// with the same matrices. It is a prop itself: its transform moves its
// viewport rect on the window, its colour tints what it draws, and it can be
// filed in another layer.
class KIVOLayer : public KIVOProp, public KIVOClearableView {
public:
	// How deep layers drawn as props of other layers may nest.
	static constexpr uint32_t MAX_NESTED_DRAWS = 64;

	KIVOLayer();
	~KIVOLayer() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOLayer"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override;
	void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) override;
	static void RegisterLuaType();

	void Draw(int32_t subPrimID) override;
	void Render() override;
	uint32_t ComputeModelBounds(QXBox& box) override;

	void BuildView(QXMetaMatrix4x4<float>& view) const;
	void BuildProjection(QXMetaMatrix4x4<float>& projection) const;
	void BuildBillboard(QXMetaMatrix4x4<float>& billboard) const;
	void BuildWorldToWindow(QXMetaMatrix4x4<float>& worldToWindow) const;
	void BuildWindowToWorld(QXMetaMatrix4x4<float>& windowToWorld) const;
	float ComputeFitting(const QXMetaRect<float>& rect, float hPad, float vPad) const;
	KIVOPartition* EnsurePartition();

	QXMetaVec3D<float> WorldToWnd(const QXMetaVec3D<float>& world) const;
	// The world point under the window point and the unit direction of the
	// pick ray through it; (0, 0, 0) when the matrix gives it no length.
	void WndToWorld(const QXMetaVec3D<float>& window, QXMetaVec3D<float>& world, QXMetaVec3D<float>& direction) const;

	void SetCamera(KIVOCamera* camera);
	void SetViewport(KIVOViewport* viewport);
	void SetPartition(KIVOPartition* partition);
	KIVOPartition* GetPartition() { return mPartition; }
	void SetSortMode(uint32_t mode) { mSortMode = mode; }
	uint32_t GetSortMode() const { return mSortMode; }

private:
	static KIVOProp* ReadProp(KIVOLuaState& state, KIVOLayer*& self);
	static int _clear(lua_State* L);
	static int _getFitting(lua_State* L);
	static int _getPartition(lua_State* L);
	static int _getSortMode(lua_State* L);
	static int _getSortScale(lua_State* L);
	static int _insertProp(lua_State* L);
	static int _removeProp(lua_State* L);
	static int _setBox2DWorld(lua_State* L);
	static int _setCamera(lua_State* L);
	static int _setCpSpace(lua_State* L);
	static int _setParallax(lua_State* L);
	static int _setPartition(lua_State* L);
	static int _setPartitionCull2D(lua_State* L);
	static int _setSortMode(lua_State* L);
	static int _setSortScale(lua_State* L);
	static int _setViewport(lua_State* L);
	static int _showDebugLines(lua_State* L);
	static int _wndToWorld(lua_State* L);
	static int _worldToWnd(lua_State* L);

	// What the layer sets on the device before its props draw; set again
	// after a prop that drew a layer of its own.
	struct DrawState {
		QXMetaRect<float> mViewportRect;
		QXMetaMatrix4x4<float> mView;
		QXMetaMatrix4x4<float> mProjection;
		QXMetaMatrix4x4<float> mBillboard;
	};

	QXMetaRect<float> ComputeViewportRect() const;
	// False for a projection without a finite view volume: nothing to gather.
	bool IsProjectionFinite(const QXMetaMatrix4x4<float>& view, const QXMetaMatrix4x4<float>& projection) const;
	void ApplyDrawState(const DrawState& drawState);
	void DrawProps(const DrawState& drawState);

	KIVOLuaSharedPtr<KIVOCamera> mCamera;
	KIVOLuaSharedPtr<KIVOViewport> mViewport;
	KIVOLuaSharedPtr<KIVOPartition> mPartition;
	QXMetaVec3D<float> mParallax {1, 1, 1};
	bool mShowDebugLines = true;
	uint32_t mSortMode;
	// x, y, z and priority weights of the vector sorts
	float mSortScale[4] = {0, 0, 0, 1};
	bool mPartitionCull2D = true;
	// set while the layer draws its props: a layer in its own partition, or
	// two in each other's, are not drawn inside themselves
	bool mDrawing = false;
};

#endif
