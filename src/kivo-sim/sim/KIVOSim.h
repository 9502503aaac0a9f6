#ifndef KIVO_SIM_H
#define KIVO_SIM_H

#include "kivo-core/KIVOEventSource.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaRef.h"

#include <cstddef>
#include <cstdint>

class KIVOLuaRuntime;

// The per-context simulation: turns the host's once-per-refresh update into
// simulation steps of the real time between updates, and owns the script
// runtime's collector policy and the paused and running states.
class KIVOSim : public KIVOGlobalClass<KIVOSim, KIVOGlobalEventSource> {
public:
	enum : uint32_t {
		SIM_STATE_RUNNING = 0,
		SIM_STATE_PAUSED = 1,
		SIM_STATE_START = 2,
	};

	enum : uint32_t {
		SIM_LOOP_FORCE_STEP = 1,
		SIM_LOOP_ALLOW_BOOST = 2,
		SIM_LOOP_ALLOW_SPIN = 4,
		SIM_LOOP_NO_DEFICIT = 8,
		SIM_LOOP_NO_SURPLUS = 16,
		SIM_LOOP_RESET_CLOCK = 64,
		SIM_LOOP_ALLOW_SOAK = 128,
		LOOP_FLAGS_DEFAULT = 36,
		LOOP_FLAGS_FIXED = 25,
		LOOP_FLAGS_MULTISTEP = 20,
		LOOP_FLAGS_SOAK = 160,
	};

	enum : uint32_t {
		EVENT_FINALIZE = 0,
		EVENT_PAUSE = 1,
		EVENT_RESUME = 2,
	};

	static constexpr uint32_t DEFAULT_STEPS_PER_SECOND = 60;
	static constexpr uint32_t DEFAULT_BOOST_THRESHOLD = 3;
	static constexpr uint32_t DEFAULT_LONG_DELAY_THRESHOLD = 10;
	static constexpr uint32_t DEFAULT_CPU_BUDGET = 2;
	static constexpr uint32_t DEFAULT_STEP_MULTIPLIER = 1;
	static constexpr uint32_t FRAME_RATE_SAMPLES = 30;

	using HostHook = void (*)();
	using OpenWindowHook = void (*)(const char* title, uint32_t width, uint32_t height);
	using StepChangedHook = void (*)(double step);
	// Per-frame work of the layers above the simulation (HTTP transfers,
	// finished background tasks). Each hook finds its own singleton in the
	// current context and does nothing when there is none; an absent hook
	// is skipped.
	using FrameHook = void (*)();

	KIVOSim();
	~KIVOSim() override;

	void BeforeGlobalsDeleted() override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOSim"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void Update();
	void RunSteps(double step, uint32_t count);
	double SampleFrameInterval();
	void Pause();
	void Resume();
	void SetStep(double step);

	double GetStep() const { return mStep; }
	double GetSimTime() const { return mSimTime; }
	double GetSimDuration() const { return mSimDuration; }
	float GetFrameRate() const { return mFrameRate; }
	uint32_t GetLoopState() const { return mLoopState; }
	uint32_t GetLoopFlags() const { return mLoopFlags; }
	void SetLoopFlags(uint32_t mask) { mLoopFlags |= mask; }
	void ClearLoopFlags(uint32_t mask) { mLoopFlags &= ~mask; }
	void SetTimerError(double timerError) { mTimerError = timerError; }
	void SetGCActive(bool active) { mGCActive = active; }
	void SetGCStep(uint32_t size) { mGCStep = size; }
	void ForceGC() { mFullCollectionPending = mFullCollectionAsked = true; }
	// The run ends: a full collection a script asked for that no frame ran
	// runs here, where a finalizer's error is still reported.
	void CollectAsked();

	HostHook GetEnterFullscreenModeHook() const { return mEnterFullscreenModeHook; }
	HostHook GetExitFullscreenModeHook() const { return mExitFullscreenModeHook; }
	OpenWindowHook GetOpenWindowHook() const { return mOpenWindowHook; }
	void SetEnterFullscreenModeHook(HostHook hook) { mEnterFullscreenModeHook = hook; }
	void SetExitFullscreenModeHook(HostHook hook) { mExitFullscreenModeHook = hook; }
	void SetOpenWindowHook(OpenWindowHook hook) { mOpenWindowHook = hook; }
	void SetStepChangedHook(StepChangedHook hook) { mStepChangedHook = hook; }

	static void SetTransferPumpHook(FrameHook hook);
	static void SetTaskDeliveryHook(FrameHook hook);

	// The interval with the timer error applied: within the error of a
	// whole number of steps it becomes exactly that many steps.
	static double SnapInterval(double interval, double step, double timerError);

private:
	void RaiseEvent(uint32_t eventID);
	static size_t LuaHeapBytes(lua_State* L);
	void CollectFully(KIVOLuaRuntime& runtime, lua_State* L);
	// The size of the update's incremental collection step, in kilobytes.
	int CollectionStepSize(lua_State* L) const;
	void ReplaceCollectGarbage(KIVOLuaState& state);

	static int _collectgarbageReplacement(lua_State* L);

	static int _clearLoopFlags(lua_State* L);
	static int _crash(lua_State* L);
	static int _enterFullscreenMode(lua_State* L);
	static int _exitFullscreenMode(lua_State* L);
	static int _forceGC(lua_State* L);
	static int _framesToTime(lua_State* L);
	static int _getDeviceTime(lua_State* L);
	static int _getElapsedFrames(lua_State* L);
	static int _getElapsedTime(lua_State* L);
	static int _getHistogram(lua_State* L);
	static int _getLoopFlags(lua_State* L);
	static int _getLuaObjectCount(lua_State* L);
	static int _getMemoryUsage(lua_State* L);
	static int _getPerformance(lua_State* L);
	static int _getStep(lua_State* L);
	static int _openWindow(lua_State* L);
	static int _pauseTimer(lua_State* L);
	static int _reportHistogram(lua_State* L);
	static int _reportLeaks(lua_State* L);
	static int _setBoostThreshold(lua_State* L);
	static int _setCpuBudget(lua_State* L);
	static int _setGCActive(lua_State* L);
	static int _setGCStep(lua_State* L);
	static int _setHistogramEnabled(lua_State* L);
	static int _setLeakTrackingEnabled(lua_State* L);
	static int _setLongDelayThreshold(lua_State* L);
	static int _setLoopFlags(lua_State* L);
	static int _setLuaAllocLogEnabled(lua_State* L);
	static int _setStep(lua_State* L);
	static int _setStepMultiplier(lua_State* L);
	static int _setTimerError(lua_State* L);
	static int _setTraceback(lua_State* L);
	static int _timeToFrames(lua_State* L);

	uint32_t mLoopState = SIM_STATE_START;
	double mStep = 1.0 / DEFAULT_STEPS_PER_SECOND;
	double mSimTime = 0.0;
	double mLastFrameTime = 0.0;
	float mFrameRate = 0.0f;
	float mFrameRateRing[FRAME_RATE_SAMPLES] = {};
	uint32_t mFrameRateIndex = 0;
	uint32_t mLoopFlags = LOOP_FLAGS_DEFAULT;
	double mBoostThreshold = DEFAULT_BOOST_THRESHOLD;
	double mLongDelayThreshold = DEFAULT_LONG_DELAY_THRESHOLD;
	double mCpuBudget = DEFAULT_CPU_BUDGET;
	uint32_t mStepMultiplier = DEFAULT_STEP_MULTIPLIER;
	double mTimerError = 0.0;
	double mSimDuration = 1.0 / DEFAULT_STEPS_PER_SECOND;
	HostHook mEnterFullscreenModeHook = nullptr;
	HostHook mExitFullscreenModeHook = nullptr;
	OpenWindowHook mOpenWindowHook = nullptr;
	StepChangedHook mStepChangedHook = nullptr;
	bool mGCActive = true;
	// 0: each step is sized by what scripts allocated since the last one
	uint32_t mGCStep = 0;
	size_t mHeapBytesAfterStep = 0;
	bool mFullCollectionPending = true;
	// by forceGC, since the last full collection
	bool mFullCollectionAsked = false;
	// A singleton has no userdata and so no ref table of its own: the
	// replaced function is held in the runtime's strong table.
	bool mCollectGarbageReplaced = false;
	KIVOLuaStrongRef mSavedCollectGarbage;
};

#endif
