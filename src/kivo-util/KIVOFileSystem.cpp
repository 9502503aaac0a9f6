#include "kivo-util/KIVOFileSystem.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "qx-util/files/QXDirectoryIterator.h"
#include "qx-util/files/QXFileTools.h"

#include <cstring>

namespace {

// A missing or non-string path reads as "".
const char* PathAt(KIVOLuaState& state, int index) {
	return state.ReadValue<const char*>(index, "");
}

int PushResult(KIVOLuaState& state, bool result) {
	state.Push(result);
	return 1;
}

} // namespace

KIVOLuaClass* KIVOFileSystem::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOFileSystem>::Get();
}

void KIVOFileSystem::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOFileSystem>::Get()->FinishRegistration();
}

void KIVOFileSystem::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"affirmPath", _affirmPath},
		{"checkFileExists", _checkFileExists},
		{"checkPathExists", _checkPathExists},
		{"copy", _copy},
		{"deleteDirectory", _deleteDirectory},
		{"deleteFile", _deleteFile},
		{"getAbsoluteDirectoryPath", _getAbsoluteDirectoryPath},
		{"getAbsoluteFilePath", _getAbsoluteFilePath},
		{"getRelativePath", _getRelativePath},
		{"getWorkingDirectory", _getWorkingDirectory},
		{"listDirectories", _listDirectories},
		{"listFiles", _listFiles},
		{"mountVirtualDirectory", _mountVirtualDirectory},
		{"rename", _rename},
		{"setWorkingDirectory", _setWorkingDirectory},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

int KIVOFileSystem::PushListing(lua_State* L, bool directories) {
	KIVOLuaState state(L);
	// the listing is made protected: an error raised while it is made must
	// find the folder closed and the working directory back where it was
	KIVOLuaProtectedStep step(L);
	{
		const STLString workingDirectory = QXFileTools::GetWorkingDirectory();
		if (state.HasTypeAt(1, LUA_TSTRING) && !QXFileTools::SetWorkingDirectory(PathAt(state, 1))) return 0;
		QXDirectoryIterator iterator;
		iterator.Open();
		step.Run([L, directories, &iterator] {
			lua_newtable(L);
			int key = 0;
			while (const char* name = directories ? iterator.AdvanceToDirectory() : iterator.AdvanceToFile()) {
				if (directories && (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)) continue;
				lua_pushstring(L, name);
				lua_rawseti(L, -2, ++key);
			}
			return 1;
		});
		iterator.Close();
		QXFileTools::SetWorkingDirectory(workingDirectory.c_str());
	}
	return step.Return();
}

int KIVOFileSystem::_affirmPath(lua_State* L) {
	KIVOLuaState state(L);
	QXFileTools::AffirmPath(PathAt(state, 1));
	return 0;
}

int KIVOFileSystem::_checkFileExists(lua_State* L) {
	KIVOLuaState state(L);
	return PushResult(state, QXFileTools::CheckFileExists(PathAt(state, 1)));
}

int KIVOFileSystem::_checkPathExists(lua_State* L) {
	KIVOLuaState state(L);
	return PushResult(state, QXFileTools::CheckPathExists(PathAt(state, 1)));
}

// A folder copied into itself or below itself is refused, and links inside
// a folder are not followed (the file tools see to both).
int KIVOFileSystem::_copy(lua_State* L) {
	KIVOLuaState state(L);
	return PushResult(state, QXFileTools::Copy(PathAt(state, 1), PathAt(state, 2)));
}

// Emptying a folder never follows a link out of it (the file tools see to that).
int KIVOFileSystem::_deleteDirectory(lua_State* L) {
	KIVOLuaState state(L);
	const bool recursive = state.ReadValue<bool>(2, false);
	return PushResult(state, QXFileTools::DeleteDirectory(PathAt(state, 1), recursive, recursive));
}

int KIVOFileSystem::_deleteFile(lua_State* L) {
	KIVOLuaState state(L);
	return PushResult(state, QXFileTools::DeleteFile(PathAt(state, 1)));
}

int KIVOFileSystem::_getAbsoluteDirectoryPath(lua_State* L) {
	KIVOLuaState state(L);
	const char* path = PathAt(state, 1);
	return KIVOPushMadeText(L, [path] { return QXFileTools::GetAbsoluteDirectoryPath(path); });
}

int KIVOFileSystem::_getAbsoluteFilePath(lua_State* L) {
	KIVOLuaState state(L);
	const char* path = PathAt(state, 1);
	return KIVOPushMadeText(L, [path] { return QXFileTools::GetAbsoluteFilePath(path); });
}

int KIVOFileSystem::_getRelativePath(lua_State* L) {
	KIVOLuaState state(L);
	const char* path = PathAt(state, 1);
	return KIVOPushMadeText(L, [path] { return QXFileTools::GetRelativePath(path); });
}

int KIVOFileSystem::_getWorkingDirectory(lua_State* L) {
	return KIVOPushMadeText(L, [] { return QXFileTools::GetWorkingDirectory(); });
}

int KIVOFileSystem::_listDirectories(lua_State* L) {
	return PushListing(L, true);
}

int KIVOFileSystem::_listFiles(lua_State* L) {
	return PushListing(L, false);
}

// A refused archive is reported as the file loaders report theirs: not
// found, or found but not opened (the archive reader has said why).
int KIVOFileSystem::_mountVirtualDirectory(lua_State* L) {
	KIVOLuaState state(L);
	// without an archive the mount of the path goes
	const char* archive = state.ReadValue<const char*>(2, nullptr);
	const bool mounted = QXFileTools::MountVirtualDirectory(PathAt(state, 1), archive);
	if (!mounted && archive && KIVOLogMgr::VerifyFileExists(archive, L)) {
		KIVOLogReport(L, KIVO_CouldNotOpenFile_S, QXFileTools::GetAbsoluteFilePath(archive).c_str());
	}
	return PushResult(state, mounted);
}

int KIVOFileSystem::_rename(lua_State* L) {
	KIVOLuaState state(L);
	return PushResult(state, QXFileTools::Rename(PathAt(state, 1), PathAt(state, 2)));
}

int KIVOFileSystem::_setWorkingDirectory(lua_State* L) {
	KIVOLuaState state(L);
	return PushResult(state, QXFileTools::SetWorkingDirectory(PathAt(state, 1)));
}
