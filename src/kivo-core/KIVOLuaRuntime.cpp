/*
 * Runs one Lua state from opening to closing and reports on what lives in it. OpenState picks the
 * allocation path, creates the state and opens the reference tables, after which LoadStandardLibs
 * can fill it. RememberObject and ForgetObject keep the books that the histograms and the leak
 * report read. Errors pass through ErrorHandler, which counts them and prints a trace or calls the
 * user's traceback function. The dump functions print values and stack frames, sharing a table of
 * visited tables so that cycles end.
 */
#include "kivo-core/KIVOLuaRuntime.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaCommands.h"
#include "kivo-core/KIVOLuaFileLib.h"
#include "kivo-core/KIVOLuaInterrupt.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "qx-base/QXAssert.h"
#include "qx-vfs/QXLogOut.h"
#include "qx-vfs/qx_functions.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

uintptr_t AddressOf(const void* pointer) {
	return reinterpret_cast<uintptr_t>(pointer);
}

} // namespace

KIVOLuaRuntime::KIVOLuaRuntime() = default;

KIVOLuaRuntime::~KIVOLuaRuntime() = default;

KIVOLuaClass* KIVOLuaRuntime::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOLuaRuntime>::Get();
}

void KIVOLuaRuntime::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOLuaRuntime>::Get()->FinishRegistration();
}

void KIVOLuaRuntime::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"debugCall", _debugCall},
		{"dump", _dump},
		{"dumpStack", _dumpStack},
		{"reportGC", _reportGC},
		{"traceback", _traceback},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

// Closes a state that is still open first. The reference tables are opened as soon as the state
// exists, since a reference made before that would have no table to go into.
KIVOScopedLuaState KIVOLuaRuntime::OpenState() {
	CloseState();
	// the state's blocks all come from the allocator installed now, which must also take them back
	mStatePool = tlsf_pool_slot();
	mKeepsBooks = true;
	// Has to come before lua_newstate, whose first request already goes through TrackingAlloc and
	// reads the path chosen here.
	UpdateAllocPath();
	lua_State* L = lua_newstate(TrackingAlloc, this);
	QX_ASSERT(L);
	mMainState = KIVOLuaState(L);
	lua_atpanic(L, PanicHandler);
	mStrongRefTable.OpenStrong(mMainState);
	mWeakRefTable.OpenWeak(mMainState);
	KIVOLuaProtectedStep::Prepare(L);
	mMainState.PrepareCollections();
	return KIVOScopedLuaState(mMainState);
}

// Does nothing without an open state. lua_close runs the remaining finalizers, which can delete
// objects and drop their references, so mMainState and both tables stay usable until it returns;
// from then on the issued ids name nothing.
void KIVOLuaRuntime::CloseState() {
	if (!mMainState) return;
	lua_close(mMainState);
	mMainState = KIVOLuaState();
	mStrongRefTable.Close();
	mWeakRefTable.Close();
}

void KIVOLuaRuntime::LoadStandardLibs() {
	// Comes first because it sets the standard functions by name: run later, it would write over
	// those an install had replaced.
	luaL_openlibs(mMainState);
	// a signal stops a loop in a Lua coroutine too
	KIVOLuaInterrupt::TrackCoroutines(mMainState);
	// and a Ctrl+C that ended a command the script ran
	KIVOLuaCommands::Install(mMainState);
	// and hears when the script ends the run itself
	KIVOLuaInterrupt::TrackExit(mMainState);
	// scripts reach files through the virtual file system, archives included
	KIVOLuaFileLib::Install(mMainState);
}

// Hands out the counting handler, not TracebackHandler itself, so an error that reaches it also
// raises mReportedErrors.
void KIVOLuaRuntime::PushTracebackHandler(KIVOLuaState& state) {
	state.Push(ErrorHandler);
}

// Objects made before tracking is switched on are not added, so the set can be smaller than
// mObjectCount. Switching it off empties the set, since ForgetObject no longer removes entries
// then and they would dangle.
void KIVOLuaRuntime::TrackLiveObjects(bool track) {
	mTrackLiveObjects = track;
	if (!track) mLiveObjects.clear();
}

void KIVOLuaRuntime::RememberObject(KIVOLuaObject* object) {
	if (mTrackCreationTraces) mCreationTraces[object] = mMainState.FormatStackTrace(1);
	++mObjectCount;
	if (mTrackLiveObjects) mLiveObjects.insert(object);
}

// Must be paired with RememberObject, or the unsigned count wraps below zero. The trace is erased
// whether or not tracing is on now: it may have been on when the object was made, and erasing a
// missing key does nothing.
void KIVOLuaRuntime::ForgetObject(KIVOLuaObject* object) {
	mCreationTraces.erase(object);
	--mObjectCount;
	if (mTrackLiveObjects) mLiveObjects.erase(object);
}

// The answer points into the map, so it must not be used after ForgetObject has erased the
// object's entry.
const STLString* KIVOLuaRuntime::FindCreationTrace(KIVOLuaObject* object) const {
	auto found = mCreationTraces.find(object);
	return found == mCreationTraces.end() ? nullptr : &found->second;
}

// Repeats because finalizers run by one collection can release what a later one frees. A round
// that changes neither number is the last: bytes 900, 700, 700 with counts 10, 8, 8 take two
// rounds.
void KIVOLuaRuntime::CollectUntilStable() {
	uint32_t heapBytes;
	uint32_t objectCount;
	do {
		heapBytes = LuaHeapBytes();
		objectCount = mObjectCount;
		// a finalizer's error ends the round: the rest wait for later collections
		if (mMainState.ProtectedCollect(LUA_GCCOLLECT, 0) != 0) return;
	} while (heapBytes != LuaHeapBytes() || objectCount != mObjectCount);
}

STLMap<STLString, uint32_t> KIVOLuaRuntime::BuildObjectHistogram() const {
	STLMap<STLString, uint32_t> histogram;
	for (KIVOLuaObject* object : mLiveObjects) ++histogram[object->TypeName()];
	return histogram;
}

void KIVOLuaRuntime::PushObjectHistogram(KIVOLuaState& state) {
	// Nil tells a script that tracking is off, where an empty table would say that no tracked
	// object is alive.
	if (!mTrackLiveObjects) {
		state.Push();
		return;
	}
	const STLMap<STLString, uint32_t> histogram = BuildObjectHistogram();
	state.Reserve(2);
	lua_newtable(state);
	for (const auto& entry : histogram) state.SetField(-1, entry.first.c_str(), entry.second);
}

void KIVOLuaRuntime::PrintObjectHistogram(QXVfsHandle* file) {
	if (!mTrackLiveObjects) return;
	const STLMap<STLString, uint32_t> histogram = BuildObjectHistogram();
	const int liveCount = static_cast<int>(mLiveObjects.size());
	qx_fprintf(file, "tracking %d of %d allocated KIVOObjects\n", liveCount, static_cast<int>(mObjectCount));
	for (const auto& entry : histogram) {
		// The share is of the tracked objects, not of mObjectCount: 5 of 20 gives 25.00%. With
		// nothing tracked the histogram is empty, so the loop never divides by zero.
		const float percent = static_cast<float>(entry.second) / static_cast<float>(liveCount) * 100.0f;
		qx_fprintf(file, "%-32.32s %d (%.2f%% of %d)\n", entry.first.c_str(), static_cast<int>(entry.second),
			static_cast<double>(percent), liveCount);
	}
}

// Groups the objects still alive by the stack trace they were created at, then searches from the
// globals for paths that reach them. Objects made while creation traces were off do not appear.
// Collecting first keeps objects that were merely waiting for the collector out of the report.
void KIVOLuaRuntime::ReportLeaksFormatted(QXVfsHandle* file) {
	CollectUntilStable();

	// the trace map runs in object address order, so each group does too
	STLMap<STLString, STLArray<KIVOLuaObject*>> groups;
	for (const auto& entry : mCreationTraces) groups[entry.second].push_back(entry.first);

	qx_fprintf(file, "-- BEGIN LUA OBJECT LEAKS --\n");
	lua_State* L = mMainState;
	const int top = lua_gettop(L);
	for (const auto& group : groups) {
		const STLArray<KIVOLuaObject*>& objects = group.second;
		// A group comes into being with its first push_back, so front() exists.
		qx_fprintf(file, "Allocation: %lu x %s\n", static_cast<unsigned long>(objects.size()), objects.front()->TypeName());
		for (KIVOLuaObject* object : objects) qx_fprintf(file, "\t0x%" PRIxPTR "\n", AddressOf(object));
		mMainState.Reserve(2);
		// A new visited table for each group: marks left by the previous search would hide the
		// paths to this group's objects. With the top at 3, the table lands at 4 and the globals
		// at 5, so lua_gettop(L) - 1 names the table.
		lua_newtable(L);
		lua_pushvalue(L, LUA_GLOBALSINDEX);
		PrintReferencePaths(lua_gettop(L) - 1, "_G", file, objects);
		lua_pop(L, 2);
		qx_fputs(group.first.c_str(), file);
		qx_fputs("\n", file);
		qx_fflush(file);
	}
	QX_ASSERT(top == lua_gettop ( L ));
	qx_fprintf(file, "-- END LUA LEAKS --\n");
}

// Expects the value to search from on top of the stack. The index is made absolute because the
// recursion keeps pushing above it.
void KIVOLuaRuntime::PrintReferencePaths(int visitedIndex, const char* path, QXVfsHandle* file,
	const STLArray<KIVOLuaObject*>& objects) {
	SearchReferencePaths(mMainState.ToAbsoluteIndex(visitedIndex), path, file, objects, 0);
}

// Searches depth first from the value on top and leaves the stack as it found it. A value is
// entered once, which ends cycles and means that an object reachable in several ways is listed
// under the first path found.
void KIVOLuaRuntime::SearchReferencePaths(int visitedIndex, const char* path, QXVfsHandle* file,
	const STLArray<KIVOLuaObject*>& objects, int depth) {
	KIVOLuaState& state = mMainState;
	lua_State* L = state;
	const int value = state.TopIndex();
	const int type = lua_type(L, value);
	if (type != LUA_TTABLE && type != LUA_TFUNCTION && type != LUA_TUSERDATA) return;
	// scripts can chain values deeper than the native stack can follow
	if (depth >= kMaxReferenceDepth) return;

	state.Reserve(4);
	lua_pushvalue(L, value);
	lua_rawget(L, visitedIndex);
	const bool visited = lua_toboolean(L, -1) != 0;
	lua_pop(L, 1);
	if (visited) return;
	// Marked after the depth check, so a value turned away for its depth stays unmarked and can
	// still be entered by a shorter path.
	lua_pushvalue(L, value);
	lua_pushboolean(L, 1);
	lua_rawset(L, visitedIndex);

	if (type == LUA_TTABLE) {
		const int walk = state.BeginTableWalk(value);
		while (state.StepTableWalk(walk)) {
			STLString childPath;
			if (lua_type(L, -2) == LUA_TSTRING) {
				const char* key = lua_tostring(L, -2);
				// The key foo gives _G.foo, while "a b" gives _G["a b"].
				childPath.append_format(IsIdentifierText(key) ? "%s.%s" : "%s[\"%s\"]", path, key);
			} else {
				state.Reserve(3);
				lua_getglobal(L, "tostring");
				// A copy is converted so the walk's own key keeps its type, which finding the next
				// key depends on. The key was at -2 and sits at -3 once tostring is pushed.
				lua_pushvalue(L, -3);
				const char* key = lua_pcall(L, 1, 1, 0) == 0 ? lua_tostring(L, -1) : nullptr;
				childPath.append_format("%s[%s]", path, key ? key : "?");
				// Success and failure both leave one value, the text or the error, so one pop
				// brings the table's value back on top for the recursion. The text is already
				// copied into childPath.
				lua_pop(L, 1);
			}
			SearchReferencePaths(visitedIndex, childPath.c_str(), file, objects, depth + 1);
		}
	} else if (type == LUA_TFUNCTION) {
		// lua_getupvalue pushes the value it names and pushes nothing when it answers null, so the
		// pop belongs to the loop body alone. Upvalues of C functions have the empty name and show
		// as "path()".
		for (int upvalue = 1;; ++upvalue) {
			const char* name = lua_getupvalue(L, value, upvalue);
			if (!name) break;
			STLString childPath;
			childPath.append_format("%s(%s)", path, name);
			SearchReferencePaths(visitedIndex, childPath.c_str(), file, objects, depth + 1);
			lua_pop(L, 1);
		}
		return;
	} else {
		void* pointer = state.ReadPtrUserData(value);
		for (KIVOLuaObject* object : objects) {
			if (object != pointer) continue;
			qx_fprintf(file, "\tLua Ref: %s = %s <0x%" PRIxPTR ">\n", path, object->TypeName(), AddressOf(object));
		}
	}

	// A bound object's userdata has its reference table as metatable, so this step leads from an
	// object on to the values it keeps there.
	if (lua_getmetatable(L, value)) {
		STLString childPath;
		childPath.append_format("%s~mt", path);
		SearchReferencePaths(visitedIndex, childPath.c_str(), file, objects, depth + 1);
		lua_pop(L, 1);
	}
}

// Null and empty text answer false, so an empty key is printed in brackets and quotes.
bool KIVOLuaRuntime::IsIdentifierText(const char* text) {
	if (!text || !*text) return false;
	for (; *text; ++text) {
		const char c = *text;
		const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
		if (!plain) return false;
	}
	return true;
}

// Inlined into the allocator, where the short path's constant arguments trim it.
inline __attribute__((always_inline)) void* KIVOLuaRuntime::Reallocate(KIVOLuaRuntime* books, tlsf_pool_t* pool,
	void* block, size_t oldSize, size_t newSize) {
	// Lua frees a block by asking for size 0 and expects null back.
	if (newSize == 0) {
		if (books) books->mLuaHeapBytes -= static_cast<uint32_t>(oldSize);
		if (pool) {
			tlsf_pool_release(*pool, block);
		} else {
			free(block);
		}
		return nullptr;
	}
	if (books && books->mAllocLogEnabled) LogAllocation(newSize);
	// A null block makes this a fresh allocation. The count then moves by an unsigned difference
	// that wraps when a block shrinks: going from 100 to 40 adds 2^32 - 60, which takes off 60.
	void* resized = pool ? tlsf_pool_resize(*pool, block, newSize) : realloc(block, newSize);
	// a refused request leaves Lua holding the old block
	if (resized && books) books->mLuaHeapBytes += static_cast<uint32_t>(newSize) - static_cast<uint32_t>(oldSize);
	return resized;
}

void* KIVOLuaRuntime::TrackingAlloc(void* userData, void* block, size_t oldSize, size_t newSize) {
	// The runtime's own state passes the runtime, found once with the pool
	// the state was opened with; any other caller means the current context
	// and the pool installed now.
	// Lua counts its own state's bytes (LuaHeapBytes reads them), so that
	// state's blocks need no counting here.
	KIVOLuaRuntime* owner = static_cast<KIVOLuaRuntime*>(userData);
	// With both pointers null, Reallocate comes down to plain free and realloc.
	if (owner && owner->mAllocatesPlainly) return Reallocate(nullptr, nullptr, block, oldSize, newSize);
	return ReallocateOtherwise(owner, block, oldSize, newSize);
}

void* KIVOLuaRuntime::ReallocateOtherwise(KIVOLuaRuntime* owner, void* block, size_t oldSize, size_t newSize) {
	// Without a current runtime Find() gives null and the bytes go uncounted.
	if (!owner) return Reallocate(Find(), tlsf_pool_slot(), block, oldSize, newSize);
	// teardown closes the state with the log already shut
	if (newSize != 0 && owner->mKeepsBooks && owner->mAllocLogEnabled) LogAllocation(newSize);
	return Reallocate(nullptr, owner->mStatePool, block, oldSize, newSize);
}

// Caches a decision made from two fields, so it must run again after either changes. Left at true
// with a pool in use, it would send the pool's blocks to plain realloc and free.
void KIVOLuaRuntime::UpdateAllocPath() {
	mAllocatesPlainly = !mStatePool && !mAllocLogEnabled;
}

uint32_t KIVOLuaRuntime::LuaHeapBytes() const {
	uint32_t bytes = mLuaHeapBytes;
	if (mMainState) {
		// Lua reports whole kilobytes and the remainder apart: 2500 bytes come as 2 and 452, and 2
		// * 1024 + 452 restores them. The starting value holds what Reallocate counted for callers
		// that passed no runtime.
		const uint32_t kilobytes = static_cast<uint32_t>(lua_gc(mMainState, LUA_GCCOUNT, 0));
		bytes += kilobytes * 1024u + static_cast<uint32_t>(lua_gc(mMainState, LUA_GCCOUNTB, 0));
	}
	return bytes;
}

void KIVOLuaRuntime::LogAllocation(size_t size) {
	QXLogOut::Print("Lua alloc: %d\n", static_cast<int>(size));
}

// Reached when an error has no protected call around it. Lua ends the process once this returns,
// so what it prints is the last word on the error.
int KIVOLuaRuntime::PanicHandler(lua_State* L) {
	KIVOLuaState(L).WriteStackTrace(nullptr, 1);
	const char* message = lua_tostring(L, -1);
	qx_fprintf(qx_stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
	return 0;
}

QXVfsHandle* KIVOLuaRuntime::ErrorOutput() {
	const KIVOLuaRuntime* runtime = Find();
	return runtime ? runtime->mErrorOutput : nullptr;
}

// Prints the message and stack trace, or leaves both to the user's function when one is set. It
// returns nothing, so a protected call using it as handler gives nil as its error value.
int KIVOLuaRuntime::TracebackHandler(lua_State* L) {
	KIVOLuaState state(L);
	QXVfsHandle* output = ErrorOutput();
	const int firstLevel = TraceStartLevel(L);
	const char* message = nullptr;
	// Declared out here because message may point into it until the end. The longest type names
	// have 8 letters, which makes 34 characters and the terminator.
	char described[48];
	if (lua_type(L, 1) == LUA_TSTRING) {
		message = lua_tostring(L, 1);
	} else if (lua_type(L, 1) == LUA_TNUMBER) {
		// converted on a copy: the user's function gets the number itself
		state.Reserve(1);
		lua_pushvalue(L, 1);
		// The copy stays on the stack until the function returns, which keeps the text behind
		// message alive.
		message = lua_tostring(L, -1);
	} else if (!lua_isnoneornil(L, 1)) {
		// a value without text is named by its type; nil, as lua has it, by nothing
		snprintf(described, sizeof(described), "(error object is a %s value)", luaL_typename(L, 1));
		message = described;
	}
	KIVOLuaRuntime* runtime = Find();
	if (!runtime || !runtime->mTracebackRef) {
		if (message) QXLogOut::PrintTo(output, "%s\n", message);
		state.WriteStackTrace(output, firstLevel);
		return 0;
	}
	state.Reserve(3);
	runtime->mTracebackRef.PushValue(state);
	const int handler = state.TopIndex();
	lua_pushvalue(L, handler);
	lua_pushvalue(L, 1);
	// The user's function is also its own error handler, so its failure is first offered to
	// itself. The status is nonzero even if that succeeds, and the built-in report follows.
	if (lua_pcall(L, 1, 0, handler) != 0) {
		QXLogOut::PrintTo(output, "error in user supplied traceback func\n");
		QXLogOut::PrintTo(output, "falling back on default error handler:\n");
		if (message) QXLogOut::PrintTo(output, "%s\n", message);
		state.WriteStackTrace(output, firstLevel);
	}
	return 0;
}

// Level 0 is the running function. When that is ErrorHandler it is skipped, so the trace begins at
// level 1, where the error arose; a direct call from a script begins at 0.
int KIVOLuaRuntime::TraceStartLevel(lua_State* L) {
	lua_Debug info;
	if (!lua_getstack(L, 0, &info)) return 0;
	KIVOLuaState(L).Reserve(1);
	lua_getinfo(L, "f", &info);
	const bool handler = lua_tocfunction(L, -1) == &ErrorHandler;
	lua_pop(L, 1);
	return handler ? 1 : 0;
}

int KIVOLuaRuntime::ErrorHandler(lua_State* L) {
	if (KIVOLuaRuntime* runtime = Find()) ++runtime->mReportedErrors;
	return TracebackHandler(L);
}

void KIVOLuaRuntime::ReportUnhandledError(KIVOLuaState& state) {
	if (KIVOLuaRuntime* runtime = Find()) ++runtime->mReportedErrors;
	// Reads the error value from the top and leaves it there for the caller to remove.
	const char* message = lua_isstring(state, -1) ? lua_tostring(state, -1) : nullptr;
	QXLogOut::PrintTo(ErrorOutput(), "%s\n", message ? message : "(error object is not a string)");
}

int KIVOLuaRuntime::_debugCall(lua_State* L) {
	KIVOLuaState state(L);
	if (state.TopIndex() == 0) return 0;
	// Calls the last argument, so a self passed before it does no harm.
	state.PushCopy(state.TopIndex());
	state.ProtectedCall(0, 0);
	return 0;
}

// visited must be an absolute index, because it is used after further values have been pushed.
// Sharing one table between calls prints a nested table's fields once over all of them.
void KIVOLuaRuntime::DumpValue(lua_State* L, int index, const char* name, bool verbose, int visited) {
	DumpValueAt(L, index, name, verbose, visited, 0);
}

void KIVOLuaRuntime::DumpValueAt(lua_State* L, int index, const char* name, bool verbose, int visited, int depth) {
	KIVOLuaState state(L);
	index = state.ToAbsoluteIndex(index);
	const int type = lua_type(L, index);
	if (type == LUA_TNONE) return;
	// a light userdata's address is the pointer it holds
	const void* address = lua_topointer(L, index);
	const bool knownType = type >= LUA_TNIL && type <= LUA_TTHREAD;
	if (!knownType) {
		QXLogOut::Print("*** Unexpected type: %d ***\n", type);
		return;
	}
	// Values without an address, such as nil and numbers, show 0x0.
	QXLogOut::Print("0x%" PRIxPTR " ", AddressOf(address));
	switch (type) {
		case LUA_TNIL:
			QXLogOut::Print("<nil> %s\n", name);
			return;
		case LUA_TBOOLEAN:
			QXLogOut::Print("<bool> %s = %s\n", name, lua_toboolean(L, index) ? "true" : "false");
			return;
		case LUA_TLIGHTUSERDATA:
			QXLogOut::Print("<pointer> %s\n", name);
			return;
		case LUA_TNUMBER:
			QXLogOut::Print("<number> %s = %f\n", name, lua_tonumber(L, index));
			return;
		case LUA_TSTRING:
			QXLogOut::Print("<string> %s = \"%s\"\n", name, lua_tostring(L, index));
			return;
		case LUA_TFUNCTION:
			QXLogOut::Print("<%s> %s\n", lua_iscfunction(L, index) ? "C function" : "Lua function", name);
			return;
		case LUA_TTHREAD:
			QXLogOut::Print("<thread> %s\n", name);
			return;
		case LUA_TUSERDATA: {
			QXLogOut::Print("<userdata> %s", name);
			if (verbose) {
				state.Reserve(2);
				// Goes through tostring so that a __tostring metamethod supplies the text, under a
				// protected call because it can raise.
				lua_getglobal(L, "tostring");
				lua_pushvalue(L, index);
				const char* text = state.ProtectedCall(1, 1) == 0 ? lua_tostring(L, -1) : nullptr;
				QXLogOut::Print("\n\t%s", text ? text : "");
				if (text) lua_pop(L, 1);
			}
			QXLogOut::Print("\n");
			return;
		}
		default:
			break;
	}

	state.Reserve(3);
	lua_pushvalue(L, index);
	lua_rawget(L, visited);
	const bool seen = !lua_isnil(L, -1);
	lua_pop(L, 1);
	if (seen) {
		QXLogOut::Print("<table> %s (see above)\n", name);
		return;
	}
	// Marked before its fields are walked: a table that contains itself then prints "(see above)"
	// instead of recursing again.
	lua_pushvalue(L, index);
	lua_pushboolean(L, 1);
	lua_rawset(L, visited);
	QXLogOut::Print("<table> %s\n", name);
	// scripts can nest tables deeper than the native stack can follow
	if (!verbose || depth >= kMaxDumpDepth) return;
	const int walk = state.BeginTableWalk(index);
	while (state.StepTableWalk(walk)) {
		// the child's name is a Lua string above the value
		state.Reserve(1);
		const int keyType = lua_type(L, -2);
		if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
			// the key's copy: the walk is not disturbed
			lua_pushfstring(L, "%s.%s", name, lua_tostring(L, -2));
		} else {
			lua_pushfstring(L, "%s.<%s>", name, KIVOLuaState::TypeCodeName(keyType));
		}
		// Pushing the name moved the value from -1 to -2. The name stays on the stack during the
		// recursion, which keeps its text valid.
		DumpValueAt(L, -2, lua_tostring(L, -1), verbose, visited, depth + 1);
		lua_pop(L, 1);
	}
}

int KIVOLuaRuntime::_dump(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.MatchSignature(1, "S.", true)) return 0;
	// no value: nothing to print (the visited table must not take its place)
	if (state.TopIndex() < 2) return 0;
	const char* name = state.ReadValue<const char*>(1, "");
	// Read before the visited table is pushed: with two arguments that table lands at index 3 and
	// would be taken for the flag.
	const bool verbose = state.ReadValue<bool>(3, true);
	state.Reserve(1);
	lua_newtable(L);
	DumpValue(L, 2, name, verbose, state.TopIndex());
	return 0;
}

int KIVOLuaRuntime::_dumpStack(lua_State* L) {
	KIVOLuaState state(L);
	const bool verbose = state.ReadValue<bool>(1, true);
	// Taken before the visited table is pushed, so the table is not listed among this call's
	// slots.
	const int ownTop = state.TopIndex();
	state.Reserve(1);
	lua_newtable(L);
	const int visited = state.TopIndex();
	int counter = 0;

	// the callers' frames, outermost first, through their locals and
	// temporaries; then this call's own slots
	int levels = 1;
	lua_Debug info;
	while (lua_getstack(L, levels, &info)) ++levels;
	// If levels 1 and 2 exist and 3 does not, levels ends at 3 and the loop visits 2, then 1.
	// Level 0 is this function, whose slots follow below.
	for (int level = levels - 1; level >= 1; --level) {
		lua_getstack(L, level, &info);
		state.Reserve(1);
		for (int slot = 1; lua_getlocal(L, &info, slot); ++slot) {
			QXLogOut::Print("stack [ %d ] ", counter++);
			DumpValue(L, -1, "", verbose, visited);
			lua_pop(L, 1);
		}
	}
	for (int slot = 1; slot <= ownTop; ++slot) {
		QXLogOut::Print("stack [ %d ] ", counter++);
		DumpValue(L, slot, "", verbose, visited);
	}
	return 0;
}

int KIVOLuaRuntime::_reportGC(lua_State* L) {
	KIVOLuaState state(L);
	// Reads the last argument, so a leading self is passed over. No argument switches the report
	// off.
	const bool report = state.TopIndex() > 0 && state.ReadValue<bool>(state.TopIndex(), false);
	KIVOLuaRuntime* runtime = Find();
	if (runtime) runtime->mReportGC = report;
	return 0;
}

// Skips ErrorHandler, so a trace that a script asks for does not count as a reported error.
int KIVOLuaRuntime::_traceback(lua_State* L) {
	return TracebackHandler(L);
}
