#ifndef KIVO_TIMER_H
#define KIVO_TIMER_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/actions/KIVOAction.h"
#include "kivo-sim/anim/KIVOAnimCurve.h"
#include "kivo-sim/nodes/KIVONode.h"

#include <cstdint>

// An action that moves a time across a span in one of seven play modes,
// raising span events at the ends, and a node that publishes that time as
// the read-only attribute ATTR_TIME for other nodes to link to.
class KIVOTimer : public virtual KIVONode, public KIVOAction {
public:
	typedef KIVONodeAttr<KIVOTimer> KIVOTimerAttr;

	enum : uint32_t {
		ATTR_TIME = 0,
	};

	enum : uint32_t {
		EVENT_TIMER_KEYFRAME = 2,
		EVENT_TIMER_LOOP = 3,
		EVENT_TIMER_BEGIN_SPAN = 4,
		EVENT_TIMER_END_SPAN = 5,
	};

	enum : int32_t {
		NORMAL = 0,
		REVERSE = 1,
		CONTINUE = 2,
		CONTINUE_REVERSE = 3,
		LOOP = 4,
		LOOP_REVERSE = 5,
		PING_PONG = 6,
	};

	// A step crossing more spans than this raises no further span events and
	// places the time by arithmetic instead.
	static const uint32_t kMaxWrapsPerStep = 1024;

	KIVOTimer();
	~KIVOTimer() override;

	void OnStarted() override;
	void OnStep(float step) override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOTimer"; }
	bool IsDone() override;
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override;
	// Final, so the node pass may leave it out (see KIVONode::SkipNodeUpdateCall).
	void OnNodeUpdate() final {}

	void SetSpan(float end);
	void SetSpan(float start, float end);
	void SetTime(float time);
	void SetMode(int32_t mode);
	void SetSpeed(float speed) { mSpeed = speed; }
	float GetTime() const;
	float GetCycle() const { return mCycle; }
	float GetNormalizedTime() const;
	float GetSpeed() const { return mSpeed; }
	float GetDirection() const { return mDirection; }
	int32_t GetMode() const { return mMode; }
	float GetTimesExecuted() const { return mTimesExecuted; }
	float GetStartTime() const { return mStartTime; }
	float GetEndTime() const { return mEndTime; }
	KIVOAnimCurve* GetCurve() { return mCurve.Get(); }
	// Its keys raise EVENT_TIMER_KEYFRAME as the time passes them; null for none.
	void SetCurve(KIVOAnimCurve* curve);
	void AdvanceTime(float step);

	static void RegisterLuaType();

protected:
	static int _getSpeed(lua_State* L);
	static int _getTime(lua_State* L);
	static int _getTimesExecuted(lua_State* L);
	static int _setCurve(lua_State* L);
	static int _setMode(lua_State* L);
	static int _setSpan(lua_State* L);
	static int _setSpeed(lua_State* L);
	static int _setTime(lua_State* L);

private:
	void WrapForward(float length);
	void WrapBackward(float length);
	void PingPong();
	// EVENT_TIMER_END_SPAN, counted in mTimesExecuted.
	void RaiseEndSpan();
	// The end of one span and the beginning of the next: end, loop, begin.
	void RaiseSpanEnd();
	void RaiseBeginSpan();
	// Raises EVENT_TIMER_KEYFRAME for the curve's keys from t0 towards t1;
	// with reachedEnd, also for the first key at or past t1. Inline up to the
	// curve: most timers have none, and step every frame.
	void ScanKeyFrames(float t0, float t1, bool reachedEnd) {
		if (t0 != t1 && mCurve) ScanCurveKeys(t0, t1, reachedEnd);
	}
	void ScanCurveKeys(float t0, float t1, bool reachedEnd);
	void RaiseKeyFrame(KIVOAnimCurve& curve, uint32_t keyID);

	KIVOLuaSharedPtr<KIVOAnimCurve> mCurve;
	float mTime = 0.0f;
	float mCycle = 0.0f;
	float mSpeed = 1.0f;
	float mDirection = 1.0f;
	int32_t mMode = NORMAL;
	float mTimesExecuted = 0.0f;
	float mStartTime = 0.0f;
	float mEndTime = 1.0f;
};

#endif
