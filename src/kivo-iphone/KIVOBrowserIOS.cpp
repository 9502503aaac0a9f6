#include "kivo-iphone/KIVOBrowserIOS.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "platform/browser/DesktopURLOpener.h"

#include <glib.h>

#include <cstdio>
#include <cstring>

namespace {

// a parameter's text: a UTF-8 string as it is, a number as Lua writes it;
// other values have no text and their pair is left out. Read without
// converting, as the key of a table walk must not change.
bool ParameterText(lua_State* L, int index, STLString& text) {
	if (lua_type(L, index) == LUA_TSTRING) {
		size_t length;
		const char* bytes = lua_tolstring(L, index, &length);
		if (!KIVOLib::IsUTF8(bytes, length)) return false;
		text.assign(bytes, length);
		return true;
	}
	if (lua_type(L, index) == LUA_TNUMBER) {
		char number[32];
		snprintf(number, sizeof(number), "%.14g", lua_tonumber(L, index));
		text = number;
		return true;
	}
	return false;
}

// A URL as a log line quotes it: a long one (a query of a large table) by
// its start and its length.
STLString LoggedURL(const char* url) {
	const size_t kShown = 200;
	const size_t length = strlen(url);
	if (length <= kShown) return url;
	size_t cut = kShown;
	while (cut > 0 && (static_cast<unsigned char>(url[cut]) & 0xC0) == 0x80) --cut;
	STLString shown(url, cut);
	shown.append_format("... (%zu bytes)", length);
	return shown;
}

bool HasQuery(const char* url) {
	GUri* uri = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
	if (!uri) return false;
	const bool query = g_uri_get_query(uri) != nullptr;
	g_uri_unref(uri);
	return query;
}

} // namespace

KIVOLuaClass* KIVOBrowserIOS::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOBrowserIOS>::Get();
}

void KIVOBrowserIOS::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOBrowserIOS>::Get()->FinishRegistration();
}

void KIVOBrowserIOS::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"canOpenURL", _canOpenURL},
		{"openURL", _openURL},
		{"openURLWithParams", _openURLWithParams},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

STLString KIVOBrowserIOS::EscapeURL(const char* text) {
	return DesktopURLOpener::Escape(text, DesktopURLOpener::URL_CHARACTERS);
}

STLString KIVOBrowserIOS::URLWithParams(const char* url, lua_State* L, int index) {
	STLString whole = url;
	whole += HasQuery(url) ? "&" : "?";
	if (lua_type(L, index) != LUA_TTABLE || !lua_checkstack(L, 2)) return whole;
	if (index < 0) index = lua_gettop(L) + index + 1;
	bool first = true;
	STLString key;
	STLString value;
	lua_pushnil(L);
	while (lua_next(L, index) != 0) {
		if (ParameterText(L, -2, key) && ParameterText(L, -1, value)) {
			if (!first) whole += "&";
			first = false;
			whole += key;
			whole += "=";
			whole += DesktopURLOpener::Escape(value.c_str(), nullptr);
		}
		lua_pop(L, 1);
	}
	return whole;
}

bool KIVOBrowserIOS::OpenURL(const char* url) {
	switch (DesktopURLOpener::Open(url)) {
	case DesktopURLOpener::Result::STARTED:
		return true;
	case DesktopURLOpener::Result::REFUSED:
		KIVOLogPrintf("KIVOBrowserIOS: refused to open '%s': only http, https and mailto URLs open\n", LoggedURL(url).c_str());
		return false;
	case DesktopURLOpener::Result::NO_DESKTOP:
		KIVOLogPrintf("KIVOBrowserIOS: no desktop to open '%s' on\n", LoggedURL(url).c_str());
		return false;
	case DesktopURLOpener::Result::NOT_STARTED:
		KIVOLogPrintf("KIVOBrowserIOS: xdg-open could not be started for '%s'\n", LoggedURL(url).c_str());
		return false;
	}
	return false;
}

int KIVOBrowserIOS::_canOpenURL(lua_State* L) {
	KIVOLuaState state(L);
	const STLString url = state.ReadValue<const char*>(1, "");
	if (url.empty()) {
		state.Push();
		return 1;
	}
	state.Push(DesktopURLOpener::CanOpen(EscapeURL(url.c_str()).c_str()));
	return 1;
}

int KIVOBrowserIOS::_openURL(lua_State* L) {
	KIVOLuaState state(L);
	const STLString url = state.ReadValue<const char*>(1, "");
	if (url.empty()) return 0;
	state.Push(OpenURL(EscapeURL(url.c_str()).c_str()));
	return 1;
}

int KIVOBrowserIOS::_openURLWithParams(lua_State* L) {
	KIVOLuaState state(L);
	if (lua_type(L, 1) != LUA_TSTRING) return 0;
	const KIVOLibValue url = KIVOLibValue::FromLua(L, 1);
	if (url.GetKind() != KIVOLibValue::Kind::TEXT) return 0;
	// the table is walked once, in place: a copy made first would look up
	// every key among those before it
	OpenURL(URLWithParams(url.GetText().c_str(), L, 2).c_str());
	return 0;
}
