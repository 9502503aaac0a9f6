#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/RTTIBase.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> sEvents;

// A singleton that logs its hook and destructor, and what it sees of its
// neighbours from inside the hook.
template <int N>
class Logged : public KIVOGlobalClass<Logged<N>, RTTIBase> {
public:
	static std::string Name() { return "G" + std::to_string(N); }

	void BeforeGlobalsDeleted() override {
		std::string seen;
		seen += KIVOGlobalClass<Logged<0>, RTTIBase>::IsValid() ? "1" : "0";
		seen += KIVOGlobalClass<Logged<1>, RTTIBase>::IsValid() ? "1" : "0";
		seen += KIVOGlobalClass<Logged<2>, RTTIBase>::IsValid() ? "1" : "0";
		seen += KIVOGlobalClass<Logged<3>, RTTIBase>::IsValid() ? "1" : "0";
		sEvents.push_back("hook " + Name() + " sees " + seen);
		if (mDuringHook) mDuringHook();
	}

	~Logged() override { sEvents.push_back("delete " + Name()); }

	static void (*mDuringHook)();
};

template <int N>
void (*Logged<N>::mDuringHook)() = nullptr;

template <int N>
uint32_t IdOf() {
	return KIVOGlobalID<Logged<N>>::GetID();
}

// The id and validity of each of the filler types Logged<100> onwards.
template <int... N>
std::vector<std::pair<uint32_t, bool>> FillerSlots(KIVOGlobals* globals, std::integer_sequence<int, N...>) {
	return { { IdOf<100 + N>(), globals->IsValid<Logged<100 + N>>() }... };
}

const auto kFillers = std::make_integer_sequence<int, 40>();

using G0 = KIVOGlobalClass<Logged<0>, RTTIBase>;
using G1 = KIVOGlobalClass<Logged<1>, RTTIBase>;
using G2 = KIVOGlobalClass<Logged<2>, RTTIBase>;

} // namespace

TEST(Globals, TypeIdsFollowFirstUseAndServeEveryContext) {
	const uint32_t first = IdOf<0>();
	EXPECT_EQ(IdOf<1>(), first + 1);
	EXPECT_EQ(IdOf<0>(), first);

	KIVOGlobals* one = KIVOGlobalsRegistry::Make();
	Logged<1>* inOne = G1::Affirm();
	KIVOGlobals* two = KIVOGlobalsRegistry::Make();
	Logged<1>* inTwo = G1::Affirm();
	EXPECT_NE(inOne, inTwo);
	EXPECT_EQ(G1::Get(), inTwo);
	EXPECT_EQ(G1::Affirm(), inTwo);
	EXPECT_EQ(one->GetGlobal<Logged<1>>(), inOne);
	EXPECT_EQ(IdOf<1>(), first + 1);

	KIVOGlobalsRegistry::Destroy(one);
	KIVOGlobalsRegistry::Destroy(two);
}

TEST(Globals, SlotsGrowInChunksOfThirtyTwo) {
	KIVOGlobals* globals = KIVOGlobalsRegistry::Make();
	const uint32_t id = IdOf<0>();
	const uint32_t chunkEnd = 32 * (id / 32 + 1);

	EXPECT_FALSE(globals->IsValid<Logged<0>>());
	EXPECT_EQ(globals->GetGlobal<Logged<0>>(), nullptr);
	EXPECT_FALSE(globals->IsValid<Logged<0>>()); // GetGlobal grows nothing
	ASSERT_NE(globals->AffirmGlobal<Logged<0>>(), nullptr);

	// every slot of the chunk exists, empty and valid, though nothing is in it
	int checked = 0;
	for (const auto& slot : FillerSlots(globals, kFillers)) {
		EXPECT_EQ(slot.second, slot.first < chunkEnd) << "id " << slot.first;
		checked += slot.first == chunkEnd - 1 || slot.first == chunkEnd;
	}
	EXPECT_EQ(checked, 2);
	EXPECT_EQ(globals->GetGlobal<Logged<100>>(), nullptr);

	// a type beyond the chunk grows the array by whole chunks
	ASSERT_NE(globals->AffirmGlobal<Logged<139>>(), nullptr);
	const uint32_t grownEnd = 32 * (IdOf<139>() / 32 + 1);
	for (const auto& slot : FillerSlots(globals, kFillers)) {
		EXPECT_EQ(slot.second, slot.first < grownEnd) << "id " << slot.first;
	}
	KIVOGlobalsRegistry::Destroy(globals);
}

TEST(Globals, TeardownRunsHighestIdFirstWithSlotsAlreadyInvalid) {
	KIVOGlobals* globals = KIVOGlobalsRegistry::Make();
	G0::Affirm();
	G1::Affirm();
	IdOf<2>();
	KIVOGlobalClass<Logged<3>, RTTIBase>::Affirm();
	ASSERT_LT(IdOf<1>(), IdOf<2>());
	ASSERT_LT(IdOf<2>(), IdOf<3>());
	EXPECT_TRUE(G2::IsValid()); // empty but valid

	KIVOGlobalsRegistry::Destroy(globals);
	// each hook finds its own slot and every higher slot invalid, lower ones valid
	const std::vector<std::string> expected = {
		"hook G3 sees 1110", "delete G3", "hook G1 sees 1000", "delete G1", "hook G0 sees 0000", "delete G0",
	};
	EXPECT_EQ(sEvents, expected);
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), nullptr);
}

TEST(Globals, TeardownRefusesTornDownAndLateSlotsButServesLowerOnes) {
	KIVOGlobals* globals = KIVOGlobalsRegistry::Make();
	IdOf<0>();
	IdOf<1>();
	IdOf<2>();
	G2::Affirm();
	// Logged<139> gets an id past the array, which the teardown would never visit
	FillerSlots(globals, kFillers);
	ASSERT_GE(IdOf<139>(), 32u);

	static KIVOGlobals* sTornDown;
	sTornDown = globals;
	Logged<2>::mDuringHook = [] {
		EXPECT_EQ(sTornDown->AffirmGlobal<Logged<2>>(), nullptr);
		EXPECT_FALSE(G2::IsValid());
		EXPECT_EQ(sTornDown->AffirmGlobal<Logged<139>>(), nullptr);
		EXPECT_FALSE(sTornDown->IsValid<Logged<139>>());
		// a lower slot is still ahead of the teardown: it is created, then torn down
		EXPECT_NE(sTornDown->AffirmGlobal<Logged<1>>(), nullptr);
	};
	KIVOGlobalsRegistry::Destroy(globals);
	Logged<2>::mDuringHook = nullptr;

	const std::vector<std::string> expected = {
		"hook G2 sees 1100", "delete G2", "hook G1 sees 1000", "delete G1",
	};
	EXPECT_EQ(sEvents, expected);
}

TEST(Globals, AffirmOfATornDownSlotStopsTheProcess) {
	EXPECT_DEATH(
		{
			KIVOGlobals* globals = KIVOGlobalsRegistry::Make();
			G0::Affirm();
			Logged<0>::mDuringHook = [] { G0::Affirm(); };
			KIVOGlobalsRegistry::Destroy(globals);
		},
		"Assertion failed: \\(global\\), function Affirm, file (.*/)?kivo-core/KIVOGlobals\\.h, line ");
}

TEST(Globals, GetWithoutContextOrGlobalStopsTheProcess) {
	EXPECT_FALSE(G0::IsValid());
	EXPECT_DEATH(G0::Get(), "Assertion failed: \\(global\\), function Get, file (.*/)?kivo-core/KIVOGlobals\\.h, line ");

	KIVOGlobals* globals = KIVOGlobalsRegistry::Make();
	EXPECT_DEATH(G0::Get(), "Assertion failed: \\(global\\), function Get");
	KIVOGlobalsRegistry::Destroy(globals);
}

TEST(GlobalsRegistry, MakeSelectsAndDestroyDeselectsOnlyTheCurrent) {
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), nullptr);
	KIVOGlobals* one = KIVOGlobalsRegistry::Make();
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), one);
	KIVOGlobals* two = KIVOGlobalsRegistry::Make();
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), two);

	KIVOGlobalsRegistry::Select(one);
	KIVOGlobalsRegistry::Destroy(two);
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), one);

	// not registered any more: nothing is deleted twice, but the selection is cleared
	KIVOGlobalsRegistry::Select(two);
	KIVOGlobalsRegistry::Destroy(two);
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), nullptr);

	KIVOGlobalsRegistry::Select(one);
	KIVOGlobalsRegistry::Destroy(one);
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), nullptr);

	KIVOGlobalsRegistry::Select(nullptr);
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), nullptr);
}
