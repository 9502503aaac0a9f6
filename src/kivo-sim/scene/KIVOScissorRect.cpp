/*
 * Computes the window rectangle a scissor rect clips to, by projecting its corners and clamping
 * the result into each ancestor's rectangle. Parents form a chain through mScissorRect, and
 * SetScissorRect keeps it free of loops because GetScissorRect follows it until null. The child
 * counts decide whether a new parent's chain must be searched, so every parent change has to go
 * through SetScissorRect.
 */
#include "kivo-sim/scene/KIVOScissorRect.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"

namespace {

// A NaN value fails both comparisons and comes back unchanged.
float ClampInto(float value, float low, float high) {
	if (value < low) return low;
	if (value > high) return high;
	return value;
}

} // namespace

KIVOScissorRect::KIVOScissorRect() {
	SimpleRTTI<KIVOTransform>(this);
	mRect.Init(0.0f, 0.0f, 0.0f, 0.0f);
}

// Detaching takes this rect out of its parent's child count, which the loop check relies on.
KIVOScissorRect::~KIVOScissorRect() {
	SetScissorRect(nullptr);
}

KIVOLuaClass* KIVOScissorRect::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOScissorRect>::Get();
}

void KIVOScissorRect::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOScissorRect>::Get()->FinishRegistration();
}

bool KIVOScissorRect::SetScissorRect(KIVOScissorRect* parent) {
	// A loop would make the clipping walk endless. Only a rect that others
	// name can be above its new parent: a chain built from the top down is
	// never walked here, so it is not quadratic to build.
	bool loops = parent == this;
	for (KIVOScissorRect* ancestor = parent; ancestor && mChildCount > 0 && !loops; ancestor = ancestor->mScissorRect) {
		loops = ancestor == this;
	}
	if (loops) {
		KIVOLogPrintf("KIVOScissorRect: refused a parent that is the rect itself or lies below it\n");
		return false;
	}
	// Setting the same parent again must leave the counts alone.
	if (mScissorRect.Get() == parent) return true;
	if (parent) ++parent->mChildCount;
	// Must come before Set, while mScissorRect still names the old parent.
	if (mScissorRect) --mScissorRect->mChildCount;
	mScissorRect.Set(*this, parent);
	return true;
}

QXMetaRect<float> KIVOScissorRect::GetWindowRect(const QXMetaMatrix4x4<float>& worldToWindow) const {
	QXMetaMatrix4x4<float> matrix;
	matrix.Init(mLocalToWorldMtx);
	matrix.Append(worldToWindow);
	QXMetaVec3D<float> corners[4] = {
		{mRect.xMin, mRect.yMin, 0.0f},
		{mRect.xMin, mRect.yMax, 0.0f},
		{mRect.xMax, mRect.yMax, 0.0f},
		{mRect.xMax, mRect.yMin, 0.0f},
	};
	QXMetaRect<float> window;
	// All four corners are needed because a turn can make any of them the extreme. A rect of x 0
	// to 2 and y 0 to 1, turned 90 degrees, covers x -1 to 0 and y 0 to 2.
	for (int i = 0; i < 4; ++i) {
		matrix.Project(corners[i]);
		if (i == 0) {
			// Starts from a real corner, so the window origin is not drawn into the bounds.
			window.Init(corners[i]);
		} else {
			window.Grow(corners[i]);
		}
	}
	return window;
}

QXMetaRect<float> KIVOScissorRect::GetScissorRect(const QXMetaMatrix4x4<float>& worldToWindow) const {
	QXMetaRect<float> window = GetWindowRect(worldToWindow);
	// Clamping into each ancestor in turn is clamping into the parent's
	// already clipped rectangle, without the recursion.
	for (const KIVOScissorRect* ancestor = mScissorRect; ancestor; ancestor = ancestor->mScissorRect) {
		const QXMetaRect<float> bounds = ancestor->GetWindowRect(worldToWindow);
		// Both edges are clamped, so a rect outside its ancestor collapses instead of inverting: x
		// 10 to 20 within 0 to 5 becomes 5 to 5.
		window.xMin = ClampInto(window.xMin, bounds.xMin, bounds.xMax);
		window.xMax = ClampInto(window.xMax, bounds.xMin, bounds.xMax);
		window.yMin = ClampInto(window.yMin, bounds.yMin, bounds.yMax);
		window.yMax = ClampInto(window.yMax, bounds.yMin, bounds.yMax);
	}
	return window;
}

void KIVOScissorRect::FillClassTable(KIVOLuaState& state) {
	KIVOTransform::FillClassTable(state);
}

void KIVOScissorRect::FillInterfaceTable(KIVOLuaState& state) {
	KIVOTransform::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getRect", _getRect},
		{"setRect", _setRect},
		{"setScissorRect", _setScissorRect},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOScissorRect::_getRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOScissorRect* self = KIVOLogMgr::LuaSetup<KIVOScissorRect>(state, "U");
	if (!self) return 0;
	state.Push(self->mRect);
	return 4;
}

int KIVOScissorRect::_setRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOScissorRect* self = KIVOLogMgr::LuaSetup<KIVOScissorRect>(state, "U");
	if (!self) return 0;
	// No update is scheduled: the rectangle is not part of the matrices and is read afresh by each
	// window query.
	self->mRect = state.GetRect<float>(2);
	return 0;
}

int KIVOScissorRect::_setScissorRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOScissorRect* self = KIVOLogMgr::LuaSetup<KIVOScissorRect>(state, "U");
	if (!self) return 0;
	// The script gets no result; a refused parent shows only in the log.
	self->SetScissorRect(state.GetLuaObject<KIVOScissorRect>(2, true));
	return 0;
}
