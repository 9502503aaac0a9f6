#include "kivo-iphone/KIVOBrowserIOS.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "platform/browser/DesktopURLOpener.h"

#include <glib.h>

#include <cstdio>

namespace {

// a parameter's text: a string as it is, a number as Lua writes it; other
// values have no text and their pair is left out
bool ParameterText(const KIVOLibValue& value, STLString& text) {
	if (value.GetKind() == KIVOLibValue::Kind::TEXT) {
		text = value.GetText();
		return true;
	}
	if (value.GetKind() == KIVOLibValue::Kind::NUMBER) {
		char number[32];
		snprintf(number, sizeof(number), "%.14g", value.GetNumber());
		text = number;
		return true;
	}
	return false;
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

STLString KIVOBrowserIOS::URLWithParams(const char* url, const KIVOLibValue& parameters) {
	STLString pairs;
	for (const KIVOLibValue::Entry& entry : parameters.GetEntries()) {
		STLString key;
		STLString value;
		if (!ParameterText(entry.first, key) || !ParameterText(entry.second, value)) continue;
		if (!pairs.empty()) pairs += "&";
		pairs += key + "=" + DesktopURLOpener::Escape(value.c_str(), nullptr);
	}
	return STLString(STLString(url) + (HasQuery(url) ? "&" : "?") + pairs);
}

bool KIVOBrowserIOS::OpenURL(const char* url) {
	switch (DesktopURLOpener::Open(url)) {
	case DesktopURLOpener::Result::STARTED:
		return true;
	case DesktopURLOpener::Result::REFUSED:
		KIVOLogPrintf("KIVOBrowserIOS: refused to open '%s': only http, https and mailto URLs open\n", url);
		return false;
	case DesktopURLOpener::Result::NO_DESKTOP:
		KIVOLogPrintf("KIVOBrowserIOS: no desktop to open '%s' on\n", url);
		return false;
	case DesktopURLOpener::Result::NOT_STARTED:
		KIVOLogPrintf("KIVOBrowserIOS: xdg-open could not be started for '%s'\n", url);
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
	KIVOLibValue parameters = KIVOLibValue::EmptyDictionary();
	parameters.FillFromLua(L, 2);
	OpenURL(URLWithParams(url.GetText().c_str(), parameters).c_str());
	return 0;
}
