/*
 * Formats numbered messages and writes them, along with plain text and warnings, to standard
 * output, standard error or a log file that a script opened. A report finds the current context's
 * singleton, looks the id up in its message map, drops it if its level is too high, and prints it
 * through a write guarded by a mutex. One built-in table supplies the default messages, the
 * constants scripts see and the argument lists that script formats are checked against. Without a
 * singleton in the current context, reports and warnings are dropped silently.
 */
#include "kivo-core/KIVOLogMgr.h"

#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/files/QXFileTools.h"
#include "qx-vfs/QXLogOut.h"
#include "qx-vfs/qx_functions.h"

#include <cstring>

namespace {

struct KIVODefaultLogMessage {
	uint32_t mID;
	const char* mConstant; // null: no script constant
	uint32_t mLevel;
	const char* mFormat;
};

// Changing the arguments of a format here means changing its reporters too: they pass variadic
// arguments that must match, and FormatFitsMessage takes these formats as the truth about what is
// passed.
const KIVODefaultLogMessage kDefaultMessages[] = {
	{KIVO_BadCast_DS, "KIVO_BadCast_DS", KIVOLogMgr::LOG_ERROR, "Bad cast at position %d: unexpected '%s'"},
	{KIVO_FileNotFound_S, "KIVO_FileNotFound_S", KIVOLogMgr::LOG_ERROR, "File not found: %s"},
	{KIVO_CouldNotOpenFile_S, nullptr, KIVOLogMgr::LOG_ERROR, "Couldn't open file: '%s'"},
	{KIVO_FunctionDeprecated_S, "KIVO_FunctionDeprecated_S", KIVOLogMgr::LOG_WARNING, "WARNING: Function '%s' has been deprecated."},
	{KIVO_IndexNoReserved, "KIVO_IndexNoReserved", KIVOLogMgr::LOG_ERROR, "Nothing reserved"},
	{KIVO_IndexOutOfRange_DDD, "KIVO_IndexOutOfRange_DDD", KIVOLogMgr::LOG_ERROR, "Index %d is out of acceptable range [%d, %d]"},
	{KIVO_NewIsUnsupported, "KIVO_NewIsUnsupported", KIVOLogMgr::LOG_ERROR,
		"Method 'new' is unsupported. Instances of this class are created by the engine or through another interface."},
	{KIVO_ParamTypeMismatch, "KIVO_ParamTypeMismatch", KIVOLogMgr::LOG_ERROR, "Param type mismatch: check function call"},
	{KIVO_ParamTypeMismatch_DSS, "KIVO_ParamTypeMismatch_DSS", KIVOLogMgr::LOG_ERROR,
		"Param type mismatch at position %d: expected a '%s' but got a '%s'"},
	{KIVOAction_Profile_PSFF, "KIVOAction_Profile_PSFF", KIVOLogMgr::LOG_STATUS, "KIVOAction::Update(%p: %s [%s]) step %.2f ms took %.2f ms"},
	{KIVOBox2DBody_InvalidVertexCount_D, "KIVOBox2DBody_InvalidVertexCount_D", KIVOLogMgr::LOG_ERROR,
		"BOX2D ERROR: Vertex count %d is invalid (less than 3 or greater than max)"},
	{KIVOBox2DBody_MissingInstance, "KIVOBox2DBody_MissingInstance", KIVOLogMgr::LOG_ERROR,
		"BOX2D ERROR: Attempt to access missing Box2D body instance"},
	{KIVOBox2DFixture_MissingInstance, "KIVOBox2DFixture_MissingInstance", KIVOLogMgr::LOG_ERROR,
		"BOX2D ERROR: Attempt to access missing Box2D fixture instance"},
	{KIVOBox2DJoint_MissingInstance, "KIVOBox2DJoint_MissingInstance", KIVOLogMgr::LOG_ERROR,
		"BOX2D ERROR: Attempt to access missing Box2D joint instance"},
	{KIVOBox2DWorld_IsLocked, "KIVOBox2DWorld_IsLocked", KIVOLogMgr::LOG_ERROR,
		"BOX2D ERROR: Attempt to perform illegal operation during collision update"},
	{KIVOGfxDevice_OpenGLError_S, "KIVOGfxDevice_OpenGLError_S", KIVOLogMgr::LOG_ERROR, "OPENGL ERROR: %s"},
	{KIVOGfxResource_MissingDevice, "KIVOGfxResource_MissingDevice", KIVOLogMgr::LOG_ERROR,
		"Unable to bind graphics resource - missing graphics device"},
	{KIVONode_AttributeNotFound, "KIVONode_AttributeNotFound", KIVOLogMgr::LOG_ERROR, "No such attribute"},
	{KIVOShader_ShaderInfoLog_S, "KIVOShader_ShaderInfoLog_S", KIVOLogMgr::LOG_ERROR, "%s"},
	{KIVOTexture_MemoryUse_SDFS, "KIVOTexture_MemoryUse_SDFS", KIVOLogMgr::LOG_STATUS, "TEXTURE: '%s' %10lu = %6.2fMB < %s"},
	{KIVOTexture_NoFramebuffer, "KIVOTexture_NoFramebuffer", KIVOLogMgr::LOG_ERROR,
		"TEXTURE: OpenGL framebuffer object is unsupported on this device"},
	{KIVOTexture_NonPowerOfTwo_SDD, "KIVOTexture_NonPowerOfTwo_SDD", KIVOLogMgr::LOG_WARNING,
		"TEXTURE: '%s' is not a power of two (w:%d, h:%d)"},
};

// The argument kinds a printf format consumes, one letter per argument:
// i int, l long, L long long, z size_t, f double, s string, p pointer.
// False for what cannot be checked against a fixed argument list.
bool ReadArgumentKinds(const char* format, STLString& kinds) {
	// Kinds are appended in the order the arguments are consumed: "'%s' %10lu = %6.2fMB < %s"
	// gives "slfs".
	for (const char* c = format; *c; ++c) {
		if (*c != '%') continue;
		++c;
		// "%%" prints a percent sign and consumes no argument.
		if (*c == '%') continue;
		while (*c && strchr("-+ #0'", *c)) ++c;
		while (*c >= '0' && *c <= '9') ++c;
		if (*c == '.') {
			++c;
			while (*c >= '0' && *c <= '9') ++c;
		}
		// 'i' also stands for "no length modifier". h and hh leave it unchanged, because short and
		// char arguments are promoted to int in a variadic call.
		char length = 'i';
		if (*c == 'h') {
			++c;
			if (*c == 'h') ++c;
		} else if (*c == 'l') {
			++c;
			length = 'l';
			if (*c == 'l') {
				++c;
				length = 'L';
			}
		} else if (*c == 'z' || *c == 'j' || *c == 't') {
			++c;
			length = 'z';
		}
		// A format that ends inside a conversion, such as "50%", has c on the terminator here. The
		// default case returns before the loop's increment could step past the end.
		switch (*c) {
			case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c':
				// Signedness is not told apart: %d, %u and %x all count as 'i'.
				kinds.push_back(length);
				break;
			case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
				// An l before a floating conversion changes nothing in printf, so %lf counts as a
				// plain double; other lengths are refused.
				if (length != 'i' && length != 'l') return false;
				kinds.push_back('f');
				break;
			case 's':
				if (length != 'i') return false;
				kinds.push_back('s');
				break;
			case 'p':
				if (length != 'i') return false;
				kinds.push_back('p');
				break;
			default:
				// '*' widths, '$' positions, %n and anything unknown
				return false;
		}
	}
	return true;
}

} // namespace

// Starts on standard output with mOwnsFile false, so the shared stream is not closed when a log
// file replaces it.
KIVOLogMgr::KIVOLogMgr() : mFile(qx_stdout) {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOLogMgr::~KIVOLogMgr() {
	CloseLogFile();
}

KIVOLuaClass* KIVOLogMgr::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOLogMgr>::Get();
}

void KIVOLogMgr::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOLogMgr>::Get()->FinishRegistration();
}

// Expects the class table on top of the stack; the fields and the message constants are written
// into the table at index -1.
void KIVOLogMgr::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "LOG_NONE", static_cast<uint32_t>(LOG_NONE));
	state.SetField(-1, "LOG_ERROR", static_cast<uint32_t>(LOG_ERROR));
	state.SetField(-1, "LOG_WARNING", static_cast<uint32_t>(LOG_WARNING));
	state.SetField(-1, "LOG_STATUS", static_cast<uint32_t>(LOG_STATUS));
	KIVOPublishLogMessageIDs(state);

	const luaL_Reg functions[] = {
		{"closeFile", _closeFile},
		{"log", _log},
		{"isDebugBuild", _isDebugBuild},
		{"openFile", _openFile},
		{"registerLogMessage", _registerLogMessage},
		{"setLogLevel", _setLogLevel},
		{"setTypeCheckLuaParams", _setTypeCheckLuaParams},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

// Takes no lock itself, since each Printf locks mFileMutex, which is not recursive. The parts of
// one report are therefore separate writes, and another thread's output can land between them.
void KIVOLogMgr::ReportV(lua_State* L, const char* where, uint32_t messageID, va_list args) {
	// Needed besides the comparison below: a message defined with level 0 is not above a log level
	// of 0 and would still print.
	if (mLevel == LOG_NONE) return;
	const KIVOLogMessage* message = FindMessage(messageID);
	// Lower numbers are more severe. At LOG_WARNING (2), an error (1) prints and a status message
	// (3) is dropped. An id with no message is dropped as well.
	if (!message || message->mLevel > mLevel) return;

	if (L) Printf("----------------------------------------------------------------\n");
	// Passed as an argument, not as the format, so a percent sign in a script's path is printed as
	// it is.
	if (*where) Printf("%s", where);
	PrintfV(message->mFormat.c_str(), args);
	Printf("\n");
	if (L) {
		// read before the lock: reading the stack allocates, and a collection
		// may run finalizers that log
		const STLString trace = KIVOLuaState(L).FormatStackTrace(0);
		Printf("%s\n", trace.c_str());
	}
}

void KIVOLogMgr::Printf(const char* format, ...) {
	va_list args;
	va_start(args, format);
	PrintfV(format, args);
	va_end(args);
}

// Callers must not hold mFileMutex. mFile is read under the lock, which stays held until the write
// is done, so ReplaceFile cannot close the handle in the middle of it.
void KIVOLogMgr::PrintfV(const char* format, va_list args) {
	std::lock_guard<std::mutex> hold(mFileMutex);
	QXLogOut::PrintToV(mFile, format, args);
}

// Looks at neither the log level nor the message map, so LOG_NONE does not silence these warnings.
// mOwnsFile is true just while a log file is open.
void KIVOLogMgr::WarnV(const char* format, va_list args) {
	std::lock_guard<std::mutex> hold(mFileMutex);
	QXLogOut::PrintToV(mOwnsFile ? mFile : qx_stderr, format, args);
}

void KIVOLogMgr::DefineMessage(uint32_t messageID, uint32_t level, const char* format) {
	if (!format || !*format) {
		// Later reports of this id find no message and print nothing; erasing an unknown id does
		// nothing.
		mMessages.erase(messageID);
		return;
	}
	KIVOLogMessage& message = mMessages[messageID];
	message.mLevel = level;
	message.mFormat = format;
}

// The pointer leads into the map: it survives the insertion of other messages but dangles once
// this id is erased.
const KIVOLogMessage* KIVOLogMgr::FindMessage(uint32_t messageID) const {
	auto found = mMessages.find(messageID);
	return found == mMessages.end() ? nullptr : &found->second;
}

// Compares with the built-in format, not the one registered now, so an earlier script override
// does not narrow what is accepted. For KIVO_IndexOutOfRange_DDD the expected kinds are "iii":
// "%d" gives "i" and fits, while "%s" or four %d do not. Only trailing arguments can be left out,
// because variadic arguments are read in order. An id outside the table expects nothing, so just
// formats without arguments fit.
bool KIVOLogMgr::FormatFitsMessage(uint32_t messageID, const char* format) {
	STLString expected;
	for (const KIVODefaultLogMessage& message : kDefaultMessages) {
		// ReadArgumentKinds appends, so ids must be unique in the table; two rows with one id
		// would join their argument lists.
		if (message.mID == messageID) ReadArgumentKinds(message.mFormat, expected);
	}
	STLString asked;
	if (!ReadArgumentKinds(format, asked)) return false;
	// reporters pass the default's arguments; using fewer of them is harmless
	return expected.compare(0, asked.size(), asked) == 0 && asked.size() <= expected.size();
}

void KIVOLogMgr::OpenLogFile(const char* path) {
	QXVfsHandle* file = qx_fopen(path, "w");
	// If the open fails, output keeps going where it went before.
	if (!file) return;
	ReplaceFile(file, true);
}

void KIVOLogMgr::CloseLogFile() {
	ReplaceFile(qx_stdout, false);
}

// The file a write on another thread may hold is closed only once it is out
// of everyone's reach.
void KIVOLogMgr::ReplaceFile(QXVfsHandle* file, bool owned) {
	QXVfsHandle* previous;
	bool ownedPrevious;
	{
		std::lock_guard<std::mutex> hold(mFileMutex);
		previous = mFile;
		ownedPrevious = mOwnsFile;
		// Standard output is already in use and is asked for again: nothing to swap or close.
		if (!ownedPrevious && !owned) return;
		mFile = file;
		mOwnsFile = owned;
	}
	// Writers hold the mutex for their whole write, so once the swap is done no write still uses
	// the previous handle, and closing it needs no lock.
	if (ownedPrevious) qx_fclose(previous);
}

bool KIVOLogMgr::VerifyFileExists(const char* path, lua_State* L) {
	if (QXFileTools::CheckFileExists(path)) return true;
	// The temporary path string lives until the whole call ends, so its c_str stays valid while
	// the report is printed.
	KIVOLogReport(L, KIVO_FileNotFound_S, QXFileTools::GetAbsoluteFilePath(path).c_str());
	return false;
}

// Takes a zero-based index but reports it one-based, as scripts count: index 5 with size 5 prints
// "Index 6 is out of acceptable range [1, 5]". If a caller subtracted 1 from a script's 0, the
// index wraps to 4294967295, fails the check, and wraps back to 0 in the message.
bool KIVOLogMgr::VerifyIndex(uint32_t index, uint32_t size, lua_State* L) {
	if (size == 0) {
		// An empty container gets its own message, as the range would otherwise read [1, 0].
		KIVOLogReport(L, KIVO_IndexNoReserved);
		return false;
	}
	if (index < size) return true;
	KIVOLogReport(L, KIVO_IndexOutOfRange_DDD, static_cast<int>(index + 1), 1, static_cast<int>(size));
	return false;
}

int KIVOLogMgr::_closeFile(lua_State*) {
	// Find gives null without asserting, so a call made when the singleton is missing or torn down
	// does nothing.
	if (KIVOLogMgr* logMgr = Find()) logMgr->CloseLogFile();
	return 0;
}

int KIVOLogMgr::_log(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.MatchSignature(1, "S", true)) return 0;
	// to the log file a script opened, as the engine's reports go
	const char* text = state.ReadValue<const char*>(1, "");
	if (KIVOLogMgr* logMgr = Find()) {
		// "%s" keeps percent signs in the script's text from being read as conversions. No newline
		// is added and the log level is not consulted.
		logMgr->Printf("%s", text);
	} else {
		QXLogOut::Print("%s", text);
	}
	return 0;
}

int KIVOLogMgr::_isDebugBuild(lua_State* L) {
	// A constant: scripts get false in every build.
	KIVOLuaState(L).Push(false);
	return 1;
}

int KIVOLogMgr::_openFile(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.MatchSignature(1, "S", true)) return 0;
	if (KIVOLogMgr* logMgr = Find()) logMgr->OpenLogFile(state.ReadValue<const char*>(1, ""));
	return 0;
}

int KIVOLogMgr::_registerLogMessage(lua_State* L) {
	KIVOLuaState state(L);
	// Just the id is checked by the signature. With the fallback "" as the format, the call
	// removes the message instead of defining it.
	if (!state.MatchSignature(1, "N", true)) return 0;
	const uint32_t messageID = state.ReadValue<uint32_t>(1, 0);
	const char* format = state.ReadValue<const char*>(2, "");
	const uint32_t level = state.ReadValue<uint32_t>(3, LOG_STATUS);
	// a script's format must not ask for arguments the reporters do not pass
	if (*format && !FormatFitsMessage(messageID, format)) return 0;
	if (KIVOLogMgr* logMgr = Find()) logMgr->DefineMessage(messageID, level, format);
	return 0;
}

int KIVOLogMgr::_setLogLevel(lua_State* L) {
	KIVOLuaState state(L);
	// The fallback is LOG_NONE, which turns reports by id off.
	if (KIVOLogMgr* logMgr = Find()) logMgr->SetLogLevel(state.ReadValue<uint32_t>(1, LOG_NONE));
	return 0;
}

int KIVOLogMgr::_setTypeCheckLuaParams(lua_State* L) {
	KIVOLuaState state(L);
	if (KIVOLogMgr* logMgr = Find()) logMgr->SetTypeCheckLuaParams(state.ReadValue<bool>(1, false));
	return 0;
}

// The compiler does not check these arguments against the format, which is found at run time by
// id. The caller must pass exactly the types of the built-in format, such as an unsigned long for
// %10lu.
void KIVOLogReport(lua_State* L, uint32_t messageID, ...) {
	KIVOLogMgr* logMgr = KIVOLogMgr::Find();
	if (!logMgr) return;
	va_list args;
	va_start(args, messageID);
	logMgr->ReportV(L, "", messageID, args);
	va_end(args);
}

// `where` must not be null: ReportV reads its first character. Pass "" for no position.
void KIVOLogReportAt(lua_State* L, const char* where, uint32_t messageID, ...) {
	KIVOLogMgr* logMgr = KIVOLogMgr::Find();
	if (!logMgr) return;
	va_list args;
	va_start(args, messageID);
	logMgr->ReportV(L, where, messageID, args);
	va_end(args);
}

// Prints whatever the log level is and adds no newline.
void KIVOLogPrintf(const char* format, ...) {
	KIVOLogMgr* logMgr = KIVOLogMgr::Find();
	if (!logMgr) return;
	va_list args;
	va_start(args, format);
	logMgr->PrintfV(format, args);
	va_end(args);
}

void KIVOLogWarning(const char* format, ...) {
	KIVOLogMgr* logMgr = KIVOLogMgr::Find();
	if (!logMgr) return;
	va_list args;
	va_start(args, format);
	logMgr->WarnV(format, args);
	va_end(args);
}

// A null or empty file name is replaced by a fixed text, and an error of 0 gets a general reason,
// since strerror(0) would describe no failure.
void KIVOLogSaveFailure(const char* owner, const char* fileName, int error) {
	// the whole path: a relative one says nothing once the working folder has moved
	const STLString path = fileName && *fileName ? QXFileTools::GetAbsoluteFilePath(fileName) : STLString("(no usable file name)");
	KIVOLogWarning("%s: could not save %s: %s\n", owner, STLString::printable(path.c_str()).c_str(),
		error ? strerror(error) : "the bytes could not be written");
}

namespace {
constexpr int kRejectNewUpvalues = 3;
}

int KIVOLuaRejectNew(lua_State* L) {
	KIVOLogReport(L, KIVO_NewIsUnsupported);
	// Returns no values, so `new` evaluates to nil in the script rather than raising an error.
	return 0;
}

void KIVOLuaSetRejectNew(lua_State* L) {
	// Lua code cannot read a C function's upvalues, only count them: three is
	// a count no other `new` has (a factory's holds none, or one past the
	// guard slots; a class derived in Lua holds two).
	for (int marker = 0; marker < kRejectNewUpvalues; ++marker) lua_pushboolean(L, 1);
	// The closure takes the three values off the stack and KIVOLuaRejectNew never reads them, so
	// only their count matters. The table is then just below the closure, at -2.
	lua_pushcclosure(L, KIVOLuaRejectNew, kRejectNewUpvalues);
	lua_setfield(L, -2, "new");
}

// Needs the current context's singleton to exist already, since Get asserts it rather than
// creating it. Running it again restores built-in messages that a script changed or removed and
// leaves other ids alone.
void KIVOInstallDefaultLogMessages() {
	KIVOLogMgr* logMgr = KIVOLogMgr::Get();
	for (const KIVODefaultLogMessage& message : kDefaultMessages) {
		logMgr->DefineMessage(message.mID, message.mLevel, message.mFormat);
	}
}

void KIVOPublishLogMessageIDs(KIVOLuaState& state) {
	for (const KIVODefaultLogMessage& message : kDefaultMessages) {
		// Rows with a null constant are skipped, so KIVO_CouldNotOpenFile_S can be reported by the
		// engine but has no name in the class table.
		if (message.mConstant) state.SetField(-1, message.mConstant, message.mID);
	}
}
