#ifndef KIVO_BLOCKER_H
#define KIVO_BLOCKER_H

#include "kivo-core/KIVOLuaObject.h"

// The waiting relation between actions: an object waits on at most one
// blocker, and a blocker knows every object waiting on it. Neither side
// holds a reference to the other.
class KIVOBlocker : public virtual KIVOLuaObject {
public:
	KIVOBlocker() {}
	virtual void OnUnblocked() {}
	// Leaves its blocker and frees whatever waits on it.
	~KIVOBlocker() override;

	bool HasBlocker() const { return mBlocker != nullptr; }
	KIVOBlocker* GetBlocker() const { return mBlocker; }
	bool IsBlocking() const { return mBlockedList != nullptr; }

	void AddBlocked(KIVOBlocker* blocked);
	// Frees one waiting object, which hears of it through OnUnblocked.
	void RemoveBlocked(KIVOBlocker* blocked);
	void BlockOn(KIVOBlocker* blocker);
	void LeaveBlocker();
	// Frees every waiting object, without OnUnblocked.
	void ReleaseAllBlocked();

private:
	KIVOBlocker* mBlocker = nullptr;
	KIVOBlocker* mBlockedList = nullptr;
	KIVOBlocker* mNextBlocked = nullptr;
};

#endif
