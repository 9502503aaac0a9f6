/*
 * Checks how a native object is read back from a Lua stack slot, directly through GetLuaObject and
 * as a method's self through LuaSetup. Two sibling classes serve as the right and the wrong
 * target, and results are judged by the returned pointer and the exact text on stdout. A refusal
 * shows up as a null result, with or without a framed report, or as a Lua error, which needs
 * lua_pcall around the setup to be caught.
 */
#include "KIVOTestContext.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRuntime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

class CastSource : public KIVOLuaObject {
public:
	CastSource() { SimpleRTTI<KIVOLuaObject>(this); }
	const char* TypeName() const override { return "CastSource"; }
};

// Shares only its base with CastSource, so casting a CastSource to it has to fail.
class CastOther : public KIVOLuaObject {
public:
	CastOther() { SimpleRTTI<KIVOLuaObject>(this); }
	const char* TypeName() const override { return "CastOther"; }
};

// A report made on the main state outside any call: framed, with an empty trace.
std::string Framed(const std::string& message) {
	return std::string(64, '-') + "\n" + message + "\nstack traceback:\n\n";
}

// Pushes the engine userdata of an object that has no class of its own in Lua.
void PushBare(KIVOLuaState& state, KIVOLuaObject* object) {
	state.PushPtrUserData(object);
}

// LuaSetup as the first step of a method that Lua called, on the stack the
// call gives it; the signature is the test's
const char* sMethodSignature = "";
// A lua_CFunction receives nothing but the state, so the signature travels in sMethodSignature.
int SetupAsMethod(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLogMgr::LuaSetup<CastSource>(state, sMethodSignature);
	return 0;
}

} // namespace

TEST(LuaObjectLookup, CastsToTheClassAskedForOrLogsTheClassFound) {
	KIVOTestContext context;
	CastSource source;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	// The number fills position 1, so the userdata can be reached both as 2 and as -1, while 3
	// lies past the top.
	state.Push(1.0);
	PushBare(state, &source);

	EXPECT_EQ(state.GetLuaObject<CastSource>(2, true), &source);
	EXPECT_EQ(state.GetLuaObject<KIVOLuaObject>(-1, true), static_cast<KIVOLuaObject*>(&source));
	EXPECT_EQ(state.GetLuaObject<CastSource>(1, true), nullptr);
	EXPECT_EQ(state.GetLuaObject<CastSource>(3, true), nullptr);

	fflush(stdout);
	testing::internal::CaptureStdout();
	// The two failing casts differ only in the flag, and one report is expected for both. It names
	// position 2 although -1 was passed.
	EXPECT_EQ(state.GetLuaObject<CastOther>(-1, false), nullptr);
	EXPECT_EQ(state.GetLuaObject<CastOther>(-1, true), nullptr);
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), Framed("Bad cast at position 2: unexpected 'CastSource'"));
}

TEST(LuaObjectLookup, LuaSetupChecksTheSignatureOnlyWhileTypeCheckingIsOn) {
	KIVOTestContext context;
	CastSource source;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	PushBare(state, &source);
	state.Push("not a number");

	fflush(stdout);
	testing::internal::CaptureStdout();
	// Self at position 1 satisfies U, but the string at 2 fails N, so the result is null although
	// self is valid. With checking off the same stack yields the object, while a wrong class is
	// still reported.
	EXPECT_EQ(KIVOLogMgr::LuaSetup<CastSource>(state, "UN"), nullptr);
	KIVOLogMgr::Get()->SetTypeCheckLuaParams(false);
	EXPECT_EQ(KIVOLogMgr::LuaSetup<CastSource>(state, "UN"), &source);
	EXPECT_EQ(KIVOLogMgr::LuaSetup<CastOther>(state, "UN"), nullptr);
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
		Framed("Param type mismatch at position 2: expected a 'number' but got a 'string'") +
			Framed("Bad cast at position 1: unexpected 'CastSource'"));
}

// A method's self is read without a stack check while the stack is short;
// on a tall one it is checked: both read alike, the same reports included.
TEST(LuaObjectLookup, LuaSetupReadsSelfAlikeOnShortAndTallStacks) {
	KIVOTestContext context;
	CastSource source;
	const std::string deleted = Framed("Bad cast at position 1: unexpected 'nil'");
	const std::string notSelf = Framed("Param type mismatch at position 1: expected a 'userdata' but got a 'number'");
	// Self adds one slot: with LUA_MINSTACK at 20 the stack heights are 1, 19, 20, 21 and 61, on
	// both sides of the limit.
	for (int extra : {0, LUA_MINSTACK - 2, LUA_MINSTACK - 1, LUA_MINSTACK, 3 * LUA_MINSTACK}) {
		SCOPED_TRACE(extra);
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		const auto pushExtra = [&] {
			state.Reserve(extra);
			for (int i = 0; i < extra; ++i) lua_pushinteger(state, i);
		};
		const auto setupOn = [&](const std::function<void()>& pushSelf, const char* signature) {
			lua_settop(state, 0);
			pushSelf();
			pushExtra();
			fflush(stdout);
			testing::internal::CaptureStdout();
			CastSource* self = KIVOLogMgr::LuaSetup<CastSource>(state, signature);
			fflush(stdout);
			return std::make_pair(self, testing::internal::GetCapturedStdout());
		};
		using Result = std::pair<CastSource*, std::string>;
		const auto engine = [&] { PushBare(state, &source); };
		// Removing the io table leaves just the file userdata, so it becomes argument 1 and the
		// count 1 + extra given to lua_pcall holds.
		const auto foreign = [&] { lua_getglobal(state, "io"); lua_getfield(state, -1, "stdout"); lua_remove(state, -2); };
		// A null pointer still makes a userdata, so it passes the U check and fails only at the
		// cast.
		const auto gone = [&] { state.PushPtrUserData(nullptr); };
		const auto number = [&] { lua_pushnumber(state, 5); };
		// another library's userdata is refused with Lua's error, naming the class
		const auto raisedOnForeign = [&](const char* signature) {
			lua_settop(state, 0);
			lua_pushcfunction(state, SetupAsMethod);
			foreign();
			pushExtra();
			sMethodSignature = signature;
			if (lua_pcall(state, 1 + extra, 0, 0) == 0) return std::string("nothing raised");
			return std::string(lua_tostring(state, -1));
		};
		for (const char* signature : {"", "U", "U*"}) {
			SCOPED_TRACE(signature);
			EXPECT_EQ(setupOn(engine, signature), Result(&source, ""));
			EXPECT_EQ(raisedOnForeign(signature), "bad argument #1 to '?' ((anonymous namespace)::CastSource expected, got userdata)");
			EXPECT_EQ(setupOn(gone, signature), Result(nullptr, deleted));
		}
		// A number as self gives null every time, but only an active U check reports it.
		EXPECT_EQ(setupOn(number, ""), Result(nullptr, ""));
		EXPECT_EQ(setupOn(number, "U"), Result(nullptr, notSelf));
		KIVOLogMgr::Get()->SetTypeCheckLuaParams(false);
		EXPECT_EQ(setupOn(number, "U"), Result(nullptr, ""));
		EXPECT_EQ(setupOn(engine, "U"), Result(&source, ""));
		// The next height in the loop expects mismatch reports again.
		KIVOLogMgr::Get()->SetTypeCheckLuaParams(true);
	}
}

TEST(LuaObjectLookup, RejectedNewLogsAndReturnsNothing) {
	KIVOTestContext context;
	lua_register(context.State(), "rejectedNew", KIVOLuaRejectNew);
	// The 0 printed after the report shows that the call returned no values at all, not a nil.
	const std::string output = context.RunCaptured("print(select('#', rejectedNew()))");
	EXPECT_EQ(output, std::string(64, '-') +
			"\nMethod 'new' is unsupported. Instances of this class are created by the engine or through another interface.\n"
			"stack traceback:\n\t[C] in function 'rejectedNew'\n\ttest:1 in main chunk\n\n0\n");
}
