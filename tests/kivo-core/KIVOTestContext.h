#ifndef KIVO_TEST_CONTEXT_H
#define KIVO_TEST_CONTEXT_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOLuaState.h"

#include <functional>
#include <string>

// One engine context as the host makes it: globals, a Lua runtime with the
// standard libraries, the log manager with its default messages and the core
// script classes. Selected while it lives.
class KIVOTestContext {
public:
	KIVOTestContext();
	~KIVOTestContext();
	KIVOTestContext(const KIVOTestContext&) = delete;
	KIVOTestContext& operator=(const KIVOTestContext&) = delete;

	KIVOLuaState& State();

	// Compiles and runs a script in a protected call; the Lua status.
	int Run(const std::string& script, const char* chunkName = "=test");
	// Runs a script and returns what it and the engine printed.
	std::string RunCaptured(const std::string& script, const char* chunkName = "=test");
	// Runs the script and returns what it wrote to standard error.
	std::string RunCapturedErrors(const std::string& script);

	// Ends the context early (the destructor then does nothing more).
	void Destroy();

private:
	KIVOGlobals* mGlobals = nullptr;
};

// One full collection cycle of the current context's Lua state.
void CollectGarbage();

// Runs the chunk in the current context with its first growing Lua
// allocation refused, as when memory runs out, then its second, and so on
// until a run succeeds; the count of runs that failed.
int RefuseEachAllocation(const std::string& chunk);

// The engine object of the Lua global, as T; null when it is none or not a T.
template <typename T>
T* GlobalObject(const char* name) {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	lua_getglobal(state, name);
	return state.GetLuaObject<T>(-1, false);
}

// Runs the action on a thread of its own and waits up to a minute for it.
// One that never returns (threads stuck on each other, which nothing can
// end) fails the test with the complaint and ends the test process.
void RunOrEndProcess(const std::function<void()>& action, const char* complaint);

// What the action printed to standard output.
std::string CapturedOutput(const std::function<void()>& action);
// What the action wrote to standard error.
std::string CapturedErrors(const std::function<void()>& action);

// The text with every "0x" and the hex digits after it replaced by "0x?", so
// printed addresses compare.
std::string MaskAddresses(const std::string& text);

#endif
