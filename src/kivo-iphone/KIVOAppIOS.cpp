/*
 * Gives scripts the application service and lets the host call the listeners they set. The static
 * Lua functions read their arguments, find the current instance where they need one, and leave the
 * work to members and helpers that know nothing of the Lua stack. A folder request goes from
 * domain number to path in DirectoryOfDomain, and GetDirectoryInDomain then makes the folder if
 * needed. _setListener fills the listener slots that CallListener reads, and both check the event
 * number before indexing them.
 */
#include "kivo-iphone/KIVOAppIOS.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "kivo-iphone/AKUIos.h"
#include "kivo-iphone/KIVOBrowserIOS.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "platform/browser/DesktopURLOpener.h"
#include "platform/system/Reachability.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

KIVOLuaClass* KIVOAppIOS::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOAppIOS>::Get();
}

void KIVOAppIOS::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOAppIOS>::Get()->FinishRegistration();
}

void KIVOAppIOS::FillClassTable(KIVOLuaState& state) {
	const struct {
		const char* name;
		uint32_t value;
	} constants[] = {
		{"APP_OPENED_FROM_URL", APP_OPENED_FROM_URL},
		{"SESSION_START", SESSION_START},
		{"SESSION_END", SESSION_END},
		{"DOMAIN_DOCUMENTS", DOMAIN_DOCUMENTS},
		{"DOMAIN_APP_SUPPORT", DOMAIN_APP_SUPPORT},
		{"DOMAIN_CACHES", DOMAIN_CACHES},
		{"INTERFACE_ORIENTATION_PORTRAIT", INTERFACE_ORIENTATION_PORTRAIT},
		{"INTERFACE_ORIENTATION_PORTRAIT_UPSIDE_DOWN", INTERFACE_ORIENTATION_PORTRAIT_UPSIDE_DOWN},
		{"INTERFACE_ORIENTATION_LANDSCAPE_LEFT", INTERFACE_ORIENTATION_LANDSCAPE_LEFT},
		{"INTERFACE_ORIENTATION_LANDSCAPE_RIGHT", INTERFACE_ORIENTATION_LANDSCAPE_RIGHT},
	};
	// Index -1 means the class table must be on top of the stack when this is called, and stay
	// there through the loop.
	for (const auto& constant : constants) state.SetField(-1, constant.name, constant.value);

	const luaL_Reg functions[] = {
		{"getDirectoryInDomain", _getDirectoryInDomain},
		{"getInterfaceOrientation", _getInterfaceOrientation},
		{"getIPAddress", _getIPAddress},
		{"getUTCTime", _getUTCTime},
		{"sendMail", _sendMail},
		{"setListener", _setListener},
		{"takeCamera", _takeCamera},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

bool KIVOAppIOS::CallListener(uint32_t eventID, lua_State* L, int argumentCount) {
	KIVOLuaState state(L);
	if (eventID >= TOTAL_EVENTS) {
		// The arguments are popped on the early returns too, so the caller never has to clean up
		// after a missing listener.
		lua_pop(L, argumentCount);
		return false;
	}
	if (!mListeners[eventID].PushValue(state) || lua_isnil(L, -1)) {
		// One more than the arguments: this counts on PushValue having pushed a value even when it
		// reports false.
		lua_pop(L, argumentCount + 1);
		return false;
	}
	// Moves the listener below its arguments: with two of them, a, b, listener becomes listener,
	// a, b.
	lua_insert(L, -argumentCount - 1);
	state.ProtectedCall(argumentCount, 0);
	// True means a listener was called, not that it succeeded; an error inside it does not change
	// the answer.
	return true;
}

int KIVOAppIOS::_setListener(lua_State* L) {
	KIVOLuaState state(L);
	if (!KIVOLogMgr::CheckLuaSignature(state, "N")) return 0;
	KIVOAppIOS* app = Find();
	// The fallback is TOTAL_EVENTS so that the next check rejects it; a fallback of 0 would
	// replace the APP_OPENED_FROM_URL listener.
	const uint32_t eventID = state.ReadValue<uint32_t>(1, TOTAL_EVENTS);
	if (!app || eventID >= TOTAL_EVENTS) return 0;
	if (lua_isnoneornil(L, 2)) {
		app->mListeners[eventID].Reset();
	} else {
		app->mListeners[eventID].Capture(state, 2);
	}
	return 0;
}

const AKUIosApplication* KIVOAppIOS::GetApp() const {
	// Stands in until the host sets an application, so callers can dereference the result
	// untested; static, because its address is returned. The cast below relies on SetApplication
	// having been given an AKUIosApplication.
	static const AKUIosApplication none;
	return mApplication ? static_cast<const AKUIosApplication*>(mApplication) : &none;
}

STLString KIVOAppIOS::DirectoryOfDomain(uint32_t domain) const {
	switch (domain) {
	case DOMAIN_DOCUMENTS:
		return AKUIosDocumentDirectory(*GetApp());
	case DOMAIN_CACHES:
		return AKUIosCacheDirectory(*GetApp());
	case DOMAIN_APP_SUPPORT:
		return AKUIosDataDirectory(*GetApp(), "Application Support");
	default:
		return STLString();
	}
}

STLString KIVOAppIOS::GetDirectoryInDomain(uint32_t domain) const {
	const STLString path = DirectoryOfDomain(domain);
	// An unknown domain ends here, before anything is looked up or made on disk.
	if (path.empty()) return path;
	struct stat info;
	// stat follows links, so a link to a folder counts as one. Any failure of stat, not just a
	// missing entry, goes on to MakeFolders, which then decides.
	if (stat(path.c_str(), &info) == 0) {
		if (S_ISDIR(info.st_mode)) return path;
		// a file where the folder belongs is no folder to hand out
		KIVOLogPrintf("Error creating directory %s: %s\n", path.c_str(), strerror(ENOTDIR));
		return STLString();
	}
	if (!SystemInfo::MakeFolders(path)) {
		// errno is read straight after MakeFolders; another call placed between them could
		// overwrite the reason.
		KIVOLogPrintf("Error creating directory %s: %s\n", path.c_str(), strerror(errno));
		return STLString();
	}
	return path;
}

STLString KIVOAppIOS::IPAddressOf(const std::vector<SystemInfo::InterfaceAddress>& addresses, bool listed,
	const STLString& defaultInterface) {
	const STLString none = "0.0.0.0";
	// A failed listing gives the fallback whatever the vector holds.
	if (!listed) return none;
	STLString wifi;
	STLString cellular;
	for (const SystemInfo::InterfaceAddress& address : addresses) {
		// an IPv6 entry read as IPv4 would give a wrong text
		if (address.ipv6 || address.text.empty()) continue;
		// The mobile test comes first, so a mobile interface that also carries the default route
		// counts as cellular. The loop runs to the end, so the last match of each kind wins.
		if (Reachability::IsMobileInterface(address.name)) {
			cellular = address.text;
		} else if (address.name == defaultInterface) {
			wifi = address.text;
		}
	}
	if (!wifi.empty()) return wifi;
	return cellular.empty() ? none : cellular;
}

STLString KIVOAppIOS::MailURL(const char* recipient, const char* subject, const char* message) {
	// Only the recipient keeps its "@". Subject and body are escaped in full, so their text cannot
	// start another field: the subject "A&B" becomes A%26B.
	return STLString("mailto:" + DesktopURLOpener::Escape(recipient, "@") + "?subject=" +
		DesktopURLOpener::Escape(subject, nullptr) + "&body=" + DesktopURLOpener::Escape(message, nullptr));
}

int KIVOAppIOS::_getDirectoryInDomain(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAppIOS* app = Find();
	// 0 is none of the domains, so a missing argument yields "" like an unknown one.
	const uint32_t domain = state.ReadValue<uint32_t>(1, 0);
	state.Push(app ? app->GetDirectoryInDomain(domain).c_str() : "");
	return 1;
}

int KIVOAppIOS::_getInterfaceOrientation(lua_State* L) {
	KIVOLuaState state(L);
	// the window is the screen here: a wide one is held landscape
	const KIVOGfxDevice* device = KIVOGfxDevice::Find();
	// The comparison is strict: 1024 by 768 is landscape, while a square view, or no device at
	// all, counts as portrait.
	const bool wide = device && device->GetViewWidth() > device->GetViewHeight();
	state.Push(static_cast<uint32_t>(wide ? INTERFACE_ORIENTATION_LANDSCAPE_RIGHT : INTERFACE_ORIENTATION_PORTRAIT));
	return 1;
}

int KIVOAppIOS::_getIPAddress(lua_State* L) {
	return KIVOPushMadeText(L, [] {
		std::vector<SystemInfo::InterfaceAddress> addresses;
		const bool listed = SystemInfo::ListInterfaceAddresses(addresses);
		return IPAddressOf(addresses, listed, Reachability::CurrentDefaultRouteInterface());
	});
}

int KIVOAppIOS::_getUTCTime(lua_State* L) {
	KIVOLuaState state(L);
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	// Seconds since the Unix epoch with their fraction: 10 s and 500000000 ns give 10.5. This is
	// the wall clock, which can jump when the system time is set, so differences are not reliable
	// durations.
	state.Push(static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9);
	return 1;
}

int KIVOAppIOS::_sendMail(lua_State* L) {
	KIVOLuaState state(L);
	// Missing arguments become empty fields, so a bare call still opens a blank mail.
	const STLString url = MailURL(state.ReadValue<const char*>(1, ""), state.ReadValue<const char*>(2, ""),
		state.ReadValue<const char*>(3, ""));
	KIVOBrowserIOS::OpenURL(url.c_str());
	return 0;
}

int KIVOAppIOS::_takeCamera(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAppIOS* app = Find();
	if (app && lua_isfunction(L, 1)) app->mTakeCameraCallback.Capture(state, 1);
	KIVOLogPrintf("KIVOAppIOS.takeCamera: there is no camera or photo library here; no picture is taken\n");
	return 0;
}
