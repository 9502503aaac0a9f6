/*
 * Implements the host API as free functions over the context's services. AKUIosSetupContext
 * registers the services and publishes the environment values; the later calls look up what they
 * need and return quietly when it is absent. The folder functions build on one another from the
 * data and cache homes, and an empty string means "no such folder" all the way up, until OrNull
 * turns it into nil for the environment.
 */
#include "kivo-iphone/AKUIos.h"

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-http-client/AKUHttpClientPlatform.h"
#include "kivo-iphone/KIVOAppIOS.h"
#include "kivo-iphone/KIVOBrowserIOS.h"
#include "kivo-iphone/KIVODialogIOS.h"
#include "kivo-iphone/KIVOKeyboardIOS.h"
#include "kivo-iphone/KIVOMoviePlayerIOS.h"
#include "kivo-iphone/KIVOWebViewIOS.h"
#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/sim/KIVOEnvironment.h"
#include "platform/system/Reachability.h"
#include "platform/system/SystemInfo.h"
#include "qx-util/system/QXChildProcesses.h"
#include "qx-util/streams/STLString.h"

const char* const kAKUIosDeviceIDKey = "deviceID";
const char* const kAKUIosCrashReportIDKey = "crashReportAppID";

namespace {

// null for an empty value, which the environment stores as nil
const char* OrNull(const STLString& value) {
	// The pointer belongs to the string passed in. A temporary argument lives to the end of the
	// full expression, so the result may be used within the same SetValue call but not stored.
	return value.empty() ? nullptr : value.c_str();
}

// A hand-over that comes after the context or its service is gone does nothing.
KIVOAppIOS* FindService() {
	if (!AKUCurrentContext() || !KIVOLuaRuntime::Find()) return nullptr;
	return KIVOAppIOS::Find();
}

// The machine's identifier for games, in the host's own file; the log says
// when it cannot be kept.
STLString DeviceId() {
	const STLString path = AKUIosDeviceIDPath();
	// An empty path means there is no data home, so the former path below is never built from an
	// empty one. The empty identifier is then published as nil.
	if (path.empty()) return path;
	// where it was kept before, among the games' folders
	const STLString former = SystemInfo::DataHome() + "/kivo/device-id";
	STLString failure;
	STLString keptAt;
	const STLString id = SystemInfo::ReadOrMakeDeviceId(path, former, failure, keptAt);
	// A failure with a place in keptAt means the identifier survives there; a failure without one
	// means it lasts for this run only. Neither case stops the set-up, as the identifier is
	// returned all the same.
	if (!failure.empty() && !keptAt.empty()) {
		KIVOLogWarning("AKUIos: the device identifier cannot be moved to %s: %s; it stays in %s\n",
			STLString::printable(path.c_str()).c_str(), STLString::printable(failure.c_str()).c_str(),
			STLString::printable(keptAt.c_str()).c_str());
	} else if (!failure.empty()) {
		KIVOLogWarning("AKUIos: the device identifier cannot be kept in %s: %s; each run has a new one\n",
			STLString::printable(path.c_str()).c_str(), STLString::printable(failure.c_str()).c_str());
	}
	return id;
}

} // namespace

void AKUIosSetupContext(const AKUIosApplication* application) {
	// The service gets the caller's pointer itself, null included, not the defaults used below.
	KIVOAppIOS::Affirm()->SetApplication(const_cast<AKUIosApplication*>(application));
	KIVOAppIOS::RegisterLuaType();
	KIVODialogIOS::RegisterLuaType();
	KIVOKeyboardIOS::RegisterLuaType();
	KIVOMoviePlayerIOS::Affirm();
	KIVOMoviePlayerIOS::RegisterLuaType();
	KIVOBrowserIOS::RegisterLuaType();
	KIVOWebViewIOS::RegisterLuaType();
	// Stands in for a null application, with the struct's defaults: scale 1, no window and the
	// platform URL back end on. It is static, so the reference below stays valid.
	static const AKUIosApplication none;
	const AKUIosApplication& app = application ? *application : none;
	if (app.platformUrl) AKUHttpClientPlatformSetupContext();

	const SystemInfo::LocaleCodes locale = SystemInfo::CurrentLocaleCodes();
	KIVOEnvironment* environment = KIVOEnvironment::Get();
	environment->SetValue("connectionType", AKUIosProbeConnection());
	environment->SetValue("appDisplayName", app.info.String("CFBundleDisplayName"));
	environment->SetValue("appID", app.info.String("CFBundleIdentifier"));
	environment->SetValue("appVersion", app.info.String("CFBundleShortVersionString"));
	environment->SetValue("cacheDirectory", OrNull(AKUIosCacheDirectory(app)));
	environment->SetValue("countryCode", OrNull(locale.country));
	environment->SetValue("devModel", "PC");
	environment->SetValue("devName", OrNull(SystemInfo::HostName()));
	environment->SetValue("documentDirectory", OrNull(AKUIosDocumentDirectory(app)));
	// The same condition leaves AKUIosDocumentDirectory empty above, so the warning appears
	// exactly when documentDirectory was set to nil for want of a data home.
	if (SystemInfo::DataHome().empty()) {
		KIVOLogWarning("KIVOEnvironment: neither XDG_DATA_HOME nor HOME names an absolute folder, so the game has no "
					  "data folder: documentDirectory is nil and nothing is kept between runs\n");
	}
	// True for a scale of exactly 2: a scale of 3 gives false here, while iosScale still carries
	// the 3.
	environment->SetValue("iosRetinaDisplay", app.screenScale == 2.0f);
	environment->SetValue("iosScale", app.screenScale);
	environment->SetValue("languageCode", OrNull(locale.language));
	environment->SetValue("osBrand", "Linux");
	environment->SetValue("osVersion", OrNull(SystemInfo::KernelVersion()));
	environment->SetValue("resourceDirectory", OrNull(app.resourceDirectory));
	environment->SetValue(kAKUIosDeviceIDKey, OrNull(DeviceId()));
}

int AKUIosProbeConnection() {
	// no carrier information on this platform: a mobile connection writes none
	const int status = Reachability::CurrentStatus();
	// Any status other than these two counts as no connection.
	return status == Reachability::REACHABLE_VIA_WIFI || status == Reachability::REACHABLE_VIA_WWAN ? status : 0;
}

void AKUIosHandleNetworkChange(int status) {
	// The value replaces the one probed at set-up and is stored as given, without the narrowing
	// AKUIosProbeConnection does.
	if (!AKUCurrentContext() || !KIVOEnvironment::Find()) return;
	KIVOEnvironment::Get()->SetValue("connectionType", status);
}

void AKUIosHandleOpenUrl(const char* url) {
	KIVOAppIOS* app = FindService();
	if (!app || !url) return;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	// The URL is the listener's single argument, hence the count of 1 in the call below; the
	// session's end pushes nothing and passes 0.
	state.Push(url);
	app->CallListener(KIVOAppIOS::APP_OPENED_FROM_URL, state, 1);
}

void AKUIosHandleSessionEnd() {
	KIVOAppIOS* app = FindService();
	if (!app) return;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	app->CallListener(KIVOAppIOS::SESSION_END, state, 0);
}

void AKUIosSetPaused(bool paused) {
	if (!AKUCurrentContext()) return;
	// Find rather than Affirm: pausing acts on an existing player and doesn't bring one into
	// being.
	if (KIVOMoviePlayerIOS* movie = KIVOMoviePlayerIOS::Find()) movie->SetSuspended(paused);
}

void AKUIosTurnMainContext() {
	KIVOWebViewIOS::TurnMainContext();
}

bool AKUIosHoldsFocus() {
	return KIVOWebViewIOS::HoldsFocus();
}

bool AKUIosTookFocus() {
	return KIVOWebViewIOS::TookFocus();
}

bool AKUIosLostFocus() {
	return KIVOWebViewIOS::LostFocus();
}

bool AKUIosShowsWindows() {
	return KIVOWebViewIOS::ShowsWindows();
}

void AKUIosUpdate() {
	// The web views are updated by a static call that takes no context, so this check covers them
	// as well as the player.
	if (!AKUCurrentContext()) return;
	if (KIVOMoviePlayerIOS* movie = KIVOMoviePlayerIOS::Find()) movie->Update();
	KIVOWebViewIOS::UpdateAll();
}

void AKUIosDrawOverlays() {
	if (!AKUCurrentContext()) return;
	// Drawing is kept apart from Update because it belongs to the rendered frame, after the game's
	// own picture and before presentation.
	if (KIVOMoviePlayerIOS* movie = KIVOMoviePlayerIOS::Find()) movie->DrawOver();
}

void AKUIosUpdateServices() {
	// the desktop's openers that have ended
	QXChildProcesses::ReapEnded();
	// nothing of a context that is gone
	if (!KIVOLuaRuntime::Find()) return;
	// Keyboard changes go out before the dialog, which waits for the user and would hold them
	// back. Collecting ended child processes comes before the runtime check because it doesn't
	// depend on a context.
	if (KIVOKeyboardIOS* keyboard = KIVOKeyboardIOS::Find()) keyboard->DeliverChanges();
	if (KIVODialogIOS* dialogs = KIVODialogIOS::Find()) dialogs->PresentNext();
}

// Remote notices and registrations are accepted and ignored, so a host may hand them over at any
// time.
void AKUIosOnRemoteNotice(const void*) {}

void AKUIosOnRemoteRegistration(const void*) {}

void AKUIosSetDefaultFrameBuffer(uint32_t framebuffer) {
	KIVOGfxDevice* device = KIVOGfxDevice::Find();
	// Without a device or a default buffer the number is dropped, not remembered, so the host has
	// to call again once they exist.
	if (device && device->GetDefaultBuffer()) device->GetDefaultBuffer()->AssignGLFramebuffer(framebuffer);
}

STLString AKUIosAppFolderName(const AKUIosApplication& application) {
	return SystemInfo::AppFolderName(application.info.String("CFBundleIdentifier"), application.resourceDirectory.c_str());
}

STLString AKUIosCacheDirectory(const AKUIosApplication& application) {
	const STLString home = SystemInfo::CacheHome();
	if (home.empty()) return home;
	// With a cache home of /home/u/.cache and the folder name game, this gives
	// /home/u/.cache/kivo/game.
	return STLString(home + "/kivo/" + AKUIosAppFolderName(application));
}

STLString AKUIosAppDataDirectory(const AKUIosApplication& application) {
	const STLString home = SystemInfo::DataHome();
	if (home.empty()) return home;
	return STLString(home + "/kivo/" + AKUIosAppFolderName(application));
}

STLString AKUIosDataDirectory(const AKUIosApplication& application, const char* folder) {
	const STLString data = AKUIosAppDataDirectory(application);
	// The empty case is passed on as it is: appending to it would give /Documents, a folder at the
	// file system's root.
	return data.empty() ? data : STLString(data + "/" + folder);
}

STLString AKUIosDocumentDirectory(const AKUIosApplication& application) {
	return AKUIosDataDirectory(application, "Documents");
}

STLString AKUIosWebDataDirectory(const AKUIosApplication& application) {
	return AKUIosDataDirectory(application, "WebKit");
}

STLString AKUIosWebCacheDirectory(const AKUIosApplication& application) {
	const STLString caches = AKUIosCacheDirectory(application);
	// The web cache sits inside the application's cache folder, so /home/u/.cache/kivo/game
	// becomes /home/u/.cache/kivo/game/WebKit.
	return caches.empty() ? caches : STLString(caches + "/WebKit");
}

STLString AKUIosDeviceIDPath() {
	const STLString home = SystemInfo::DataHome();
	// DeviceId relies on this empty result to stop before it reads or writes anything.
	if (home.empty()) return home;
	// beside the games' folders, not among them: no app ID names it
	return STLString(home + "/kivo-host/device-id");
}
