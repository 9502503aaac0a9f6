#include "KIVOTestContext.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CastSource : public KIVOLuaObject {
public:
	CastSource() { SimpleRTTI<KIVOLuaObject>(this); }
	const char* TypeName() const override { return "CastSource"; }
};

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

} // namespace

TEST(LuaObjectLookup, CastsToTheClassAskedForOrLogsTheClassFound) {
	KIVOTestContext context;
	CastSource source;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	state.Push(1.0);
	PushBare(state, &source);

	EXPECT_EQ(state.GetLuaObject<CastSource>(2, true), &source);
	EXPECT_EQ(state.GetLuaObject<KIVOLuaObject>(-1, true), static_cast<KIVOLuaObject*>(&source));
	EXPECT_EQ(state.GetLuaObject<CastSource>(1, true), nullptr);
	EXPECT_EQ(state.GetLuaObject<CastSource>(3, true), nullptr);

	fflush(stdout);
	testing::internal::CaptureStdout();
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
	EXPECT_EQ(KIVOLogMgr::LuaSetup<CastSource>(state, "UN"), nullptr);
	KIVOLogMgr::Get()->SetTypeCheckLuaParams(false);
	EXPECT_EQ(KIVOLogMgr::LuaSetup<CastSource>(state, "UN"), &source);
	EXPECT_EQ(KIVOLogMgr::LuaSetup<CastOther>(state, "UN"), nullptr);
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
		Framed("Param type mismatch at position 2: expected a 'number' but got a 'string'") +
			Framed("Bad cast at position 1: unexpected 'CastSource'"));
}

TEST(LuaObjectLookup, RejectedNewLogsAndReturnsNothing) {
	KIVOTestContext context;
	lua_register(context.State(), "rejectedNew", KIVOLuaRejectNew);
	const std::string output = context.RunCaptured("print(select('#', rejectedNew()))");
	EXPECT_EQ(output, std::string(64, '-') +
			"\nMethod 'new' is unsupported. Instances of this class are created by the engine or through another interface.\n"
			"stack traceback:\n\t[C] in function 'rejectedNew'\n\ttest:1 in main chunk\n\n0\n");
}
