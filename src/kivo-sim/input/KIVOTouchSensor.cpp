/*
 * Decodes queued touch records into slots that scripts query or hear about through a callback. The
 * writers queue a record; ReadEvent takes it out, finds or allocates a slot, works out the tap
 * count, stores the touch and then calls back. Both stacks share mActiveCount: active slots lie
 * below it in mActiveStack, free slots from it upward in mFreeStack. Press and release flags last
 * until ClearFrameState, which also frees lifted slots and drops old releases. Record times must
 * come from ClockSeconds, as that expiry compares against it.
 */
#include "kivo-sim/input/KIVOTouchSensor.h"

#include "kivo-core/KIVOLogMgr.h"
#include "qx-util/system/QXSystemClock.h"

KIVOTouchSensor::KIVOTouchSensor() {
	SimpleRTTI<KIVOSensor>(this);
	// The two stacks have no initialisers, so Reset must fill them before the first event.
	Reset();
}

KIVOTouchSensor::~KIVOTouchSensor() {
}

float KIVOTouchSensor::ClockSeconds() {
	static const double epoch = QXSystemClock::GetSeconds();
	return static_cast<float>(QXSystemClock::GetSeconds() - epoch);
}

void KIVOTouchSensor::FillClassTable(KIVOLuaState& state) {
	KIVOSensor::FillClassTable(state);
	state.SetField(-1, "TOUCH_DOWN", TOUCH_DOWN);
	state.SetField(-1, "TOUCH_MOVE", TOUCH_MOVE);
	state.SetField(-1, "TOUCH_UP", TOUCH_UP);
	state.SetField(-1, "TOUCH_CANCEL", TOUCH_CANCEL);
}

void KIVOTouchSensor::FillInterfaceTable(KIVOLuaState& state) {
	KIVOSensor::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"down", _down},
		{"getActiveTouches", _getActiveTouches},
		{"getTouch", _getTouch},
		{"hasTouches", _hasTouches},
		{"isDown", _isDown},
		{"setAcceptCancel", _setAcceptCancel},
		{"setTapMargin", _setTapMargin},
		{"setTapTime", _setTapTime},
		{"up", _up},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Field order and widths must match what ReadEvent reads. A move is written with down true, since
// no move kind goes into the queue.
void KIVOTouchSensor::WriteEvent(QXStream& queue, uint32_t touchID, bool down, float x, float y, float time) {
	queue.Write<uint32_t>(down ? TOUCH_DOWN : TOUCH_UP);
	queue.Write<uint32_t>(touchID);
	queue.Write<float>(x);
	queue.Write<float>(y);
	queue.Write<float>(time);
}

void KIVOTouchSensor::WriteEventCancel(QXStream& queue) {
	queue.Write<uint32_t>(TOUCH_CANCEL);
}

void KIVOTouchSensor::Reset() {
	mActiveCount = 0;
	mReleaseCount = 0;
	for (uint32_t i = 0; i < MAX_TOUCHES; ++i) {
		mTouches[i].mState = 0;
		mFreeStack[i] = i;
		// An out-of-range slot, so after a reset a flag query without an argument returns nothing
		// until a touch arrives.
		mActiveStack[i] = MAX_TOUCHES;
	}
}

uint32_t KIVOTouchSensor::FindSlot(uint32_t hostID) const {
	for (uint32_t i = 0; i < mActiveCount; ++i) {
		const uint32_t slot = mActiveStack[i];
		if (mTouches[slot].mHostID == hostID) return slot;
	}
	return UNKNOWN_TOUCH;
}

uint32_t KIVOTouchSensor::AllocSlot() {
	if (mActiveCount >= MAX_TOUCHES) return UNKNOWN_TOUCH;
	const uint32_t slot = mFreeStack[mActiveCount];
	mActiveStack[mActiveCount++] = slot;
	return slot;
}

void KIVOTouchSensor::RememberRelease(const KIVOTouchReleaseRecord& record) {
	if (mReleaseCount < MAX_TOUCHES) mReleases[mReleaseCount++] = record;
}

// Returns the highest count among recent releases near the point. With margin 50 and time 0.6, a
// release at (100, 100), time 1.0, count 1 matches a press at (120, 110), time 1.3, since 1.0 >
// 0.7; the press becomes tap 2. The bounds are strict, so a release exactly 50 away does not
// match.
uint32_t KIVOTouchSensor::CountTaps(float x, float y, float time) const {
	const float xMin = x - mTapMargin;
	const float xMax = x + mTapMargin;
	const float yMin = y - mTapMargin;
	const float yMax = y + mTapMargin;
	const float since = time - mTapTime;
	uint32_t taps = 0;
	for (uint32_t i = 0; i < mReleaseCount; ++i) {
		const KIVOTouchReleaseRecord& release = mReleases[i];
		if (xMin < release.mX && release.mX < xMax && yMin < release.mY && release.mY < yMax && release.mTime > since) {
			if (release.mTapCount > taps) taps = release.mTapCount;
		}
	}
	return taps;
}

void KIVOTouchSensor::ReadEvent(QXStream& queue) {
	const uint32_t kind = queue.Read<uint32_t>(0);
	if (kind == TOUCH_CANCEL) {
		// The table empties even when the callback is off, and before it runs, so scripts find no
		// touches.
		Reset();
		if (mAcceptCancel) InvokeCallback(TOUCH_CANCEL);
		return;
	}

	KIVOTouchSlot touch;
	touch.mHostID = queue.Read<uint32_t>(0);
	touch.mX = queue.Read<float>(0.0f);
	touch.mY = queue.Read<float>(0.0f);
	touch.mTime = queue.Read<float>(0.0f);

	uint32_t slot = FindSlot(touch.mHostID);
	uint32_t reported = kind;

	if (kind == TOUCH_DOWN) {
		if (slot == UNKNOWN_TOUCH) {
			slot = AllocSlot();
			// All fields are read by now, so dropping a touch that finds no slot leaves the queue
			// at the next record.
			if (slot == UNKNOWN_TOUCH) return;
			touch.mTapCount = CountTaps(touch.mX, touch.mY, touch.mTime) + 1;
			touch.mState = IS_DOWN | DOWN;
		} else {
			// Keeping the old bits leaves DOWN set when press and move fall in the same step.
			touch.mState = mTouches[slot].mState | IS_DOWN;
			touch.mTapCount = mTouches[slot].mTapCount;
			reported = TOUCH_MOVE;
		}
	} else {
		if (slot == UNKNOWN_TOUCH) return;
		const KIVOTouchSlot& last = mTouches[slot];
		KIVOTouchReleaseRecord release;
		release.mTime = last.mTime;
		release.mX = last.mX;
		release.mY = last.mY;
		release.mTapCount = last.mTapCount;
		// Stored before the count below, so a touch can find its own release: with the default
		// time, a still first touch pressed at 1.0 reports 1 when lifted at 1.2, but 0 at 2.0.
		RememberRelease(release);
		touch.mState = UP;
		touch.mHostID = 0;
		touch.mTapCount = CountTaps(touch.mX, touch.mY, touch.mTime);
	}

	mTouches[slot] = touch;
	InvokeCallback(reported, slot, touch.mX, touch.mY, touch.mTapCount);
}

void KIVOTouchSensor::ClearFrameState() {
	const uint32_t count = mActiveCount;
	uint32_t kept = 0;
	// Compacts in place, keeping press order. With slots 0, 1 and 2 active and 1 lifted, the
	// active list becomes 0, 2 and mFreeStack[2] holds 1, the next slot given out.
	for (uint32_t i = 0; i < count; ++i) {
		const uint32_t slot = mActiveStack[i];
		KIVOTouchSlot& touch = mTouches[slot];
		if (touch.mState & IS_DOWN) {
			touch.mState &= ~(DOWN | UP);
			mActiveStack[kept++] = slot;
		} else {
			touch.mState = 0;
			--mActiveCount;
			mFreeStack[mActiveCount] = slot;
		}
	}

	const float threshold = ClockSeconds() - mTapTime;
	for (uint32_t i = 0; i < mReleaseCount;) {
		if (mReleases[i].mTime < threshold) {
			// The last record fills the gap; order may change because CountTaps looks for a
			// maximum.
			mReleases[i] = mReleases[--mReleaseCount];
			i = 0;
		} else {
			++i;
		}
	}

	// Restores the free stack's order, so the next touch gets slot 0.
	if (mActiveCount == 0 && mReleaseCount == 0) Reset();
}

uint32_t KIVOTouchSensor::ReadSlotArgument(KIVOLuaState& state, uint32_t fallback) const {
	return state.ReadValue<uint32_t>(2, fallback);
}

int KIVOTouchSensor::PushSlotState(lua_State* L, uint32_t bit) {
	KIVOLuaState state(L);
	KIVOTouchSensor* self = KIVOLogMgr::LuaSetup<KIVOTouchSensor>(state, "U");
	if (!self) return 0;
	const uint32_t slot = self->ReadSlotArgument(state, self->mActiveStack[0]);
	if (slot >= MAX_TOUCHES) return 0;
	state.Push((self->mTouches[slot].mState & bit) != 0);
	return 1;
}

int KIVOTouchSensor::_down(lua_State* L) {
	return PushSlotState(L, DOWN);
}

int KIVOTouchSensor::_isDown(lua_State* L) {
	return PushSlotState(L, IS_DOWN);
}

int KIVOTouchSensor::_up(lua_State* L) {
	return PushSlotState(L, UP);
}

int KIVOTouchSensor::_getActiveTouches(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTouchSensor* self = KIVOLogMgr::LuaSetup<KIVOTouchSensor>(state, "U");
	if (!self) return 0;
	state.Reserve(static_cast<int>(self->mActiveCount));
	for (uint32_t i = 0; i < self->mActiveCount; ++i) {
		state.Push(self->mActiveStack[i]);
	}
	// Slots go back as separate results, in press order, including touches lifted this step.
	return static_cast<int>(self->mActiveCount);
}

int KIVOTouchSensor::_getTouch(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTouchSensor* self = KIVOLogMgr::LuaSetup<KIVOTouchSensor>(state, "U");
	if (!self) return 0;
	// The default is slot 0, not the oldest touch as in the flag queries.
	const uint32_t slot = self->ReadSlotArgument(state, 0);
	if (slot >= MAX_TOUCHES) return 0;
	const KIVOTouchSlot& touch = self->mTouches[slot];
	state.Push(touch.mX);
	state.Push(touch.mY);
	state.Push(touch.mTapCount);
	return 3;
}

int KIVOTouchSensor::_hasTouches(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTouchSensor* self = KIVOLogMgr::LuaSetup<KIVOTouchSensor>(state, "U");
	if (!self) return 0;
	state.Push(self->mActiveCount != 0);
	return 1;
}

int KIVOTouchSensor::_setAcceptCancel(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTouchSensor* self = KIVOLogMgr::LuaSetup<KIVOTouchSensor>(state, "UB");
	if (!self) return 0;
	self->mAcceptCancel = state.ReadValue<bool>(2, self->mAcceptCancel);
	return 0;
}

int KIVOTouchSensor::_setTapMargin(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTouchSensor* self = KIVOLogMgr::LuaSetup<KIVOTouchSensor>(state, "UN");
	if (!self) return 0;
	self->mTapMargin = state.ReadValue<float>(2, DEFAULT_TAP_MARGIN);
	return 0;
}

int KIVOTouchSensor::_setTapTime(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTouchSensor* self = KIVOLogMgr::LuaSetup<KIVOTouchSensor>(state, "UN");
	if (!self) return 0;
	// Also applies to releases already held, as the window is checked at each lookup.
	self->mTapTime = state.ReadValue<float>(2, DEFAULT_TAP_TIME);
	return 0;
}
