/*
 * Lets scripts put web views over the game's window and listen to them. Notifications are queued
 * on the instance they concern, and UpdateAll later hands them to the listeners of the current
 * context, so scripts hear of them at one fixed point of the loop. A load that asks for permission
 * waits in the same queue with its decision, which is answered by the listener, for want of one,
 * or by the take-down. TurnMainContext comes before UpdateAll in a loop turn, and once the module
 * runs both give the game its drawing context back. The Lua functions at the end check their
 * arguments and then act on the web view, if there is one.
 */
#include "kivo-iphone/KIVOWebViewIOS.h"

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-iphone/AKUIos.h"
#include "kivo-iphone/KIVOAppIOS.h"
#include "kivo-iphone/KIVOBrowserIOS.h"
#include "platform/GLibMainContext.h"
#include "platform/webview/PlatformWebView.h"
#include "platform/webview/WebView.h"

#include <algorithm>
#include <vector>

namespace {

// every live web view service object of the process, for the loop
std::vector<KIVOWebViewIOS*>& LiveInstances() {
	// Built on first use, so the list exists before any instance registers itself.
	static std::vector<KIVOWebViewIOS*> instances;
	return instances;
}

// set once a web view has been made: GTK runs, through the module
const WebViewModule* gGtk = nullptr;

const AKUIosApplication* Application() {
	KIVOAppIOS* app = KIVOAppIOS::Find();
	return app ? static_cast<const AKUIosApplication*>(app->Application()) : nullptr;
}

int ReadInt(KIVOLuaState& state, int index) {
	// Only a real number is read; the string "10" or a missing argument gives 0.
	return lua_type(state, index) == LUA_TNUMBER ? state.ReadValue<int>(index, 0) : 0;
}

} // namespace

KIVOWebViewIOS::KIVOWebViewIOS() : mWebViewDelegate(new KIVOWebViewDelegate(this)) {
	BeginRTTI<KIVOWebViewIOS>(this);
	ExtendRTTI<KIVOInstanceEventSource>(this);
	EndRTTI();
	// The list holds the instances of every context, and UpdateAll uses this to serve those of the
	// current one.
	mContext = AKUCurrentContext();
	LiveInstances().push_back(this);
}

KIVOWebViewIOS::~KIVOWebViewIOS() {
	// a view held only in a local goes with the next collection, its page
	// unloaded and nothing said; not so at the end of the run (no runtime)
	if (mWebView && mWebView->IsLoading() && IsCollected() && KIVOLuaRuntime::Find()) {
		KIVOLogPrintf("KIVOWebViewIOS: a web view was collected while its page was loading, so the page is dropped: "
					  "keep a reference to the view (a global or a field) while it is in use\n");
	}
	std::vector<KIVOWebViewIOS*>& instances = LiveInstances();
	// Once off the list, the object is skipped by an UpdateAll that still has it in its copy.
	instances.erase(std::remove(instances.begin(), instances.end(), this), instances.end());
	TakeDownWebView();
	// Cuts the delegate's pointer to this object before the object is gone; from then on the
	// delegate lets loads go by itself.
	mWebViewDelegate->Detach();
}

KIVOLuaClass* KIVOWebViewIOS::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOWebViewIOS>::Get();
}

void KIVOWebViewIOS::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOWebViewIOS>::Get()->FinishRegistration();
}

void KIVOWebViewIOS::FillClassTable(KIVOLuaState& state) {
	const struct {
		const char* name;
		uint32_t value;
	} constants[] = {
		{"DID_FAIL_LOAD_WITH_ERROR", DID_FAIL_LOAD_WITH_ERROR},
		{"SHOULD_START_LOAD_WITH_REQUEST", SHOULD_START_LOAD_WITH_REQUEST},
		{"WEB_VIEW_DID_FINISH_LOAD", WEB_VIEW_DID_FINISH_LOAD},
		{"WEB_VIEW_DID_START_LOAD", WEB_VIEW_DID_START_LOAD},
		{"MESSAGE_FROM_JS", MESSAGE_FROM_JS},
		{"NAVIGATION_LINK_CLICKED", NAVIGATION_LINK_CLICKED},
		{"NAVIGATION_FORM_SUBMIT", NAVIGATION_FORM_SUBMIT},
		{"NAVIGATION_BACK_FORWARD", NAVIGATION_BACK_FORWARD},
		{"NAVIGATION_RELOAD", NAVIGATION_RELOAD},
		{"NAVIGATION_FORM_RESUBMIT", NAVIGATION_FORM_RESUBMIT},
		{"NAVIGATION_OTHER", NAVIGATION_OTHER},
	};
	for (const auto& constant : constants) state.SetField(-1, constant.name, constant.value);
	const luaL_Reg functions[] = {
		{"openUrlInSafari", _openUrlInSafari},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVOWebViewIOS::FillInterfaceTable(KIVOLuaState& state) {
	KIVOInstanceEventSource::FillInterfaceTable(state);
	// Scripts call the methods by exactly these strings, the capital L in
	// setAllowsInlineMediaPLayback included.
	const luaL_Reg methods[] = {
		{"canGoBack", _canGoBack},
		{"canGoForward", _canGoForward},
		{"clickBack", _clickBack},
		{"clickForward", _clickForward},
		{"clickRefresh", _clickRefresh},
		{"clickStop", _clickStop},
		{"closeWebView", _closeWebView},
		{"getAllowsInlineMediaPlayback", _getAllowsInlineMediaPlayback},
		{"getCurrentRequest", _getCurrentRequest},
		{"getMediaPlaybackRequiresAction", _getMediaPlaybackRequiresAction},
		{"getScalesPageToFit", _getScalesPageToFit},
		{"hasToolBar", _hasToolBar},
		{"hideWebView", _hideWebView},
		{"initWebView", _initWebView},
		{"isHidden", _isHidden},
		{"isLoading", _isLoading},
		{"loadData", _loadData},
		{"loadHTML", _loadHTML},
		{"loadRequest", _loadRequest},
		{"runJavaScript", _runJavaScript},
		{"sendMessageToJs", _sendMessageToJs},
		{"setAllowsInlineMediaPLayback", _setAllowsInlineMediaPlayback},
		{"setMediaPlaybackRequiresAction", _setMediaPlaybackRequiresAction},
		{"setScalesPageToFit", _setScalesPageToFit},
		{"show", _show},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOWebViewIOS::InitWebView(int x, int y, int width, int height, bool hidden) {
	// A second call replaces the view, and the old one goes even when no new one can be made.
	TakeDownWebView();
	const AKUIosApplication* application = Application();
	const WebViewModule* module = application && application->windowed ? PlatformWebView() : nullptr;
	if (!module || !module->startGtk()) {
		// Shared by all instances, so the message comes once in a process however many views
		// scripts ask for.
		static bool told = false;
		// in a window, only the layer can be missing: its reason and where it was looked for are on standard error
		if (!told) {
			KIVOLogPrintf(application && application->windowed && !module
					? "KIVOWebViewIOS: the web view layer is not available; web views are not made\n"
					: "KIVOWebViewIOS: no window system here; web views are not made\n");
		}
		told = true;
		return;
	}
	// This is never reset: closing the last view still leaves the loop turning through the module.
	gGtk = module;
	// The origin stays 0, 0 when the application offers no way to ask for it.
	int originX = 0;
	int originY = 0;
	if (application->windowOrigin) application->windowOrigin(originX, originY);
	WebViewFrame frame;
	frame.x = x;
	frame.y = y;
	frame.width = width;
	frame.height = height;
	WebViewStorage storage;
	storage.dataDirectory = AKUIosWebDataDirectory(*application);
	storage.cacheDirectory = AKUIosWebCacheDirectory(*application);
	// The callback keeps a bare pointer to this object. It holds because the destructor takes the
	// web view down, so the pointer must not be given to anything that lives longer.
	KIVOWebViewIOS* self = this;
	mWebView.reset(module->newWebView(frame, mHasToolBar, originX, originY, storage, mWebViewDelegate.get(),
		[self](const STLString& data) { self->QueueEvent(MESSAGE_FROM_JS, data); }));
	// The hidden argument rules the tool bar only when there is one; otherwise the flag keeps what
	// hideWebView or an earlier view left in it.
	if (mHasToolBar) mToolBarHidden = hidden;
	mWebView->SetToolBarHidden(mToolBarHidden);
	// Page scaling and the media setting start from these values with each new view, whatever a
	// script set on the one before.
	mScalesPageToFit = true;
	mWebView->SetMediaPlaybackRequiresAction(true);
	KIVOLogPrintf("NSLog works webview setup\n");
	mWebView->SetHidden(hidden);
}

void KIVOWebViewIOS::TakeDownWebView() {
	// decisions waiting for a listener are answered now: WebKit waits for them
	for (PendingEvent& event : mPending) {
		// False cancels the load, since the page it belongs to is going away.
		if (event.decision) event.decision->Answer(false);
	}
	// Events without a decision are dropped unheard, so a listener gets no news of a view that has
	// been closed or replaced.
	mPending.clear();
	if (!mWebView) return;
	mWebView->StopLoading();
	mWebView.reset();
}

void KIVOWebViewIOS::CloseWebView() {
	TakeDownWebView();
}

void KIVOWebViewIOS::HideWebView() {
	mToolBarHidden = true;
	if (!mWebView) return;
	mWebView->SetHidden(true);
	mWebView->SetToolBarHidden(true);
}

void KIVOWebViewIOS::ShowWebView() {
	// Only a view with a tool bar brings its bar back; without one the flag is left alone.
	if (mHasToolBar) mToolBarHidden = false;
	if (!mWebView) return;
	mWebView->SetHidden(false);
	mWebView->SetToolBarHidden(mToolBarHidden);
}

void KIVOWebViewIOS::DoneButtonPressed() {
	// Done only hides: the page stays loaded and show brings it back, while closeWebView is what
	// ends it.
	HideWebView();
}

void KIVOWebViewIOS::QueueEvent(uint32_t eventID, const STLString& text) {
	// These two events pass their text on even when it is empty, so an empty message still arrives
	// as a second argument; start and finish pass the view alone.
	const bool hasText = eventID == DID_FAIL_LOAD_WITH_ERROR || eventID == MESSAGE_FROM_JS;
	mPending.push_back(PendingEvent {eventID, text, hasText, 0, nullptr});
}

void KIVOWebViewIOS::QueueShouldStart(std::shared_ptr<WebViewDecision> decision, const char* url, int navigationType) {
	// hasText tells a null URL from an empty one, and the listener then gets nil for it. The
	// decision moves into the queue and is answered when the event is delivered or the view is
	// taken down.
	mPending.push_back(PendingEvent {SHOULD_START_LOAD_WITH_REQUEST, url ? url : "", url != nullptr, navigationType,
		std::move(decision)});
}

void KIVOWebViewIOS::TurnMainContext() {
	// Until a first web view is made, the plain GLib context is turned. After that the module's
	// iterate takes its place, and the game's drawing context has to be restored behind it.
	if (!gGtk) return TurnGLibMainContext();
	gGtk->iterate();
	gGtk->restoreGameContext();
}

bool KIVOWebViewIOS::HoldsFocus() {
	return gGtk && gGtk->anyHoldsFocus();
}

bool KIVOWebViewIOS::TookFocus() {
	return gGtk && gGtk->tookFocus();
}

bool KIVOWebViewIOS::LostFocus() {
	// SDL tells of focus it gains a fifth of a second late: by then a move
	// to the game's window shows there
	return gGtk && gGtk->lostFocus(300);
}

bool KIVOWebViewIOS::ShowsWindows() {
	// Stays true once a first view has been made, even when all of them are closed.
	return gGtk != nullptr;
}

void KIVOWebViewIOS::UpdateAll() {
	// GLib was turned in this loop turn already (TurnMainContext)
	if (!gGtk) return;
	// Without a runtime there is no listener to tell, but the game still needs its context back.
	if (!KIVOLuaRuntime::Find()) {
		gGtk->restoreGameContext();
		return;
	}
	const AKUContext* context = AKUCurrentContext();
	// a listener may close or collect any of them
	const std::vector<KIVOWebViewIOS*> instances = LiveInstances();
	for (KIVOWebViewIOS* instance : instances) {
		const std::vector<KIVOWebViewIOS*>& live = LiveInstances();
		// The live list is read afresh for each pointer, and one that is no longer on it is
		// skipped without being touched. An instance that a listener creates is not in the copy
		// and has its turn on the next call.
		if (std::find(live.begin(), live.end(), instance) == live.end()) continue;
		if (instance->mContext == context) instance->DeliverEvents();
	}
	// the frame is drawn next, into the game's own context
	gGtk->restoreGameContext();
}

void KIVOWebViewIOS::DeliverEvents() {
	while (!mPending.empty()) {
		// The event leaves the queue before its listener runs, because the listener may close the
		// view and so clear mPending. Its decision is then out of the take-down's reach and is
		// left for Deliver to answer. Events queued meanwhile are delivered by the same loop.
		PendingEvent event = std::move(mPending.front());
		mPending.pop_front();
		Deliver(event);
	}
}

// Calls the listener with the view and what the event carries. Having no listener lets a load go,
// while a listener that returns nothing, nil or false cancels it; 0 is true in Lua and lets it go.
void KIVOWebViewIOS::Deliver(PendingEvent& event) {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	if (!FetchListenerAndSelf(event.eventID, state)) {
		// without a listener every load goes
		if (event.decision) event.decision->Answer(true);
		return;
	}
	if (event.eventID == MESSAGE_FROM_JS) KIVOLogPrintf("KIVOWebViewIOS: a message from the bridge's handler\n");
	// The view itself is already on the stack above the listener, so the count begins at 1.
	int arguments = 1;
	if (event.eventID == SHOULD_START_LOAD_WITH_REQUEST) {
		if (event.hasText) {
			state.Push(event.text.c_str());
		} else {
			state.Push();
		}
		state.Push(static_cast<int32_t>(event.navigationType));
		// The view, the URL or nil, and the navigation type.
		arguments = 3;
	} else if (event.hasText) {
		// Pushed with its length, so a message that contains NULs arrives whole.
		lua_pushlstring(state, event.text.data(), event.text.size());
		arguments = 2;
	}
	if (!event.decision) {
		state.ProtectedCall(arguments, 0);
		return;
	}
	// the listener's answer by Lua truth; nothing returned (or an error) cancels
	const bool go = state.ProtectedCall(arguments, 1) == 0 && lua_toboolean(state, -1);
	// Reached after a script error too, so the waiting load is not left open.
	event.decision->Answer(go);
}

// Gives null both for arguments that do not fit and for a missing web view, so callers need one
// test before they use mWebView.
KIVOWebViewIOS* KIVOWebViewIOS::SetupWithView(KIVOLuaState& state, const char* signature) {
	KIVOWebViewIOS* self = KIVOLogMgr::LuaSetup<KIVOWebViewIOS>(state, signature);
	return self && self->mWebView ? self : nullptr;
}

int KIVOWebViewIOS::_initWebView(lua_State* L) {
	KIVOLuaState state(L);
	KIVOWebViewIOS* self = KIVOLogMgr::LuaSetup<KIVOWebViewIOS>(state, "U");
	if (!self) return 0;
	// The signature covers only the object, so the rest is read leniently: missing numbers are 0,
	// and a missing last argument makes the view visible.
	self->InitWebView(ReadInt(state, 2), ReadInt(state, 3), ReadInt(state, 4), ReadInt(state, 5), lua_toboolean(L, 6));
	return 0;
}

int KIVOWebViewIOS::_hasToolBar(lua_State* L) {
	KIVOLuaState state(L);
	KIVOWebViewIOS* self = KIVOLogMgr::LuaSetup<KIVOWebViewIOS>(state, "U");
	// Only stores the flag. InitWebView reads it when it makes the view, so scripts have to call
	// this before initWebView for the bar to appear or go.
	if (self) self->mHasToolBar = lua_toboolean(L, 2);
	return 0;
}

int KIVOWebViewIOS::_closeWebView(lua_State* L) {
	KIVOLuaState state(L);
	if (KIVOWebViewIOS* self = KIVOLogMgr::LuaSetup<KIVOWebViewIOS>(state, "U")) self->CloseWebView();
	return 0;
}

int KIVOWebViewIOS::_hideWebView(lua_State* L) {
	KIVOLuaState state(L);
	if (KIVOWebViewIOS* self = KIVOLogMgr::LuaSetup<KIVOWebViewIOS>(state, "U")) self->HideWebView();
	return 0;
}

int KIVOWebViewIOS::_show(lua_State* L) {
	KIVOLuaState state(L);
	if (KIVOWebViewIOS* self = KIVOLogMgr::LuaSetup<KIVOWebViewIOS>(state, "U")) self->ShowWebView();
	return 0;
}

int KIVOWebViewIOS::_loadRequest(lua_State* L) {
	KIVOLuaState state(L);
	if (KIVOWebViewIOS* self = SetupWithView(state, "US")) self->mWebView->LoadRequest(lua_tostring(L, 2));
	return 0;
}

int KIVOWebViewIOS::_loadHTML(lua_State* L) {
	KIVOLuaState state(L);
	KIVOWebViewIOS* self = SetupWithView(state, "US");
	if (!self) return 0;
	// The base address is optional; anything but a real string is passed on as null.
	const char* base = lua_type(L, 3) == LUA_TSTRING ? lua_tostring(L, 3) : nullptr;
	self->mWebView->LoadHTML(lua_tostring(L, 2), base);
	return 0;
}

int KIVOWebViewIOS::_loadData(lua_State*) {
	return 0;
}

int KIVOWebViewIOS::_runJavaScript(lua_State* L) {
	KIVOLuaState state(L);
	KIVOWebViewIOS* self = KIVOLogMgr::LuaSetup<KIVOWebViewIOS>(state, "US");
	if (!self) return 0;
	if (!self->mWebView) {
		// Nil is also the answer when the script runs out of time; a script that finishes gives a
		// string, possibly an empty one.
		state.Push();
		return 1;
	}
	// the result, held here, is pushed protected (see KIVOLuaProtectedStep)
	KIVOLuaProtectedStep step(L);
	{
		// Lives only inside this block and so is destroyed before step.Return(). Pushing a string
		// can raise a Lua memory error, which is why the push goes through Run.
		STLString result;
		const bool finished = self->mWebView->EvaluateScript(lua_tostring(L, 2), SCRIPT_LIMIT_SECONDS, result);
		if (!finished) {
			KIVOLogPrintf("KIVOWebViewIOS: the page's script did not finish within %g seconds\n", SCRIPT_LIMIT_SECONDS);
		}
		step.Run([L, finished, &result] {
			if (finished) {
				lua_pushlstring(L, result.data(), result.size());
			} else {
				lua_pushnil(L);
			}
			return 1;
		});
	}
	return step.Return();
}

int KIVOWebViewIOS::_sendMessageToJs(lua_State* L) {
	KIVOLuaState state(L);
	KIVOWebViewIOS* self = KIVOLogMgr::LuaSetup<KIVOWebViewIOS>(state, "US");
	if (!self) return 0;
	KIVOLogPrintf("KIVOWebViewIOS::_sendMessageToJs\n");
	if (!self->mWebView) {
		KIVOLogPrintf("KIVOWebViewIOS: no bridge; the message is not sent\n");
		return 0;
	}
	size_t length = 0;
	// Read with its length, so a message with NULs inside is sent whole.
	const char* text = lua_tolstring(L, 2, &length);
	self->mWebView->Send(STLString(text, length));
	return 0;
}

int KIVOWebViewIOS::_getCurrentRequest(lua_State* L) {
	KIVOLuaState state(L);
	KIVOWebViewIOS* self = KIVOLogMgr::LuaSetup<KIVOWebViewIOS>(state, "U");
	if (!self) return 0;
	// the address, held here, is pushed protected (see KIVOLuaProtectedStep)
	KIVOLuaProtectedStep step(L);
	{
		// A missing web view and a view without an address both end as nil.
		const STLString url = self->mWebView ? self->mWebView->CurrentURL() : STLString();
		step.Run([L, &url] {
			if (url.empty()) {
				lua_pushnil(L);
			} else {
				lua_pushstring(L, url.c_str());
			}
			return 1;
		});
	}
	return step.Return();
}

namespace {

// the boolean query's answer; false without a web view
template <typename Query>
int PushQuery(lua_State* L, Query query) {
	KIVOLuaState state(L);
	KIVOWebViewIOS* self = KIVOLogMgr::LuaSetup<KIVOWebViewIOS>(state, "U");
	if (!self) return 0;
	// The query runs only when there is a web view, so the lambdas below may use mWebView
	// untested. When the object itself does not pass the check, the script gets no value at all,
	// not false.
	state.Push(self->HasWebView() && query(*self));
	return 1;
}

// an operation on the web view; nothing without one
template <typename Operation>
int OnWebView(lua_State* L, Operation operation) {
	KIVOLuaState state(L);
	KIVOWebViewIOS* self = KIVOLogMgr::LuaSetup<KIVOWebViewIOS>(state, "U");
	// As in PushQuery, the test here is what lets the operations use mWebView directly.
	if (self && self->HasWebView()) operation(*self);
	return 0;
}

} // namespace

int KIVOWebViewIOS::_canGoBack(lua_State* L) {
	// A lambda written inside a member function may reach the private mWebView, which PushQuery
	// itself may not; that one asks HasWebView instead.
	return PushQuery(L, [](KIVOWebViewIOS& self) { return self.mWebView->CanGoBack(); });
}

int KIVOWebViewIOS::_canGoForward(lua_State* L) {
	return PushQuery(L, [](KIVOWebViewIOS& self) { return self.mWebView->CanGoForward(); });
}

int KIVOWebViewIOS::_isHidden(lua_State* L) {
	return PushQuery(L, [](KIVOWebViewIOS& self) { return self.mWebView->IsHidden(); });
}

int KIVOWebViewIOS::_isLoading(lua_State* L) {
	return PushQuery(L, [](KIVOWebViewIOS& self) { return self.mWebView->IsLoading(); });
}

int KIVOWebViewIOS::_getAllowsInlineMediaPlayback(lua_State* L) {
	// This flag and the page scaling are kept in this object, while the media setting is asked of
	// the web view.
	return PushQuery(L, [](KIVOWebViewIOS& self) { return self.mAllowsInlineMediaPlayback; });
}

int KIVOWebViewIOS::_getMediaPlaybackRequiresAction(lua_State* L) {
	return PushQuery(L, [](KIVOWebViewIOS& self) { return self.mWebView->GetMediaPlaybackRequiresAction(); });
}

int KIVOWebViewIOS::_getScalesPageToFit(lua_State* L) {
	return PushQuery(L, [](KIVOWebViewIOS& self) { return self.mScalesPageToFit; });
}

int KIVOWebViewIOS::_setAllowsInlineMediaPlayback(lua_State* L) {
	// The argument is still on the Lua stack when the lambda runs; a missing one reads as false.
	return OnWebView(L, [L](KIVOWebViewIOS& self) { self.mAllowsInlineMediaPlayback = lua_toboolean(L, 2); });
}

int KIVOWebViewIOS::_setMediaPlaybackRequiresAction(lua_State* L) {
	return OnWebView(L, [L](KIVOWebViewIOS& self) { self.mWebView->SetMediaPlaybackRequiresAction(lua_toboolean(L, 2)); });
}

int KIVOWebViewIOS::_setScalesPageToFit(lua_State* L) {
	return OnWebView(L, [L](KIVOWebViewIOS& self) { self.mScalesPageToFit = lua_toboolean(L, 2); });
}

int KIVOWebViewIOS::_clickBack(lua_State* L) {
	return OnWebView(L, [](KIVOWebViewIOS& self) { self.mWebView->GoBack(); });
}

int KIVOWebViewIOS::_clickForward(lua_State* L) {
	return OnWebView(L, [](KIVOWebViewIOS& self) { self.mWebView->GoForward(); });
}

int KIVOWebViewIOS::_clickRefresh(lua_State* L) {
	return OnWebView(L, [](KIVOWebViewIOS& self) { self.mWebView->Reload(); });
}

int KIVOWebViewIOS::_clickStop(lua_State* L) {
	// Only the loading stops: the view stays, and events already queued are still delivered.
	return OnWebView(L, [](KIVOWebViewIOS& self) { self.mWebView->StopLoading(); });
}

int KIVOWebViewIOS::_openUrlInSafari(lua_State* L) {
	KIVOLuaState state(L);
	// A function of the class, not of a view: the URL is argument 1, with no object before it.
	if (!KIVOLogMgr::CheckLuaSignature(state, "S")) return 0;
	const char* url = state.ReadValue<const char*>(1, "");
	// An empty address is dropped without a word to the script.
	if (*url) KIVOBrowserIOS::OpenURL(url);
	return 0;
}
