#include "kivo-sim/decks/KIVOPathOpenList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <random>
#include <utility>

namespace {

// The open list as a plain list: new states at the head, the best found by
// a walk from the head that only a strictly smaller score interrupts, and
// the states left reversed after each pick.
class ListModel {
public:
	void Push(uint32_t state, float score) { mList.emplace_front(state, score); }
	bool IsEmpty() const { return mList.empty(); }
	uint32_t PopBest() {
		auto best = mList.begin();
		for (auto it = mList.begin(); it != mList.end(); ++it) {
			if (it->second < best->second) best = it;
		}
		const uint32_t state = best->first;
		mList.erase(best);
		mList.reverse();
		return state;
	}

private:
	std::list<std::pair<uint32_t, float>> mList;
};

} // namespace

TEST(PathOpenList, PicksWhatTheWalkOfAReversingListPicks) {
	// few distinct scores, so ties are the rule; NaN and both zeros among them
	const float scores[] = {1.0f, 2.0f, 2.0f, 3.0f, 0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
		std::numeric_limits<float>::infinity()};
	std::mt19937 random(7);
	for (int run = 0; run < 200; ++run) {
		KIVOPathOpenList open;
		ListModel model;
		uint32_t next = 0;
		// NaN in a third of the runs only, so long runs without it are covered
		const size_t scoreCount = (run % 3 == 0) ? 8 : 6;
		for (int step = 0; step < 300; ++step) {
			if (!model.IsEmpty() && random() % 3 == 0) {
				ASSERT_EQ(open.PopBest(), model.PopBest()) << "run " << run << " step " << step;
			} else {
				const int pushes = static_cast<int>(random() % 4);
				for (int i = 0; i < pushes; ++i) {
					const float score = scores[random() % scoreCount];
					open.Push(next, score);
					model.Push(next, score);
					++next;
				}
			}
			ASSERT_EQ(open.IsEmpty(), model.IsEmpty());
		}
		while (!model.IsEmpty()) ASSERT_EQ(open.PopBest(), model.PopBest()) << "run " << run;
		EXPECT_TRUE(open.IsEmpty());
	}
}

TEST(PathOpenList, ResetStartsTheNumberingAnewAndForgetsTheOrder) {
	KIVOPathOpenList open;
	open.Push(0, 1.0f);
	open.Push(1, 1.0f);
	EXPECT_EQ(open.PopBest(), 1u);
	open.Reset();
	EXPECT_TRUE(open.IsEmpty());
	// a fresh list: the newest of equal scores is at the head
	open.Push(0, 5.0f);
	open.Push(1, 5.0f);
	open.Push(2, 5.0f);
	EXPECT_EQ(open.PopBest(), 2u);
	// reversed: 0 is the head now
	EXPECT_EQ(open.PopBest(), 0u);
	EXPECT_EQ(open.PopBest(), 1u);
}

// A NaN state waits in the middle while the picks alternate between the
// ends, each taking the lowest score there: the states that left pile up at
// both ends, and every pick asks for the head past them.
TEST(PathOpenList, PicksStayCheapWhileANaNWaitsBehindClosedStates) {
	const uint32_t half = 200000;
	KIVOPathOpenList open;
	uint32_t next = 0;
	// stored head first: b_last .. b_0, NaN, a_last .. a_0 (a_0 at the back)
	for (uint32_t i = 0; i < half; ++i) open.Push(next++, static_cast<float>(2 * i + 3));
	open.Push(next++, std::numeric_limits<float>::quiet_NaN());
	for (uint32_t i = 0; i < half; ++i) open.Push(next++, static_cast<float>(2 * half - 2 * i));
	for (uint32_t i = 0; i < half; ++i) {
		ASSERT_EQ(open.PopBest(), 2 * half - i) << i;
		ASSERT_EQ(open.PopBest(), i) << i;
	}
	EXPECT_EQ(open.PopBest(), half);
	EXPECT_TRUE(open.IsEmpty());
}
