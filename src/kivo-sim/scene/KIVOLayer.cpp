/*
 * Draws the props of a partition through a camera and a viewport, and maps points between window
 * and world. Draw sets viewport, scissor and matrices on the device, then DrawProps gathers what
 * the view volume touches, sorts it and draws it in order. Layers can be props of other layers, so
 * the result manager's depth gives every nesting level its own buffer, and its count of layer
 * draws tells an outer layer when to set its state again. The script functions at the end check
 * their arguments through LuaSetup and do nothing when it yields no layer.
 */
#include "kivo-sim/scene/KIVOLayer.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/scene/KIVOCamera.h"
#include "kivo-sim/scene/KIVODraw.h"
#include "kivo-sim/scene/KIVOPartition.h"
#include "kivo-sim/scene/KIVOPartitionResultMgr.h"
#include "kivo-sim/scene/KIVOViewport.h"

#include <algorithm>
#include <cmath>

namespace {

// One NaN or infinite element is enough to reject the matrix.
bool IsFinite(const QXMetaMatrix4x4<float>& matrix) {
	for (float element : matrix.m) {
		if (!std::isfinite(element)) return false;
	}
	return true;
}

} // namespace

KIVOLayer::KIVOLayer() : mSortMode(KIVOPartitionResultBuffer::SORT_PRIORITY_ASCENDING) {
	BeginRTTI<KIVOLayer>(this);
	ExtendRTTI<KIVOProp>(this);
	ExtendRTTI<KIVOClearableView>(this);
	EndRTTI();
	SetMask(3);
	SetClearFlags(0);
}

// Set needs the owning layer as an argument, so the three references are given up here, while the
// layer still exists.
KIVOLayer::~KIVOLayer() {
	mCamera.Set(*this, nullptr);
	mViewport.Set(*this, nullptr);
	mPartition.Set(*this, nullptr);
}

KIVOLuaClass* KIVOLayer::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOLayer>::Get();
}

void KIVOLayer::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOLayer>::Get()->FinishRegistration();
}

void KIVOLayer::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) {
	KIVOProp::ReadFromSerializer(state, deserializer);
}

void KIVOLayer::WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) {
	KIVOProp::WriteToSerializer(state, serializer);
}

void KIVOLayer::SetCamera(KIVOCamera* camera) {
	mCamera.Set(*this, camera);
}

void KIVOLayer::SetViewport(KIVOViewport* viewport) {
	mViewport.Set(*this, viewport);
}

void KIVOLayer::SetPartition(KIVOPartition* partition) {
	mPartition.Set(*this, partition);
}

// Returns the bound partition and makes one only when there is none, so repeated calls give the
// same partition.
KIVOPartition* KIVOLayer::EnsurePartition() {
	// bound at once, so the script side owns it like one it made
	if (!mPartition) KIVOLuaObject::MakeHeld<KIVOPartition>([this](KIVOPartition* made) { mPartition.Set(*this, made); });
	return mPartition;
}

// The bounds are the viewport's own rect, flat at z = 0. Without a viewport the layer has no
// extent.
uint32_t KIVOLayer::ComputeModelBounds(QXBox& box) {
	if (!mViewport) return BOUNDS_EMPTY;
	const QXMetaRect<float> rect = mViewport->CopyRect();
	box.min.Init(rect.xMin, rect.yMin, 0.0f);
	box.max.Init(rect.xMax, rect.yMax, 0.0f);
	return BOUNDS_OK;
}

void KIVOLayer::BuildView(QXMetaMatrix4x4<float>& view) const {
	view.Ident();
	if (!mCamera) return;
	// The parallax factors scale how far camera movement shifts the layer: a view translation of
	// -100 in x with a factor of 0.5 becomes -50, and a factor of 0 pins the layer on that axis.
	mCamera->BuildView(view);
	// only the camera's translation is scaled: its rotation and scale act fully
	view.m[QXMetaMatrix4x4<float>::C3_R0] *= mParallax.x;
	view.m[QXMetaMatrix4x4<float>::C3_R1] *= mParallax.y;
	view.m[QXMetaMatrix4x4<float>::C3_R2] *= mParallax.z;
}

// The camera projects when there is one, using the viewport; otherwise the viewport's own
// projection serves. Without a viewport the result is the identity, even if a camera is set.
void KIVOLayer::BuildProjection(QXMetaMatrix4x4<float>& projection) const {
	projection.Ident();
	if (!mViewport) return;
	if (mCamera) {
		mCamera->BuildProjection(*mViewport, projection);
	} else {
		mViewport->BuildProjection(projection);
	}
}

void KIVOLayer::BuildBillboard(QXMetaMatrix4x4<float>& billboard) const {
	billboard.Ident();
	if (mCamera) mCamera->BuildBillboard(billboard);
}

// Chains view, projection, normalized-to-window and the layer's transform, in that order. Without
// a viewport the first three are skipped, camera included, and only the layer's transform is left.
void KIVOLayer::BuildWorldToWindow(QXMetaMatrix4x4<float>& worldToWindow) const {
	worldToWindow.Ident();
	if (mViewport) {
		BuildView(worldToWindow);
		QXMetaMatrix4x4<float> step;
		BuildProjection(step);
		worldToWindow.Append(step);
		// The same matrix is used for the second stage, so the projection is cleared out of it
		// first.
		step.Ident();
		mViewport->BuildNormalizedToWindow(step);
		worldToWindow.Append(step);
	}
	// the layer's own transform acts in window space
	QXMetaMatrix4x4<float> layerTransform;
	layerTransform.Init(mLocalToWorldMtx);
	worldToWindow.Append(layerTransform);
}

// Inverts the full chain, which keeps both directions of conversion in step when a stage is
// changed.
void KIVOLayer::BuildWindowToWorld(QXMetaMatrix4x4<float>& windowToWorld) const {
	BuildWorldToWindow(windowToWorld);
	windowToWorld.Inverse();
}

QXMetaVec3D<float> KIVOLayer::WorldToWnd(const QXMetaVec3D<float>& world) const {
	QXMetaMatrix4x4<float> worldToWindow;
	BuildWorldToWindow(worldToWindow);
	// The fourth component is 1 because this is a position, which translation has to move.
	QXMetaVec4D<float> point(world.x, world.y, world.z, 1.0f);
	worldToWindow.Project(point);
	return QXMetaVec3D<float>(point.x, point.y, point.z);
}

void KIVOLayer::WndToWorld(const QXMetaVec3D<float>& window, QXMetaVec3D<float>& world, QXMetaVec3D<float>& direction) const {
	QXMetaMatrix4x4<float> windowToWorld;
	BuildWindowToWorld(windowToWorld);
	QXMetaVec4D<float> near(window.x, window.y, window.z, 1.0f);
	// A second point slightly deeper in window z lies on the same pick ray, so the difference of
	// the two unprojected points gives its direction.
	QXMetaVec4D<float> far(window.x, window.y, window.z + 0.1f, 1.0f);
	windowToWorld.Project(near);
	windowToWorld.Project(far);
	world.Init(near.x, near.y, near.z);
	direction.Init(far.x - near.x, far.y - near.y, far.z - near.z);
	const float length = direction.Length();
	// A NaN length fails the first test and an infinite one the second. A difference of (0, 0,
	// -0.2) has length 0.2 and becomes (0, 0, -1).
	if ((length > 0.0f) && std::isfinite(length)) {
		direction.Scale(1.0f / length);
	} else {
		direction.Init(0.0f, 0.0f, 0.0f);
	}
}

// Finds the scale at which the rect, with padding on both sides, still fits the viewport. A
// viewport of 800 by 600 with padding 50 and a rect of 350 by 100 gives 700 / 350 = 2 and 500 /
// 100 = 5, and the smaller, 2, is returned. Without a camera or viewport the scale is 1.
float KIVOLayer::ComputeFitting(const QXMetaRect<float>& rect, float hPad, float vPad) const {
	if (!mCamera || !mViewport) return 1.0f;
	const float xFit = (mViewport->Width() - (2.0f * hPad)) / rect.Width();
	const float yFit = (mViewport->Height() - (2.0f * vPad)) / rect.Height();
	return std::min(xFit, yFit);
}

// Needs a viewport; Draw checks for one before calling. All four corners are transformed because
// under rotation any of them can become the outermost, and the result is the upright rect around
// them.
QXMetaRect<float> KIVOLayer::ComputeViewportRect() const {
	const QXMetaRect<float> rect = mViewport->CopyRect();
	QXMetaVec3D<float> corners[4] = {
		{rect.xMin, rect.yMin, 0.0f},
		{rect.xMax, rect.yMin, 0.0f},
		{rect.xMax, rect.yMax, 0.0f},
		{rect.xMin, rect.yMax, 0.0f},
	};
	QXMetaRect<float> window;
	for (int i = 0; i < 4; ++i) {
		mLocalToWorldMtx.Transform(corners[i]);
		// The first corner seeds the rect, so that no starting value from outside the four corners
		// can widen it.
		if (i == 0) {
			window.Init(corners[i]);
		} else {
			window.Grow(corners[i]);
		}
	}
	window.Bless();
	return window;
}

bool KIVOLayer::IsProjectionFinite(const QXMetaMatrix4x4<float>& view, const QXMetaMatrix4x4<float>& projection) const {
	// The camera is asked first, which spares the matrix work when it already rules the projection
	// out.
	if (mCamera && !mCamera->HasFiniteProjection()) return false;
	QXMetaMatrix4x4<float> viewProj;
	viewProj.Multiply(view, projection);
	if (!IsFinite(viewProj)) return false;
	QXMetaMatrix4x4<float> inverse;
	// A finite product may still have no inverse, or one whose elements overflow, so both are
	// tested.
	return inverse.Inverse(viewProj) && IsFinite(inverse);
}

// Called before the props draw and again after a nested layer has drawn, so whatever a layer's
// props rely on in the device belongs here.
void KIVOLayer::ApplyDrawState(const DrawState& drawState) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->ApplyViewport(drawState.mViewportRect);
	device->ApplyScissorRect(drawState.mViewportRect);
	device->ResetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM);
	device->SetVertexTransform(KIVOGfxDevice::VIEW_TRANSFORM, drawState.mView);
	device->SetVertexTransform(KIVOGfxDevice::PROJ_TRANSFORM, drawState.mProjection);
	device->SetBillboardMatrix(drawState.mBillboard);
	// Comes last because the view volume follows from the view and projection set above; DrawProps
	// gathers with it.
	device->RefreshViewVolume();
}

// Hidden layers, layers without a viewport and layers already drawing return before touching the
// device. The sub-primitive index is not used.
void KIVOLayer::Draw(int32_t) {
	if (!IsVisible() || !mViewport || mDrawing) return;
	KIVOPartitionResultMgr* resultMgr = KIVOPartitionResultMgr::Get();
	// Bounds the recursion when many different layers are nested, which the mDrawing test does not
	// catch.
	if (resultMgr->GetDepth() >= MAX_NESTED_DRAWS) return;
	// Counted once the layer is sure to change device state, so an outer DrawProps does not
	// restore its state after a draw that was turned away.
	resultMgr->NoteLayerDraw();

	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->RestoreDefaultState();

	DrawState drawState;
	drawState.mViewportRect = ComputeViewportRect();
	// Viewport and scissor have to be set before ClearBuffers, so that the clear stays inside this
	// layer's rect.
	device->ApplyViewport(drawState.mViewportRect);
	device->ApplyScissorRect(drawState.mViewportRect);
	ClearBuffers();

	BuildView(drawState.mView);
	BuildProjection(drawState.mProjection);
	BuildBillboard(drawState.mBillboard);
	ApplyDrawState(drawState);

	// a degenerate projection has no view volume to gather in
	if (mPartition && IsProjectionFinite(drawState.mView, drawState.mProjection)) {
		DrawProps(drawState);
	}
	// Sends out what the props left in the batch before other code changes the device state.
	device->FlushBatch();
}

void KIVOLayer::DrawProps(const DrawState& drawState) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	KIVOPartitionResultMgr* resultMgr = KIVOPartitionResultMgr::Get();
	// The reference is taken before PushDepth, so it stays on this layer's buffer while nested
	// draws use the next one.
	KIVOPartitionResultBuffer& buffer = resultMgr->GetBuffer();

	const QXFrustum& viewVolume = device->GetViewVolume();
	uint32_t total;
	if (mPartitionCull2D) {
		// The box encloses the view volume, so it can also take in props that lie just outside the
		// frustum.
		QXBox box = viewVolume.bounds;
		total = mPartition->GatherByBox(buffer, nullptr, box, 3);
	} else {
		total = mPartition->GatherByFrustum(buffer, nullptr, viewVolume, 3);
	}
	// Leaves before the depth is raised or a prop is held, so nothing has to be undone.
	if (!total) return;

	buffer.BuildSortKeys(mSortMode, mSortScale[0], mSortScale[1], mSortScale[2], mSortScale[3]);
	// Sort works on the keys built just above, and the count it returns is the one used by every
	// walk below.
	total = buffer.Sort(mSortMode);

	// what runs from here on (props that are layers, queries of scripts the
	// props call) fills the next depth's buffer, not the one walked here
	if (!resultMgr->PushDepth()) return;
	// Set only after the last early return, because nothing but the end of this function clears
	// it.
	mDrawing = true;
	// A prop's draw may run scripts that take later props out and let them
	// be collected: each is held until the walks are over.
	for (uint32_t i = 0; i < total; ++i) buffer.GetResultUnsafe(i)->mProp->AddRef();

	const QXColorVec baseColor = GetFinalColor();
	device->SetBaseColor(baseColor);
	for (uint32_t i = 0; i < total; ++i) {
		// If the count is 5 before a prop draws and 6 after, a layer drew inside it and the state
		// is set again. An unchanged count skips that work.
		const uint32_t layerDraws = resultMgr->GetLayerDraws();
		KIVOPartitionResult* result = buffer.GetResultUnsafe(i);
		result->mProp->Draw(static_cast<int32_t>(result->mSubPrimID));
		if (resultMgr->GetLayerDraws() != layerDraws) {
			// a layer drew inside ours and left its own state in the device
			ApplyDrawState(drawState);
			device->SetBaseColor(baseColor);
		}
	}

	// The overlays get a walk of their own after all props, so that later props do not cover them.
	// The white base colour keeps the layer's tint off them.
	if (mShowDebugLines) {
		device->SetBaseColor(1.0f, 1.0f, 1.0f, 1.0f);
		KIVODraw::BindDrawState();
		for (uint32_t i = 0; i < total; ++i) {
			KIVOPartitionResult* result = buffer.GetResultUnsafe(i);
			result->mProp->DrawDebugOverlay(static_cast<int32_t>(result->mSubPrimID));
		}
	}

	mDrawing = false;
	resultMgr->PopDepth();
	for (uint32_t i = 0; i < total; ++i) buffer.GetResultUnsafe(i)->mProp->DropRef();
}

void KIVOLayer::Render() {
	// Draw ignores its index, so the -1 selects nothing.
	Draw(-1);
}

void KIVOLayer::FillClassTable(KIVOLuaState& state) {
	KIVOProp::FillClassTable(state);
	// A descending mode is its ascending partner with the top bit set: X is 4 ascending and
	// 0x80000004 descending.
	const struct {
		const char* mName;
		uint32_t mMode;
	} sortModes[] = {
		{"SORT_NONE", 0},
		{"SORT_ISO", 1},
		{"SORT_PRIORITY_ASCENDING", 3},
		{"SORT_PRIORITY_DESCENDING", 0x80000003},
		{"SORT_X_ASCENDING", 4},
		{"SORT_X_DESCENDING", 0x80000004},
		{"SORT_Y_ASCENDING", 5},
		{"SORT_Y_DESCENDING", 0x80000005},
		{"SORT_Z_ASCENDING", 6},
		{"SORT_Z_DESCENDING", 0x80000006},
		{"SORT_VECTOR_ASCENDING", 7},
		{"SORT_VECTOR_DESCENDING", 0x80000007},
	};
	for (const auto& sortMode : sortModes) {
		state.SetField(-1, sortMode.mName, sortMode.mMode);
	}
}

// The layer has two bases with script methods, so both have to add theirs.
void KIVOLayer::FillInterfaceTable(KIVOLuaState& state) {
	KIVOProp::FillInterfaceTable(state);
	KIVOClearableView::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"clear", _clear},
		{"getFitting", _getFitting},
		{"getPartition", _getPartition},
		{"getSortMode", _getSortMode},
		{"getSortScale", _getSortScale},
		{"insertProp", _insertProp},
		{"removeProp", _removeProp},
		{"setBox2DWorld", _setBox2DWorld},
		{"setCamera", _setCamera},
		{"setCpSpace", _setCpSpace},
		{"setParallax", _setParallax},
		{"setPartition", _setPartition},
		{"setPartitionCull2D", _setPartitionCull2D},
		{"setSortMode", _setSortMode},
		{"setSortScale", _setSortScale},
		{"setViewport", _setViewport},
		{"showDebugLines", _showDebugLines},
		{"wndToWorld", _wndToWorld},
		{"worldToWnd", _worldToWnd},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOLayer::_clear(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "U");
	if (!self) return 0;
	// Empties the partition and not the screen; another layer that shares the partition loses the
	// props too.
	if (self->mPartition) self->mPartition->Clear();
	return 0;
}

int KIVOLayer::_getFitting(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "UNNNN");
	if (!self) return 0;
	QXMetaRect<float> rect = state.GetRect<float>(2);
	// Puts the rect's edges in order before its width and height are measured.
	rect.Bless();
	const float fitting = self->ComputeFitting(rect, state.ReadValue<float>(6, 0.0f), state.ReadValue<float>(7, 0.0f));
	// Returns the centre and then the scale. The rect (0, 0, 200, 100) has its centre at (100,
	// 50).
	state.Push(rect.xMin + (rect.Width() * 0.5f));
	state.Push(rect.yMin + (rect.Height() * 0.5f));
	state.Push(fitting);
	return 3;
}

int KIVOLayer::_getPartition(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "U");
	// Returns nothing when no partition is set; unlike insertProp, it does not make one.
	if (!self || !self->mPartition) return 0;
	self->mPartition->PushToLua(state);
	return 1;
}

int KIVOLayer::_getSortMode(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "U");
	if (!self) return 0;
	state.Push(self->mSortMode);
	return 1;
}

int KIVOLayer::_getSortScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "U");
	if (!self) return 0;
	state.Push(self->mSortScale[0]);
	state.Push(self->mSortScale[1]);
	state.Push(self->mSortScale[3]);
	return 3;
}

// The layer and the prop argument of insertProp and removeProp: none for
// the layer itself.
KIVOProp* KIVOLayer::ReadProp(KIVOLuaState& state, KIVOLayer*& self) {
	self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "UU");
	if (!self) return nullptr;
	KIVOProp* prop = state.GetLuaObject<KIVOProp>(2, true);
	// The cast turns the layer into its prop base, so that both sides of the comparison point to
	// the same kind of object.
	return (prop == static_cast<KIVOProp*>(self)) ? nullptr : prop;
}

int KIVOLayer::_insertProp(lua_State* L) {
	KIVOLuaState state(L);
	// ReadProp fills this in. It may be null when no prop comes back, so the prop is tested before
	// self is used.
	KIVOLayer* self;
	KIVOProp* prop = ReadProp(state, self);
	if (!prop) return 0;
	// The first insert into a layer without a partition creates it.
	self->EnsurePartition()->InsertProp(*prop);
	prop->ScheduleUpdate();
	return 0;
}

int KIVOLayer::_removeProp(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self;
	KIVOProp* prop = ReadProp(state, self);
	if (!prop || !self->mPartition) return 0;
	self->mPartition->RemoveProp(*prop);
	prop->ScheduleUpdate();
	return 0;
}

// No physics engine is part of the system: the object is taken and ignored.
int KIVOLayer::_setBox2DWorld(lua_State* L) {
	KIVOLuaState state(L);
	// The arguments are still checked, though the resulting layer is not used.
	KIVOLogMgr::LuaSetup<KIVOLayer>(state, "UU");
	return 0;
}

int KIVOLayer::_setCpSpace(lua_State* L) {
	return _setBox2DWorld(L);
}

int KIVOLayer::_setCamera(lua_State* L) {
	KIVOLuaState state(L);
	// Only the layer is required here, while setViewport and setPartition also require their
	// second argument.
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "U");
	if (!self) return 0;
	self->SetCamera(state.GetLuaObject<KIVOCamera>(2, true));
	return 0;
}

int KIVOLayer::_setParallax(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "U");
	if (!self) return 0;
	// A factor left out is 1, so a call without factors restores full camera movement.
	self->mParallax.Init(state.ReadValue<float>(2, 1.0f), state.ReadValue<float>(3, 1.0f), state.ReadValue<float>(4, 1.0f));
	return 0;
}

int KIVOLayer::_setPartition(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "UU");
	if (!self) return 0;
	self->SetPartition(state.GetLuaObject<KIVOPartition>(2, true));
	return 0;
}

int KIVOLayer::_setPartitionCull2D(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "U");
	if (!self) return 0;
	// Without an argument this turns the box gather off, although a new layer starts with it on.
	self->mPartitionCull2D = state.ReadValue<bool>(2, false);
	return 0;
}

int KIVOLayer::_setSortMode(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "U");
	if (!self) return 0;
	// A call without a mode goes back to the order the constructor sets.
	self->mSortMode = state.ReadValue<uint32_t>(2, KIVOPartitionResultBuffer::SORT_PRIORITY_ASCENDING);
	return 0;
}

int KIVOLayer::_setSortScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "U");
	if (!self) return 0;
	// The defaults equal a new layer's weights, 0, 0, 0 and 1, so a call without numbers leaves
	// only priority to count.
	self->mSortScale[0] = state.ReadValue<float>(2, 0.0f);
	self->mSortScale[1] = state.ReadValue<float>(3, 0.0f);
	self->mSortScale[2] = state.ReadValue<float>(4, 0.0f);
	self->mSortScale[3] = state.ReadValue<float>(5, 1.0f);
	return 0;
}

int KIVOLayer::_setViewport(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "UU");
	if (!self) return 0;
	self->SetViewport(state.GetLuaObject<KIVOViewport>(2, true));
	return 0;
}

int KIVOLayer::_showDebugLines(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "U");
	if (!self) return 0;
	// A call without an argument switches the overlays on.
	self->mShowDebugLines = state.ReadValue<bool>(2, true);
	return 0;
}

int KIVOLayer::_wndToWorld(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "UNN");
	if (!self) return 0;
	QXMetaVec3D<float> world;
	QXMetaVec3D<float> direction;
	self->WndToWorld(state.GetVec3D<float>(2), world, direction);
	PushVec(state, world);
	PushVec(state, direction);
	// Six results: the world position's x, y and z, followed by those of the ray direction.
	return 6;
}

int KIVOLayer::_worldToWnd(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLayer* self = KIVOLogMgr::LuaSetup<KIVOLayer>(state, "UNN");
	if (!self) return 0;
	// PushVec returns the number of values it pushed, which is the count Lua expects from this
	// function.
	return PushVec(state, self->WorldToWnd(state.GetVec3D<float>(2)));
}
