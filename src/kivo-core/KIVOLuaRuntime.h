#ifndef KIVO_LUA_RUNTIME_H
#define KIVO_LUA_RUNTIME_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaState.h"
#include "qx-base/QXTlsfPool.h"
#include "qx-util/containers/STLContainers.h"
#include "qx-util/streams/STLString.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

class QXVfsHandle;

// Owns the context's Lua state, its reference tables and the books kept on
// script-bound objects.
class KIVOLuaRuntime : public KIVOGlobalClass<KIVOLuaRuntime, KIVOLuaObject> {
public:
	KIVOLuaRuntime();
	~KIVOLuaRuntime() override;

	// Runs with the runtime's slot already invalid, so Find gives null while
	// the state closes: the collect handlers then leave the books alone, and
	// the allocator logs nothing once its books are shut.
	void BeforeGlobalsDeleted() override {
		mKeepsBooks = false;
		KIVOLuaState::SetEngineFunctionsLive(false);
		CloseState();
		KIVOLuaState::SetEngineFunctionsLive(true);
	}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOLuaRuntime"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState&) override {}
	static void RegisterLuaType();

	KIVOScopedLuaState OpenState();
	void CloseState();
	bool IsOpen() const { return static_cast<bool>(mMainState); }
	void LoadStandardLibs();
	KIVOScopedLuaState ScopedState() { return KIVOScopedLuaState(mMainState); }
	KIVOLuaState& MainState() { return mMainState; }

	// The message handler of the engine's protected calls: each error it
	// reports is counted.
	static void PushTracebackHandler(KIVOLuaState& state);
	// errors reported through that handler in this runtime so far
	uint32_t ReportedErrorCount() const { return mReportedErrors; }
	// Where the handler and a chunk that fails to load report script errors;
	// none: standard output.
	void SetErrorOutput(QXVfsHandle* file) { mErrorOutput = file; }
	static QXVfsHandle* ErrorOutput();
	KIVOLuaStrongRef& GetTracebackRef() { return mTracebackRef; }
	KIVOLuaRefTable& GetStrongRefTable() { return mStrongRefTable; }
	KIVOLuaRefTable& GetWeakRefTable() { return mWeakRefTable; }

	// The bytes of the runtime's state, which Lua counts itself, and of the
	// allocator's calls for the current context by anyone else.
	uint32_t LuaHeapBytes() const;
	uint32_t GetObjectCount() const { return mObjectCount; }
	void SetAllocLogEnabled(bool enabled) {
		mAllocLogEnabled = enabled;
		UpdateAllocPath();
	}
	bool IsReportingCollections() const { return mReportGC; }

	void TrackLiveObjects(bool track);
	void TrackCreationTraces(bool track) { mTrackCreationTraces = track; }
	// An object bound to Lua joins the books, with its creation trace when
	// traces are tracked, and leaves them whole.
	void RememberObject(KIVOLuaObject* object);
	void ForgetObject(KIVOLuaObject* object);
	void ClearCreationTraces() { mCreationTraces.clear(); }
	size_t LiveObjectCount() const { return mLiveObjects.size(); }
	const STLString* FindCreationTrace(KIVOLuaObject* object) const;

	void CollectUntilStable();

	// Developer reports on the books. The histogram counts live objects per
	// class (nil, or nothing printed, unless live tracking is on); the leak
	// report groups the objects that still have a creation trace by that
	// trace and prints the paths from the globals table that reach them.
	void PushObjectHistogram(KIVOLuaState& state);
	void PrintObjectHistogram(QXVfsHandle* file);
	void ReportLeaksFormatted(QXVfsHandle* file);
	// Searches the value on top of the main state's stack for the objects
	// and prints the path of each one found; the table at visitedIndex
	// holds what this walk has already searched.
	static constexpr int kMaxReferenceDepth = 64;
	void PrintReferencePaths(int visitedIndex, const char* path, QXVfsHandle* file, const STLArray<KIVOLuaObject*>& objects);
	static bool IsIdentifierText(const char* text);

	// Prints a value under a name; tables are followed into their pairs in
	// verbose mode, each table once, and no deeper than kMaxDumpDepth.
	static constexpr int kMaxDumpDepth = 32;
	// The tables already printed are the keys of the table at the absolute
	// index `visited`. Nothing native is held across the walk, which can
	// raise a Lua error (memory running out, a script's __gc).
	static void DumpValue(lua_State* L, int index, const char* name, bool verbose, int visited);

	// The allocator of the runtime's states; userData is the runtime, or null
	// for a caller that means the current context's.
	static void* TrackingAlloc(void* userData, void* block, size_t oldSize, size_t newSize);
	static int PanicHandler(lua_State* L);
	static int TracebackHandler(lua_State* L);
	static int ErrorHandler(lua_State* L);
	// Where a trace starts: past the handler's own frame when a protected
	// call's failure called it, which is no frame of the failing code.
	static int TraceStartLevel(lua_State* L);
	// A failed protected call whose handler never ran (out of memory): its
	// message on top is reported and counted as the handler would have.
	static void ReportUnhandledError(KIVOLuaState& state);

private:
	// One allocator step against the books (none: uncounted) and the pool (none: the system's).
	static void* Reallocate(KIVOLuaRuntime* books, tlsf_pool_t* pool, void* block, size_t oldSize, size_t newSize);
	// Kept out of the allocator's short path (the system's allocator, not
	// logged), which UpdateAllocPath sets up.
	__attribute__((noinline)) static void* ReallocateOtherwise(KIVOLuaRuntime* owner, void* block, size_t oldSize,
		size_t newSize);
	void UpdateAllocPath();
	__attribute__((noinline, cold)) static void LogAllocation(size_t size);
	static int _debugCall(lua_State* L);
	static int _dump(lua_State* L);
	static int _dumpStack(lua_State* L);
	static int _reportGC(lua_State* L);
	STLMap<STLString, uint32_t> BuildObjectHistogram() const;
	void SearchReferencePaths(int visitedIndex, const char* path, QXVfsHandle* file, const STLArray<KIVOLuaObject*>& objects,
		int depth);
	static void DumpValueAt(lua_State* L, int index, const char* name, bool verbose, int visited, int depth);
	static int _traceback(lua_State* L);

	bool mTrackLiveObjects = false;
	std::set<KIVOLuaObject*> mLiveObjects;
	bool mTrackCreationTraces = false;
	std::map<KIVOLuaObject*, STLString> mCreationTraces;
	KIVOLuaRefTable mStrongRefTable;
	KIVOLuaRefTable mWeakRefTable;
	KIVOLuaStrongRef mTracebackRef;
	KIVOLuaState mMainState;
	uint32_t mLuaHeapBytes = 0;
	uint32_t mObjectCount = 0;
	bool mAllocLogEnabled = false;
	bool mKeepsBooks = true;
	bool mAllocatesPlainly = false;
	tlsf_pool_t* mStatePool = nullptr;
	bool mReportGC = false;
	uint32_t mReportedErrors = 0;
	QXVfsHandle* mErrorOutput = nullptr;
};

#endif
