#ifndef KIVO_BROWSER_IOS_H
#define KIVO_BROWSER_IOS_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-iphone/KIVOLib.h"
#include "qx-util/streams/STLString.h"

// The browser service for scripts: asks whether a URL can be opened and
// hands URLs to the desktop, which opens them in the user's browser or
// mail program. Only http, https and mailto URLs ever leave the game.
class KIVOBrowserIOS : public KIVOGlobalClass<KIVOBrowserIOS, KIVOLuaObject> {
public:
	KIVOBrowserIOS() {}
	~KIVOBrowserIOS() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOBrowserIOS"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// the text escaped for a URL, as canOpenURL and openURL make it
	static STLString EscapeURL(const char* text);
	// url, then "?" (or "&" when it has a query), then key=value pairs of
	// the table at the index in its own order, each value escaped strictly:
	// strings (UTF-8) and numbers; other pairs are left out
	static STLString URLWithParams(const char* url, lua_State* L, int index);
	// Hands the URL on; false, logged, when it is refused or cannot open.
	static bool OpenURL(const char* url);

private:
	static int _canOpenURL(lua_State* L);
	static int _openURL(lua_State* L);
	static int _openURLWithParams(lua_State* L);
};

#endif
