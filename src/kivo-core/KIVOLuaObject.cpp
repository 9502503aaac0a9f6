#include "kivo-core/KIVOLuaObject.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-base/QXAssert.h"
#include "qx-vfs/QXLogOut.h"

#include <algorithm>
#include <cinttypes>
#include <iterator>

namespace {

// The pin count kept under the userdata on top, in the ref table below it.
uint32_t ReadPinCount(KIVOLuaState& state) {
	state.Reserve(2);
	lua_pushvalue(state, -1);
	lua_rawget(state, -3);
	const uint32_t count = state.ReadValue<uint32_t>(-1, 0);
	lua_pop(state, 1);
	return count;
}

// Registry key of the table that maps an object's address to the weak-keyed
// set of its proxies.
char sProxySetsKey;

// Registry key of the metatable of userdata made before their object.
char sUnboundMetatableKey;

// Pushes table[key] for the table at the absolute (or pseudo) index, made
// when missing; with a weak mode the new table gets a metatable of that mode.
void PushTableAt(lua_State* L, int table, void* key, const char* weakMode) {
	lua_pushlightuserdata(L, key);
	lua_rawget(L, table);
	if (lua_istable(L, -1)) return;
	lua_pop(L, 1);
	lua_newtable(L);
	if (weakMode) {
		lua_newtable(L);
		lua_pushstring(L, weakMode);
		lua_setfield(L, -2, "__mode");
		lua_setmetatable(L, -2);
	}
	lua_pushlightuserdata(L, key);
	lua_pushvalue(L, -2);
	lua_rawset(L, table);
}

} // namespace

KIVOLuaObject::KIVOLuaObject() {
	RTTIBase::SimpleRTTI<RTTIBase>(this);
}

KIVOLuaObject::~KIVOLuaObject() {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	// deleted while its userdata lives: the collect handler, which would
	// take it off the runtime's books, will not run for it
	if (mBound && !mCollected && runtime) {
		runtime->ForgetObject(this);
	}
	if (mHasProxies && runtime) ForgetProxies(*runtime);
	if (mUserdata && !mCollected && runtime) {
		KIVOScopedLuaState state = runtime->ScopedState();
		if (mUserdata.PushValue(state)) {
			state.Reserve(1);
			lua_pushnil(state);
			lua_setmetatable(state, -2);
			// the userdata may outlive us as a script value: it must not
			// lead back to this address
			state.ForgetPtrUserData(-1);
		}
	}
	mFinalizer.Reset();
	mUserdata.Reset();
	if (mScriptPins) {
		for (KIVOLuaObject* pinned : *mScriptPins) pinned->DropRef();
	}
}

void KIVOLuaObject::OnRefDropped(uint32_t refCount) {
	if (refCount == 0 && mCollected) delete this;
}

KIVOLuaClass* KIVOLuaObject::GetLuaClass() {
	QX_ASSERT(false);
	return nullptr;
}

void KIVOLuaObject::FillClassTable(KIVOLuaState&) {
}

void KIVOLuaObject::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"getClass", _getClass},
		{"getClassName", _getClassName},
		{"getRefTable", _getRefTable},
		{"pin", _pin},
		{"setFinalizer", _setFinalizer},
		{"setInterface", _setInterface},
		{"setMembers", _setMembers},
		{"unpin", _unpin},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
	// getClassName keeps the class's name as a Lua string, made once: a
	// fresh push would hash and intern the text on every call. The name is
	// its first upvalue, as every method's, for the refusal of a bad self.
	const char* name = TypeName();
	lua_pushstring(state, name);
	lua_pushlightuserdata(state, const_cast<char*>(name));
	lua_pushcclosure(state, _getClassName, 2);
	lua_setfield(state, -2, "getClassName");
}

void KIVOLuaObject::ReadFromSerializer(KIVOLuaState&, KIVODeserializer&) {
}

void KIVOLuaObject::WriteToSerializer(KIVOLuaState&, KIVOSerializer&) {
}

bool KIVOLuaObject::IsSingletonObject() {
	KIVOLuaClass* type = GetLuaClass();
	return type && type->IsSingleton();
}

STLString KIVOLuaObject::ScriptClassName(KIVOLuaState& state, int index) {
	index = state.ToAbsoluteIndex(index);
	KIVOScopedLuaState scoped(state);
	scoped.PushField(index, "getClassName");
	if (!lua_isfunction(scoped, -1)) return TypeName();
	scoped.PushCopy(index);
	if (scoped.ProtectedCall(1, 1) != 0 || !scoped.HasTypeAt(-1, LUA_TSTRING)) return STLString();
	size_t length = 0;
	const char* name = lua_tolstring(scoped, -1, &length);
	return STLString(name, length);
}

bool KIVOLuaObject::PushUserdata(KIVOLuaState& state) {
	const bool held = static_cast<bool>(mUserdata);
	if (mUserdata.PushValue(state)) return true;
	if (held && !mUserdata) OnUserdataRefChanged();
	return false;
}

bool KIVOLuaObject::PushToLua(KIVOLuaState& state) {
	if (mUserdata) return PushUserdata(state);
	// Binding again would give a second userdata to an object that the first
	// one's collection may delete. Lua empties the weak reference before it
	// runs the collect handler, so an object once bound counts as gone even
	// while its handler is still pending. A singleton is never bound; scripts
	// reach its pointer through a derived singleton's proxy, so this must not
	// stop. During teardown the class object may be gone before the object:
	// then it cannot be bound either.
	if (mBound || mCollected) {
		state.Push();
		return false;
	}
	KIVOLuaClass* type = GetLuaClass();
	if (!type || type->IsSingleton()) {
		state.Push();
		return false;
	}
	BindToLua(state);
	return true;
}

void KIVOLuaObject::BindToLua(KIVOLuaState& state) {
	QX_ASSERT(!this->mUserdata);
	state.PushPtrUserData(this);
	BindUserdata(state);
}

void KIVOLuaObject::BindUserdata(KIVOLuaState& state) {
	KIVOLuaClass* type = GetLuaClass();
	QX_ASSERT(type);
	QX_ASSERT(!type->IsSingleton());

	// Every step that can raise a Lua error comes before the userdata gets
	// its metatables and the object counts as bound: a userdata left by an
	// error is then one that never held the object (PushNew's frees it).
	state.Reserve(4);
	// room for the four metamethods, so none of them moves as they go in
	lua_createtable(state, 0, 4);
	lua_newtable(state);
	type->FetchInterfaceTable(state);
	AttachMetatables(state);
	mUserdata.Capture(state, -2);
	lua_setmetatable(state, -2);
	mBound = true;
	if (KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find()) {
		runtime->RememberObject(this);
	}
	OnUserdataRefChanged();
}

lua_State* KIVOLuaObject::StateForNew() {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	return runtime && runtime->IsOpen() ? static_cast<lua_State*>(runtime->MainState()) : nullptr;
}

void KIVOLuaObject::PushUnboundUserdata(KIVOLuaState& state) {
	state.Reserve(3);
	state.PushPtrUserData(nullptr);
	lua_pushlightuserdata(state, &sUnboundMetatableKey);
	lua_rawget(state, LUA_REGISTRYINDEX);
	if (!lua_istable(state, -1)) {
		lua_pop(state, 1);
		lua_createtable(state, 0, 1);
		lua_pushcfunction(state, _collectUnbound);
		lua_setfield(state, -2, "__gc");
		lua_pushlightuserdata(state, &sUnboundMetatableKey);
		lua_pushvalue(state, -2);
		lua_rawset(state, LUA_REGISTRYINDEX);
	}
	lua_setmetatable(state, -2);
}

bool KIVOLuaObject::BindNew(KIVOLuaState& state, KIVOLuaObject* object) {
	KIVOLuaClass* type = object->GetLuaClass();
	// not bound (the class object went with its context's teardown): nil,
	// and nobody else holds the object
	if (!type || type->IsSingleton()) {
		delete object;
		lua_pop(state, 1);
		state.Push();
		return false;
	}
	state.SetPtrUserData(-1, object);
	object->BindUserdata(state);
	return true;
}

void KIVOLuaObject::AttachMetatables(KIVOLuaState& state) {
	state.Reserve(2);
	// __index first: the four names share one hash slot, and every method
	// call reads __index, so it takes the slot itself and is found without
	// following the chain (until pins or references regrow the table)
	lua_pushvalue(state, -2);
	lua_setfield(state, -4, "__index");
	lua_pushcfunction(state, _collect);
	lua_setfield(state, -4, "__gc");
	lua_pushcfunction(state, _tostring);
	lua_setfield(state, -4, "__tostring");
	lua_pushvalue(state, -2);
	lua_setfield(state, -4, "__newindex");
	// an interface that is not a table must not become a metatable
	if (lua_istable(state, -1)) {
		lua_setmetatable(state, -2);
	} else {
		lua_pop(state, 1);
	}
	lua_setmetatable(state, -2);
}

bool KIVOLuaObject::FetchRefTable(KIVOLuaState& state) {
	// An object once bound is never a singleton, and its class is not asked
	// then: member references reach here from base destructors, where the
	// class's override is already gone.
	if (!mBound) {
		KIVOLuaClass* type = GetLuaClass();
		if (!type) {
			state.Push();
			return false;
		}
		if (type->IsSingleton()) {
			type->FetchSingletonRefTable(state);
			return true;
		}
	}
	if (!PushToLua(state)) return false;
	state.Reserve(1);
	if (!lua_getmetatable(state, -1)) return false;
	lua_replace(state, -2);
	return true;
}

bool KIVOLuaObject::FetchMemberTable(KIVOLuaState& state) {
	const int top = state.TopIndex();
	if (PushToLua(state)) {
		state.Reserve(1);
		if (lua_getmetatable(state, -1)) {
			lua_replace(state, -2);
			if (lua_getmetatable(state, -1)) {
				lua_replace(state, -2);
				return true;
			}
		}
	}
	state.RestoreTop(top);
	state.Push();
	return false;
}

bool KIVOLuaObject::FetchClassTable(KIVOLuaState& state) {
	KIVOLuaClass* type = GetLuaClass();
	if (!type) {
		state.Push();
		return false;
	}
	return type->FetchClassTable(state);
}

void KIVOLuaObject::SetMemberTable(KIVOLuaState& state, int index) {
	QX_ASSERT(!IsSingletonObject());
	index = state.ToAbsoluteIndex(index);
	// anything else would become the metatable of every value of its type
	if (!lua_istable(state, index)) return;
	KIVOScopedLuaState scoped(state);
	scoped.Reserve(4);
	if (!PushToLua(scoped) || !lua_getmetatable(scoped, -1) || !lua_getmetatable(scoped, -1)) return;
	if (!lua_getmetatable(scoped, -1)) lua_pushnil(scoped);
	lua_pushvalue(scoped, index);
	lua_replace(scoped, -3);
	AttachMetatables(scoped);
	lua_setmetatable(scoped, -2);
}

void KIVOLuaObject::ReplaceInterface(KIVOLuaState& state, int index) {
	index = state.ToAbsoluteIndex(index);
	if (!lua_istable(state, index) && !lua_isnil(state, index)) return;
	KIVOScopedLuaState scoped(state);
	if (!FetchMemberTable(scoped)) return;
	scoped.Reserve(1);
	lua_pushvalue(scoped, index);
	lua_setmetatable(scoped, -2);
}

KIVOScopedLuaState KIVOLuaObject::ScopedSelf() {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	PushToLua(state);
	return state;
}

void KIVOLuaObject::CaptureSelf(KIVOLuaRef& ref) {
	KIVOScopedLuaState state = ScopedSelf();
	ref.Capture(state, -1);
}

void KIVOLuaObject::RememberProxy(KIVOLuaState& state, int index) {
	index = state.ToAbsoluteIndex(index);
	KIVOScopedLuaState scoped(state);
	scoped.Reserve(6);
	PushTableAt(scoped, LUA_REGISTRYINDEX, &sProxySetsKey, nullptr);
	// weak keys: a proxy that scripts let go leaves the set
	PushTableAt(scoped, scoped.TopIndex(), this, "k");
	lua_pushvalue(scoped, index);
	lua_pushboolean(scoped, 1);
	lua_rawset(scoped, -3);
	mHasProxies = true;
}

void KIVOLuaObject::ForgetProxies(KIVOLuaRuntime& runtime) {
	KIVOScopedLuaState state = runtime.ScopedState();
	state.Reserve(3);
	lua_pushlightuserdata(state, &sProxySetsKey);
	lua_rawget(state, LUA_REGISTRYINDEX);
	if (!lua_istable(state, -1)) return;
	const int sets = state.TopIndex();
	lua_pushlightuserdata(state, this);
	lua_rawget(state, sets);
	if (lua_istable(state, -1)) {
		const int walk = state.BeginTableWalk(-1);
		while (state.StepTableWalk(walk)) state.ForgetPtrUserData(-2);
	}
	lua_pushlightuserdata(state, this);
	lua_pushnil(state);
	lua_rawset(state, sets);
}

void KIVOLuaObject::PinObject(KIVOLuaObject* object) {
	// an object holding itself would never be let go
	if (!object || object == this) return;
	// The count first and the reference after it, so a Lua error raised while
	// the count is made (memory running out, a script's __gc that an
	// allocation runs) takes no reference that nothing would drop. The
	// object's userdata, pushed first, keeps the object meanwhile.
	if (KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find()) {
		KIVOScopedLuaState state = runtime->ScopedState();
		if (object->PushToLua(state) && FetchRefTable(state)) {
			lua_insert(state, -2);
			state.Push(ReadPinCount(state) + 1);
			lua_rawset(state, -3);
		}
	}
	object->AddRef();
}

bool KIVOLuaObject::UnpinObject(KIVOLuaObject* object) {
	if (!object || object == this) return false;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!mCollected && runtime) {
		KIVOScopedLuaState state = runtime->ScopedState();
		if (FetchRefTable(state) && object->PushToLua(state)) {
			const uint32_t count = ReadPinCount(state);
			// not pinned by this object: its reference is not ours to drop
			if (count == 0) return false;
			if (count == 1) {
				lua_pushnil(state);
			} else {
				state.Push(count - 1);
			}
			lua_rawset(state, -3);
		}
	}
	object->DropRef();
	return true;
}

bool KIVOLuaObject::IsAwaitingCollection(KIVOLuaState& state) {
	if (!mBound || mCollected) return false;
	// Lua empties weak references to a userdata before it runs the
	// userdata's collect handler; while the state closes there is no
	// runtime, and every userdata is collected
	KIVOScopedLuaState scoped(state);
	return !PushUserdata(scoped);
}

int KIVOLuaObject::_collect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = state.ReadLuaObject(1);
	// Scripts can call the handler by hand, with any userdata: it acts only
	// for an object whose userdata Lua is collecting, so never for one still
	// reachable nor for a singleton (reached through a proxy, never bound).
	if (!self || !self->IsAwaitingCollection(state)) return 0;
	self->mCollected = true;
	// the handler may run again for this userdata, by hand from a finalizer
	// that reached it: it must find no object there any more
	state.ForgetPtrUserData(1);

	if (KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find()) {
		if (self->mFinalizer) {
			self->mFinalizer.PushValue(state);
			if (lua_isfunction(L, -1)) {
				state.ProtectedCall(0, 0);
			} else if (lua_type(L, -1) == LUA_TSTRING) {
				QXLogOut::Print("%s\n", lua_tostring(L, -1));
				state.Drop(1);
			} else {
				state.Drop(1);
			}
			self->mFinalizer.Reset();
		}
		if (runtime->IsReportingCollections()) {
			QXLogOut::Print("GC %s <0x%" PRIxPTR ">\n", self->TypeName(), reinterpret_cast<uintptr_t>(self));
		}
		runtime->ForgetObject(self);
	}
	// through the class's own handling of a last reference: an object a
	// running walk holds goes when the walk lets go
	if (self->RefCount() == 0) self->OnRefDropped(0);
	return 0;
}

int KIVOLuaObject::_collectUnbound(lua_State* L) {
	KIVOLuaState state(L);
	// Scripts reach this handler through the registry and can call it with
	// any userdata: it acts only for one whose metatable is still the
	// unbound one, which no script ever holds.
	state.Reserve(2);
	if (!lua_getmetatable(L, 1)) return 0;
	lua_pushlightuserdata(L, &sUnboundMetatableKey);
	lua_rawget(L, LUA_REGISTRYINDEX);
	const bool unbound = lua_rawequal(L, -1, -2) != 0;
	lua_pop(L, 2);
	KIVOLuaObject* object = unbound ? state.ReadLuaObject(1) : nullptr;
	if (!object || object->mBound) return 0;
	state.ForgetPtrUserData(1);
	delete object;
	return 0;
}

int KIVOLuaObject::_tostring(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = state.ReadLuaObject(1);
	if (!self) return 0;

	// the name is asked for before any text is held: asking runs Lua
	return KIVOPushMadeText(L, [&state, self] {
		const STLString name = self->ScriptClassName(state, 1);
		STLString text;
		text.append_format("0x%" PRIxPTR " <%s>", reinterpret_cast<uintptr_t>(self), name.c_str());
		return text;
	});
}

int KIVOLuaObject::_getClass(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = KIVOLogMgr::LuaSetup<KIVOLuaObject>(state, "");
	if (!self) return 0;
	self->FetchClassTable(state);
	return 1;
}

int KIVOLuaObject::_getClassName(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = KIVOLogMgr::LuaSetup<KIVOLuaObject>(state, "");
	if (!self) return 0;
	const char* name = self->TypeName();
	// taken from one class's interface, the method may be called on another's object
	if (lua_touserdata(L, lua_upvalueindex(2)) != name) {
		state.Push(name);
		return 1;
	}
	// the first push of a C function Lua called has room: no stack check
	lua_pushvalue(L, lua_upvalueindex(1));
	return 1;
}

int KIVOLuaObject::_getRefTable(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = KIVOLogMgr::LuaSetup<KIVOLuaObject>(state, "U");
	if (!self) return 0;
	self->FetchRefTable(state);
	return 1;
}

int KIVOLuaObject::_pin(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = KIVOLogMgr::LuaSetup<KIVOLuaObject>(state, "UU");
	if (!self) return 0;
	KIVOLuaObject* object = state.GetLuaObject<KIVOLuaObject>(2, true);
	if (!object || object == self) return 0;
	// room for the record first: once the pin is taken nothing may fail
	KIVOWithMemoryErrors(L, [self] {
		if (!self->mScriptPins) self->mScriptPins = std::make_unique<std::vector<KIVOLuaObject*>>();
		std::vector<KIVOLuaObject*>& pins = *self->mScriptPins;
		if (pins.size() == pins.capacity()) pins.reserve(pins.empty() ? 4 : 2 * pins.size());
		return 0;
	});
	self->PinObject(object);
	self->mScriptPins->push_back(object);
	return 0;
}

int KIVOLuaObject::_setFinalizer(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = KIVOLogMgr::LuaSetup<KIVOLuaObject>(state, "U");
	if (!self) return 0;
	lua_settop(L, 2);
	self->mFinalizer.Capture(state, 2);
	return 0;
}

int KIVOLuaObject::_setInterface(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = KIVOLogMgr::LuaSetup<KIVOLuaObject>(state, "U");
	if (!self) return 0;
	lua_settop(L, 2);
	// nil is allowed: it takes the object's methods away
	if (!lua_isnil(L, 2) && !state.MatchSignature(2, "T", true)) return 0;
	self->ReplaceInterface(state, 2);
	return 0;
}

int KIVOLuaObject::_setMembers(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = KIVOLogMgr::LuaSetup<KIVOLuaObject>(state, "U");
	if (!self) return 0;
	if (!state.MatchSignature(2, "T", true)) return 0;
	// a singleton (reached through a derived singleton's proxy) has no member table
	if (self->IsSingletonObject()) return 0;
	self->SetMemberTable(state, 2);
	return 0;
}

int KIVOLuaObject::_unpin(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = KIVOLogMgr::LuaSetup<KIVOLuaObject>(state, "UU");
	if (!self) return 0;
	KIVOLuaObject* object = state.GetLuaObject<KIVOLuaObject>(2, true);
	if (!self->UnpinObject(object) || !self->mScriptPins) return 0;
	// (a pin native code took and a script gave back leaves the record as it is)
	std::vector<KIVOLuaObject*>& pins = *self->mScriptPins;
	const auto pin = std::find(pins.rbegin(), pins.rend(), object);
	if (pin != pins.rend()) pins.erase(std::next(pin).base());
	return 0;
}
