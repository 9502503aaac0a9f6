/*
 * Brings up one engine context for a test, runs scripts in it and tears it down again. Script runs
 * go through the scoped state of KIVOLuaRuntime and flush stdout, while the capture helpers
 * redirect a standard stream around an action and hand back the text. CollectGarbage and
 * RefuseEachAllocation work on the main state of the current runtime, so a context must be alive
 * when they are called.
 */
#include "KIVOTestContext.h"

#include "LuaRefusingAllocator.h"

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

KIVOTestContext::KIVOTestContext() {
	qx_startup();
	mGlobals = KIVOGlobalsRegistry::Make();
	AKUCoreSetupContext();
}

KIVOTestContext::~KIVOTestContext() {
	Destroy();
}

void KIVOTestContext::Destroy() {
	// A null mGlobals marks a context already ended, which keeps qx_shutdown paired one to one
	// with the constructor's qx_startup.
	if (!mGlobals) return;
	KIVOGlobalsRegistry::Select(mGlobals);
	KIVOGlobalsRegistry::Destroy(mGlobals);
	mGlobals = nullptr;
	fflush(stdout);
	qx_shutdown();
}

KIVOLuaState& KIVOTestContext::State() {
	return KIVOLuaRuntime::Get()->MainState();
}

int KIVOTestContext::Run(const std::string& script, const char* chunkName) {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	const int status = state.CallLoadedChunk(luaL_loadbuffer(state, script.data(), script.size(), chunkName));
	fflush(stdout);
	return status;
}

std::string KIVOTestContext::RunCaptured(const std::string& script, const char* chunkName) {
	return CapturedOutput([&] { Run(script, chunkName); });
}

std::string KIVOTestContext::RunCapturedErrors(const std::string& script) {
	return CapturedErrors([&] { Run(script); });
}

int RefuseEachAllocation(const std::string& chunk) {
	lua_State* L = KIVOLuaRuntime::Get()->MainState();
	if (luaL_loadstring(L, chunk.c_str()) != 0) {
		ADD_FAILURE() << lua_tostring(L, -1);
		lua_pop(L, 1);
		return 0;
	}
	LuaRefusingAllocator allocator;
	allocator.Install(L);
	int failures = 0;
	for (long refused = 0; refused < 100000; ++refused) {
		// lua_pcall consumes the function it calls, so each round calls a copy and the compiled
		// chunk stays below it for the next. A chunk that needs three growing allocations fails
		// with refused at 0, 1 and 2, succeeds at 3, and the result is 3.
		lua_pushvalue(L, -1);
		allocator.untilRefusal = refused;
		const int status = lua_pcall(L, 0, 0, 0);
		// Refusal covers the protected call alone: a memory error raised outside one would reach
		// Lua's panic function and end the process.
		allocator.untilRefusal = -1;
		if (status == 0) break;
		lua_pop(L, 1);
		++failures;
	}
	allocator.Remove(L);
	lua_pop(L, 1);
	return failures;
}

void CollectGarbage() {
	lua_gc(KIVOLuaRuntime::Get()->MainState(), LUA_GCCOLLECT, 0);
}

void RunOrEndProcess(const std::function<void()>& action, const char* complaint) {
	std::promise<void> finished;
	std::future<void> done = finished.get_future();
	std::thread run([&] {
		action();
		finished.set_value();
	});
	if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
		ADD_FAILURE() << complaint;
		fflush(stdout);
		// The stuck thread still refers to locals of this frame and can't be joined, so the
		// process ends here without unwinding. _exit does not flush stdio, hence the flush before
		// it.
		_exit(1);
	}
	run.join();
}

std::string CapturedOutput(const std::function<void()>& action) {
	// Text buffered before the action has to leave first, or it would land in the capture.
	fflush(stdout);
	testing::internal::CaptureStdout();
	action();
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

std::string CapturedErrors(const std::function<void()>& action) {
	fflush(stderr);
	testing::internal::CaptureStderr();
	action();
	fflush(stderr);
	return testing::internal::GetCapturedStderr();
}

std::string MaskAddresses(const std::string& text) {
	std::string masked;
	for (size_t i = 0; i < text.size(); ++i) {
		masked.push_back(text[i]);
		if (text[i] == '0' && i + 1 < text.size() && text[i + 1] == 'x') {
			masked.append("x?");
			i += 2;
			while (i < text.size() && isxdigit(static_cast<unsigned char>(text[i]))) ++i;
			// The scan stops on the first character that is no hex digit; stepping back lets the
			// loop's own increment land on it. "0x1f, b" thus becomes "0x?, b" with the comma
			// kept.
			--i;
		}
	}
	return masked;
}
