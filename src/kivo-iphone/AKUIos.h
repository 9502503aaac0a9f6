#ifndef AKU_IOS_H
#define AKU_IOS_H

#include "kivo-iphone/KivoInfoDictionary.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>
#include <functional>

// The host API of the platform services: their set-up in a new context, the
// hand-over of application events, network changes and the view's frame
// buffer. Main thread only; each acts on the current context.

// The host's application object, as the services see it.
struct AKUIosApplication {
	KivoInfoDictionary info;
	// the game folder, which holds main.lua
	STLString resourceDirectory;
	float screenScale = 1.0f;
	// the game has a window of its own (not headless), whose origin on
	// screen the host tells when asked
	bool windowed = false;
	std::function<void(int& x, int& y)> windowOrigin;
	// the platform URL back end is offered (a game always has it; the
	// script form when asked for)
	bool platformUrl = true;
};

// The key under which the persistent device identifier is published.
extern const char* const kAKUIosDeviceIDKey;
// The information-dictionary key (and game-info key) of the crash-report
// client's application identifier.
extern const char* const kAKUIosCrashReportIDKey;

// The application service, the service classes, the platform URL back end
// and the environment values, in that order. The application object must
// outlive the context.
void AKUIosSetupContext(const AKUIosApplication* application);
// 0 none, 1 Wi-Fi, 2 cellular
int AKUIosProbeConnection();
void AKUIosHandleNetworkChange(int status);
void AKUIosHandleOpenUrl(const char* url);
void AKUIosHandleSessionEnd();
// The game paused (or going on): a playing movie pauses with it, picture
// and sound, and plays on when it resumes.
void AKUIosSetPaused(bool paused);
// Every turn of the host's loop, paused or not: GLib's default context,
// bounded, for the web views' windows and the location service.
void AKUIosTurnMainContext();
// Whether a window of the services (a web view's) has the keyboard focus:
// focus that moves there stays in the application.
bool AKUIosHoldsFocus();
// Once per change: a window of the services took the keyboard focus, or
// lost it (to any window, its own or another application's) a moment ago.
bool AKUIosTookFocus();
bool AKUIosLostFocus();
// Whether the services have windows of their own, whose main context wants
// turning while the game is paused.
bool AKUIosShowsWindows();
// Once per frame after the modules' step: what the services' platform
// parts have to tell (a movie's end, a page's events).
void AKUIosUpdate();
// Over each rendered frame before it is presented: a playing movie.
void AKUIosDrawOverlays();
// Between frames: the keyboard's changes reported, the next waiting dialog
// shown (waiting for the user), finished URL openers collected.
void AKUIosUpdateServices();
void AKUIosOnRemoteNotice(const void* userInfo);
void AKUIosOnRemoteRegistration(const void* token);
void AKUIosSetDefaultFrameBuffer(uint32_t framebuffer);

// Where the application keeps its files, under the user's XDG folders; the
// application's folder name is its ID when that is a plain name.
STLString AKUIosAppFolderName(const AKUIosApplication& application);
STLString AKUIosCacheDirectory(const AKUIosApplication& application);
// The application's data folder, which holds the folders below ("" without a data home).
STLString AKUIosAppDataDirectory(const AKUIosApplication& application);
// A folder of the application's own data ("" without a data home).
STLString AKUIosDataDirectory(const AKUIosApplication& application, const char* folder);
STLString AKUIosDocumentDirectory(const AKUIosApplication& application);
STLString AKUIosDeviceIDPath();
// What the application's web pages store, and their caches, beside its own
// data and in its caches.
STLString AKUIosWebDataDirectory(const AKUIosApplication& application);
STLString AKUIosWebCacheDirectory(const AKUIosApplication& application);

#endif
