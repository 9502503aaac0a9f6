#ifndef KIVO_FILE_SYSTEM_H
#define KIVO_FILE_SYSTEM_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"

// The file and path functions scripts call on the KIVOFileSystem table:
// every path goes through the virtual file system, so relative paths start
// at its working directory and mounted zip archives read like folders.
// Failures are false (or nothing, for listings); nothing is logged.
class KIVOFileSystem : public KIVOGlobalClass<KIVOFileSystem, KIVOLuaObject> {
public:
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOFileSystem"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

private:
	// The names of the entries of the working directory, or of the folder
	// given at 1, into a new table; nothing when that folder cannot be entered.
	static int PushListing(lua_State* L, bool directories);

	static int _affirmPath(lua_State* L);
	static int _checkFileExists(lua_State* L);
	static int _checkPathExists(lua_State* L);
	static int _copy(lua_State* L);
	static int _deleteDirectory(lua_State* L);
	static int _deleteFile(lua_State* L);
	static int _getAbsoluteDirectoryPath(lua_State* L);
	static int _getAbsoluteFilePath(lua_State* L);
	static int _getRelativePath(lua_State* L);
	static int _getWorkingDirectory(lua_State* L);
	static int _listDirectories(lua_State* L);
	static int _listFiles(lua_State* L);
	static int _mountVirtualDirectory(lua_State* L);
	static int _rename(lua_State* L);
	static int _setWorkingDirectory(lua_State* L);
};

#endif
