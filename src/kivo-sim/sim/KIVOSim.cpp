/*
 * Drives the simulation one frame at a time and gives scripts the functions that control and
 * measure it. Update samples the clock, runs the host's hooks, snaps the frame interval, advances
 * input, actions and nodes, and then gives Lua's collector a measured amount of work. The loop
 * state decides whether steps run: a paused simulation still samples time and runs the hooks, and
 * a starting one gets an extra step of zero length first. Script functions look up the objects
 * they need on each call and do nothing or return a fallback when one is absent.
 */
#include "kivo-sim/sim/KIVOSim.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/actions/KIVOActionMgr.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/input/KIVOInputMgr.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/scene/KIVORenderMgr.h"
#include "qx-vfs/QXLogOut.h"
#include "qx-util/system/QXSystemClock.h"
#include "qx-vfs/qx_functions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unistd.h>

namespace {

// Both hooks belong to the process, not to a simulation object. Each holds one function, so
// setting another replaces it, and null turns it off because Update tests before calling.
KIVOSim::FrameHook sTransferPump = nullptr;
KIVOSim::FrameHook sTaskDelivery = nullptr;

const char* const kCollectGarbageWarning =
	"WARNING: 'collectgarbage' replaced by KIVOSim. Use KIVOSim's 'forceGC', 'setGCStep' and 'setGCActive' instead.\n";

// The process's virtual and resident sizes in bytes, from the kernel's own
// accounting (/proc/self/statm counts pages); false when it cannot be read.
bool ReadProcessMemory(double& virtualBytes, double& residentBytes) {
	QXVfsHandle* file = qx_fopen("/proc/self/statm", "r");
	if (!file) return false;
	unsigned long virtualPages = 0;
	unsigned long residentPages = 0;
	const int read = qx_fscanf(file, "%lu %lu", &virtualPages, &residentPages);
	qx_fclose(file);
	const long pageSize = sysconf(_SC_PAGESIZE);
	// The outputs are written only after both numbers and the page size are known to be good, so a
	// caller's values stay untouched on failure.
	if (read != 2 || pageSize <= 0) return false;
	// Converting before multiplying keeps the product from overflowing a 32-bit long. With
	// 4096-byte pages, 1000 pages give 4096000 bytes.
	virtualBytes = static_cast<double>(virtualPages) * static_cast<double>(pageSize);
	residentBytes = static_cast<double>(residentPages) * static_cast<double>(pageSize);
	return true;
}

// Only the first letter counts, so "KB" and "kilo" both give 1024. A missing argument, one that is
// not a string, or another letter leaves the figures in bytes.
double MemoryUnitDivisor(KIVOLuaState& state, int index) {
	if (!state.HasTypeAt(index, LUA_TSTRING)) return 1.0;
	switch (lua_tostring(state, index)[0]) {
	case 'k':
	case 'K':
		return 1024.0;
	case 'm':
	case 'M':
		return 1048576.0;
	default:
		return 1.0;
	}
}

void SetMemoryField(KIVOLuaState& state, const char* key, double bytes, double divisor) {
	// The division is done in float, so byte counts above 16777216 may be rounded. With the
	// divisor 1048576, 3145728 bytes become 3.0.
	state.SetField(-1, key, static_cast<float>(bytes) / static_cast<float>(divisor));
}

} // namespace

KIVOSim::KIVOSim() {
	SimpleRTTI<KIVOGlobalEventSource>(this);
	// Seeds the clock so that the first update measures from construction instead of from the
	// clock's own zero.
	mLastFrameTime = QXSystemClock::GetSeconds();
}

KIVOSim::~KIVOSim() = default;

void KIVOSim::BeforeGlobalsDeleted() {
	RaiseEvent(EVENT_FINALIZE);
}

KIVOLuaClass* KIVOSim::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOSim>::Get();
}

void KIVOSim::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOSim>::Get()->FinishRegistration();
}

void KIVOSim::SetTransferPumpHook(FrameHook hook) {
	sTransferPump = hook;
}

void KIVOSim::SetTaskDeliveryHook(FrameHook hook) {
	sTaskDelivery = hook;
}

void KIVOSim::FillClassTable(KIVOLuaState& state) {
	const struct {
		const char* name;
		uint32_t value;
	} constants[] = {
		{"EVENT_FINALIZE", EVENT_FINALIZE},
		{"EVENT_PAUSE", EVENT_PAUSE},
		{"EVENT_RESUME", EVENT_RESUME},
		{"SIM_LOOP_FORCE_STEP", SIM_LOOP_FORCE_STEP},
		{"SIM_LOOP_ALLOW_BOOST", SIM_LOOP_ALLOW_BOOST},
		{"SIM_LOOP_ALLOW_SPIN", SIM_LOOP_ALLOW_SPIN},
		{"SIM_LOOP_NO_DEFICIT", SIM_LOOP_NO_DEFICIT},
		{"SIM_LOOP_NO_SURPLUS", SIM_LOOP_NO_SURPLUS},
		{"SIM_LOOP_RESET_CLOCK", SIM_LOOP_RESET_CLOCK},
		{"SIM_LOOP_ALLOW_SOAK", SIM_LOOP_ALLOW_SOAK},
		{"LOOP_FLAGS_DEFAULT", LOOP_FLAGS_DEFAULT},
		{"LOOP_FLAGS_FIXED", LOOP_FLAGS_FIXED},
		{"LOOP_FLAGS_MULTISTEP", LOOP_FLAGS_MULTISTEP},
		{"LOOP_FLAGS_SOAK", LOOP_FLAGS_SOAK},
		{"DEFAULT_STEPS_PER_SECOND", DEFAULT_STEPS_PER_SECOND},
		{"DEFAULT_BOOST_THRESHOLD", DEFAULT_BOOST_THRESHOLD},
		{"DEFAULT_LONG_DELAY_THRESHOLD", DEFAULT_LONG_DELAY_THRESHOLD},
		{"DEFAULT_CPU_BUDGET", DEFAULT_CPU_BUDGET},
		{"DEFAULT_STEP_MULTIPLIER", DEFAULT_STEP_MULTIPLIER},
	};
	for (const auto& constant : constants) state.SetField(-1, constant.name, constant.value);

	const luaL_Reg functions[] = {
		{"clearLoopFlags", _clearLoopFlags},
		{"crash", _crash},
		{"enterFullscreenMode", _enterFullscreenMode},
		{"exitFullscreenMode", _exitFullscreenMode},
		{"forceGC", _forceGC},
		{"framesToTime", _framesToTime},
		{"getDeviceTime", _getDeviceTime},
		{"getElapsedFrames", _getElapsedFrames},
		{"getElapsedTime", _getElapsedTime},
		{"getHistogram", _getHistogram},
		{"getListener", &KIVOGlobalEventSource::_getListener<KIVOSim>},
		{"getLoopFlags", _getLoopFlags},
		{"getLuaObjectCount", _getLuaObjectCount},
		{"getMemoryUsage", _getMemoryUsage},
		{"getPerformance", _getPerformance},
		{"getStep", _getStep},
		{"openWindow", _openWindow},
		{"pauseTimer", _pauseTimer},
		{"reportHistogram", _reportHistogram},
		{"reportLeaks", _reportLeaks},
		{"setBoostThreshold", _setBoostThreshold},
		{"setCpuBudget", _setCpuBudget},
		{"setGCActive", _setGCActive},
		{"setGCStep", _setGCStep},
		{"setHistogramEnabled", _setHistogramEnabled},
		{"setLeakTrackingEnabled", _setLeakTrackingEnabled},
		{"setListener", &KIVOGlobalEventSource::_setListener<KIVOSim>},
		{"setLongDelayThreshold", _setLongDelayThreshold},
		{"setLoopFlags", _setLoopFlags},
		{"setLuaAllocLogEnabled", _setLuaAllocLogEnabled},
		{"setStep", _setStep},
		{"setStepMultiplier", _setStepMultiplier},
		{"setTimerError", _setTimerError},
		{"setTraceback", _setTraceback},
		{"timeToFrames", _timeToFrames},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVOSim::Update() {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Get();
	KIVOScopedLuaState state = runtime->ScopedState();

	// Done on the first update only: a second replacement would capture the substitute as if it
	// were the library's function.
	if (!mCollectGarbageReplaced) ReplaceCollectGarbage(state);
	if (mFullCollectionPending) CollectFully(*runtime, state);
	// the collector runs only where this update says, at a fixed point of the frame
	lua_gc(state, LUA_GCSTOP, 0);

	const double updateStart = QXSystemClock::GetSeconds();
	// Sampled before the pause check on purpose. The last frame time keeps moving during a pause,
	// so the paused time does not arrive as one huge step after resuming.
	double interval = SampleFrameInterval();

	// The hooks run ahead of the pause check, so transfers and finished tasks are still served
	// while the simulation is paused.
	if (sTransferPump) sTransferPump();
	if (sTaskDelivery) sTaskDelivery();

	interval = SnapInterval(interval, mStep, mTimerError);

	if (mLoopState == SIM_STATE_PAUSED) return;

	// The flag works once: it is cleared as it takes effect. If set during a pause it waits,
	// because the return above comes first.
	if (mLoopFlags & SIM_LOOP_RESET_CLOCK) {
		mLoopState = SIM_STATE_START;
		mLoopFlags &= ~static_cast<uint32_t>(SIM_LOOP_RESET_CLOCK);
	}
	// A start runs two steps in the same update, one of zero length and then the normal one. The
	// managers are therefore updated twice while simulation time advances only by the second.
	if (mLoopState == SIM_STATE_START) {
		mLoopState = SIM_STATE_RUNNING;
		RunSteps(0.0, 1);
	}
	// The length of the step is the measured and possibly snapped interval, not mStep, which
	// serves here only as the grid for snapping.
	RunSteps(interval, 1);

	// Covers the hooks and the steps but not the collection below, which starts after this
	// reading.
	mSimDuration = QXSystemClock::GetSeconds() - updateStart;

	if (mGCActive) {
		state.ProtectedCollect(LUA_GCSTEP, CollectionStepSize(state));
		// The baseline is read after the step, so the next update counts only growth since this
		// collection and not garbage already worked on.
		mHeapBytesAfterStep = LuaHeapBytes(state);
	}
}

// Clears both request flags, so a collection served by Update is not repeated by CollectAsked, or
// the other way round.
void KIVOSim::CollectFully(KIVOLuaRuntime& runtime, lua_State* L) {
	runtime.CollectUntilStable();
	mFullCollectionPending = false;
	mFullCollectionAsked = false;
	// what was allocated before is collected: no step owes work for it
	mHeapBytesAfterStep = LuaHeapBytes(L);
}

// Serves a request at a point the caller chooses, without waiting for Update. It looks only at
// mFullCollectionAsked; a collection that is merely pending is left to the next update.
void KIVOSim::CollectAsked() {
	if (!mFullCollectionAsked) return;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Get();
	KIVOScopedLuaState state = runtime->ScopedState();
	CollectFully(*runtime, state);
}

size_t KIVOSim::LuaHeapBytes(lua_State* L) {
	// Lua reports its heap as whole kilobytes plus a remainder in bytes. A count of 300 with a
	// remainder of 512 gives 307712.
	return static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
}

int KIVOSim::CollectionStepSize(lua_State* L) const {
	// A step size set explicitly overrides the measured one. It is capped because lua_gc takes an
	// int, and a larger unsigned value could turn negative.
	if (mGCStep != 0) return static_cast<int>(std::min<uint32_t>(mGCStep, INT_MAX));
	// A step of what was allocated since the last one does the work the
	// stopped automatic collector would have done meanwhile, so a steady
	// rate of garbage cannot outrun it.
	const size_t heapBytes = LuaHeapBytes(L);
	// The heap may have shrunk since the last step. Without this test the unsigned subtraction
	// below would wrap round to an enormous size.
	if (heapBytes <= mHeapBytesAfterStep) return 0;
	// The size is in whole kilobytes, rounded down: growth of 5120 bytes gives 5, and growth of
	// 1000 bytes gives 0.
	return static_cast<int>(std::min<size_t>((heapBytes - mHeapBytesAfterStep) / 1024, INT_MAX));
}

// Rounds an interval to a whole number of steps when it lies close to one; timerError is a
// fraction of a step, not seconds. With a step of 0.02 and an error of 0.1, 0.0205 is 1.025 steps
// and becomes 0.02, 0.039 is 1.95 steps and becomes 0.04, and 0.03 is 1.5 steps and stays as it
// is. An interval close to zero becomes zero.
double KIVOSim::SnapInterval(double interval, double step, double timerError) {
	if (timerError == 0.0) return interval;
	const double frames = interval / step;
	const double whole = floor(frames);
	const double remainder = frames - whole;
	if (remainder <= timerError) return step * whole;
	if (remainder >= 1.0 - timerError) return step * (whole + 1.0);
	return interval;
}

void KIVOSim::RunSteps(double step, uint32_t count) {
	for (uint32_t i = 0; i < count; ++i) {
		// Input goes first so that actions see this step's input, and nodes go last so that they
		// follow what the actions changed. Each manager is looked up again for every step and
		// skipped when absent.
		if (KIVOInputMgr* inputMgr = KIVOInputMgr::Find()) inputMgr->Update();
		if (KIVOActionMgr* actionMgr = KIVOActionMgr::Find()) actionMgr->Update(static_cast<float>(step));
		if (KIVONodeMgr* nodeMgr = KIVONodeMgr::Find()) nodeMgr->Update();
		// Time advances after the managers have run, so a script reading the elapsed time inside a
		// step gets the time at which that step began.
		mSimTime += step;
	}
}

double KIVOSim::SampleFrameInterval() {
	const double now = QXSystemClock::GetSeconds();
	const double interval = now - mLastFrameTime;
	mLastFrameTime = now;
	// An interval of zero or less would give an infinite or negative rate, so it adds no sample,
	// though it is still returned. An interval of 0.02 seconds is stored as 50 frames per second.
	if (interval > 0.0) {
		mFrameRateRing[mFrameRateIndex] = static_cast<float>(1.0 / interval);
		mFrameRateIndex = (mFrameRateIndex + 1) % FRAME_RATE_SAMPLES;
		// The sum is rebuilt from the whole ring each time, so no rounding error builds up as old
		// samples are overwritten.
		float sum = 0.0f;
		for (float sample : mFrameRateRing) sum += sample;
		mFrameRate = sum / static_cast<float>(FRAME_RATE_SAMPLES);
	}
	return interval;
}

void KIVOSim::Pause() {
	// The listener runs before the state changes, so a Resume called from it does not cancel this
	// pause.
	RaiseEvent(EVENT_PAUSE);
	mLoopState = SIM_STATE_PAUSED;
}

void KIVOSim::Resume() {
	if (mLoopState != SIM_STATE_PAUSED) return;
	RaiseEvent(EVENT_RESUME);
	// Goes through the start state instead of straight to running, so the next update begins with
	// a step of zero length.
	mLoopState = SIM_STATE_START;
}

void KIVOSim::SetStep(double step) {
	// an infinite or NaN step would turn snapped intervals, and with them
	// the elapsed time, into NaN for good
	if (!std::isfinite(step)) {
		KIVOLogPrintf("KIVOSim: refused the step %g: it is not a finite number\n", step);
		return;
	}
	// Setting the same step again does not call the hook. When the step does change, it is stored
	// first, so the hook can already read the new value.
	if (step == mStep) return;
	mStep = step;
	if (mStepChangedHook) mStepChangedHook(step);
}

// An event is dropped silently when the runtime is gone or closed, or when no listener is set. The
// protected call keeps a listener's error from reaching the caller.
void KIVOSim::RaiseEvent(uint32_t eventID) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime || !runtime->IsOpen()) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (FetchListener(eventID, state)) state.ProtectedCall(0, 0);
}

void KIVOSim::ReplaceCollectGarbage(KIVOLuaState& state) {
	KIVOScopedLuaState scoped(state);
	scoped.Reserve(1);
	lua_getglobal(scoped, "collectgarbage");
	// The library's function has to be captured before the global is overwritten, since the global
	// is where it is read from.
	mSavedCollectGarbage.Capture(scoped, -1);
	lua_pushcfunction(scoped, _collectgarbageReplacement);
	lua_setglobal(scoped, "collectgarbage");
	mCollectGarbageReplaced = true;
}

// Ignores its arguments and returns nothing, so a script asking for the memory count gets nil and
// the collector is left alone.
int KIVOSim::_collectgarbageReplacement(lua_State*) {
	QXLogOut::Print("%s", kCollectGarbageWarning);
	return 0;
}

//----------------------------------------------------------------//
// script functions: the class is a singleton, called with a dot, so the
// first argument sits at 1. Each one finds the simulation afresh, since a
// finalize listener may call it while the context's globals go away.

int KIVOSim::_clearLoopFlags(lua_State* L) {
	KIVOSim* sim = Find();
	// Without an argument the mask has every bit set, so all flags are named for clearing.
	if (sim) sim->ClearLoopFlags(KIVOLuaState(L).ReadValue<uint32_t>(1, 0xFFFFFFFF));
	return 0;
}

int KIVOSim::_crash(lua_State*) {
	// no crash reporter to exercise on this platform
	return 0;
}

int KIVOSim::_enterFullscreenMode(lua_State*) {
	KIVOSim* sim = Find();
	if (sim && sim->mEnterFullscreenModeHook) sim->mEnterFullscreenModeHook();
	return 0;
}

int KIVOSim::_exitFullscreenMode(lua_State*) {
	KIVOSim* sim = Find();
	if (sim && sim->mExitFullscreenModeHook) sim->mExitFullscreenModeHook();
	return 0;
}

int KIVOSim::_forceGC(lua_State*) {
	KIVOSim* sim = Find();
	if (sim) sim->ForceGC();
	return 0;
}

int KIVOSim::_framesToTime(lua_State* L) {
	KIVOLuaState state(L);
	KIVOSim* sim = Find();
	if (!sim || !state.MatchSignature(1, "N", true)) return 0;
	const float frames = state.ReadValue<float>(1, 0.0f);
	// Multiplies by the configured step, not by measured frame times: with a step of 0.02, 50
	// frames are 1 second.
	state.Push(static_cast<double>(frames) * sim->mStep);
	return 1;
}

int KIVOSim::_getDeviceTime(lua_State* L) {
	KIVOLuaState(L).Push(QXSystemClock::GetSeconds());
	return 1;
}

int KIVOSim::_getElapsedFrames(lua_State* L) {
	KIVORenderMgr* renderMgr = KIVORenderMgr::Find();
	// This is the render manager's counter, not a count of simulation steps, and it reads 0 when
	// there is no render manager.
	KIVOLuaState(L).Push(renderMgr ? renderMgr->GetRenderCounter() : 0u);
	return 1;
}

int KIVOSim::_getElapsedTime(lua_State* L) {
	KIVOSim* sim = Find();
	if (!sim) return 0;
	KIVOLuaState(L).Push(sim->mSimTime);
	return 1;
}

int KIVOSim::_getHistogram(lua_State* L) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return 0;
	KIVOLuaState state(L);
	runtime->PushObjectHistogram(state);
	return 1;
}

int KIVOSim::_getLoopFlags(lua_State* L) {
	KIVOSim* sim = Find();
	if (!sim) return 0;
	KIVOLuaState(L).Push(sim->mLoopFlags);
	return 1;
}

int KIVOSim::_getLuaObjectCount(lua_State* L) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return 0;
	KIVOLuaState(L).Push(runtime->GetObjectCount());
	return 1;
}

int KIVOSim::_getMemoryUsage(lua_State* L) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return 0;
	KIVOLuaState state(L);
	const double divisor = MemoryUnitDivisor(state, 1);
	// Read before the result table is created, so the table's own memory is not part of the
	// figure.
	const double luaBytes = runtime->LuaHeapBytes();
	KIVOGfxDevice* device = KIVOGfxDevice::Find();
	const double textureBytes = device ? device->GetTextureMemoryUsage() : 0.0;

	state.Reserve(1);
	lua_newtable(state);
	SetMemoryField(state, "lua", luaBytes, divisor);
	SetMemoryField(state, "_luagc_count", lua_gc(state, LUA_GCCOUNTB, 0), divisor);
	SetMemoryField(state, "texture", textureBytes, divisor);
	double virtualBytes = 0.0;
	double residentBytes = 0.0;
	// When the process figures cannot be read, both fields are left out of the table, so scripts
	// see nil and not a misleading zero.
	if (ReadProcessMemory(virtualBytes, residentBytes)) {
		SetMemoryField(state, "_sys_vs", virtualBytes, divisor);
		SetMemoryField(state, "_sys_rss", residentBytes, divisor);
	}
	// The total adds the Lua heap and the textures only; the process sizes would count the same
	// memory again.
	SetMemoryField(state, "total", luaBytes + textureBytes, divisor);
	return 1;
}

int KIVOSim::_getPerformance(lua_State* L) {
	KIVOSim* sim = Find();
	if (!sim) return 0;
	KIVOLuaState(L).Push(sim->mFrameRate);
	return 1;
}

int KIVOSim::_getStep(lua_State* L) {
	KIVOSim* sim = Find();
	if (!sim) return 0;
	KIVOLuaState(L).Push(sim->mStep);
	return 1;
}

int KIVOSim::_openWindow(lua_State* L) {
	KIVOLuaState state(L);
	KIVOSim* sim = Find();
	if (!sim || !state.MatchSignature(1, "SNN", true)) return 0;
	// Checked before the buffer is resized, so without a host hook the call changes nothing.
	if (!sim->mOpenWindowHook) return 0;
	const char* title = lua_tostring(L, 1);
	const uint32_t width = state.ReadValue<uint32_t>(2, 320);
	const uint32_t height = state.ReadValue<uint32_t>(3, 480);
	// the frame buffer takes the window's size before the host opens it
	if (KIVOGfxDevice* device = KIVOGfxDevice::Find()) device->SetDefaultBufferSize(width, height);
	// The title points into a string owned by Lua, which the argument keeps alive during this
	// call. A hook that needs it later must copy it.
	sim->mOpenWindowHook(title, width, height);
	return 0;
}

int KIVOSim::_pauseTimer(lua_State* L) {
	KIVOSim* sim = Find();
	if (!sim) return 0;
	// Called without an argument this pauses; only an explicit false resumes.
	if (KIVOLuaState(L).ReadValue<bool>(1, true)) {
		sim->Pause();
	} else {
		sim->Resume();
	}
	return 0;
}

namespace {

// The log manager's file, or standard output when it writes there.
QXVfsHandle* ReportFile() {
	KIVOLogMgr* logMgr = KIVOLogMgr::Find();
	QXVfsHandle* file = logMgr ? logMgr->GetFile() : nullptr;
	return file ? file : qx_stdout;
}

} // namespace

int KIVOSim::_reportHistogram(lua_State*) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (runtime) runtime->PrintObjectHistogram(ReportFile());
	return 0;
}

int KIVOSim::_reportLeaks(lua_State* L) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return 0;
	runtime->ReportLeaksFormatted(ReportFile());
	// The traces are cleared only on request, and after the report has been written from them.
	if (KIVOLuaState(L).ReadValue<bool>(1, false)) runtime->ClearCreationTraces();
	return 0;
}

int KIVOSim::_setBoostThreshold(lua_State* L) {
	KIVOSim* sim = Find();
	// Calling this without a number restores the default, as do the setters for the CPU budget,
	// the long delay threshold and the step multiplier.
	if (sim) sim->mBoostThreshold = KIVOLuaState(L).ReadValue<double>(1, DEFAULT_BOOST_THRESHOLD);
	return 0;
}

int KIVOSim::_setCpuBudget(lua_State* L) {
	KIVOSim* sim = Find();
	if (sim) sim->mCpuBudget = KIVOLuaState(L).ReadValue<uint32_t>(1, DEFAULT_CPU_BUDGET);
	return 0;
}

int KIVOSim::_setGCActive(lua_State* L) {
	KIVOSim* sim = Find();
	if (sim) sim->SetGCActive(KIVOLuaState(L).ReadValue<bool>(1, false));
	return 0;
}

int KIVOSim::_setGCStep(lua_State* L) {
	KIVOSim* sim = Find();
	if (sim) sim->SetGCStep(KIVOLuaState(L).ReadValue<uint32_t>(1, 0));
	return 0;
}

int KIVOSim::_setHistogramEnabled(lua_State* L) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (runtime) runtime->TrackLiveObjects(KIVOLuaState(L).ReadValue<bool>(1, false));
	return 0;
}

int KIVOSim::_setLeakTrackingEnabled(lua_State* L) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (runtime) runtime->TrackCreationTraces(KIVOLuaState(L).ReadValue<bool>(1, false));
	return 0;
}

int KIVOSim::_setLongDelayThreshold(lua_State* L) {
	KIVOSim* sim = Find();
	if (sim) sim->mLongDelayThreshold = KIVOLuaState(L).ReadValue<double>(1, DEFAULT_LONG_DELAY_THRESHOLD);
	return 0;
}

int KIVOSim::_setLoopFlags(lua_State* L) {
	KIVOSim* sim = Find();
	if (sim) sim->SetLoopFlags(KIVOLuaState(L).ReadValue<uint32_t>(1, 0));
	return 0;
}

int KIVOSim::_setLuaAllocLogEnabled(lua_State* L) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (runtime) runtime->SetAllocLogEnabled(KIVOLuaState(L).ReadValue<bool>(1, false));
	return 0;
}

int KIVOSim::_setStep(lua_State* L) {
	KIVOSim* sim = Find();
	// Goes through SetStep so that a script's value gets the same finite check and change hook as
	// one from the host.
	if (sim) sim->SetStep(KIVOLuaState(L).ReadValue<double>(1, 1.0 / DEFAULT_STEPS_PER_SECOND));
	return 0;
}

int KIVOSim::_setStepMultiplier(lua_State* L) {
	KIVOSim* sim = Find();
	if (sim) sim->mStepMultiplier = KIVOLuaState(L).ReadValue<uint32_t>(1, DEFAULT_STEP_MULTIPLIER);
	return 0;
}

int KIVOSim::_setTimerError(lua_State* L) {
	KIVOSim* sim = Find();
	if (sim) sim->SetTimerError(KIVOLuaState(L).ReadValue<double>(1, 0.0));
	return 0;
}

int KIVOSim::_setTraceback(lua_State* L) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return 0;
	// the function passed, read from the calling state: a coroutine's own
	// stack, not whatever the main state holds at that position
	KIVOLuaState state(L);
	// A call without arguments gets a nil at position 1, so the capture below reads a real stack
	// slot.
	if (state.TopIndex() < 1) lua_settop(L, 1);
	runtime->GetTracebackRef().Capture(state, 1);
	return 0;
}

int KIVOSim::_timeToFrames(lua_State* L) {
	KIVOLuaState state(L);
	KIVOSim* sim = Find();
	if (!sim || !state.MatchSignature(1, "N", true)) return 0;
	const float time = state.ReadValue<float>(1, 0.0f);
	// The inverse of framesToTime, with no rounding: with a step of 0.02, 0.03 seconds is about
	// 1.5 frames.
	state.Push(static_cast<double>(time) / sim->mStep);
	return 1;
}
