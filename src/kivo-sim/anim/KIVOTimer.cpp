#include "kivo-sim/anim/KIVOTimer.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"

#include <cmath>

namespace {

// Whole spans in a float ratio, as the parity of ping-pong needs it: a
// negative count is 0, and floats from 2^24 up are all even.
bool IsOddSpanCount(float spans) {
	return spans >= 0.0f && spans < 16777216.0f && (static_cast<uint32_t>(spans) & 1u) != 0;
}

} // namespace

KIVOTimer::KIVOTimer() {
	BeginRTTI<KIVOTimer>(this);
	ExtendRTTI<KIVONode>(this);
	ExtendRTTI<KIVOAction>(this);
	EndRTTI();
	SkipNodeUpdateCall();
}

KIVOTimer::~KIVOTimer() {
	mCurve.Set(*this, nullptr);
}

KIVOLuaClass* KIVOTimer::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOTimer>::Get();
}

void KIVOTimer::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOTimer>::Get()->FinishRegistration();
}

void KIVOTimer::SetSpan(float end) {
	mStartTime = 0.0f;
	mEndTime = end;
}

void KIVOTimer::SetSpan(float start, float end) {
	mStartTime = start;
	mEndTime = end;
}

void KIVOTimer::SetMode(int32_t mode) {
	mMode = mode;
	mDirection = (mode == REVERSE || mode == CONTINUE_REVERSE || mode == LOOP_REVERSE) ? -1.0f : 1.0f;
}

float KIVOTimer::GetTime() const {
	if (mMode == CONTINUE || mMode == CONTINUE_REVERSE) return mTime + (mEndTime - mStartTime) * mCycle;
	return mTime;
}

float KIVOTimer::GetNormalizedTime() const {
	// from the span's start: a driver given a span that starts later still
	// eases from 0 to 1 over it
	return (GetTime() - mStartTime) / (mEndTime - mStartTime);
}

void KIVOTimer::SetTime(float time) {
	const float length = std::fabs(mEndTime - mStartTime);
	// A span of no length has one place: its start. Dividing by it would
	// make the time NaN and keep it so.
	const float ratio = length > 0.0f ? (time - mStartTime) / length : 0.0f;
	const float spans = std::floor(ratio);
	const float wrapped = mStartTime + (ratio - spans) * length;

	switch (mMode) {
		case NORMAL:
		case REVERSE:
			mTime = time < mStartTime ? mStartTime : (time > mEndTime ? mEndTime : time);
			break;
		case CONTINUE:
		case CONTINUE_REVERSE:
			mTime = wrapped;
			mCycle = spans;
			break;
		case LOOP:
		case LOOP_REVERSE:
			mTime = wrapped;
			mCycle = 0.0f;
			break;
		case PING_PONG:
			mTime = wrapped;
			mDirection = IsOddSpanCount(spans) ? -1.0f : 1.0f;
			mCycle = 0.0f;
			break;
		default:
			break;
	}
	// undo the rounding of the wrap arithmetic for times inside the span
	if (std::fabs(mTime - time) < 1e-5f) mTime = time;
	ScheduleUpdate();
}

void KIVOTimer::OnStarted() {
	mTime = mDirection > 0.0f ? mStartTime : mEndTime;
	mCycle = 0.0f;
	mTimesExecuted = 0.0f;
	RaiseBeginSpan();
}

void KIVOTimer::OnStep(float step) {
	AdvanceTime(step);
}

bool KIVOTimer::IsDone() {
	if (mMode == NORMAL) return mTime < mStartTime || mTime >= mEndTime;
	if (mMode == REVERSE) return mTime <= mStartTime || mTime > mEndTime;
	return false;
}

void KIVOTimer::AdvanceTime(float step) {
	if (step == 0.0f) return;
	const float length = mEndTime - mStartTime;
	if (length == 0.0f) {
		Stop();
		ScheduleUpdate();
		return;
	}

	const float previous = mTime;
	mTime = mTime + (step * mSpeed) * mDirection;

	switch (mMode) {
		case NORMAL:
			if (mTime < mEndTime) {
				ScanKeyFrames(previous, mTime, false);
			} else {
				mTime = mEndTime;
				ScanKeyFrames(previous, mEndTime, true);
				mCycle = 1.0f;
				RaiseEndSpan();
				Stop();
			}
			break;
		case REVERSE:
			if (mTime < mStartTime) {
				mTime = mStartTime;
				ScanKeyFrames(previous, mStartTime, true);
				mCycle = -1.0f;
				RaiseEndSpan();
				Stop();
			} else {
				ScanKeyFrames(previous, mTime, false);
			}
			break;
		case CONTINUE:
		case LOOP:
			if (mTime < mEndTime) {
				ScanKeyFrames(previous, mTime, false);
			} else {
				ScanKeyFrames(previous, mEndTime, true);
				WrapForward(length);
			}
			break;
		case CONTINUE_REVERSE:
		case LOOP_REVERSE:
			if (mTime > mStartTime) {
				ScanKeyFrames(previous, mTime, false);
			} else {
				ScanKeyFrames(previous, mStartTime, true);
				WrapBackward(length);
			}
			break;
		case PING_PONG:
			if (mStartTime <= mTime && mTime < mEndTime) {
				ScanKeyFrames(previous, mTime, false);
			} else {
				PingPong();
			}
			break;
		default:
			break;
	}
	ScheduleUpdate();
}

// Each pass takes one span off the time. A pass that cannot (an inverted
// span, a span too short to change the time, an infinite time) or a step
// past kMaxWrapsPerStep spans ends the loop: the time is then placed in the
// span by division, or at the start when it cannot be, with no more events.
void KIVOTimer::WrapForward(float length) {
	for (uint32_t wraps = 0; mTime >= mEndTime; ++wraps) {
		const float next = mTime - length;
		if (!(next < mTime) || wraps == kMaxWrapsPerStep) {
			const float ratio = (mTime - mStartTime) / length;
			if (length > 0.0f && std::isfinite(ratio)) {
				const float spans = std::floor(ratio);
				mTime = mStartTime + (ratio - spans) * length;
				if (mMode == CONTINUE) mCycle += spans;
			}
			if (!(mTime >= mStartTime && mTime < mEndTime)) mTime = mStartTime;
			return;
		}
		mTime = next;
		if (mMode == CONTINUE) mCycle += 1.0f;
		RaiseSpanEnd();
		const float t = mTime < mEndTime ? mTime : mEndTime;
		ScanKeyFrames(mStartTime, t, t == mEndTime);
	}
}

void KIVOTimer::WrapBackward(float length) {
	for (uint32_t wraps = 0; mTime <= mStartTime; ++wraps) {
		const float next = mTime + length;
		if (!(next > mTime) || wraps == kMaxWrapsPerStep) {
			const float ratio = (mTime - mStartTime) / length;
			if (length > 0.0f && std::isfinite(ratio)) {
				const float spans = std::floor(ratio);
				mTime = mStartTime + (ratio - spans) * length;
				if (mMode == CONTINUE_REVERSE) mCycle += spans;
			}
			if (!(mTime > mStartTime && mTime <= mEndTime)) mTime = mEndTime;
			return;
		}
		mTime = next;
		if (mMode == CONTINUE_REVERSE) mCycle -= 1.0f;
		RaiseSpanEnd();
		const float t = mTime > mStartTime ? mTime : mStartTime;
		ScanKeyFrames(mEndTime, t, t == mStartTime);
	}
}

// Reflects at the ends until the time is back in the span. An inverted span
// has no inside, and a time so far out that a reflection does not bring it
// nearer never comes back: the time then goes to the start, running forward,
// with no more events; so it does after kMaxWrapsPerStep reflections.
void KIVOTimer::PingPong() {
	for (uint32_t wraps = 0; mTime < mStartTime || mTime >= mEndTime; ++wraps) {
		const float overshoot = mTime < mStartTime ? mStartTime - mTime : mTime - mEndTime;
		const float left = overshoot - (mEndTime - mStartTime);
		if (!(mEndTime > mStartTime) || !(left < overshoot) || wraps == kMaxWrapsPerStep) {
			mTime = mStartTime;
			mDirection = 1.0f;
			return;
		}
		if (mTime < mStartTime) {
			mTime = mStartTime + (mStartTime - mTime);
			const float t = mTime < mEndTime ? mTime : mEndTime;
			ScanKeyFrames(mStartTime, t, t == mEndTime);
		} else {
			mTime = mEndTime - (mTime - mEndTime);
			const float t = mTime > mStartTime ? mTime : mStartTime;
			ScanKeyFrames(mEndTime, t, t == mStartTime);
		}
		mDirection = -mDirection;
		RaiseSpanEnd();
		if (mTime == mEndTime) break;
	}
}

void KIVOTimer::SetCurve(KIVOAnimCurve* curve) {
	mCurve.Set(*this, curve);
	ScheduleUpdate();
}

// The keys are visited from the one at t0 in the direction of the step and
// the scan stops at the first key at or past t1. A listener may change or
// drop the curve, or its keys: the scan then stops, or stays inside the keys.
void KIVOTimer::ScanCurveKeys(float t0, float t1, bool reachedEnd) {
	KIVOAnimCurve* const curve = mCurve.Get();
	if (!curve->GetKeyCount()) return;

	const uint32_t start = curve->FindKeyID(t0);
	if (t0 < t1) {
		for (uint32_t id = start == KIVOAnimCurveBase::NO_KEY ? 0 : start; id < curve->GetKeyCount(); ++id) {
			const float keyTime = curve->GetKey(id).mTime;
			const bool past = keyTime >= t1;
			if ((t0 <= keyTime && keyTime < t1) || (reachedEnd && past)) {
				RaiseKeyFrame(*curve, id);
				if (mCurve.Get() != curve) return;
			}
			if (past) return;
		}
	} else {
		uint32_t id = start == KIVOAnimCurveBase::NO_KEY ? curve->GetKeyCount() - 1 : start;
		for (; id < curve->GetKeyCount(); --id) {
			const float keyTime = curve->GetKey(id).mTime;
			const bool past = keyTime <= t1;
			if ((t1 < keyTime && keyTime <= t0) || (reachedEnd && past)) {
				RaiseKeyFrame(*curve, id);
				if (mCurve.Get() != curve) return;
			}
			if (past) return;
		}
	}
}

void KIVOTimer::RaiseKeyFrame(KIVOAnimCurve& curve, uint32_t keyID) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (!FetchListenerAndSelf(EVENT_TIMER_KEYFRAME, state)) return;
	state.Push(keyID + 1);
	state.Push(mTimesExecuted);
	state.Push(curve.GetKey(keyID).mTime);
	state.Push(curve.GetSample(keyID));
	state.ProtectedCall(5, 0);
}

void KIVOTimer::RaiseEndSpan() {
	if (KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find()) {
		KIVOScopedLuaState state = runtime->ScopedState();
		if (FetchListenerAndSelf(EVENT_TIMER_END_SPAN, state)) {
			state.Push(mTimesExecuted);
			state.ProtectedCall(2, 0);
		}
	}
	mTimesExecuted += 1.0f;
}

void KIVOTimer::RaiseSpanEnd() {
	RaiseEndSpan();
	if (KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find()) {
		KIVOScopedLuaState state = runtime->ScopedState();
		if (FetchListenerAndSelf(EVENT_TIMER_LOOP, state)) state.ProtectedCall(1, 0);
	}
	RaiseBeginSpan();
}

void KIVOTimer::RaiseBeginSpan() {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (FetchListenerAndSelf(EVENT_TIMER_BEGIN_SPAN, state)) {
		state.Push(mTimesExecuted);
		state.ProtectedCall(2, 0);
	}
}

// The time can be read and linked to, never written through attributes.
bool KIVOTimer::HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) {
	if (KIVOTimerAttr::Check(attrID) && (attrID & ATTR_INDEX_MASK) == ATTR_TIME) {
		attrOp.Apply<float>(GetTime(), op, ATTR_FLAG_READ);
		return true;
	}
	return false;
}

void KIVOTimer::FillClassTable(KIVOLuaState& state) {
	KIVONode::FillClassTable(state);
	KIVOAction::FillClassTable(state);
	state.SetField(-1, "ATTR_TIME", KIVOTimerAttr::Pack(ATTR_TIME));
	state.SetField(-1, "EVENT_TIMER_KEYFRAME", static_cast<uint32_t>(EVENT_TIMER_KEYFRAME));
	state.SetField(-1, "EVENT_TIMER_LOOP", static_cast<uint32_t>(EVENT_TIMER_LOOP));
	state.SetField(-1, "EVENT_TIMER_BEGIN_SPAN", static_cast<uint32_t>(EVENT_TIMER_BEGIN_SPAN));
	state.SetField(-1, "EVENT_TIMER_END_SPAN", static_cast<uint32_t>(EVENT_TIMER_END_SPAN));
	state.SetField(-1, "NORMAL", static_cast<uint32_t>(NORMAL));
	state.SetField(-1, "REVERSE", static_cast<uint32_t>(REVERSE));
	state.SetField(-1, "CONTINUE", static_cast<uint32_t>(CONTINUE));
	state.SetField(-1, "CONTINUE_REVERSE", static_cast<uint32_t>(CONTINUE_REVERSE));
	state.SetField(-1, "LOOP", static_cast<uint32_t>(LOOP));
	state.SetField(-1, "LOOP_REVERSE", static_cast<uint32_t>(LOOP_REVERSE));
	state.SetField(-1, "PING_PONG", static_cast<uint32_t>(PING_PONG));
}

void KIVOTimer::FillInterfaceTable(KIVOLuaState& state) {
	KIVONode::FillInterfaceTable(state);
	KIVOAction::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getSpeed", _getSpeed},
		{"getTime", _getTime},
		{"getTimesExecuted", _getTimesExecuted},
		{"setCurve", _setCurve},
		{"setMode", _setMode},
		{"setSpan", _setSpan},
		{"setSpeed", _setSpeed},
		{"setTime", _setTime},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOTimer::_getSpeed(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTimer* self = KIVOLogMgr::LuaSetup<KIVOTimer>(state, "U");
	if (!self) return 0;
	state.Push(self->mSpeed);
	return 1;
}

int KIVOTimer::_getTime(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTimer* self = KIVOLogMgr::LuaSetup<KIVOTimer>(state, "U");
	if (!self) return 0;
	state.Push(self->GetTime());
	return 1;
}

int KIVOTimer::_getTimesExecuted(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTimer* self = KIVOLogMgr::LuaSetup<KIVOTimer>(state, "U");
	if (!self) return 0;
	state.Push(self->mTimesExecuted);
	return 1;
}

// Anything but a scalar curve clears the curve; another engine object is
// reported as a bad cast first.
int KIVOTimer::_setCurve(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTimer* self = KIVOLogMgr::LuaSetup<KIVOTimer>(state, "U");
	if (!self) return 0;
	self->SetCurve(state.GetLuaObject<KIVOAnimCurve>(2, true));
	return 0;
}

int KIVOTimer::_setMode(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTimer* self = KIVOLogMgr::LuaSetup<KIVOTimer>(state, "UN");
	if (!self) return 0;
	self->SetMode(state.ReadValue<int32_t>(2, NORMAL));
	return 0;
}

int KIVOTimer::_setSpan(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTimer* self = KIVOLogMgr::LuaSetup<KIVOTimer>(state, "UN");
	if (!self) return 0;
	if (state.HasNumberAt(3)) {
		self->SetSpan(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 1.0f));
	} else {
		self->SetSpan(state.ReadValue<float>(2, 1.0f));
	}
	return 0;
}

int KIVOTimer::_setSpeed(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTimer* self = KIVOLogMgr::LuaSetup<KIVOTimer>(state, "UN");
	if (!self) return 0;
	self->mSpeed = state.ReadValue<float>(2, 1.0f);
	return 0;
}

int KIVOTimer::_setTime(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTimer* self = KIVOLogMgr::LuaSetup<KIVOTimer>(state, "U");
	if (!self) return 0;
	self->SetTime(state.ReadValue<float>(2, 0.0f));
	return 0;
}
