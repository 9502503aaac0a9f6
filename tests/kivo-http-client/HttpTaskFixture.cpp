/*
 * Drives HTTP tasks from Lua scripts against a local server and reads the results back in C++.
 * Scripts leave their tasks in Lua globals, PumpUntilIdle moves the transfers along on the calling
 * thread, and Body and Value then inspect what arrived.
 */
#include "HttpTaskFixture.h"

#include "kivo-http-client/AKUHttpClient.h"
#include "kivo-http-client/KIVOUrlMgrCurl.h"
#include "kivo-util/AKUUtil.h"

#include <chrono>
#include <cstdlib>
#include <thread>

void HttpTaskTest::SetUp() {
	// every request goes to the local server, never through a proxy of the environment
	setenv("NO_PROXY", "*", 1);
	setenv("no_proxy", "*", 1);
	ASSERT_TRUE(mServer.IsRunning());
	AKUUtilSetupContext();
	AKUHttpClientSetupContext();
	Run("url = '" + mServer.Url("") + "'");
}

void HttpTaskTest::Run(const std::string& script) {
	// A run-time error stops the script before its last line and leaves 'failed' behind. The
	// newline ahead of that line keeps a trailing comment in the script from swallowing it.
	const std::string output = mContext.RunCaptured("__status = 'failed'\n" + script + "\n__status = 'ok'");
	ASSERT_EQ(Value("__status"), "ok") << output;
}

std::string HttpTaskTest::Value(const std::string& expression) {
	EXPECT_EQ(mContext.Run("__value = tostring(" + expression + ")"), 0) << expression;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	lua_getglobal(state, "__value");
	return state.ReadValue<const char*>(-1, "");
}

KIVOHttpTaskCurl* HttpTaskTest::Task(const char* global) {
	return GlobalObject<KIVOHttpTaskCurl>(global);
}

void HttpTaskTest::PumpUntilIdle() {
	KIVOUrlMgrCurl* manager = KIVOUrlMgrCurl::Get();
	// a guard against a hang, not a timing: local transfers take milliseconds
	const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	manager->PumpTransfers();
	while (manager->GetTaskCount() > 0) {
		// A fatal assertion returns from this function only; the calling test goes on unless it
		// checks for the failure.
		ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "transfers never completed";
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
		manager->PumpTransfers();
	}
}

std::string HttpTaskTest::Body(const char* global) {
	KIVOHttpTaskCurl* task = Task(global);
	// Makes a missing task distinguishable from an empty body in a failed comparison.
	if (!task) return "<no task>";
	const QXLeanArray<uint8_t>& bytes = task->GetResponseBytes();
	return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

std::string ServerPattern(size_t count) {
	std::string bytes(count, '\0');
	// Gives 3, 10, 17 and so on, wrapping from 248 at index 35 to 4 at index 36. The sequence
	// repeats only after 251 bytes, so lost or shifted blocks show up.
	for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
	return bytes;
}
