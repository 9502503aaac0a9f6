/*
 * Carries JSON messages between the game and a page's script, both ways, matching answers to
 * questions by id. Outgoing envelopes pass through SendEnvelope, which holds them until the first
 * finished load, and then Dispatch, which runs them as script. Incoming ones pass from
 * ScriptMessage through HandOver to Receive, which picks a stored callback or a handler. The page
 * half holds messages too, until the page calls init. The signal and the replies keep a bare
 * pointer to the bridge, so a reply must not be called after the bridge is gone.
 */
#include "platform/webview/WebViewBridge.h"

#include "qx-vfs/QXLogOut.h"

#include <jansson.h>
#include <webkit2/webkit2.h>

namespace {

// The page script spells this name out as messageHandlers.kivoBridge, so the two must change
// together.
const char* const kHandlerName = "kivoBridge";
const char* const kCallbackPrefix = "kivo_cb_";
// the most of a message a log line shows
const int kLoggedLength = 500;

// An answer carries as responseId the callbackId of the message it answers. post wraps each
// message in an array of one, the form HandOver expects. Messages collect in early until init sets
// it to null and dispatches them in order. A reply of undefined is sent as null, because
// JSON.stringify would leave the member out.
const char* const kPageScript = R"JS((function () {
	if (window.KivoBridge) return;
	var handOver = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kivoBridge;
	var handlers = {};
	var callbacks = {};
	var nextCallback = 1;
	var defaultHandler = null;
	// messages from the game before the page named its handler
	var early = [];

	function post(message) {
		if (handOver) handOver.postMessage(JSON.stringify([message]));
	}
	function send(message, callback) {
		if (callback) {
			var id = "page_cb_" + (nextCallback++);
			callbacks[id] = callback;
			message.callbackId = id;
		}
		post(message);
	}
	function dispatch(message) {
		if (message.responseId) {
			var callback = callbacks[message.responseId];
			delete callbacks[message.responseId];
			if (callback) callback(message.responseData);
			return;
		}
		var reply = function () {};
		if (message.callbackId) {
			var id = message.callbackId;
			reply = function (data) { post({ responseId: id, responseData: data === undefined ? null : data }); };
		}
		var handler = message.handlerName ? handlers[message.handlerName] : defaultHandler;
		if (handler) handler(message.data, reply);
		else if (window.console) console.log("KivoBridge: no handler for a message");
	}
	window.KivoBridge = {
		init: function (handler) {
			defaultHandler = handler;
			var waiting = early;
			early = null;
			for (var i = 0; i < waiting.length; i++) dispatch(waiting[i]);
		},
		send: function (data, callback) { send({ data: data }, callback); },
		registerHandler: function (name, handler) { handlers[name] = handler; },
		callHandler: function (name, data, callback) { send({ handlerName: name, data: data }, callback); },
		_receive: function (json) {
			var message = JSON.parse(json);
			if (early) early.push(message);
			else dispatch(message);
		}
	};
})();)JS";

void ScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
	JSCValue* value = webkit_javascript_result_get_js_value(result);
	WebViewBridge* bridge = static_cast<WebViewBridge*>(data);
	// A value that is not a string is handed over as null, so that HandOver does the warning and
	// dropping in one place.
	if (!value || !jsc_value_is_string(value)) {
		bridge->HandOver(nullptr);
		return;
	}
	// The string is a new one that must be freed with g_free; HandOver is done with it when it
	// returns.
	char* text = jsc_value_to_string(value);
	bridge->HandOver(text);
	g_free(text);
}

} // namespace

STLString WebViewBridge::DumpJSON(json_t* value) {
	// JSON_ENCODE_ANY lets bare strings, numbers and null through; without it jansson writes only
	// arrays and objects.
	char* text = json_dumps(value, JSON_ENCODE_ANY | JSON_COMPACT);
	STLString out = text ? text : "null";
	// the text comes from jansson's allocator, which the engine may have set
	json_malloc_t allocate = nullptr;
	json_free_t release = nullptr;
	json_get_alloc_funcs(&allocate, &release);
	if (text) release(text);
	return out;
}

STLString WebViewBridge::EscapeForScript(const STLString& json) {
	STLString out;
	out.reserve(json.size() + json.size() / 8);
	for (size_t k = 0; k < json.size(); ++k) {
		// The text {"a":"it's"} becomes {\"a\":\"it\'s\"}. The script engine undoes this layer
		// when it reads the literal, so JSON.parse gets the original text.
		const char c = json[k];
		const unsigned char byte = static_cast<unsigned char>(c);
		// U+2028 and U+2029 end a line inside a script string
		if (byte == 0xE2 && k + 2 < json.size() && static_cast<unsigned char>(json[k + 1]) == 0x80 &&
			(static_cast<unsigned char>(json[k + 2]) == 0xA8 || static_cast<unsigned char>(json[k + 2]) == 0xA9)) {
			out += static_cast<unsigned char>(json[k + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
			// Two of the three bytes are skipped here and the loop's own step takes the third.
			k += 2;
			continue;
		}
		switch (c) {
		// Backslashes are doubled so that JSON's own escapes survive the script literal and are
		// left for JSON.parse.
		case '\\': out += "\\\\"; break;
		case '"': out += "\\\""; break;
		case '\'': out += "\\'"; break;
		case '\n': out += "\\n"; break;
		case '\r': out += "\\r"; break;
		case '\f': out += "\\f"; break;
		default: out += c; break;
		}
	}
	return out;
}

const char* WebViewBridge::PageScript() {
	return kPageScript;
}

WebViewBridge::WebViewBridge(WebViewWindow& window, WebViewListener* delegate, Handler defaultHandler) :
	mWindow(window), mDelegate(delegate), mDefaultHandler(std::move(defaultHandler)) {
	mContent = webkit_web_view_get_user_content_manager(window.View());
	// The bridge takes its own reference, so the destructor can still use the content manager if
	// the view has let go of it.
	g_object_ref(mContent);
	STLString signal = STLString("script-message-received::") + kHandlerName;
	// Connected before the handler is registered, so that no message can arrive with nobody
	// listening.
	mMessageHandler = g_signal_connect(mContent, signal.c_str(), G_CALLBACK(ScriptMessage), this);
	webkit_user_content_manager_register_script_message_handler(mContent, kHandlerName);
	// Top frame only: a frame inside the page gets no KivoBridge. Injection at document start puts
	// it there before the page's own scripts run.
	WebKitUserScript* script = webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
		WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
	webkit_user_content_manager_add_script(mContent, script);
	webkit_user_script_unref(script);
	window.SetListener(this);
}

WebViewBridge::~WebViewBridge() {
	// The window and the signal are cut off before the members go, so neither can call into a
	// bridge half destroyed.
	mWindow.SetListener(nullptr);
	g_signal_handler_disconnect(mContent, mMessageHandler);
	webkit_user_content_manager_unregister_script_message_handler(mContent, kHandlerName);
	// This clears all user scripts of the content manager, including one that other code had added
	// to it.
	webkit_user_content_manager_remove_all_scripts(mContent);
	g_object_unref(mContent);
}

void WebViewBridge::Log(const char* what, const STLString& text) const {
	if (!mLogging) return;
	// The precision counts bytes, so a long message may be cut inside a UTF-8 character.
	QXLogOut::Print("WebViewBridge %s: %.*s\n", what, kLoggedLength, text.c_str());
}

void WebViewBridge::Send(const STLString& text, Callback callback) {
	json_t* envelope = json_object();
	// The length is passed on, so zero bytes in the text are kept. Text that is not UTF-8 gives
	// null, and the envelope then goes out without "data".
	json_object_set_new(envelope, "data", json_stringn(text.data(), text.size()));
	if (callback) {
		// The first id is kivo_cb_1 and the number only grows, so a late answer cannot reach a
		// newer callback. The entry stays until the page answers.
		const STLString id = kCallbackPrefix + std::to_string(mNextCallbackID++);
		mCallbacks[id] = std::move(callback);
		json_object_set_new(envelope, "callbackId", json_string(id.c_str()));
	}
	SendEnvelope(DumpJSON(envelope));
	json_decref(envelope);
}

void WebViewBridge::RegisterHandler(const STLString& name, Handler handler) {
	// A second handler under the same name replaces the first.
	mHandlers[name] = std::move(handler);
}

void WebViewBridge::SendEnvelope(const STLString& envelope) {
	if (!mReady) {
		mWaiting.push_back(envelope);
		return;
	}
	Dispatch(envelope);
}

void WebViewBridge::Dispatch(const STLString& envelope) {
	Log("SEND", envelope);
	// The envelope sits between single quotes, which is why it must pass through EscapeForScript
	// first.
	mWindow.RunScript("KivoBridge._receive('" + EscapeForScript(envelope) + "');");
}

void WebViewBridge::HandOver(const char* text) {
	Log("RCVD", text ? text : "(not text)");
	json_error_t error;
	json_t* queue = text ? json_loads(text, JSON_DECODE_ANY, &error) : nullptr;
	// JSON_DECODE_ANY also lets a bare value parse, so this test refuses it, along with null for
	// text that did not parse.
	if (!json_is_array(queue)) {
		QXLogOut::Print("WebViewBridge: WARNING: the page's messages are not a JSON array; dropped\n");
		if (queue) json_decref(queue);
		return;
	}
	for (size_t k = 0; k < json_array_size(queue); ++k) {
		// The reference is borrowed from the queue, so the envelope and its strings last only
		// until the queue is released below.
		json_t* envelope = json_array_get(queue, k);
		if (!json_is_object(envelope)) {
			QXLogOut::Print("WebViewBridge: WARNING: a page message is not a JSON object; dropped\n");
			continue;
		}
		Receive(envelope);
	}
	json_decref(queue);
}

void WebViewBridge::Receive(void* value) {
	json_t* envelope = static_cast<json_t*>(value);
	json_t* data = json_object_get(envelope, "data");
	const char* responseId = json_string_value(json_object_get(envelope, "responseId"));
	if (responseId) {
		const auto found = mCallbacks.find(responseId);
		// An unknown id, or a second answer to the same question, ends here without a warning.
		if (found == mCallbacks.end()) return;
		// Moved out and erased before the call, so the callback may send again and change the map
		// without touching its own entry.
		const Callback callback = std::move(found->second);
		mCallbacks.erase(found);
		json_t* responseData = json_object_get(envelope, "responseData");
		callback(responseData ? DumpJSON(responseData) : "null");
		return;
	}
	const Handler* handler = &mDefaultHandler;
	if (const char* name = json_string_value(json_object_get(envelope, "handlerName"))) {
		const auto found = mHandlers.find(name);
		// A named message with no matching handler does not fall back to the default one.
		if (found == mHandlers.end()) {
			QXLogOut::Print("WebViewBridge: WARNING: no handler named %.64s; its message is dropped\n", name);
			return;
		}
		handler = &found->second;
	}
	// Calling an empty std::function throws, so without a handler the message ends here.
	if (!*handler) return;
	const char* callbackId = json_string_value(json_object_get(envelope, "callbackId"));
	// Does nothing when the page asked for no answer, so a handler can call its reply without
	// checking.
	Reply reply = [](const STLString&) {};
	if (callbackId) {
		const STLString id = callbackId;
		// The id is copied because the envelope is gone once HandOver returns, while a handler may
		// keep the reply and answer later.
		reply = [this, id](const STLString& responseJSON) {
			json_error_t error;
			json_t* responseData = json_loads(responseJSON.c_str(), JSON_DECODE_ANY, &error);
			json_t* answer = json_object();
			json_object_set_new(answer, "responseId", json_string(id.c_str()));
			// Response text that is not valid JSON reaches the page as null.
			json_object_set_new(answer, "responseData", responseData ? responseData : json_null());
			SendEnvelope(DumpJSON(answer));
			json_decref(answer);
		};
	}
	// The string "hi" arrives as hi without quotes and the number 5 as 5; a JSON null arrives as
	// null, but missing data as empty text.
	const STLString text =
		json_is_string(data) ? STLString(json_string_value(data), json_string_length(data)) : (data ? DumpJSON(data) : "");
	(*handler)(text, reply);
}

void WebViewBridge::OnStartLoad() {
	mDelegate->OnStartLoad();
}

void WebViewBridge::OnFinishLoad() {
	if (!mReady) {
		// Set before the queue is sent and not cleared again, so envelopes go straight out from
		// here on, also during later loads.
		mReady = true;
		std::vector<STLString> waiting;
		// Swapped out so that the loop walks a list nothing else can change. The delegate hears of
		// the load after these envelopes have been dispatched.
		waiting.swap(mWaiting);
		for (const STLString& envelope : waiting) Dispatch(envelope);
	}
	mDelegate->OnFinishLoad();
}

void WebViewBridge::OnFailLoad(const STLString& message) {
	mDelegate->OnFailLoad(message);
}

void WebViewBridge::OnShouldStart(std::shared_ptr<WebViewDecision> decision, const char* url, int navigationType) {
	mDelegate->OnShouldStart(std::move(decision), url, navigationType);
}

void WebViewBridge::OnDone() {
	mDelegate->OnDone();
}
