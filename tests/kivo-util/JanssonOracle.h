#ifndef JANSSON_ORACLE_H
#define JANSSON_ORACLE_H

// What jansson makes of a Lua value, for comparing the engine's JSON
// encoder with it (its tests and its fuzz target).

#include <jansson.h>
#include <lua.hpp>

#include <cmath>
#include <cstdlib>
#include <string>

// jansson's own text for a Lua value: the value converted into jansson's
// tree after the mapping scripts rely on, then dumped by jansson. Strings
// and keys go in whole; one that jansson refuses, or a number that is not
// finite, refuses the whole value.
inline json_t* JanssonValue(lua_State* L, int index, bool& refused) {
	switch (lua_type(L, index)) {
	case LUA_TNIL:
		return json_null();
	case LUA_TBOOLEAN:
		return json_boolean(lua_toboolean(L, index));
	case LUA_TNUMBER: {
		const double number = lua_tonumber(L, index);
		double whole;
		if (!std::isfinite(number)) {
			refused = true;
			return nullptr;
		}
		if (std::modf(number, &whole) == 0.0 && whole >= -9223372036854775808.0 && whole < 9223372036854775808.0) {
			return json_integer(static_cast<json_int_t>(whole));
		}
		return json_real(number);
	}
	case LUA_TSTRING: {
		size_t length;
		const char* text = lua_tolstring(L, index, &length);
		json_t* string = json_stringn(text, length);
		refused = refused || !string;
		return string;
	}
	case LUA_TLIGHTUSERDATA:
		// JSON_NULL
		return lua_touserdata(L, index) ? nullptr : json_null();
	case LUA_TTABLE:
		break;
	default:
		return nullptr;
	}
	index = index < 0 ? lua_gettop(L) + index + 1 : index;
	if (lua_objlen(L, index) != 0) {
		json_t* array = json_array();
		for (int i = 1;; ++i) {
			lua_pushinteger(L, i);
			lua_gettable(L, index);
			json_t* element = lua_isnil(L, -1) ? nullptr : JanssonValue(L, -1, refused);
			lua_pop(L, 1);
			if (!element) break;
			json_array_append_new(array, element);
		}
		return array;
	}
	json_t* object = json_object();
	lua_pushnil(L);
	while (lua_next(L, index)) {
		json_t* member = lua_type(L, -2) == LUA_TSTRING ? JanssonValue(L, -1, refused) : nullptr;
		size_t length;
		const char* key = member ? lua_tolstring(L, -2, &length) : nullptr;
		if (key && json_object_setn_new(object, key, length, member) != 0) refused = true;
		lua_pop(L, 1);
	}
	return object;
}

inline std::string JanssonText(lua_State* L, int index, size_t flags) {
	bool refused = false;
	json_t* value = JanssonValue(L, index, refused);
	char* text = refused ? nullptr : json_dumps(value, flags);
	json_decref(value);
	std::string dumped = text ? text : "(none)";
	free(text);
	return dumped;
}

#endif
