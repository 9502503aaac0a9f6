/*
 * Registers the parser's script functions and constants, and checks the first argument of decode
 * and encode before Decode or Encode does the work. A wrong type there returns no values, unlike a
 * refusal further on, which gives nil and a reason.
 */
#include "kivo-util/KIVOJsonParser.h"

#include "kivo-core/KIVOLuaClass.h"

#include <jansson.h>

#include <cstdint>

// The script interface; the decoder lives in KIVOJsonParserDecode.cpp, the
// encoder in KIVOJsonParserEncode.cpp.

KIVOLuaClass* KIVOJsonParser::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOJsonParser>::Get();
}

void KIVOJsonParser::RegisterLuaType() {
	// Comes first because jansson's allocators must be set before it allocates anything.
	UseDocumentArena();
	KIVOLuaSingletonClass<KIVOJsonParser>::Get()->FinishRegistration();
}

void KIVOJsonParser::FillClassTable(KIVOLuaState& state) {
	// A null light userdata, which encode writes as null; decode turns null into nil instead.
	state.SetField(-1, "JSON_NULL", static_cast<void*>(nullptr));
	state.SetField(-1, "JSON_INDENT", static_cast<int32_t>(JSON_INDENT(4)));
	state.SetField(-1, "JSON_COMPACT", static_cast<int32_t>(JSON_COMPACT));
	state.SetField(-1, "JSON_ENSURE_ASCII", static_cast<int32_t>(JSON_ENSURE_ASCII));
	state.SetField(-1, "JSON_SORT_KEYS", static_cast<int32_t>(JSON_SORT_KEYS));
	state.SetField(-1, "JSON_PRESERVE_ORDER", static_cast<int32_t>(JSON_PRESERVE_ORDER));
	state.SetField(-1, "JSON_ENCODE_ANY", static_cast<int32_t>(JSON_ENCODE_ANY));
	const luaL_Reg functions[] = {
		{"decode", _decode},
		{"encode", _encode},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

int KIVOJsonParser::_decode(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.HasTypeAt(1, LUA_TSTRING)) return 0;
	size_t length = 0;
	const char* text = lua_tolstring(L, 1, &length);
	return Decode(L, text, length);
}

// Missing flags count as 0. The unsigned cast stops sign extension: -1 arrives as 0xFFFFFFFF, not
// as 64 set bits.
int KIVOJsonParser::_encode(lua_State* L) {
	if (lua_type(L, 1) != LUA_TTABLE) return 0;
	// the flags as the 32-bit word jansson took on the original platform
	return Encode(L, 1, static_cast<uint32_t>(KIVOLuaState(L).ReadValue<int32_t>(2, 0)));
}
