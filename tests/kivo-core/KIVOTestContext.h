#ifndef KIVO_TEST_CONTEXT_H
#define KIVO_TEST_CONTEXT_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaState.h"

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

	// Ends the context early (the destructor then does nothing more).
	void Destroy();

private:
	KIVOGlobals* mGlobals = nullptr;
};

// The text with every "0x" and the hex digits after it replaced by "0x?", so
// printed addresses compare.
std::string MaskAddresses(const std::string& text);

#endif
