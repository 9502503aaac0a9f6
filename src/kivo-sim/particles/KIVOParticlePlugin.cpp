/*
 * Lets Lua scripts ask a plugin how many registers it uses, through a method in its interface
 * table.
 */
#include "kivo-sim/particles/KIVOParticlePlugin.h"

#include "kivo-core/KIVOLogMgr.h"

KIVOParticlePlugin::KIVOParticlePlugin() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOParticlePlugin::~KIVOParticlePlugin() {
}

void KIVOParticlePlugin::FillClassTable(KIVOLuaState&) {
}

void KIVOParticlePlugin::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"getSize", _getSize},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOParticlePlugin::_getSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticlePlugin* self = KIVOLogMgr::LuaSetup<KIVOParticlePlugin>(state, "U");
	// With no plugin to read, zero results go back and the script sees nil.
	if (!self) return 0;
	state.Push(self->mSize);
	return 1;
}
