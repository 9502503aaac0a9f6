/*
 * Gives the scalar curve its script functions and its debug drawing. Key times, wrapping and key
 * lookup come from the base classes; here a key's float is stored beside its time, and the curve
 * is read at even steps to make a line strip.
 */
#include "kivo-sim/anim/KIVOAnimCurve.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "qx-gfx/qgl.h"
#include "qx-util/maths/QXMetaVec4D.h"

KIVOAnimCurve::KIVOAnimCurve() {
	SimpleRTTI<KIVOAnimCurveBase>(this);
}

KIVOLuaClass* KIVOAnimCurve::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOAnimCurve>::Get();
}

void KIVOAnimCurve::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOAnimCurve>::Get()->FinishRegistration();
}

// A line strip from time 0 to the length, resolution + 1 vertices with the
// device's colour. A strip too long for the vertex stream is drawn with
// fewer, evenly spread vertices, so it still reaches the length.
void KIVOAnimCurve::DrawCurve(uint32_t resolution) {
	KIVOGfxDevice* device = KIVOGfxDevice::Find();
	if (!device) return;

	device->ReservePrimitive(QGL_LINE_STRIP);
	const uint32_t vertexBytes = sizeof(QXMetaVec4D<float>) + sizeof(uint32_t);
	const uint32_t room = device->GetStreamSize() - device->GetWritePosition();
	const uint32_t maxVertices = room / vertexBytes;
	if (maxVertices == 0) {
		// The reserved primitive is committed on this early way out too, so reserve and commit
		// stay paired.
		device->CommitPrimitive();
		return;
	}
	// One vertex is kept for the end point: with room for 10, a resolution of 32 becomes 9, giving
	// 9 vertices in the loop and one after it. At 0 the loop is skipped and the step goes unused.
	if (resolution >= maxVertices) resolution = maxVertices - 1;

	const float length = GetLength();
	const float step = length / static_cast<float>(resolution);
	for (uint32_t i = 0; i < resolution; ++i) {
		const float time = step * static_cast<float>(i);
		device->WriteVtx(time, GetValue(time), 0.0f);
		device->WriteFinalColor4b();
	}
	// Placed at the length itself, as step times resolution could miss it by rounding.
	device->WriteVtx(length, GetValue(length), 0.0f);
	device->WriteFinalColor4b();
	device->CommitPrimitive();
}

void KIVOAnimCurve::FillInterfaceTable(KIVOLuaState& state) {
	KIVOAnimCurveBase::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getValueAtTime", _getValueAtTime},
		{"setKey", _setKey},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOAnimCurve::_getValueAtTime(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnimCurve* self = KIVOLogMgr::LuaSetup<KIVOAnimCurve>(state, "UN");
	if (!self) return 0;
	state.Push(self->GetValue(state.ReadValue<float>(2, 0.0f)));
	return 1;
}

int KIVOAnimCurve::_setKey(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnimCurve* self = KIVOLogMgr::LuaSetup<KIVOAnimCurve>(state, "UNN");
	uint32_t index = 0;
	// A sample width of 1 puts the value at argument 4, the mode at 5 and the weight at 6.
	if (!self || !self->SetKeyFromLua(state, 1, index)) return 0;
	self->SetSample(index, state.ReadValue<float>(4, 0.0f));
	return 0;
}
