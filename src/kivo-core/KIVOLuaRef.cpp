#include "kivo-core/KIVOLuaRef.h"

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRuntime.h"

#include <utility>

void KIVOLuaRefTable::Open(KIVOLuaState& state, bool weak) {
	state.Reserve(3);
	lua_newtable(state);
	if (weak) {
		lua_newtable(state);
		lua_pushstring(state, "v");
		lua_setfield(state, -2, "__mode");
		lua_setmetatable(state, -2);
	}
	mTableID = luaL_ref(state, LUA_REGISTRYINDEX);
	mState = state;
}

void KIVOLuaRefTable::Close() {
	mTableID = LUA_NOREF;
	mState = nullptr;
}

void KIVOLuaRefTable::OpenStrong(KIVOLuaState& state) {
	Open(state, false);
}

void KIVOLuaRefTable::OpenWeak(KIVOLuaState& state) {
	Open(state, true);
}

int KIVOLuaRefTable::Ref(KIVOLuaState& state, int index) {
	QX_ASSERT(this->mTableID != LUA_NOREF);
	index = state.ToAbsoluteIndex(index);
	state.Reserve(2);
	// The id is taken once the value is in: a store that raises (the table
	// failing to grow) leaves it free. A raw store runs no Lua code, so no
	// other reference can take the same id meanwhile.
	const int refID = NextFreeRefID();
	lua_rawgeti(state, LUA_REGISTRYINDEX, mTableID);
	lua_pushvalue(state, index);
	lua_rawseti(state, -2, refID);
	lua_pop(state, 1);
	--mRefIDStackTop;
	return refID;
}

void KIVOLuaRefTable::PushRef(KIVOLuaState& state, int refID) {
	QX_ASSERT(this->mTableID != LUA_NOREF);
	state.Reserve(2);
	lua_rawgeti(state, LUA_REGISTRYINDEX, mTableID);
	lua_rawgeti(state, -1, refID);
	lua_replace(state, -2);
}

void KIVOLuaRefTable::PushTable(KIVOLuaState& state) {
	QX_ASSERT(this->mTableID != LUA_NOREF);
	state.Reserve(1);
	lua_rawgeti(state, LUA_REGISTRYINDEX, mTableID);
}

void KIVOLuaRefTable::Unref(int refID) {
	QX_ASSERT(this->mTableID != LUA_NOREF);
	// the state the table lives in, whichever context is selected now
	KIVOScopedLuaState state(mState);
	state.Reserve(2);
	lua_rawgeti(state, LUA_REGISTRYINDEX, mTableID);
	lua_pushnil(state);
	lua_rawseti(state, -2, refID);
	RecycleRefID(refID);
}

int KIVOLuaRefTable::NextFreeRefID() {
	if (mRefIDStackTop == 0) {
		const uint32_t currentSize = mRefIDStack.Size();
		QX_ASSERT(currentSize <= (MAX_REF_ID - REFID_CHUNK_SIZE));
		// every issued id is live: the old contents are stale
		const bool allocated = mRefIDStack.Init(currentSize + REFID_CHUNK_SIZE);
		QX_ASSERT(allocated);
		for (uint32_t i = 0; i < REFID_CHUNK_SIZE; ++i) {
			mRefIDStack.Elem(i) = currentSize + REFID_CHUNK_SIZE - i;
		}
		mRefIDStackTop = REFID_CHUNK_SIZE;
	}
	QX_ASSERT(this->mRefIDStackTop);
	return static_cast<int>(mRefIDStack.Elem(mRefIDStackTop - 1));
}

void KIVOLuaRefTable::RecycleRefID(int refID) {
	QX_ASSERT(mRefIDStackTop < mRefIDStack.Size());
	mRefIDStack.Elem(mRefIDStackTop++) = static_cast<unsigned int>(refID);
}

KIVOLuaRef::~KIVOLuaRef() {
	Reset();
}

void KIVOLuaRef::CaptureInTable(KIVOLuaState& state, int index, bool weak) {
	Reset();
	if (lua_type(state, index) == LUA_TNIL) return;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Get();
	mOwner = weak ? &runtime->GetWeakRefTable() : &runtime->GetStrongRefTable();
	mRefID = mOwner->Ref(state, index);
}

void KIVOLuaRef::TakeFrom(KIVOLuaRef& other) {
	if (&other == this) return;
	Reset();
	mOwner = other.mOwner;
	mRefID = other.mRefID;
	other.Forget();
}

bool KIVOLuaRef::PushValue(KIVOLuaState& state) {
	// another context's table id would name an unrelated slot of this registry
	if (mRefID == LUA_NOREF || !IsOwnerCurrent()) {
		state.Push();
		return false;
	}
	mOwner->PushRef(state, mRefID);
	if (!lua_isnil(state, -1)) return true;
	// a weak value that was collected: its slot is already empty
	mOwner->RecycleRefID(mRefID);
	Forget();
	return false;
}

bool KIVOLuaRef::IsOwnerCurrent() const {
	// Only the current runtime's tables are touched: a handle that outlived
	// its context must not reach into a runtime that is gone.
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	const bool ownerAlive = runtime && (mOwner == &runtime->GetStrongRefTable() || mOwner == &runtime->GetWeakRefTable());
	return ownerAlive && mOwner->IsOpen();
}

void KIVOLuaRef::Reset() {
	if (mRefID != LUA_NOREF && IsOwnerCurrent()) mOwner->Unref(mRefID);
	Forget();
}

void KIVOLuaRef::Forget() {
	mOwner = nullptr;
	mRefID = LUA_NOREF;
}

KIVOScopedLuaState KIVOLuaRef::GetSelf() {
	QX_ASSERT(!this->IsNil());
	KIVOScopedLuaState state(KIVOLuaRuntime::Get()->MainState());
	PushValue(state);
	return state;
}

void KIVOLuaMemberRef::Capture(KIVOLuaObject& owner, KIVOLuaState& state, int index) {
	Reset();
	if (lua_type(state, index) == LUA_TNIL) return;
	index = state.ToAbsoluteIndex(index);
	const int top = state.TopIndex();
	// an owner whose userdata is gone has no table to hold the value
	if (!owner.FetchRefTable(state)) {
		state.RestoreTop(top);
		return;
	}
	state.Reserve(1);
	lua_pushvalue(state, index);
	mRefID = luaL_ref(state, -2);
	mOwner = &owner;
	state.RestoreTop(top);
}

bool KIVOLuaMemberRef::PushValue(KIVOLuaState& state) {
	if (mRefID == LUA_NOREF) {
		state.Push();
		return false;
	}
	// the owner's userdata, and with it our value, may be gone: then the id names nothing
	if (mOwner->HasLuaBinding()) {
		const int top = state.TopIndex();
		if (mOwner->FetchRefTable(state)) {
			state.Reserve(1);
			lua_rawgeti(state, -1, mRefID);
			lua_replace(state, -2);
			if (!lua_isnil(state, -1)) return true;
		} else {
			state.RestoreTop(top);
		}
	}
	mRefID = LUA_NOREF;
	mOwner = nullptr;
	return false;
}

void KIVOLuaMemberRef::Reset() {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (mRefID != LUA_NOREF && mOwner && !mOwner->IsCollected() && runtime) {
		KIVOScopedLuaState state = runtime->ScopedState();
		if (mOwner->FetchRefTable(state)) {
			luaL_unref(state, -1, mRefID);
		}
	}
	mRefID = LUA_NOREF;
	mOwner = nullptr;
}
