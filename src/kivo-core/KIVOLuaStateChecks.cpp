#include "kivo-core/KIVOLuaState.h"

#include "kivo-core/KIVOLogMgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <string>
#include <typeinfo>

namespace {

KIVOLuaState::SignatureRecorder sSignatureRecorder = nullptr;

// The source of the chunk whose functions wrap engine methods for scripts;
// never destroyed, as finalizers may still report while the process exits.
std::string& WrapperChunk() {
	static std::string* const chunk = new std::string;
	return *chunk;
}

bool IsWrapperLevel(lua_State* L, int level) {
	lua_Debug info;
	return !WrapperChunk().empty() && lua_getstack(L, level, &info) && lua_getinfo(L, "S", &info) && info.source &&
		WrapperChunk() == info.source;
}

// The parameter of the wrapper's frame that holds what the stack position
// holds (nil for a missing value); 0 when none does. The wrapper's first
// parameter, when it is what it passes on as self, stands for self alone
// (`p:setLoc(1, p)` counts the second p at 2).
int WrapperParameterOf(lua_State* L, lua_Debug& wrapper, int position) {
	const bool missing = position > lua_gettop(L);
	if (!lua_checkstack(L, 1)) return 0;
	for (int local = 1;; ++local) {
		const char* name = lua_getlocal(L, &wrapper, local);
		if (!name) return 0;
		const bool parameter = name[0] != '(';
		const bool self = local == 1 && position > 1 && lua_gettop(L) > 1 && lua_rawequal(L, -1, 1);
		const bool same = !self && (missing ? lua_isnil(L, -1) : lua_rawequal(L, -1, position) != 0);
		lua_pop(L, 1);
		if (!parameter) return 0;
		if (same) return local;
	}
}

bool IsMethodCall(const lua_Debug& info) {
	return info.namewhat && strcmp(info.namewhat, "method") == 0;
}

// The call of the running function as the script made it: where the script
// stands ("file:line: "), the position it counts for a stack position (a
// method's self is argument 0), and the name it called. Calls forwarded by
// wrappers are told as the script made them to the outermost wrapper.
struct ScriptCall {
	char where[LUA_IDSIZE + 16] = "";
	int position = 0;
	bool method = false;
	const char* name = nullptr;
};

ScriptCall DescribeScriptCall(lua_State* L, int position) {
	ScriptCall call;
	call.position = position;
	lua_Debug info;
	if (lua_getstack(L, 0, &info) && lua_getinfo(L, "n", &info)) {
		call.method = IsMethodCall(info);
		call.name = info.name;
	}
	int level = 1;
	while (IsWrapperLevel(L, level)) ++level;
	lua_Debug wrapper;
	if (level > 1 && lua_getstack(L, level - 1, &wrapper)) {
		if (const int parameter = WrapperParameterOf(L, wrapper, position)) {
			call.position = parameter;
			call.method = lua_getinfo(L, "n", &wrapper) && IsMethodCall(wrapper);
			call.name = wrapper.name;
		}
	}
	if (call.method) --call.position;
	if (lua_getstack(L, level, &info) && lua_getinfo(L, "Sl", &info) && info.currentline > 0) {
		snprintf(call.where, sizeof(call.where), "%s:%d: ", info.short_src, info.currentline);
	}
	return call;
}

} // namespace

void KIVOLuaState::SetWrapperChunk(const char* source) {
	WrapperChunk() = source ? source : "";
}

void KIVOLuaState::SetSignatureRecorder(SignatureRecorder recorder) {
	sSignatureRecorder = recorder;
}

bool KIVOLuaState::MatchSignature(int firstIndex, const char* signature, bool report) const {
	const int first = ToAbsoluteIndex(firstIndex);
	if (sSignatureRecorder) sSignatureRecorder(first, signature);
	const int top = TopIndex();
	for (int offset = 0; signature[offset]; ++offset) {
		const int position = first + offset;
		const int found = position > top ? LUA_TNIL : lua_type(mState, position);
		int expected;
		switch (signature[offset]) {
			case 'B': expected = LUA_TBOOLEAN; break;
			case 'C': expected = LUA_TTHREAD; break;
			case 'F': expected = LUA_TFUNCTION; break;
			case 'L': expected = LUA_TLIGHTUSERDATA; break;
			case 'N': expected = LUA_TNUMBER; break;
			case 'S': expected = LUA_TSTRING; break;
			case 'T': expected = LUA_TTABLE; break;
			case 'U': expected = LUA_TUSERDATA; break;
			default: continue;
		}
		// a numeric string is a number, as Lua's own functions read it
		if (found != expected && !(expected == LUA_TNUMBER && found == LUA_TSTRING && lua_isnumber(mState, position))) {
			if (report) ReportTypeMismatch(position, expected);
			return false;
		}
	}
	return true;
}

void KIVOLuaState::ReportTypeMismatch(int position, int expected) const {
	const int found = position > TopIndex() ? LUA_TNIL : lua_type(mState, position);
	const ScriptCall call = DescribeScriptCall(mState, position);
	KIVOLogReportAt(mState, call.where, KIVO_ParamTypeMismatch_DSS, call.position, TypeCodeName(expected), TypeCodeName(found));
}

void KIVOLuaState::LogBadCast(int index, const char* typeName) const {
	KIVOLogReport(mState, KIVO_BadCast_DS, ToAbsoluteIndex(index), typeName);
}

bool KIVOLuaState::CheckNumberArgs(int first, int last) const {
	const int top = TopIndex();
	for (int position = first; position <= last && position <= top; ++position) {
		lua_Number number = 0;
		const int type = lua_type(mState, position);
		if (type != LUA_TNUMBER && type != LUA_TNIL && !ReadOtherAsNumber(position, number)) return false;
	}
	return true;
}

void KIVOLuaState::RefuseForeignSelf(const std::type_info& expected) const {
	// the class the script took the method from, else the one the method
	// reads; copied out first: the error leaves this frame without running
	// anything that would free the demangler's block
	char name[128];
	if (lua_type(mState, lua_upvalueindex(1)) == LUA_TSTRING) {
		snprintf(name, sizeof(name), "%s", lua_tostring(mState, lua_upvalueindex(1)));
	} else {
		int status = 0;
		char* demangled = abi::__cxa_demangle(expected.name(), nullptr, nullptr, &status);
		snprintf(name, sizeof(name), "%s", demangled && status == 0 ? demangled : expected.name());
		free(demangled);
	}
	// Lua's own message for a bad argument, as the script made the call
	const ScriptCall call = DescribeScriptCall(mState, 1);
	Reserve(2);
	const char* problem = lua_pushfstring(mState, "%s expected, got %s", name, luaL_typename(mState, 1));
	if (call.method && call.position == 0) {
		lua_pushfstring(mState, "%scalling '%s' on bad self (%s)", call.where, call.name ? call.name : "?", problem);
	} else {
		lua_pushfstring(mState, "%sbad argument #%d to '%s' (%s)", call.where, call.position, call.name ? call.name : "?", problem);
	}
	lua_error(mState);
}
