/*
 * Keeps the choice of buffers to clear and the clear colour, and clears whichever target is bound
 * when ClearBuffers runs. The script methods only change this stored state, so their effect shows
 * at the next clear. While a colour node is set, it wins over the packed colour.
 */
#include "kivo-sim/gfx/KIVOClearableView.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/nodes/KIVONode.h"
#include "kivo-sim/nodes/KIVOUpwardCalls.h"
#include "qx-gfx/qgl.h"
#include "qx-util/color/QXPackedColor.h"

KIVOClearableView::KIVOClearableView() : mClearFlags(QGL_CLEAR_COLOR_BUFFER_BIT) {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOClearableView::~KIVOClearableView() {
	mClearColorNode.Set(*this, nullptr);
}

void KIVOClearableView::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"setClearColor", _setClearColor},
		{"setClearDepth", _setClearDepth},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOClearableView::SetClearColorNode(KIVONode* node) {
	mClearColorNode.Set(*this, node);
}

void KIVOClearableView::ClearBuffers() {
	if (mClearFlags & QGL_CLEAR_COLOR_BUFFER_BIT) {
		// The node is asked again at each clear, so its colour changes show without another
		// setClearColor.
		const QXColorVec color = mClearColorNode ? KIVOUpwardCalls::ColorNodeFinalColor(*mClearColorNode)
												 : QXPackedColor::ToColorVec(mClearColor);
		qglClearColor(color.r, color.g, color.b, color.a);
	}
	if (mClearFlags) {
		// a depth clear must not be masked off
		KIVOGfxDevice::Get()->ApplyDepthMask(true);
		qglClear(mClearFlags);
	}
}

int KIVOClearableView::_setClearColor(lua_State* L) {
	KIVOLuaState state(L);
	KIVOClearableView* self = KIVOLogMgr::LuaSetup<KIVOClearableView>(state, "U");
	if (!self) return 0;
	if (KIVONode* node = KIVOUpwardCalls::ColorNodeFromLua(state, 2)) {
		self->SetClearColorNode(node);
		self->mClearFlags |= QGL_CLEAR_COLOR_BUFFER_BIT;
		return 0;
	}
	// Without a node the colour clear is first switched off; a call with no argument ends there,
	// and the target keeps its old colours. Any further argument sets a packed colour and switches
	// the clear back on.
	self->mClearFlags &= ~static_cast<uint32_t>(QGL_CLEAR_COLOR_BUFFER_BIT);
	self->SetClearColorNode(nullptr);
	if (state.TopIndex() > 1) {
		self->mClearColor = state.ReadColor32(2, 0.0f, 0.0f, 0.0f, 1.0f);
		self->mClearFlags |= QGL_CLEAR_COLOR_BUFFER_BIT;
	}
	return 0;
}

int KIVOClearableView::_setClearDepth(lua_State* L) {
	KIVOLuaState state(L);
	KIVOClearableView* self = KIVOLogMgr::LuaSetup<KIVOClearableView>(state, "U");
	if (!self) return 0;
	// Called without an argument, this turns the depth clear off.
	if (state.ReadValue<bool>(2, false)) {
		self->mClearFlags |= QGL_CLEAR_DEPTH_BUFFER_BIT;
	} else {
		self->mClearFlags &= ~static_cast<uint32_t>(QGL_CLEAR_DEPTH_BUFFER_BIT);
	}
	return 0;
}
