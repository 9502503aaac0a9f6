#ifndef KIVO_LUA_REF_H
#define KIVO_LUA_REF_H

#include "kivo-core/KIVOLuaState.h"
#include "qx-base/QXAssert.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

class KIVOLuaObject;

// A Lua table anchored in the registry that keeps values under integer ids,
// with an id allocator that never scans: free ids come from a stack refilled
// a chunk at a time, and released ids are reused first.
class KIVOLuaRefTable {
public:
	static constexpr uint32_t REFID_CHUNK_SIZE = 1024;
	static constexpr uint32_t MAX_REF_ID = 0xFFFFFFFF;

	KIVOLuaRefTable() = default;
	KIVOLuaRefTable(const KIVOLuaRefTable&) = delete;
	KIVOLuaRefTable& operator=(const KIVOLuaRefTable&) = delete;

	void OpenStrong(KIVOLuaState& state);
	void OpenWeak(KIVOLuaState& state);
	bool IsOpen() const { return mTableID != LUA_NOREF; }
	// The Lua state went away: the ids it issued are meaningless now.
	void Close();

	int Ref(KIVOLuaState& state, int index);
	void PushRef(KIVOLuaState& state, int refID);
	// Pushes the table itself, for many reads in a row.
	void PushTable(KIVOLuaState& state);
	void Unref(int refID);

	void RecycleRefID(int refID);

private:
	void Open(KIVOLuaState& state, bool weak);
	// The id the next reference gets, left free until it is taken.
	int NextFreeRefID();

	int mTableID = LUA_NOREF;
	lua_State* mState = nullptr;
	QXLeanArray<unsigned int> mRefIDStack;
	uint32_t mRefIDStackTop = 0;
};

// The table and id of a reference, copied where its value is pushed from
// many times without reading the reference itself (a partition cell's slot
// keeps its prop's). Whoever keeps one renews it when the reference changes:
// the id stays the reference's own until then, so it names no other value.
struct KIVOLuaRefCopy {
	const KIVOLuaRefTable* mTable = nullptr;
	int mRefID = LUA_NOREF;

	// When the value lives in the table given, which the caller pushed at
	// the index (and made room above it), pushes it; else pushes nothing and
	// answers false.
	bool PushLiveValueFrom(KIVOLuaState& state, const KIVOLuaRefTable& table, int tableIndex) const {
		if ((mTable != &table) || (mRefID == LUA_NOREF)) return false;
		lua_rawgeti(state, tableIndex, mRefID);
		if (!lua_isnil(state, -1)) return true;
		lua_pop(state, 1);
		return false;
	}
};

// A reference to a Lua value held by native code.
class KIVOLuaRef {
public:
	KIVOLuaRef() = default;
	KIVOLuaRef(const KIVOLuaRef&) = delete;
	KIVOLuaRef& operator=(const KIVOLuaRef&) = delete;
	virtual ~KIVOLuaRef();

	virtual void Capture(KIVOLuaState& state, int index) = 0;

	explicit operator bool() const { return mRefID != LUA_NOREF; }
	bool IsNil() const { return mRefID == LUA_NOREF; }
	bool PushValue(KIVOLuaState& state);
	// PushValue's quick case, for many values in a row: when the value lives
	// in the table given, which the caller pushed at the index (and made
	// room above it), pushes it; else pushes nothing and answers false.
	bool PushLiveValueFrom(KIVOLuaState& state, const KIVOLuaRefTable& table, int tableIndex) const {
		return Copy().PushLiveValueFrom(state, table, tableIndex);
	}
	KIVOLuaRefCopy Copy() const { return KIVOLuaRefCopy {mOwner, mRefID}; }
	void Reset();
	KIVOScopedLuaState GetSelf();

protected:
	void CaptureInTable(KIVOLuaState& state, int index, bool weak);
	// takes over the other's value, which is left empty
	void TakeFrom(KIVOLuaRef& other);
	// The owning table is one of the current runtime's, and open.
	bool IsOwnerCurrent() const;

	KIVOLuaRefTable* mOwner = nullptr;
	int mRefID = LUA_NOREF;

private:
	// forgets the id without touching the table
	void Forget();
};

// Keeps its value alive.
class KIVOLuaStrongRef : public KIVOLuaRef {
public:
	~KIVOLuaStrongRef() override = default;
	void Capture(KIVOLuaState& state, int index) override { CaptureInTable(state, index, false); }
	// For a value captured apart first: a Capture can raise a Lua error, and
	// an entry made for it beforehand would be left holding nothing.
	void Take(KIVOLuaStrongRef& other) { TakeFrom(other); }
};

// Reads as empty once its value was collected.
class KIVOLuaWeakRef : public KIVOLuaRef {
public:
	~KIVOLuaWeakRef() override = default;
	void Capture(KIVOLuaState& state, int index) override { CaptureInTable(state, index, true); }
};

// A value kept in the reference table of an owning object: it lives as long
// as the owner's userdata.
class KIVOLuaMemberRef {
public:
	KIVOLuaMemberRef() = default;
	KIVOLuaMemberRef(const KIVOLuaMemberRef&) = delete;
	KIVOLuaMemberRef& operator=(const KIVOLuaMemberRef&) = delete;
	~KIVOLuaMemberRef() { Reset(); }

	explicit operator bool() const { return mRefID != LUA_NOREF; }
	void Capture(KIVOLuaObject& owner, KIVOLuaState& state, int index);
	// False with nil pushed when empty; false with nothing pushed once the
	// owner's userdata, and with it the value, is gone.
	bool PushValue(KIVOLuaState& state);
	void Reset();

private:
	int mRefID = LUA_NOREF;
	KIVOLuaObject* mOwner = nullptr;
};

#endif
