#ifndef KIVO_APP_IOS_H
#define KIVO_APP_IOS_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"

// The application service for scripts: listeners for the events the host
// hands over (a URL the application was opened with, the end of a session)
// and the constants of the standard folders and interface orientations.
class KIVOAppIOS : public KIVOGlobalClass<KIVOAppIOS, KIVOLuaObject> {
public:
	enum : uint32_t {
		APP_OPENED_FROM_URL = 0,
		SESSION_START = 1,
		SESSION_END = 2,
		TOTAL_EVENTS = 3,
	};

	enum : uint32_t {
		DOMAIN_DOCUMENTS = 9,
		DOMAIN_APP_SUPPORT = 14,
		DOMAIN_CACHES = 13,
	};

	enum : uint32_t {
		INTERFACE_ORIENTATION_PORTRAIT = 1,
		INTERFACE_ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
		INTERFACE_ORIENTATION_LANDSCAPE_LEFT = 4,
		INTERFACE_ORIENTATION_LANDSCAPE_RIGHT = 3,
	};

	KIVOAppIOS() {}
	~KIVOAppIOS() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOAppIOS"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// the host's opaque application object
	void SetApplication(void* application) { mApplication = application; }
	void* Application() const { return mApplication; }

	// Calls the event's listener, in a protected call, with the values on
	// top of L's stack (popped); false, with them popped, without one.
	bool CallListener(uint32_t eventID, lua_State* L, int argumentCount);

private:
	static int _setListener(lua_State* L);

	void* mApplication = nullptr;
	KIVOLuaStrongRef mListeners[TOTAL_EVENTS];
};

#endif
