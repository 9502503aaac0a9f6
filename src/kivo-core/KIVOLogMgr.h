#ifndef KIVO_LOG_MGR_H
#define KIVO_LOG_MGR_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaState.h"
#include "qx-util/streams/STLString.h"

#include <cstdarg>
#include <cstdint>
#include <map>
#include <mutex>
#include <typeinfo>

class QXVfsHandle;

// Ids of the default messages. The letters after the last underscore name
// the arguments a reporter passes: D integer, S string, F double, P pointer.
enum KIVOLogMessageID : uint32_t {
	KIVO_BadCast_DS = 0,
	KIVO_FileNotFound_S = 1,
	KIVO_CouldNotOpenFile_S = 2, // no script constant
	KIVO_FunctionDeprecated_S = 3,
	KIVO_IndexNoReserved = 4,
	KIVO_IndexOutOfRange_DDD = 5,
	KIVO_NewIsUnsupported = 6,
	KIVO_ParamTypeMismatch = 7,
	KIVO_ParamTypeMismatch_DSS = 8,
	KIVOAction_Profile_PSFF = 9, // pointer, two strings, two doubles
	KIVOBox2DBody_InvalidVertexCount_D = 10,
	KIVOBox2DBody_MissingInstance = 11,
	KIVOBox2DFixture_MissingInstance = 12,
	KIVOBox2DJoint_MissingInstance = 13,
	KIVOBox2DWorld_IsLocked = 14,
	KIVOGfxDevice_OpenGLError_S = 15,
	KIVOGfxResource_MissingDevice = 16,
	KIVONode_AttributeNotFound = 17,
	KIVOShader_ShaderInfoLog_S = 18,
	KIVOTexture_MemoryUse_SDFS = 19, // the D is an unsigned long ("%10lu")
	KIVOTexture_NoFramebuffer = 20,
	KIVOTexture_NonPowerOfTwo_SDD = 21,
};

struct KIVOLogMessage {
	uint32_t mLevel = 0;
	STLString mFormat;
};

// Numbered messages with levels, printed to standard output or a log file;
// reports made from a script call are framed and carry the Lua stack trace.
// Worker threads log too: the log file changes only between two writes.
class KIVOLogMgr : public KIVOGlobalClass<KIVOLogMgr, KIVOLuaObject> {
public:
	enum : uint32_t {
		LOG_NONE = 0,
		LOG_ERROR = 1,
		LOG_WARNING = 2,
		LOG_STATUS = 3,
	};

	KIVOLogMgr();
	~KIVOLogMgr() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOLogMgr"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// `where` leads the message's line (a script's file and line, or "").
	void ReportV(lua_State* L, const char* where, uint32_t messageID, va_list args);
	void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
	void PrintfV(const char* format, va_list args);
	// The engine's own warnings: to standard error beside the host's, or into
	// the log file a script opened.
	void WarnV(const char* format, va_list args);

	// An empty format removes the message.
	void DefineMessage(uint32_t messageID, uint32_t level, const char* format);
	// Whether a message is registered, and its level and format.
	const KIVOLogMessage* FindMessage(uint32_t messageID) const;
	// Whether a format registered by a script for this id asks only for
	// arguments that the engine's reporters of the id pass.
	static bool FormatFitsMessage(uint32_t messageID, const char* format);

	void OpenLogFile(const char* path);
	void CloseLogFile();
	// For the main thread, which alone changes the file.
	QXVfsHandle* GetFile() const { return mFile; }

	uint32_t GetLogLevel() const { return mLevel; }
	void SetLogLevel(uint32_t level) { mLevel = level; }
	bool IsTypeCheckOn() const { return mTypeCheckLuaParams; }
	void SetTypeCheckLuaParams(bool check) { mTypeCheckLuaParams = check; }

	// First step of every script method: the signature check (when type
	// checking is on) and the method's self of class T, or null.
	template <typename T>
	static T* LuaSetup(KIVOLuaState& state, const char* signature) {
		// an empty signature checks nothing: no need to ask whether checks are on
		if (*signature && WantsSignatureCheck(state, signature) && !MatchMethodSignature<T>(state, signature)) {
			return nullptr;
		}
		return state.GetMethodSelf<T>();
	}
	// The signature check of a method of class T, logged when it fails;
	// another library's userdata as self is refused first, as GetMethodSelf
	// refuses it, before any later argument is told.
	template <typename T>
	static bool MatchMethodSignature(KIVOLuaState& state, const char* signature) {
		if (state.MatchSignature(1, signature, false)) return true;
		if (lua_type(state, 1) == LUA_TUSERDATA && !state.IsPtrUserData(1)) state.RefuseForeignSelf(typeid(T));
		return state.MatchSignature(1, signature, true);
	}
	// The signature check of LuaSetup, when type checking is on.
	static bool CheckLuaSignature(KIVOLuaState& state, const char* signature) {
		return !WantsSignatureCheck(state, signature) || state.MatchSignature(1, signature, true);
	}
	static bool WantsSignatureCheck(KIVOLuaState& state, const char* signature) {
		// a method of self alone, called on a userdata, passes whether checks
		// are on or not: no need to ask
		if (signature[0] == 'U' && !signature[1] && lua_type(state, 1) == LUA_TUSERDATA) return false;
		KIVOLogMgr* logMgr = KIVOLogMgr::Find();
		return !logMgr || logMgr->IsTypeCheckOn();
	}

	static bool VerifyFileExists(const char* path, lua_State* L);
	static bool VerifyIndex(uint32_t index, uint32_t size, lua_State* L);

private:
	void ReplaceFile(QXVfsHandle* file, bool owned);

	static int _closeFile(lua_State* L);
	static int _log(lua_State* L);
	static int _isDebugBuild(lua_State* L);
	static int _openFile(lua_State* L);
	static int _registerLogMessage(lua_State* L);
	static int _setLogLevel(lua_State* L);
	static int _setTypeCheckLuaParams(lua_State* L);

	std::map<uint32_t, KIVOLogMessage> mMessages;
	uint32_t mLevel = LOG_STATUS;
	// held for each write and each change of the file
	std::mutex mFileMutex;
	QXVfsHandle* mFile = nullptr;
	bool mOwnsFile = false;
	bool mTypeCheckLuaParams = true;
};

void KIVOLogReport(lua_State* L, uint32_t messageID, ...);
// The same, its line led by where the script stands ("file:line: ").
void KIVOLogReportAt(lua_State* L, const char* where, uint32_t messageID, ...);
void KIVOLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KIVOLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A save that failed: the file's whole path and why (`error` is the errno it
// left, 0 when no system error was told).
void KIVOLogSaveFailure(const char* owner, const char* fileName, int error);
// The `new` of classes whose instances only the engine creates.
int KIVOLuaRejectNew(lua_State* L);
// Sets `new` of the table on top of the stack to KIVOLuaRejectNew, marked by
// its count of upvalues so readers of the class tables (the reference generator) can
// tell a class only the engine makes from a factory.
void KIVOLuaSetRejectNew(lua_State* L);
void KIVOInstallDefaultLogMessages();
void KIVOPublishLogMessageIDs(KIVOLuaState& state);

#endif
