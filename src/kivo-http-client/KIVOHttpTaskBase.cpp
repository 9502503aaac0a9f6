/*
 * Gives Lua scripts one HTTP task interface, whichever back end moves the bytes. A script sets the
 * request up, piece by piece or at once through httpGet or httpPost, and starts it with
 * RunBlocking or BeginAsync; IdleSelf refuses a start while a transfer is in flight. The response
 * code, headers and bytes are kept in the task for the getters. At the end CompleteRequest clears
 * the busy flag and calls the script's callback. The latch keeps a Lua reference to the task, and
 * DropLatchAndComplete gives it up just before completion.
 */
#include "kivo-http-client/KIVOHttpTaskBase.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOStream.h"
#include "kivo-util/KIVODataBuffer.h"
#include "kivo-util/KIVOXmlParser.h"

#include <algorithm>
#include <cstring>

namespace {

// Lends the bytes of the string or data buffer at the index to the action;
// false, with the action not run, for any other value (a userdata of another
// class is reported as a bad cast) and for a buffer this thread holds open.
template <typename ACTION>
bool WithDataBytes(KIVOLuaState& state, int index, ACTION action) {
	if (lua_type(state, index) == LUA_TUSERDATA) {
		KIVODataBuffer* buffer = state.GetLuaObject<KIVODataBuffer>(index, true);
		void* bytes = nullptr;
		size_t size = 0;
		// A failed lock leaves before the action and the unlock, so UnlockBytes only ever follows
		// a lock that was obtained.
		if (!buffer || !buffer->LockBytes(&bytes, &size)) return false;
		// The bytes are lent until UnlockBytes, so the action must take what it needs before it
		// returns.
		action(bytes, size);
		buffer->UnlockBytes();
		return true;
	}
	// The exact type is tested, since lua_isstring would accept numbers too: a number given as a
	// body is ignored.
	if (lua_type(state, index) == LUA_TSTRING) {
		size_t size = 0;
		const char* bytes = lua_tolstring(state, index, &size);
		action(bytes, size);
		return true;
	}
	return false;
}

} // namespace

KIVOHttpTaskBase::KIVOHttpTaskBase() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOHttpTaskBase::~KIVOHttpTaskBase() {
	mTargetStream.Set(*this, nullptr);
	mCallback.Reset();
	mLatch.Reset();
}

void KIVOHttpTaskBase::CopyResponseBytes(void* buffer, size_t size) {
	// Copies the smaller of the two sizes: with a 100-byte buffer and 40 response bytes, 40 are
	// copied and the other 60 keep their contents.
	const size_t count = std::min(size, static_cast<size_t>(mResponseBytes.Size()));
	// memcpy needs valid pointers even for a length of 0, and an empty response may have none.
	if (count) memcpy(buffer, mResponseBytes.Data(), count);
}

void KIVOHttpTaskBase::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "HTTP_GET", static_cast<uint32_t>(HTTP_GET));
	state.SetField(-1, "HTTP_HEAD", static_cast<uint32_t>(HTTP_HEAD));
	state.SetField(-1, "HTTP_POST", static_cast<uint32_t>(HTTP_POST));
	state.SetField(-1, "HTTP_PUT", static_cast<uint32_t>(HTTP_PUT));
	state.SetField(-1, "HTTP_DELETE", static_cast<uint32_t>(HTTP_DELETE));
}

void KIVOHttpTaskBase::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"getProgress", _getProgress},
		{"getResponseCode", _getResponseCode},
		{"getResponseHeader", _getResponseHeader},
		{"getSize", _getSize},
		{"getString", _getString},
		{"httpGet", _httpGet},
		{"httpPost", _httpPost},
		{"isBusy", _isBusy},
		{"parseXml", _parseXml},
		{"performAsync", _performAsync},
		{"performSync", _performSync},
		{"setCallback", _setCallback},
		{"setCookieDst", _setCookieDst},
		{"setCookieSrc", _setCookieSrc},
		{"setBody", _setBody},
		{"setFailOnError", _setFailOnError},
		{"setFollowRedirects", _setFollowRedirects},
		{"setHeader", _setHeader},
		{"setStream", _setStream},
		{"setTimeout", _setTimeout},
		{"setUrl", _setUrl},
		{"setUserAgent", _setUserAgent},
		{"setVerb", _setVerb},
		{"setVerbose", _setVerbose},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOHttpTaskBase::SetupGet(const char* url, const char* userAgent, bool verbose) {
	SetRequestUrl(url);
	SetHttpVerb(HTTP_GET);
	SetUserAgentText(userAgent);
	SetVerboseLog(verbose);
}

void KIVOHttpTaskBase::SetupPost(const char* url, const void* bytes, size_t size, const char* userAgent, bool verbose) {
	SetRequestUrl(url);
	SetHttpVerb(HTTP_POST);
	// The bytes are valid only during this call when they come from a locked data buffer, as in
	// _httpPost.
	SetRequestBody(bytes, size);
	SetUserAgentText(userAgent);
	SetVerboseLog(verbose);
}

void KIVOHttpTaskBase::CompleteRequest() {
	// Cleared first, so isBusy is false inside the callback, and also when there is no callback or
	// no open runtime to call it in.
	mBusy = false;
	if (!mCallback) return;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime || !runtime->IsOpen()) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	// The push order is the call's layout: the function, the task as first argument, then the
	// response code.
	if (!mCallback.PushValue(state) || !PushToLua(state)) return;
	state.Push(mResponseCode);
	state.ProtectedCall(2, 0);
}

void KIVOHttpTaskBase::LatchRetain() {
	// One latch serves one transfer; taking a second before LatchDrop would replace a reference
	// still in use.
	QX_ASSERT(!this->mLatch);
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime || !runtime->IsOpen()) return;
	CaptureSelf(mLatch);
}

void KIVOHttpTaskBase::LatchDrop() {
	mLatch.Reset();
}

void KIVOHttpTaskBase::DropLatchAndComplete(const std::function<void()>& complete) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (runtime && runtime->IsOpen()) {
		KIVOScopedLuaState state = runtime->ScopedState();
		// The task is put on the Lua stack before the latch goes, so the collector cannot free it
		// while complete is running. The latch is empty by the time complete runs, so a callback
		// that starts the task again meets the assertion in LatchRetain with no latch held.
		mLatch.PushValue(state);
		LatchDrop();
		complete();
	} else {
		LatchDrop();
		complete();
	}
}

void KIVOHttpTaskBase::SetTargetStream(KIVOStream* stream) {
	mTargetStream.Set(*this, stream);
}

void KIVOHttpTaskBase::SetCallback(KIVOLuaState& state, int index) {
	if (lua_isfunction(state, index)) {
		mCallback.Capture(*this, state, index);
	} else {
		mCallback.Reset();
	}
}

void KIVOHttpTaskBase::AddResponseHeader(const STLString& name, const STLString& value) {
	auto found = mResponseHeaders.find(name);
	if (found == mResponseHeaders.end()) {
		mResponseHeaders[name] = value;
	} else {
		// A header that arrives again is joined to the first with a comma and no space: "a" then
		// "b" is kept as "a,b".
		found->second += ",";
		found->second += value;
	}
}

KIVOHttpTaskBase* KIVOHttpTaskBase::IdleSelf(KIVOLuaState& state, const char* signature) {
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, signature);
	// Tests the transfer itself rather than mBusy. A null return covers both bad arguments and a
	// running transfer, and the starters then return without touching the request.
	if (self && self->IsInFlight()) {
		KIVOLogPrintf("%s: a transfer of this task is still in flight; start refused\n", self->TypeName());
		return nullptr;
	}
	return self;
}

int KIVOHttpTaskBase::_getProgress(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "U");
	if (!self) return 0;
	state.Push(self->mProgress);
	return 1;
}

int KIVOHttpTaskBase::_getResponseCode(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "U");
	if (!self) return 0;
	state.Push(self->mResponseCode);
	return 1;
}

int KIVOHttpTaskBase::_getResponseHeader(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "US");
	if (!self) return 0;
	auto found = self->mResponseHeaders.find(state.ReadValue<const char*>(2, ""));
	// An absent header gives nil, while one with an empty value gives an empty string.
	if (found == self->mResponseHeaders.end()) {
		state.Push();
	} else {
		state.Push(found->second.data(), found->second.size());
	}
	return 1;
}

int KIVOHttpTaskBase::_getSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "U");
	if (!self) return 0;
	state.Push(self->mResponseBytes.Size());
	return 1;
}

int KIVOHttpTaskBase::_getString(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "U");
	// An empty response gives no value here, whereas getSize reports 0 for it.
	if (!self || self->mResponseBytes.Size() == 0) return 0;
	state.Push(self->mResponseBytes.Data(), self->mResponseBytes.Size());
	return 1;
}

int KIVOHttpTaskBase::_httpGet(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = IdleSelf(state, "US");
	if (!self) return 0;
	self->SetupGet(state.ReadValue<const char*>(2, ""), state.ReadValue<const char*>(3, DEFAULT_AGENT_TEXT),
		state.ReadValue<bool>(4, false));
	if (state.ReadValue<bool>(5, false)) {
		self->RunBlocking();
	} else {
		self->BeginAsync();
	}
	return 0;
}

int KIVOHttpTaskBase::_httpPost(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = IdleSelf(state, "US");
	if (!self) return 0;
	// The signature checks only the task and the URL; the kind of the data at index 3 is left to
	// WithDataBytes.
	const char* url = state.ReadValue<const char*>(2, "");
	const char* userAgent = state.ReadValue<const char*>(4, DEFAULT_AGENT_TEXT);
	const bool verbose = state.ReadValue<bool>(5, false);
	const bool blocking = state.ReadValue<bool>(6, false);
	// data of any other kind keeps the earlier configuration
	WithDataBytes(state, 3, [&](const void* bytes, size_t size) { self->SetupPost(url, bytes, size, userAgent, verbose); });
	// The start goes ahead even if the data was unusable. SetupPost was then not run, so the new
	// URL, agent and verbose flag are not applied either.
	if (blocking) {
		self->RunBlocking();
	} else {
		self->BeginAsync();
	}
	return 0;
}

int KIVOHttpTaskBase::_isBusy(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "U");
	if (!self) return 0;
	state.Push(self->mBusy);
	return 1;
}

int KIVOHttpTaskBase::_parseXml(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "U");
	if (!self || self->mResponseBytes.Size() == 0) return 0;
	// the table is pushed protected (see KIVOLuaProtectedStep)
	KIVOLuaProtectedStep step(L);
	{
		// the response bytes are not terminated: TinyXML reads a terminated copy
		const STLString text(reinterpret_cast<const char*>(self->mResponseBytes.Data()), self->mResponseBytes.Size());
		// Both strings live in this inner block and are destroyed before step.Return is called,
		// because a Lua error raised by a jump would skip their destructors.
		STLString error;
		// c_str carries no length, so a zero byte in the response ends the document there.
		KIVOXmlParser::PushRootTable(step, state, text.c_str(), error);
	}
	// nil for a document nested too deeply: no value then
	if (step.Return() == 0 || lua_isnil(state, -1)) return 0;
	return 1;
}

int KIVOHttpTaskBase::_performAsync(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = IdleSelf(state, "U");
	if (!self) return 0;
	// Set before the start: a transfer that completes inside BeginAsync clears the flag, and
	// setting it afterwards would leave the task busy for good.
	self->mBusy = true;
	self->BeginAsync();
	return 0;
}

int KIVOHttpTaskBase::_performSync(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = IdleSelf(state, "U");
	if (!self) return 0;
	self->mBusy = true;
	self->RunBlocking();
	return 0;
}

int KIVOHttpTaskBase::_setCallback(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "UF");
	if (self) self->SetCallback(state, 2);
	return 0;
}

int KIVOHttpTaskBase::_setCookieDst(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "US");
	if (self) self->SetCookieFile(state.ReadValue<const char*>(2, ""));
	return 0;
}

int KIVOHttpTaskBase::_setCookieSrc(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "US");
	if (self) self->SetCookieJar(state.ReadValue<const char*>(2, ""));
	return 0;
}

int KIVOHttpTaskBase::_setBody(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "U");
	if (!self) return 0;
	// A value that is neither a string nor an available data buffer leaves the earlier body in
	// place.
	WithDataBytes(state, 2, [self](const void* bytes, size_t size) { self->SetRequestBody(bytes, size); });
	return 0;
}

int KIVOHttpTaskBase::_setFailOnError(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "UB");
	if (self) self->SetFailOnHttpError(state.ReadValue<bool>(2, false));
	return 0;
}

int KIVOHttpTaskBase::_setFollowRedirects(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "UB");
	if (self) self->SetFollowRedirects(state.ReadValue<bool>(2, false));
	return 0;
}

int KIVOHttpTaskBase::_setHeader(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "US");
	if (self) self->SetRequestHeader(state.ReadValue<const char*>(2, ""), state.ReadValue<const char*>(3, ""));
	return 0;
}

int KIVOHttpTaskBase::_setStream(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "UU");
	// A userdata of another class comes back as null, and passing that on clears the earlier
	// target stream.
	if (self) self->SetTargetStream(state.GetLuaObject<KIVOStream>(2, true));
	return 0;
}

int KIVOHttpTaskBase::_setTimeout(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "UN");
	if (self) self->SetTimeout(state.ReadValue<uint32_t>(2, DEFAULT_TIMEOUT));
	return 0;
}

int KIVOHttpTaskBase::_setUrl(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "US");
	if (self) self->SetRequestUrl(state.ReadValue<const char*>(2, ""));
	return 0;
}

int KIVOHttpTaskBase::_setUserAgent(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "U");
	// Called without an argument, this goes back to the default agent text.
	if (self) self->SetUserAgentText(state.ReadValue<const char*>(2, DEFAULT_AGENT_TEXT));
	return 0;
}

int KIVOHttpTaskBase::_setVerb(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "UN");
	// Read as signed and then cast, so -1 becomes 4294967295 instead of being clamped.
	if (self) self->SetHttpVerb(static_cast<uint32_t>(state.ReadValue<int32_t>(2, HTTP_GET)));
	return 0;
}

int KIVOHttpTaskBase::_setVerbose(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHttpTaskBase* self = KIVOLogMgr::LuaSetup<KIVOHttpTaskBase>(state, "U");
	// A missing argument counts as false and turns the logging off.
	if (self) self->SetVerboseLog(state.ReadValue<bool>(2, false));
	return 0;
}
