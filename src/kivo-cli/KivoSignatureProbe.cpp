/*
 * Lets a script learn which arguments a binding checks. Preload puts the opener in
 * package.preload, and the opened module's record function runs its argument in a protected call
 * with RecordFirstCheck installed as the recorder. The outcome travels through the two file-level
 * variables, which each recording starts by resetting the flag.
 */
#include "kivo-cli/KivoSignatureProbe.h"

#include "kivo-core/KIVOLuaState.h"
#include "qx-util/streams/STLString.h"

namespace {

// what the call being recorded checked first
bool sRecorded = false;
STLString sSignature;

void RecordFirstCheck(int firstIndex, const char* signature) {
	if (sRecorded) return;
	sRecorded = true;
	// A first check of "UN" at index 2 is stored as ".UN"; at index 1 it stays "UN".
	sSignature.assign(firstIndex > 1 ? static_cast<size_t>(firstIndex - 1) : 0, '.');
	sSignature += signature;
}

} // namespace

void KivoSignatureProbe::Preload(lua_State* L) {
	KIVOLuaState state(L);
	state.Reserve(3);
	lua_getglobal(L, "package");
	if (!state.HasTypeAt(-1, LUA_TTABLE)) {
		state.Drop(1);
		return;
	}
	lua_getfield(L, -1, "preload");
	if (state.HasTypeAt(-1, LUA_TTABLE)) {
		lua_pushcfunction(L, _open);
		lua_setfield(L, -2, "kivo.signatures");
	}
	state.Drop(2);
}

int KivoSignatureProbe::_open(lua_State* L) {
	KIVOLuaState state(L);
	const luaL_Reg functions[] = {
		{"record", _record},
		{nullptr, nullptr},
	};
	lua_newtable(L);
	state.RegisterFunctions(functions);
	return 1;
}

int KivoSignatureProbe::_record(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.HasTypeAt(1, LUA_TFUNCTION)) return 0;
	sRecorded = false;
	KIVOLuaState::SetSignatureRecorder(RecordFirstCheck);
	// what the call raises is its own affair: only its check is wanted
	if (lua_pcall(L, state.TopIndex() - 1, 0, 0) != 0) state.Drop(1);
	// lua_pcall returns here even after an error, so the recorder never outlasts the call.
	KIVOLuaState::SetSignatureRecorder(nullptr);
	if (!sRecorded) return 0;
	state.Push(sSignature.c_str());
	return 1;
}
