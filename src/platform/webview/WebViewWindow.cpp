/*
 * Runs WebKitGTK views in top-level GTK windows beside a game that draws with its own EGL context.
 * StartGtk comes first, while the game's context is current, since that is when the context is
 * recorded for RestoreGameContext. GTK and WebKit signals arrive only while GLib's main context is
 * turned, by Iterate or by the wait inside EvaluateScript, and the static callbacks pass them to
 * the WebViewListener given to SetListener. The recorded EGL context, the web contexts, the focus
 * times and the list of live windows are shared by all windows of the process.
 */
#include "platform/webview/WebViewWindow.h"
#include "platform/GLibMainContext.h"

#include <EGL/egl.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <map>
#include <string>
#include <mutex>
#include <vector>

namespace {

// GTK and WebKit draw with GL contexts of their own, in any call that
// shows, loads or iterates: the game's EGL context, current when GTK
// started, is made current again after them.
struct GameGLContext {
	EGLDisplay display = EGL_NO_DISPLAY;
	EGLContext context = EGL_NO_CONTEXT;
	EGLSurface draw = EGL_NO_SURFACE;
	EGLSurface read = EGL_NO_SURFACE;
};

GameGLContext& GameContext() {
	static GameGLContext game;
	return game;
}

// One web context per pair of storage folders, kept for the process: the
// views of a game share their storage, and WebKit's processes with it.
WebKitWebContext* ContextFor(const WebViewStorage& storage) {
	static std::map<std::pair<std::string, std::string>, WebKitWebContext*> contexts;
	// A new pair gets a null slot, and the reference lets the code below fill it in place. If
	// either folder is empty the storage is ephemeral, but the key still counts: ("a", "") and
	// ("", "") get separate contexts.
	WebKitWebContext*& context = contexts[std::make_pair(storage.dataDirectory, storage.cacheDirectory)];
	if (context) return context;
	WebKitWebsiteDataManager* manager = storage.dataDirectory.empty() || storage.cacheDirectory.empty()
		? webkit_website_data_manager_new_ephemeral()
		: webkit_website_data_manager_new("base-data-directory", storage.dataDirectory.c_str(), "base-cache-directory",
			  storage.cacheDirectory.c_str(), nullptr);
	context = webkit_web_context_new_with_website_data_manager(manager);
	// The web context holds its own reference to the manager, so ours can go; the reference to the
	// context itself is kept in the map.
	g_object_unref(manager);
	return context;
}

// the last focus news of the web views' windows, as GLib's monotonic time (0: none)
struct FocusNews {
	gint64 tookAt = 0;
	gint64 lostAt = 0;
};

FocusNews& Focus() {
	static FocusNews news;
	return news;
}

// Each piece of news clears the opposite one, so at most one of the two times is set. When focus
// moves from one web view's window to another, the second window's focus-in wipes the first one's
// loss, and LostFocus does not report it. Returning FALSE lets GTK's own focus handling run.
gboolean FocusChanged(GtkWidget*, GdkEventFocus* event, gpointer) {
	FocusNews& news = Focus();
	if (event->in) {
		news.tookAt = g_get_monotonic_time();
		news.lostAt = 0;
	} else {
		news.lostAt = g_get_monotonic_time();
		news.tookAt = 0;
	}
	return FALSE;
}

// The constructor adds a window and the destructor removes it, so the pointers here are to
// existing windows.
std::vector<const WebViewWindow*>& LiveWindows() {
	static std::vector<const WebViewWindow*> windows;
	return windows;
}

// a side GTK can make: at least one pixel
int Side(int side) {
	// For example, a frame 30 high under a 44-pixel tool bar leaves -14 for the web view, which
	// becomes 1.
	return side > 0 ? side : 1;
}

// Lives on the heap because the script may finish after EvaluateScript has returned.
// EvaluateScript deletes it if the result came in time; otherwise it sets abandoned and
// EvaluationFinished deletes it.
struct Evaluation {
	bool done = false;
	bool abandoned = false;
	bool timedOut = false;
	STLString result;
};

void EvaluationFinished(GObject* view, GAsyncResult* asyncResult, gpointer data) {
	Evaluation* evaluation = static_cast<Evaluation*>(data);
	GError* error = nullptr;
	JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), asyncResult, &error);
	if (evaluation->abandoned) {
		// the caller gave up waiting long ago
		if (value) g_object_unref(value);
		if (error) g_error_free(error);
		delete evaluation;
		return;
	}
	// A script that threw yields no value but an error, so the result stays empty and the
	// evaluation still counts as done.
	if (value && !jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
		char* text = jsc_value_to_string(value);
		if (text) evaluation->result = text;
		g_free(text);
	}
	if (value) g_object_unref(value);
	if (error) g_error_free(error);
	evaluation->done = true;
}

gboolean EvaluationTimedOut(gpointer data) {
	static_cast<Evaluation*>(data)->timedOut = true;
	// This destroys the timer source, which is why EvaluateScript must not remove it again after a
	// timeout.
	return G_SOURCE_REMOVE;
}

void LoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
	WebViewListener* listener = static_cast<WebViewListener*>(data);
	if (event == WEBKIT_LOAD_STARTED) listener->OnStartLoad();
	// WebKit also reports a finished load after a failed one, so OnFinishLoad can follow
	// OnFailLoad.
	if (event == WEBKIT_LOAD_FINISHED) listener->OnFinishLoad();
}

gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
	// a load stopped by a veto or by the next load is no failure of the page
	if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
		g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
		return TRUE;
	}
	static_cast<WebViewListener*>(data)->OnFailLoad(error && error->message ? error->message : "");
	// no error page: its load would read as the game's own
	return TRUE;
}

// WebKit's policy decision, answered once
class PolicyAnswer : public WebViewDecision {
public:
	// The extra reference keeps the decision alive after the signal handler returns, so the
	// listener can hold on to the answer and give it later.
	explicit PolicyAnswer(WebKitPolicyDecision* decision) : mDecision(decision) { g_object_ref(mDecision); }
	// A decision dropped without an answer is refused; after an earlier Answer this does nothing,
	// as mDecision is null by then.
	~PolicyAnswer() override { PolicyAnswer::Answer(false); }
	PolicyAnswer(const PolicyAnswer&) = delete;
	PolicyAnswer& operator=(const PolicyAnswer&) = delete;

	void Answer(bool go) override {
		if (!mDecision) return;
		if (go) {
			webkit_policy_decision_use(mDecision);
		} else {
			webkit_policy_decision_ignore(mDecision);
		}
		g_object_unref(mDecision);
		mDecision = nullptr;
	}

private:
	WebKitPolicyDecision* mDecision;
};

gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
	// Other kinds, such as new windows and responses, are left to WebKit's default handling.
	if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
	WebKitNavigationAction* action =
		webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
	WebKitURIRequest* request = webkit_navigation_action_get_request(action);
	const char* url = request ? webkit_uri_request_get_uri(request) : nullptr;
	const int navigationType = static_cast<int>(webkit_navigation_action_get_navigation_type(action));
	std::shared_ptr<WebViewDecision> answer(new PolicyAnswer(decision));
	static_cast<WebViewListener*>(data)->OnShouldStart(answer, url, navigationType);
	// TRUE tells WebKit the decision is being handled here, even if the listener has not answered
	// yet.
	return TRUE;
}

void DonePressed(GtkButton*, gpointer data) {
	static_cast<WebViewListener*>(data)->OnDone();
}

gboolean WindowClosed(GtkWidget*, GdkEvent*, gpointer data) {
	// closing the window is Done: it hides, it is not destroyed
	static_cast<WebViewListener*>(data)->OnDone();
	return TRUE;
}

} // namespace

bool WebViewWindow::StartGtk() {
	static bool started = false;
	static std::once_flag once;
	// Runs once: later calls return the first outcome, and a failed start is not tried again. The
	// EGL state is read before gtk_init_check, as GTK may change what is current.
	std::call_once(once, [] {
		GameGLContext& game = GameContext();
		game.display = eglGetCurrentDisplay();
		game.context = eglGetCurrentContext();
		game.draw = eglGetCurrentSurface(EGL_DRAW);
		game.read = eglGetCurrentSurface(EGL_READ);
		// the engine's locale stays as it is: Lua's numbers must not turn into "1,5"
		gtk_disable_setlocale();
		started = gtk_init_check(nullptr, nullptr);
	});
	return started;
}

void WebViewWindow::RestoreGameContext() {
	const GameGLContext& game = GameContext();
	// Does nothing if no context was current at StartGtk, or if StartGtk has not run yet.
	if (game.context != EGL_NO_CONTEXT) eglMakeCurrent(game.display, game.draw, game.read, game.context);
}

void WebViewWindow::Iterate() {
	TurnGLibMainContext();
}

// Reading the news consumes it, so a second call returns false until another focus-in arrives.
bool WebViewWindow::TookFocus() {
	FocusNews& news = Focus();
	const bool took = news.tookAt != 0;
	news.tookAt = 0;
	return took;
}

bool WebViewWindow::LostFocus(int settleMs) {
	FocusNews& news = Focus();
	// GLib's time is in microseconds. With settleMs 100 and a loss at 5000000, the loss is
	// reported from 5100000 on; until then it stays pending and a focus-in can still cancel it.
	if (news.lostAt == 0 || g_get_monotonic_time() - news.lostAt < static_cast<gint64>(settleMs) * 1000) return false;
	news.lostAt = 0;
	return true;
}

bool WebViewWindow::AnyHoldsFocus() {
	if (LiveWindows().empty()) return false;
	// Turning the main context may leave another GL context current, so the game's is restored at
	// once. The list is walked only afterwards, because callbacks run in that turn.
	Iterate();
	RestoreGameContext();
	for (const WebViewWindow* window : LiveWindows()) {
		if (gtk_widget_get_visible(window->mWindow) && gtk_window_is_active(GTK_WINDOW(window->mWindow))) return true;
	}
	return false;
}

// The bar takes its height from the top of the frame. A frame at y 100 with height 600 gives a bar
// at y 100, 44 high, and a web view at y 144, 556 high. Without a bar, barFrame is a default one.
void WebViewWindow::PlaceFrames(const WebViewFrame& frame, bool toolBar, WebViewFrame& webFrame, WebViewFrame& barFrame) {
	webFrame = frame;
	barFrame = WebViewFrame();
	if (!toolBar) return;
	webFrame.y = frame.y + TOOL_BAR_HEIGHT;
	webFrame.height = frame.height - TOOL_BAR_HEIGHT;
	barFrame.x = frame.x;
	barFrame.y = frame.y;
	barFrame.width = frame.width;
	barFrame.height = TOOL_BAR_HEIGHT;
}

WebViewWindow::WebViewWindow(const WebViewFrame& frame, bool toolBar, int originX, int originY,
	const WebViewStorage& storage) {
	WebViewFrame webFrame;
	WebViewFrame barFrame;
	PlaceFrames(frame, toolBar, webFrame, barFrame);

	mWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	// Our own reference keeps the pointer valid through gtk_widget_destroy until the destructor
	// releases it.
	g_object_ref_sink(mWindow);
	g_signal_connect(mWindow, "focus-in-event", G_CALLBACK(FocusChanged), nullptr);
	g_signal_connect(mWindow, "focus-out-event", G_CALLBACK(FocusChanged), nullptr);
	gtk_window_set_title(GTK_WINDOW(mWindow), "Kivo");
	gtk_window_set_resizable(GTK_WINDOW(mWindow), FALSE);
	gtk_window_move(GTK_WINDOW(mWindow), originX + frame.x, originY + frame.y);
	GtkWidget* layout = gtk_fixed_new();
	gtk_container_add(GTK_CONTAINER(mWindow), layout);

	if (toolBar) {
		mToolBar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
		gtk_widget_set_size_request(mToolBar, Side(barFrame.width), TOOL_BAR_HEIGHT);
		GtkWidget* done = gtk_button_new_with_label("Done");
		mDoneButton = done;
		gtk_box_pack_end(GTK_BOX(mToolBar), done, FALSE, FALSE, 4);
		gtk_widget_set_valign(done, GTK_ALIGN_CENTER);
		gtk_fixed_put(GTK_FIXED(layout), mToolBar, 0, 0);
		// The bar stays hidden, matching mToolBarHidden's initial value, until SetToolBarHidden
		// shows it. The button is shown already, so it appears together with the bar.
		gtk_widget_set_no_show_all(mToolBar, TRUE);
		gtk_widget_show(done);
	}
	mView = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(ContextFor(storage)));
	gtk_widget_set_size_request(GTK_WIDGET(mView), Side(webFrame.width), Side(webFrame.height));
	// Positions in the layout are relative to the window, so the frame's own y is taken off: 0
	// without a bar, 44 with one.
	gtk_fixed_put(GTK_FIXED(layout), GTK_WIDGET(mView), 0, webFrame.y - frame.y);
	gtk_widget_set_no_show_all(GTK_WIDGET(mView), TRUE);
	// Only the children are shown here; the window itself waits for UpdateWindowVisibility.
	gtk_widget_show(layout);
	gtk_widget_show(GTK_WIDGET(mView));
	LiveWindows().push_back(this);
}

WebViewWindow::~WebViewWindow() {
	std::vector<const WebViewWindow*>& live = LiveWindows();
	live.erase(std::remove(live.begin(), live.end(), this), live.end());
	// Disconnected before loading stops and the window is destroyed, so signals from either no
	// longer reach the listener.
	SetListener(nullptr);
	webkit_web_view_stop_loading(mView);
	gtk_widget_destroy(mWindow);
	g_object_unref(mWindow);
}

void WebViewWindow::SetListener(WebViewListener* listener) {
	// A handler id of 0 means not connected. The owner is kept beside the id because GLib needs
	// both to disconnect.
	for (size_t k = 0; k < kSignalCount; ++k) {
		if (mHandlers[k]) g_signal_handler_disconnect(mHandlerOwners[k], mHandlers[k]);
		mHandlers[k] = 0;
		mHandlerOwners[k] = nullptr;
	}
	// The raw pointer is also the signals' user data, so the listener must live until it is
	// replaced or this window is destroyed.
	mListener = listener;
	if (!listener) return;
	const struct {
		gpointer owner;
		const char* signal;
		GCallback callback;
	} signals[kSignalCount] = {
		{mView, "load-changed", G_CALLBACK(LoadChanged)},
		{mView, "load-failed", G_CALLBACK(LoadFailed)},
		{mView, "decide-policy", G_CALLBACK(DecidePolicy)},
		{mWindow, "delete-event", G_CALLBACK(WindowClosed)},
		{mDoneButton, "clicked", G_CALLBACK(DonePressed)},
	};
	for (size_t k = 0; k < kSignalCount; ++k) {
		// Without a tool bar there is no Done button, and its slot stays empty.
		if (!signals[k].owner) continue;
		mHandlerOwners[k] = signals[k].owner;
		mHandlers[k] = g_signal_connect(signals[k].owner, signals[k].signal, signals[k].callback, listener);
	}
}

void WebViewWindow::UpdateWindowVisibility() {
	// The window is needed while either part shows: a hidden web view with a visible tool bar
	// keeps it open.
	gtk_widget_set_visible(mWindow, !mHidden || (mToolBar && !mToolBarHidden));
}

void WebViewWindow::SetHidden(bool hidden) {
	mHidden = hidden;
	gtk_widget_set_visible(GTK_WIDGET(mView), !hidden);
	UpdateWindowVisibility();
}

// Without a tool bar only the flag changes. The web view keeps its place and size in either case.
void WebViewWindow::SetToolBarHidden(bool hidden) {
	mToolBarHidden = hidden;
	if (mToolBar) gtk_widget_set_visible(mToolBar, !hidden);
	UpdateWindowVisibility();
}

void WebViewWindow::LoadRequest(const char* url) {
	webkit_web_view_load_uri(mView, url);
}

void WebViewWindow::LoadHTML(const char* html, const char* baseUrl) {
	webkit_web_view_load_html(mView, html, baseUrl);
}

void WebViewWindow::GoBack() {
	webkit_web_view_go_back(mView);
}

void WebViewWindow::GoForward() {
	webkit_web_view_go_forward(mView);
}

void WebViewWindow::Reload() {
	webkit_web_view_reload(mView);
}

void WebViewWindow::StopLoading() {
	webkit_web_view_stop_loading(mView);
}

bool WebViewWindow::CanGoBack() const {
	return webkit_web_view_can_go_back(mView);
}

bool WebViewWindow::CanGoForward() const {
	return webkit_web_view_can_go_forward(mView);
}

bool WebViewWindow::IsLoading() const {
	return webkit_web_view_is_loading(mView);
}

STLString WebViewWindow::CurrentURL() const {
	const char* url = webkit_web_view_get_uri(mView);
	return url ? url : "";
}

void WebViewWindow::SetMediaPlaybackRequiresAction(bool requires) {
	webkit_settings_set_media_playback_requires_user_gesture(webkit_web_view_get_settings(mView), requires);
}

bool WebViewWindow::GetMediaPlaybackRequiresAction() const {
	return webkit_settings_get_media_playback_requires_user_gesture(webkit_web_view_get_settings(mView));
}

// Waits by turning the main context in place, so listener callbacks can run before this returns.
// The timer also wakes the blocking iteration, which bounds the wait when nothing else happens: a
// limit of 0.5 becomes 500 ms.
bool WebViewWindow::EvaluateScript(const char* script, double limitSeconds, STLString& result) {
	Evaluation* evaluation = new Evaluation();
	webkit_web_view_evaluate_javascript(mView, script, -1, nullptr, nullptr, nullptr, EvaluationFinished, evaluation);
	const guint timer = g_timeout_add(static_cast<guint>(limitSeconds * 1000.0), EvaluationTimedOut, evaluation);
	while (!evaluation->done && !evaluation->timedOut) g_main_context_iteration(nullptr, TRUE);
	// Checked before timedOut, so a result that arrives in the same turn as the timeout still
	// counts.
	if (!evaluation->done) {
		// the finish callback frees it whenever it comes
		evaluation->abandoned = true;
		return false;
	}
	if (!evaluation->timedOut) g_source_remove(timer);
	result = evaluation->result;
	delete evaluation;
	return true;
}

void WebViewWindow::RunScript(const STLString& script) {
	// With no callback given, the script's result and any error are discarded.
	webkit_web_view_evaluate_javascript(mView, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
		nullptr, nullptr, nullptr);
}
