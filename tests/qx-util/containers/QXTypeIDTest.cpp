#include "qx-util/containers/QXTypeID.h"

#include <gtest/gtest.h>

namespace {
struct FirstType {};
struct SecondType {};
} // namespace

// Each test runs in its own process, so the counter starts fresh here.
TEST(TypeID, IdsFollowOrderOfFirstUseAndStayStable) {
	EXPECT_EQ(QXTypeID<SecondType>::GetID(), 1u);
	EXPECT_EQ(QXTypeID<FirstType>::GetID(), 2u);
	EXPECT_EQ(QXTypeID<SecondType>::GetID(), 1u);
	EXPECT_EQ(QXTypeID<FirstType>::GetID(), 2u);
	EXPECT_EQ(QXTypeIDBase::GetUniqueID(), 3u);
}
