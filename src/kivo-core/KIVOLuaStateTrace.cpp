/*
 * Builds a Lua stack traceback as text, one line per call level, and can print it to a file
 * handle. Deep stacks lose their middle levels.
 */
#include "kivo-core/KIVOLuaState.h"

#include "qx-vfs/QXLogOut.h"

STLString KIVOLuaState::FormatStackTrace(int startLevel) const {
	// the first levels, then the last ones: deep recursion stays readable
	const int firstLevels = 12;
	const int lastLevels = 10;

	STLString trace("stack traceback:");
	lua_Debug info;
	int level = startLevel;
	bool skipped = false;
	while (lua_getstack(mState, level, &info)) {
		if (level >= firstLevels && !skipped) {
			skipped = true;
			lua_Debug probe;
			// Skips only when more than one level would go. From level 0 with 30 levels, 12 finds
			// 23 present, moves on to 20 and prints 20 to 29; with 23 levels nothing is cut.
			if (lua_getstack(mState, level + lastLevels + 1, &probe)) {
				trace.append("\n\t...");
				while (lua_getstack(mState, level + lastLevels, &probe)) ++level;
				continue;
			}
		}
		lua_getinfo(mState, "Snl", &info);
		trace.append("\n\t");
		trace.append(info.short_src);
		if (info.currentline > 0) trace.append_format(":%d", info.currentline);
		// Lua leaves name null when namewhat is empty, so this test must come first.
		if (*info.namewhat != '\0') {
			trace.append_format(" in function '%s'", info.name);
		} else if (*info.what == 'm') {
			trace.append(" in main chunk");
		} else if (*info.what == 'C' || *info.what == 't') {
			trace.append(" ?");
		} else {
			trace.append_format(" in function <%s:%d>", info.short_src, info.linedefined);
		}
		++level;
	}
	trace.append("\n");
	return trace;
}

void KIVOLuaState::WriteStackTrace(QXVfsHandle* file, int startLevel) const {
	const STLString trace = FormatStackTrace(startLevel);
	QXLogOut::PrintTo(file, "%s", trace.c_str());
}
