#ifndef KIVO_APP_IOS_H
#define KIVO_APP_IOS_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "platform/system/SystemInfo.h"
#include "qx-util/streams/STLString.h"

#include <vector>

struct AKUIosApplication;

// The application service for scripts: listeners for the events the host
// hands over (a URL the application was opened with, the end of a session),
// the application's standard folders, the interface orientation, the
// machine's address, the time, and mail through the desktop's mail program.
// There is no camera or photo library to take pictures from.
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

	// The folder of a domain, made when it is missing; "" (logged when it
	// cannot be made, or a file stands there) for unknown domains.
	STLString GetDirectoryInDomain(uint32_t domain) const;
	// The folder a domain names, made or not; "" for unknown domains.
	STLString DirectoryOfDomain(uint32_t domain) const;
	// The address of the default route's interface (named "en0"), else of a
	// mobile broadband one ("pdp_ip0"), else "0.0.0.0"; IPv4 only.
	static STLString IPAddressOf(const std::vector<SystemInfo::InterfaceAddress>& addresses, bool listed,
		const STLString& defaultInterface);
	// mailto: with the recipient, subject and body each percent-escaped
	static STLString MailURL(const char* recipient, const char* subject, const char* message);

	// Calls the event's listener, in a protected call, with the values on
	// top of L's stack (popped); false, with them popped, without one.
	bool CallListener(uint32_t eventID, lua_State* L, int argumentCount);

private:
	const AKUIosApplication* GetApp() const;

	static int _getDirectoryInDomain(lua_State* L);
	static int _getInterfaceOrientation(lua_State* L);
	static int _getIPAddress(lua_State* L);
	static int _getUTCTime(lua_State* L);
	static int _sendMail(lua_State* L);
	static int _setListener(lua_State* L);
	static int _takeCamera(lua_State* L);

	void* mApplication = nullptr;
	KIVOLuaStrongRef mListeners[TOTAL_EVENTS];
	KIVOLuaStrongRef mTakeCameraCallback;
};

#endif
