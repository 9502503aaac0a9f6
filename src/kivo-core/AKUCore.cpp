#include "kivo-core/AKUCore.h"

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaFileLib.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOModuleSetup.h"
#include "qx-util/codecs/QXBlockCodec.h"
#include "qx-util/files/QXFileTools.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-util/containers/STLContainers.h"
#include "qx-vfs/qx_functions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The host API's process-wide state; zero until AKUInitProcess.
struct AKUProcess {
	STLMap<int, AKUContext*>* contexts = nullptr;
	int lastId = 0;
	AKUContext* current = nullptr;
	int currentId = 0;
};

AKUProcess sProcess;

// raw deflate data: no zlib or gzip header
const int kRawDeflateWindowBits = -15;

} // namespace

AKUContext::AKUContext() {
	mGlobals = KIVOGlobalsRegistry::Make();
}

AKUContext::~AKUContext() {
	KIVOGlobalsRegistry::Destroy(mGlobals);
}

void AKUInitProcess() {
	srand(static_cast<unsigned>(time(nullptr)));
	qx_startup();
	if (!sProcess.contexts) sProcess.contexts = new STLMap<int, AKUContext*>();
}

void AKUShutdownProcess() {
	if (sProcess.contexts) {
		// Each context is torn down while it is the selected one: finalizers
		// and the runtime's closing of its state reach their own singletons.
		for (auto& entry : *sProcess.contexts) {
			KIVOGlobalsRegistry::Select(entry.second->Globals());
			delete entry.second;
		}
		delete sProcess.contexts;
		sProcess.contexts = nullptr;
		// the selection named a context that is gone
		sProcess.current = nullptr;
		sProcess.currentId = 0;
		KIVOGlobalsRegistry::Select(nullptr);
	}
	qx_shutdown();
}

int AKUNewContext() {
	QX_ASSERT(sProcess.contexts);
	AKUContext* context = new AKUContext();
	const int id = ++sProcess.lastId;
	sProcess.current = context;
	sProcess.currentId = id;
	(*sProcess.contexts)[id] = context;
	KIVOGlobalsRegistry::Select(context->Globals());
	AKUCoreSetupContext();
	return id;
}

void AKUCoreSetupContext() {
	// The runtime asks for its type id before anything else, so it is torn
	// down last and its closing of the Lua state finalizes every object.
	KIVOLuaRuntime::Affirm();
	KIVOLogMgr::Affirm();
	KIVOLuaRuntime::Get()->OpenState();
	KIVOLuaRuntime::Get()->LoadStandardLibs();
	KIVOInstallDefaultLogMessages();
	KIVOModuleSetup::CoreClasses().Run();
}

void AKUFreeContext(int contextId) {
	AKUSelectContext(contextId);
	if (!sProcess.current) return;
	sProcess.contexts->erase(contextId);
	delete sProcess.current;
	AKUSelectContext(0);
}

void AKUSelectContext(int contextId) {
	if (contextId == sProcess.currentId) return;
	sProcess.currentId = contextId;
	sProcess.current = sProcess.contexts ? sProcess.contexts->value_for_key(contextId) : nullptr;
	KIVOGlobalsRegistry::Select(sProcess.current ? sProcess.current->Globals() : nullptr);
}

AKUContext* AKUCurrentContext() {
	return sProcess.current;
}

lua_State* AKUCurrentLuaState() {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	return state;
}

namespace {

void RunBuffer(const void* data, size_t size, int dataType, int compression, bool wrappers) {
	if (size == 0 || size > UINT32_MAX) return;

	// Inflated straight through the foundation's reader: the data buffer is a
	// script class of the utility library, which builds on this one.
	QXLeanArray<uint8_t> inflated;
	if (compression == AKU_DATA_DEFLATED) {
		QXMemStream decoded;
		// corrupt or cut-short data runs nothing rather than a part of the
		// script (the inflater has said why)
		if (!QXBlockCodec::Inflate(data, static_cast<uint32_t>(size), kRawDeflateWindowBits, decoded)) return;
		if (!QXBlockCodec::CopyOut(decoded, inflated)) return;
		data = inflated.Data();
		size = inflated.Size();
	}

	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	if (dataType == AKU_DATA_CHUNK) {
		if (size) state.RunChunk(data, size, 0, 0);
	} else if (dataType == AKU_DATA_STRING) {
		// the text must end inside the bytes: without a NUL byte the
		// compiler would read past them, so such bytes are refused
		const char* text = static_cast<const char*>(data);
		if (text && memchr(text, '\0', size)) {
			// a string chunk's source is its text
			if (wrappers) KIVOLuaState::SetWrapperChunk(text);
			state.CallLoadedChunk(luaL_loadstring(state, text));
		}
	}
}

} // namespace

void AKURunBuffer(const void* data, size_t size, int dataType, int compression) {
	RunBuffer(data, size, dataType, compression, false);
}

void AKURunWrapperScript(const void* data, size_t size, int compression) {
	RunBuffer(data, size, AKU_DATA_STRING, compression, true);
}

int AKURunFile(const char* fileName) {
	if (!QXFileTools::CheckFileExists(fileName)) return LUA_ERRFILE;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	return state.CallLoadedChunk(KIVOLuaFileLib::LoadFile(state, fileName));
}

void AKUAttachUserPointer(void* pointer) {
	if (sProcess.current) sProcess.current->SetUserPointer(pointer);
}

int AKUChangeWorkingDirectory(const char* path) {
	return qx_chdir(path);
}
