#ifndef KIVO_TOUCH_SENSOR_H
#define KIVO_TOUCH_SENSOR_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/input/KIVOSensor.h"

#include <cstdint>

// One touch of the table; the slot number is the touch id scripts see.
struct KIVOTouchSlot {
	uint32_t mState = 0;
	float mTime = 0.0f;
	float mX = 0.0f;
	float mY = 0.0f;
	uint32_t mHostID = 0;
	uint32_t mTapCount = 0;
};

// A remembered release: the time and place of the touch's last down or move.
struct KIVOTouchReleaseRecord {
	float mTime = 0.0f;
	float mX = 0.0f;
	float mY = 0.0f;
	uint32_t mTapCount = 0;
};

// Turns the host's touch records into a table of up to 16 touches with
// per-step flags and tap counts, and reports every change to one callback.
class KIVOTouchSensor : public KIVOSensor {
public:
	enum : uint32_t {
		TOUCH_DOWN = 0,
		TOUCH_MOVE = 1,
		TOUCH_UP = 2,
		TOUCH_CANCEL = 3,
	};

	enum : uint32_t {
		IS_DOWN = 1 << 0,
		DOWN = 1 << 1,
		UP = 1 << 2,
	};

	static constexpr uint32_t MAX_TOUCHES = 16;
	static constexpr uint32_t UNKNOWN_TOUCH = 0xFFFFFFFF;
	static constexpr float DEFAULT_TAP_MARGIN = 50.0f;
	static constexpr float DEFAULT_TAP_TIME = 0.6f;

	KIVOTouchSensor();
	~KIVOTouchSensor() override;

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<KIVOTouchSensor>::Get(); }
	const char* TypeName() const override { return "KIVOTouchSensor"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType() { KIVOLuaFactoryClass<KIVOTouchSensor>::Get()->FinishRegistration(); }

	void ReadEvent(QXStream& queue) override;
	void ClearFrameState() override;

	static void WriteEvent(QXStream& queue, uint32_t touchID, bool down, float x, float y, float time);
	static void WriteEventCancel(QXStream& queue);

	// Seconds of the system clock as touch records carry them: counted from
	// the first reading in the process, so a float keeps them to the
	// millisecond however long the machine has been up.
	static float ClockSeconds();

	void Reset();
	uint32_t FindSlot(uint32_t hostID) const;
	uint32_t AllocSlot();
	void RememberRelease(const KIVOTouchReleaseRecord& record);
	uint32_t CountTaps(float x, float y, float time) const;

	const KIVOTouchSlot& GetSlot(uint32_t slot) const { return mTouches[slot]; }
	uint32_t GetActiveCount() const { return mActiveCount; }
	uint32_t GetReleaseCount() const { return mReleaseCount; }
	void SetTapMargin(float margin) { mTapMargin = margin; }
	void SetTapTime(float seconds) { mTapTime = seconds; }
	void SetAcceptCancel(bool accept) { mAcceptCancel = accept; }

private:
	// The slot a method's optional argument names, or the default.
	uint32_t ReadSlotArgument(KIVOLuaState& state, uint32_t fallback) const;
	// Pushes whether the slot named by the argument has one of the state bits;
	// nothing for a slot outside the table.
	static int PushSlotState(lua_State* L, uint32_t bit);

	static int _down(lua_State* L);
	static int _getActiveTouches(lua_State* L);
	static int _getTouch(lua_State* L);
	static int _hasTouches(lua_State* L);
	static int _isDown(lua_State* L);
	static int _setAcceptCancel(lua_State* L);
	static int _setTapMargin(lua_State* L);
	static int _setTapTime(lua_State* L);
	static int _up(lua_State* L);

	bool mAcceptCancel = false;
	uint32_t mActiveStack[MAX_TOUCHES];
	uint32_t mFreeStack[MAX_TOUCHES];
	uint32_t mReleaseCount = 0;
	KIVOTouchReleaseRecord mReleases[MAX_TOUCHES];
	KIVOTouchSlot mTouches[MAX_TOUCHES];
	uint32_t mActiveCount = 0;
	float mTapMargin = DEFAULT_TAP_MARGIN;
	float mTapTime = DEFAULT_TAP_TIME;
};

#endif
