#ifndef KIVO_FUZZ_CHECK_H
#define KIVO_FUZZ_CHECK_H

// What the fuzz targets share: the stop when the engine and a library read
// the same bytes differently, the bytes as a host file for readers that open
// files by name, and the one engine context a target's process keeps.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Prints both answers and ends the process (abort, which both libFuzzer and
// our driver report with the input).
[[noreturn]] void FuzzDisagree(const char* what, const std::string& engine, const std::string& library);

inline void FuzzExpectSame(const char* what, const std::string& engine, const std::string& library) {
	if (engine != library) FuzzDisagree(what, engine, library);
}

// Whether both took the input (loaded, decoded, opened...); the details say
// how each answered when they disagree.
inline void FuzzExpectVerdict(const char* what, bool engine, const std::string& engineDetail, bool library,
	const std::string& libraryDetail) {
	if (engine != library) {
		FuzzDisagree(what, (engine ? "took it " : "refused it ") + engineDetail,
			(library ? "took it " : "refused it ") + libraryDetail);
	}
}

// The bytes as a file of the host (a memory file, named through /proc), so
// the engine's own file functions open them. Closed when it goes.
class FuzzHostFile {
public:
	FuzzHostFile(const uint8_t* data, size_t size);
	~FuzzHostFile();
	FuzzHostFile(const FuzzHostFile&) = delete;
	FuzzHostFile& operator=(const FuzzHostFile&) = delete;
	const char* Path() const { return mPath.c_str(); }

private:
	int mDescriptor = -1;
	std::string mPath;
};

// The process's engine context, made at the first call with the set-up
// calls of the layers the target needs (the core's comes first), and kept
// for every later input; the engine's log goes nowhere.
void FuzzAffirmContext(void (*setup)());

// Runs the chunk in a protected call with the values pushed by `push`
// (which may be null) as its arguments; the Lua status. The stack is left
// as it was.
struct lua_State;
int FuzzRunLua(const char* chunk, int (*push)(lua_State* L, void* user) = nullptr, void* user = nullptr);

// What the action printed to standard output, where the engine logs why it
// refused an input.
std::string FuzzCapturedOutput(const std::function<void()>& action);

// For FuzzRunLua: pushes the path of the FuzzHostFile given as `user`.
int FuzzPushPath(lua_State* L, void* user);

// The bytes as text for a stop's message: printable ASCII as it is, the
// rest escaped, cut after `limit` bytes.
std::string FuzzPrintable(const void* data, size_t size, size_t limit = 200);

#endif
