#ifndef KIVO_GLOBALS_H
#define KIVO_GLOBALS_H

#include "qx-base/QXAssert.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

// Per-context singletons. Each context owns a KIVOGlobals, an array with one
// slot per singleton type; a type's slot index is handed out once for the
// whole process, on first use, so every context uses the same index. Engine
// code reaches the selected context's singletons through the registry.

class KIVOGlobalClassBase {
public:
	// Runs during the teardown of the context's globals, right before this
	// singleton is deleted; its own slot and every higher one already read as invalid.
	virtual void BeforeGlobalsDeleted() {}
	virtual void GlobalsHookB() {}
	virtual void GlobalsHookC() {}
	virtual ~KIVOGlobalClassBase() {}
};

struct KIVOGlobalPair {
	KIVOGlobalClassBase* mOwner;
	void* mGlobal;
	bool mIsValid;
};

class KIVOGlobalIDBase {
public:
	static uint32_t GetUniqueID();
};

template <typename T>
class KIVOGlobalID : public KIVOGlobalIDBase {
public:
	static uint32_t GetID() {
		static const uint32_t type = GetUniqueID();
		return type;
	}
};

class KIVOGlobals {
public:
	KIVOGlobals() {}
	// Tears the singletons down from the highest slot to slot 0.
	~KIVOGlobals();

	KIVOGlobals(const KIVOGlobals&) = delete;
	KIVOGlobals& operator=(const KIVOGlobals&) = delete;

	// Creates T on first use; null once T's slot was torn down, and for any
	// type that would need a new slot while the teardown runs (the teardown
	// would never reach that slot, so its global would leak).
	template <typename T>
	T* AffirmGlobal() {
		const uint32_t id = KIVOGlobalID<T>::GetID();
		if (mGlobals.Size() <= id) {
			if (mTearingDown) return nullptr;
			mGlobals.Grow(id, kSlotChunk, KIVOGlobalPair { nullptr, nullptr, true });
		}
		if (!mGlobals.Elem(id).mIsValid) return nullptr;
		if (!mGlobals.Elem(id).mGlobal) {
			T* global = new T();
			// T's constructor may have grown the array: index the slot afresh
			KIVOGlobalPair& pair = mGlobals.Elem(id);
			pair.mOwner = global;
			pair.mGlobal = global;
		}
		return static_cast<T*>(mGlobals.Elem(id).mGlobal);
	}

	template <typename T>
	T* GetGlobal() {
		const uint32_t id = KIVOGlobalID<T>::GetID();
		if (id >= mGlobals.Size() || !mGlobals.Elem(id).mIsValid) return nullptr;
		return static_cast<T*>(mGlobals.Elem(id).mGlobal);
	}

	// True also for an empty slot that growth created.
	template <typename T>
	bool IsValid() {
		const uint32_t id = KIVOGlobalID<T>::GetID();
		return id < mGlobals.Size() && mGlobals.Elem(id).mIsValid;
	}

private:
	static const uint32_t kSlotChunk = 32;

	QXLeanArray<KIVOGlobalPair> mGlobals;
	bool mTearingDown = false;
};

class KIVOGlobalsRegistry {
public:
	// New, empty globals, registered and made current.
	static KIVOGlobals* Make();
	// Deletes registered globals (running their teardown); clears the current
	// pointer when it names them, registered or not.
	static void Destroy(KIVOGlobals* globals);
	static KIVOGlobals* Current();
	static void Select(KIVOGlobals* globals);
};

// Base of a per-context singleton T, reached through the current context.
template <typename T, typename Base>
class KIVOGlobalClass : public KIVOGlobalClassBase, public virtual Base {
public:
	static T* Affirm() {
		KIVOGlobals* globals = KIVOGlobalsRegistry::Current();
		T* global = globals ? globals->AffirmGlobal<T>() : nullptr;
		QX_ASSERT(global);
		return global;
	}

	// Null when there is no current context, T was never made in it, or T's
	// slot was torn down already.
	static T* Find() {
		KIVOGlobals* globals = KIVOGlobalsRegistry::Current();
		return globals ? globals->GetGlobal<T>() : nullptr;
	}

	static T* Get() {
		T* global = Find();
		QX_ASSERT(global);
		return global;
	}

	static bool IsValid() {
		KIVOGlobals* globals = KIVOGlobalsRegistry::Current();
		return globals && globals->IsValid<T>();
	}
};

#endif
