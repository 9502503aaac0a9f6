#include "kivo-util/KIVOJsonParser.h"

#include "kivo-core/KIVOLuaClass.h"
#include "qx-vfs/qx_functions.h"

#include <jansson.h>

#include <cmath>
#include <cstdint>

namespace {

bool JsonToLua(lua_State* L, json_t* value, int depth);

// Every container level needs room for its table, a key and a value.
bool EnterLevel(lua_State* L, int depth) {
	return depth < KIVOJsonParser::MAX_DEPTH && lua_checkstack(L, 3);
}

bool JsonArrayToLua(lua_State* L, json_t* array, int depth) {
	QX_ASSERT(json_is_array(array));
	if (!EnterLevel(L, depth)) return false;
	const size_t count = json_array_size(array);
	lua_createtable(L, count > INT32_MAX ? 0 : static_cast<int>(count), 0);
	for (size_t i = 0; i < count; ++i) {
		if (!JsonToLua(L, json_array_get(array, i), depth + 1)) return false;
		// null converts to nil: a hole at its key, later elements keep theirs
		lua_rawseti(L, -2, static_cast<int>(i + 1));
	}
	return true;
}

bool JsonObjectToLua(lua_State* L, json_t* object, int depth) {
	QX_ASSERT(json_is_object(object));
	if (!EnterLevel(L, depth)) return false;
	lua_createtable(L, 0, 0);
	const char* key;
	json_t* member;
	json_object_foreach(object, key, member) {
		lua_pushstring(L, key);
		if (!JsonToLua(L, member, depth + 1)) return false;
		lua_rawset(L, -3);
	}
	return true;
}

// Pushes one value; on failure the caller restores the stack.
bool JsonToLua(lua_State* L, json_t* value, int depth) {
	switch (json_typeof(value)) {
	case JSON_OBJECT:
		return JsonObjectToLua(L, value, depth);
	case JSON_ARRAY:
		return JsonArrayToLua(L, value, depth);
	case JSON_STRING:
		lua_pushlstring(L, json_string_value(value), json_string_length(value));
		return true;
	case JSON_INTEGER:
		lua_pushnumber(L, static_cast<lua_Number>(json_integer_value(value)));
		return true;
	case JSON_REAL:
		lua_pushnumber(L, json_real_value(value));
		return true;
	case JSON_TRUE:
		lua_pushboolean(L, 1);
		return true;
	case JSON_FALSE:
		lua_pushboolean(L, 0);
		return true;
	default:
		lua_pushnil(L);
		return true;
	}
}

// The Lua to JSON walk runs inside a protected call (an __index metamethod
// may raise an error), so its frames hold nothing that needs destroying:
// the tables on the current path and their JSON containers, not yet
// attached to a parent, sit in fixed arrays that the caller releases when
// the walk is cut short.
struct Encoding {
	bool refused = false;
	int depth = 0;
	const void* path[KIVOJsonParser::MAX_DEPTH];
	json_t* pending[KIVOJsonParser::MAX_DEPTH];

	void ReleasePending() {
		for (int i = 0; i < depth; ++i) json_decref(pending[i]);
		depth = 0;
	}
};

json_t* LuaToJson(lua_State* L, int index, Encoding& encoding);

// A table on the current path is inside itself; a table met twice
// elsewhere is written once per place.
bool EnterTable(lua_State* L, int index, Encoding& encoding) {
	const void* table = lua_topointer(L, index);
	for (int i = 0; i < encoding.depth; ++i) {
		if (encoding.path[i] == table) return false;
	}
	if (encoding.depth >= KIVOJsonParser::MAX_DEPTH || !lua_checkstack(L, 3)) return false;
	encoding.path[encoding.depth] = table;
	encoding.pending[encoding.depth] = nullptr;
	++encoding.depth;
	return true;
}

void LuaToJsonArray(lua_State* L, int index, json_t* array, Encoding& encoding) {
	for (int i = 1; !encoding.refused; ++i) {
		lua_pushinteger(L, i);
		lua_gettable(L, index);
		json_t* element = LuaToJson(L, lua_gettop(L), encoding);
		lua_pop(L, 1);
		if (!element) break;
		if (json_is_null(element)) {
			json_decref(element);
			break;
		}
		json_array_append_new(array, element);
	}
}

void LuaToJsonObject(lua_State* L, int index, json_t* object, Encoding& encoding) {
	lua_pushnil(L);
	while (lua_next(L, index)) {
		if (lua_type(L, -2) == LUA_TSTRING) {
			json_t* member = LuaToJson(L, lua_gettop(L), encoding);
			// jansson drops a member whose key is not UTF-8 (and frees the value)
			if (member) json_object_set_new(object, lua_tostring(L, -2), member);
		}
		lua_pop(L, 1);
		if (encoding.refused) {
			lua_pop(L, 1); // the key of the walk cut short
			return;
		}
	}
}

// The JSON value of a table, owned by the caller; null when refused.
json_t* LuaTableToJson(lua_State* L, int index, Encoding& encoding) {
	if (!EnterTable(L, index, encoding)) {
		encoding.refused = true;
		return nullptr;
	}
	const bool isArray = lua_objlen(L, index) != 0;
	json_t* container = isArray ? json_array() : json_object();
	encoding.pending[encoding.depth - 1] = container;
	if (!container) {
		encoding.refused = true;
	} else if (isArray) {
		LuaToJsonArray(L, index, container, encoding);
	} else {
		LuaToJsonObject(L, index, container, encoding);
	}
	--encoding.depth;
	if (!encoding.refused) return container;
	json_decref(container);
	return nullptr;
}

json_t* LuaNumberToJson(lua_Number number) {
	// infinities and NaN have no JSON form
	if (!std::isfinite(number)) return nullptr;
	double whole;
	if (std::modf(number, &whole) != 0.0) return json_real(number);
	// whole numbers beyond a signed 64-bit integer stay reals
	if (whole >= -9223372036854775808.0 && whole < 9223372036854775808.0) {
		return json_integer(static_cast<json_int_t>(whole));
	}
	return json_real(number);
}

json_t* LuaToJson(lua_State* L, int index, Encoding& encoding) {
	switch (lua_type(L, index)) {
	case LUA_TNIL:
		return json_null();
	case LUA_TBOOLEAN:
		return json_boolean(lua_toboolean(L, index));
	case LUA_TNUMBER:
		return LuaNumberToJson(lua_tonumber(L, index));
	case LUA_TSTRING:
		// up to the first zero byte; null when jansson finds no UTF-8 text
		return json_string(lua_tostring(L, index));
	case LUA_TTABLE:
		return LuaTableToJson(L, index, encoding);
	default:
		return nullptr;
	}
}

struct ProtectedEncoding {
	Encoding encoding;
	json_t* root = nullptr;
};

int ProtectedEncode(lua_State* L) {
	ProtectedEncoding& call = *static_cast<ProtectedEncoding*>(lua_touserdata(L, 1));
	call.root = LuaTableToJson(L, 2, call.encoding);
	return 0;
}

} // namespace

KIVOLuaClass* KIVOJsonParser::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOJsonParser>::Get();
}

void KIVOJsonParser::RegisterLuaType() {
	// the text json_dumps hands back is freed with qx_free
	json_set_alloc_funcs(qx_malloc, qx_free);
	KIVOLuaSingletonClass<KIVOJsonParser>::Get()->FinishRegistration();
}

void KIVOJsonParser::FillClassTable(KIVOLuaState& state) {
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

bool KIVOJsonParser::PushJson(KIVOLuaState& state, json_t* value) {
	const int top = state.TopIndex();
	if (JsonToLua(state, value, 0)) return true;
	state.RestoreTop(top);
	return false;
}

json_t* KIVOJsonParser::ConvertTable(lua_State* L, int index, int& status) {
	status = 0;
	if (lua_type(L, index) != LUA_TTABLE || !lua_checkstack(L, 3)) return nullptr;
	if (index < 0) index = lua_gettop(L) + 1 + index;
	ProtectedEncoding call;
	lua_pushcfunction(L, ProtectedEncode);
	lua_pushlightuserdata(L, &call);
	lua_pushvalue(L, index);
	status = lua_pcall(L, 2, 0, 0);
	if (status != 0) call.encoding.ReleasePending();
	return call.root;
}

bool KIVOJsonParser::EncodeTable(lua_State* L, int index, size_t flags, std::string& text, int& status) {
	json_t* root = ConvertTable(L, index, status);
	if (!root) return false;
	char* dumped = json_dumps(root, flags);
	json_decref(root);
	if (!dumped) return false;
	text = dumped;
	qx_free(dumped);
	return true;
}

int KIVOJsonParser::_decode(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.HasTypeAt(1, LUA_TSTRING)) return 0;
	size_t length = 0;
	const char* text = lua_tolstring(L, 1, &length);
	json_error_t error;
	json_t* root = json_loadb(text, length, JSON_DISABLE_EOF_CHECK, &error);
	if (root) {
		const bool pushed = PushJson(state, root);
		json_decref(root);
		if (pushed) return 1;
		// too deep to convert: refused like a document jansson refuses
		error.line = -1;
		error.column = -1;
		error.position = 0;
		snprintf(error.source, sizeof(error.source), "%s", "<buffer>");
		snprintf(error.text, sizeof(error.text), "%s", "maximum nesting depth exceeded");
	}
	state.Push();
	lua_createtable(L, 0, 5);
	state.SetField(-1, "line", error.line);
	state.SetField(-1, "column", error.column);
	state.SetField(-1, "position", error.position);
	state.SetField(-1, "source", static_cast<const char*>(error.source));
	state.SetField(-1, "text", static_cast<const char*>(error.text));
	return 2;
}

int KIVOJsonParser::_encode(lua_State* L) {
	if (lua_type(L, 1) != LUA_TTABLE) return 0;
	// the flags as the 32-bit word jansson took on the original platform
	const size_t flags = static_cast<uint32_t>(KIVOLuaState(L).ReadValue<int32_t>(2, 0));
	int status;
	bool encoded;
	{
		std::string text;
		encoded = EncodeTable(L, 1, flags, text, status);
		if (encoded) lua_pushlstring(L, text.data(), text.size());
	}
	// an error of the script's own metamethods is passed on, with nothing
	// of ours left to clean up
	if (status != 0) return lua_error(L);
	return encoded ? 1 : 0;
}
