#ifndef AKU_CORE_H
#define AKU_CORE_H

#include <lua.hpp>

#include <cstddef>

class KIVOGlobals;

// The core host API: the free functions through which a host prepares the
// process, makes engine contexts, picks the one later engine calls address,
// runs scripts and tears everything down. Main thread only.

// One engine context: its globals and an opaque pointer of the host's.
class AKUContext {
public:
	AKUContext();
	~AKUContext();
	AKUContext(const AKUContext&) = delete;
	AKUContext& operator=(const AKUContext&) = delete;

	KIVOGlobals* Globals() const { return mGlobals; }
	void* UserPointer() const { return mUserPointer; }
	void SetUserPointer(void* pointer) { mUserPointer = pointer; }

private:
	KIVOGlobals* mGlobals = nullptr;
	void* mUserPointer = nullptr;
};

// what AKURunBuffer's bytes hold
enum {
	AKU_DATA_CHUNK = 0,   // a Lua chunk of exactly the given size
	AKU_DATA_STRING = 1,  // Lua source ending at a NUL byte inside the bytes
};

// AKURunBuffer's compression argument for raw deflate data (no header)
enum { AKU_DATA_DEFLATED = 2 };

void AKUInitProcess();
void AKUShutdownProcess();

// Context ids start at 1 and are never reused; 0 selects no context.
int AKUNewContext();
void AKUFreeContext(int contextId);
// What AKUNewContext does to the selected globals once they are registered:
// the runtime, the log manager, the Lua state with the standard libraries,
// the default messages and the core classes. Tests run it on globals of their own.
void AKUCoreSetupContext();
void AKUSelectContext(int contextId);
AKUContext* AKUCurrentContext();

lua_State* AKUCurrentLuaState();
void AKURunBuffer(const void* data, size_t size, int dataType, int compression);
// AKURunBuffer of Lua source whose functions wrap engine methods for the
// game's scripts: an argument they pass on wrongly is told at the line of the
// script that called the wrapper, counted in the wrapper's own arguments.
void AKURunWrapperScript(const void* data, size_t size, int compression);
// The Lua status of the run: 0 when the script loaded and ran without an
// error, LUA_ERRFILE (silently) when there is no such file.
int AKURunFile(const char* fileName);
void AKUAttachUserPointer(void* pointer);
int AKUChangeWorkingDirectory(const char* path);

#endif
