/*
 * Support for fuzz targets that compare the engine with a library: it gives input bytes a file
 * path, sets up the engine once per process, runs Lua chunks in a protected call, captures
 * standard output and renders bytes as text. A reported disagreement aborts, as does failing to
 * create the input file or the capture.
 */
#include "FuzzCheck.h"

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOLuaState.h"
#include "qx-vfs/qx_functions.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// defined by our own driver; absent under libFuzzer, which reports by itself
extern "C" void KivoFuzzDriverFailed() __attribute__((weak));

void FuzzDisagree(const char* what, const std::string& engine, const std::string& library) {
	fprintf(stderr, "\nThe engine and the library disagree on %s.\n  engine:  %s\n  library: %s\n", what, engine.c_str(),
		library.c_str());
	// An undefined weak symbol has a null address, so the call needs this test.
	if (KivoFuzzDriverFailed) KivoFuzzDriverFailed();
	fflush(stderr);
	abort();
}

FuzzHostFile::FuzzHostFile(const uint8_t* data, size_t size) {
	mDescriptor = memfd_create("kivo-fuzz", MFD_CLOEXEC);
	if (mDescriptor < 0) {
		perror("memfd_create");
		abort();
	}
	for (size_t done = 0; done < size;) {
		const ssize_t wrote = write(mDescriptor, data + done, size - done);
		if (wrote <= 0) {
			perror("write");
			abort();
		}
		done += static_cast<size_t>(wrote);
	}
	// Opening this path starts at offset 0, although the writes left this descriptor at the end.
	// It is valid only while the object lives.
	mPath = "/proc/self/fd/" + std::to_string(mDescriptor);
}

FuzzHostFile::~FuzzHostFile() {
	close(mDescriptor);
}

// Only the first call does the work; a setup passed later is ignored.
void FuzzAffirmContext(void (*setup)()) {
	static KIVOGlobals* globals = nullptr;
	if (globals) return;
	qx_startup();
	globals = KIVOGlobalsRegistry::Make();
	AKUCoreSetupContext();
	if (setup) setup();
	KIVOLogMgr::Get()->SetLogLevel(KIVOLogMgr::LOG_NONE);
}

namespace {

struct PushCall {
	const char* chunk;
	int (*push)(lua_State*, void*);
	void* user;
};

int RunChunk(lua_State* L) {
	PushCall* call = static_cast<PushCall*>(lua_touserdata(L, 1));
	if (luaL_loadstring(L, call->chunk) != 0) return lua_error(L);
	const int arguments = call->push ? call->push(L, call->user) : 0;
	lua_call(L, arguments, 0);
	return 0;
}

} // namespace

int FuzzRunLua(const char* chunk, int (*push)(lua_State* L, void* user), void* user) {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	PushCall call{chunk, push, user};
	// the arguments are pushed inside the protected call, where running out
	// of memory is an error and not the end of the process
	const int status = lua_cpcall(state, RunChunk, &call);
	return status;
}

std::string FuzzCapturedOutput(const std::function<void()>& action) {
	// Text buffered earlier has to reach the real stdout first, or it would land in the capture.
	fflush(stdout);
	const int saved = dup(STDOUT_FILENO);
	const int capture = memfd_create("kivo-fuzz-output", MFD_CLOEXEC);
	if (saved < 0 || capture < 0 || dup2(capture, STDOUT_FILENO) < 0) {
		perror("capturing the output");
		abort();
	}
	action();
	// Flushed before stdout is restored, or the tail would miss the capture.
	fflush(stdout);
	dup2(saved, STDOUT_FILENO);
	close(saved);
	std::string output;
	char buffer[4096];
	// The duplicate shares its offset with this descriptor, so the writes left it at the end.
	lseek(capture, 0, SEEK_SET);
	for (ssize_t got; (got = read(capture, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(got));
	close(capture);
	return output;
}

int FuzzPushPath(lua_State* L, void* user) {
	lua_pushstring(L, static_cast<const FuzzHostFile*>(user)->Path());
	return 1;
}

// The backslash is escaped too, so bytes 41 5C 0A give A\x5c\x0a unambiguously. The limit counts
// input bytes, not output characters.
std::string FuzzPrintable(const void* data, size_t size, size_t limit) {
	const unsigned char* bytes = static_cast<const unsigned char*>(data);
	std::string text;
	for (size_t i = 0; i < size && i < limit; ++i) {
		const unsigned char c = bytes[i];
		if (c >= 0x20 && c < 0x7F && c != '\\') {
			text += static_cast<char>(c);
		} else {
			char escaped[8];
			snprintf(escaped, sizeof escaped, "\\x%02x", c);
			text += escaped;
		}
	}
	if (size > limit) text += "... (" + std::to_string(size) + " bytes)";
	return text;
}
