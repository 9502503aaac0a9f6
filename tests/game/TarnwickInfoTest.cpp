/*
 * Checks how values set by the host become fields of the Lua table TarnwickInfo, read back by
 * scripts. SetInfo does the host's part: it pushes key and value on the shared runtime's stack and
 * calls SetInfoValue, which takes neither off. Each test makes a LegContext first and holds it
 * throughout.
 */
#include "LegFixtures.h"

#include "game/TarnwickInfo.h"
#include "kivo-core/KIVOLuaRuntime.h"

#include <gtest/gtest.h>

namespace {

// What the host does at launch: key and value on the stack, then the set.
template <typename T>
void SetInfo(const char* key, T value) {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	state.Push(key);
	state.Push(value);
	const int top = state.TopIndex();
	TarnwickInfo::SetInfoValue(state);
	EXPECT_EQ(state.TopIndex(), top) << "key and value stay for the caller";
}

} // namespace

TEST(TarnwickInfo, TheHostsValuesAreFieldsScriptsReadAndMayOverwrite) {
	LegContext context;
	SetInfo("version", "1.4.2");
	SetInfo("buildNumber", "311");
	SetInfo("isBeta", false);
	SetInfo("isRelease", true);
	EXPECT_EQ(context.RunCaptured("print(TarnwickInfo.getClassName(), TarnwickInfo.version, TarnwickInfo.buildNumber,\n"
								  "  TarnwickInfo.isBeta, TarnwickInfo.isRelease, TarnwickInfo.crashId)"),
		"TarnwickInfo\t1.4.2\t311\tfalse\ttrue\tnil\n");

	// a later script sees an earlier one's overwrite; the host's next write wins again
	ASSERT_EQ(context.Run("TarnwickInfo.version = 'patched'"), 0);
	EXPECT_EQ(context.RunCaptured("print(TarnwickInfo.version)"), "patched\n");
	SetInfo("version", "1.5");
	EXPECT_EQ(context.RunCaptured("print(TarnwickInfo.version)"), "1.5\n");
}

TEST(TarnwickInfo, WritesThatAreNotKeyedByAStringChangeNothing) {
	LegContext context;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	state.Push();
	state.Push(true);
	TarnwickInfo::SetInfoValue(state);
	EXPECT_EQ(state.TopIndex(), 2);
	// The stack is emptied so that the next string is its only entry: a key with no value. Left in
	// place, true and the string would pass as key and value.
	state.RestoreTop(0);
	state.Push("alone");
	TarnwickInfo::SetInfoValue(state);
	EXPECT_EQ(context.RunCaptured("print(TarnwickInfo.alone)"), "nil\n");
}
