#include "kivo-core/KIVOLuaObject.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-util/QXAssert.h"
#include "qx-util/QXLogOut.h"

#include <cinttypes>
#include <cstring>

KIVOLuaObject::KIVOLuaObject() {
	RTTIBase::SimpleRTTI<RTTIBase>(this);
}

KIVOLuaObject::~KIVOLuaObject() {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (mUserdata && !mCollected && runtime) {
		KIVOScopedLuaState state = runtime->ScopedState();
		if (mUserdata.PushValue(state)) {
			state.Reserve(1);
			lua_pushnil(state);
			lua_setmetatable(state, -2);
			// the userdata may outlive us as a script value: it must not
			// lead back to this address
			void* nothing = nullptr;
			memcpy(lua_touserdata(state, -1), &nothing, sizeof(nothing));
		}
	}
	mFinalizer.Reset();
	mUserdata.Reset();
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

void KIVOLuaObject::FillInterfaceTable(KIVOLuaState&) {
}

bool KIVOLuaObject::IsSingletonObject() {
	KIVOLuaClass* type = GetLuaClass();
	return type && type->IsSingleton();
}

bool KIVOLuaObject::PushToLua(KIVOLuaState& state) {
	if (mUserdata) return mUserdata.PushValue(state);
	if (mCollected) {
		// binding again would give a second userdata to an object that the
		// first one's collection may delete
		state.Push();
		return false;
	}
	BindToLua(state);
	return true;
}

void KIVOLuaObject::BindToLua(KIVOLuaState& state) {
	QX_ASSERT(!this->mUserdata);
	if (KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find()) {
		runtime->RecordCreationTrace(this);
		runtime->RememberObject(this);
	}
	KIVOLuaClass* type = GetLuaClass();
	QX_ASSERT(type);
	QX_ASSERT(!type->IsSingleton());

	state.Reserve(4);
	state.PushPtrUserData(this);
	lua_newtable(state);
	lua_newtable(state);
	type->FetchInterfaceTable(state);
	AttachMetatables(state);

	mUserdata.Capture(state, -1);
	QX_ASSERT(!lua_isnil(state, -1));
}

void KIVOLuaObject::AttachMetatables(KIVOLuaState& state) {
	state.Reserve(2);
	lua_pushcfunction(state, _collect);
	lua_setfield(state, -4, "__gc");
	lua_pushcfunction(state, _tostring);
	lua_setfield(state, -4, "__tostring");
	lua_pushvalue(state, -2);
	lua_setfield(state, -4, "__index");
	lua_pushvalue(state, -2);
	lua_setfield(state, -4, "__newindex");
	// an interface that is not a table must not become a metatable
	if (lua_istable(state, -1)) {
		lua_setmetatable(state, -2);
	} else {
		lua_pop(state, 1);
	}
	lua_setmetatable(state, -2);
	lua_setmetatable(state, -2);
}

bool KIVOLuaObject::FetchRefTable(KIVOLuaState& state) {
	KIVOLuaClass* type = GetLuaClass();
	if (!type) {
		state.Push();
		return false;
	}
	if (type->IsSingleton()) {
		type->FetchSingletonRefTable(state);
		return true;
	}
	if (!PushToLua(state)) return false;
	state.Reserve(1);
	if (!lua_getmetatable(state, -1)) return false;
	lua_replace(state, -2);
	return true;
}

void KIVOLuaObject::PinObject(KIVOLuaObject* object) {
	if (!object) return;
	object->AddRef();
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (!FetchRefTable(state) || !object->PushToLua(state)) return;
	state.Reserve(2);
	lua_pushvalue(state, -1);
	lua_rawget(state, -3);
	const uint32_t count = state.ReadValue<uint32_t>(-1, 0);
	lua_pop(state, 1);
	state.Push(count + 1);
	lua_rawset(state, -3);
}

void KIVOLuaObject::UnpinObject(KIVOLuaObject* object) {
	if (!object) return;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!mCollected && runtime) {
		KIVOScopedLuaState state = runtime->ScopedState();
		if (FetchRefTable(state) && object->PushToLua(state)) {
			state.Reserve(2);
			lua_pushvalue(state, -1);
			lua_rawget(state, -3);
			const uint32_t count = state.ReadValue<uint32_t>(-1, 0);
			lua_pop(state, 1);
			// not pinned by this object: its reference is not ours to drop
			if (count == 0) return;
			if (count == 1) {
				lua_pushnil(state);
			} else {
				state.Push(count - 1);
			}
			lua_rawset(state, -3);
		}
	}
	object->DropRef();
}

int KIVOLuaObject::_collect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = state.ReadLuaObject(1);
	if (!self) return 0;
	self->mCollected = true;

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
		runtime->ForgetCreationTrace(self);
		runtime->ForgetObject(self);
	}
	if (self->RefCount() == 0) delete self;
	return 0;
}

int KIVOLuaObject::_tostring(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLuaObject* self = state.ReadLuaObject(1);
	if (!self) return 0;

	STLString name = self->TypeName();
	state.PushField(1, "getClassName");
	if (lua_isfunction(L, -1)) {
		state.PushCopy(1);
		name = state.ProtectedCall(1, 1) == 0 ? state.ReadValue<const char*>(-1, "") : "";
	}
	STLString text;
	text.append_format("0x%" PRIxPTR " <%s>", reinterpret_cast<uintptr_t>(self), name.c_str());
	state.Push(text.c_str());
	return 1;
}
