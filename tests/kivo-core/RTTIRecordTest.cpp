#include "kivo-core/RTTIBase.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Two paths to Root: Both holds one Root inside Left and another inside Right,
// so the cast table must keep the first path's offset.
struct Root : virtual RTTIBase {
	int root = 1;
	Root() { SimpleRTTI<RTTIBase>(this); }
	const char* TypeName() const override { return "Root"; }
};

struct Left : Root {
	int left = 2;
	Left() { SimpleRTTI<Root>(this); }
};

struct Right : Root {
	int right = 3;
	Right() { SimpleRTTI<Root>(this); }
};

struct Unlinked : virtual RTTIBase {
	double unlinked = 4.0;
};

struct Both : Unlinked, Left, Right {
	int both = 5;
	Both() {
		BeginRTTI<Both>(this);
		ExtendRTTI<Left>(this);
		ExtendRTTI<Right>(this);
		EndRTTI();
	}
	const char* TypeName() const override { return "Both"; }
};

// registers nothing of its own: keeps the record of Left
struct Quiet : Left {
	int quiet = 6;
};

struct Stranger : virtual RTTIBase {
	Stranger() { SimpleRTTI<RTTIBase>(this); }
};

} // namespace

TEST(TypeRecord, CastsReachEveryLinkedBaseAlongTheFirstPath) {
	Both object;
	RTTIBase* base = &object;
	RTTIRecord* record = RTTIRecord::Get<Both>();
	ASSERT_EQ(base->GetRTTIRecord(), record);
	EXPECT_STREQ(base->TypeName(), "Both");

	EXPECT_EQ(base->AsType<Both>(), &object);
	EXPECT_FALSE(record->IsCastTableBuilt());

	EXPECT_EQ(base->AsType<Left>(), static_cast<Left*>(&object));
	EXPECT_EQ(base->AsType<Right>(), static_cast<Right*>(&object));
	EXPECT_EQ(base->AsType<Root>(), static_cast<Root*>(static_cast<Left*>(&object)));
	EXPECT_NE(base->AsType<Root>(), static_cast<Root*>(static_cast<Right*>(&object)));
	EXPECT_EQ(base->AsType<Root>()->root, 1);
	EXPECT_EQ(base->AsType<Right>()->right, 3);
	EXPECT_EQ(base->AsType<RTTIBase>(), base);

	// Left, Root, RTTIBase, Right: Root and RTTIBase once each
	EXPECT_TRUE(record->IsCastTableBuilt());
	EXPECT_EQ(record->CastCount(), 4u);

	EXPECT_EQ(base->AsType<Unlinked>(), nullptr);
	EXPECT_EQ(base->AsType<Stranger>(), nullptr);
}

TEST(TypeRecord, UnrelatedCastFailsAndBuildsTheTable) {
	Right object;
	EXPECT_FALSE(RTTIRecord::Get<Right>()->IsCastTableBuilt());
	EXPECT_EQ(object.AsType<Left>(), nullptr);
	EXPECT_TRUE(RTTIRecord::Get<Right>()->IsCastTableBuilt());
	EXPECT_EQ(object.AsType<Root>(), static_cast<Root*>(&object));
}

TEST(TypeRecord, LinksAreRegisteredOnlyByTheFirstConstruction) {
	Both first;
	Both second;
	EXPECT_EQ(RTTIRecord::Get<Both>()->LinkCount(), 2u);
	EXPECT_EQ(RTTIRecord::Get<Root>()->LinkCount(), 1u);

	// the table built from one object serves the next
	EXPECT_EQ(first.AsType<Right>(), static_cast<Right*>(&first));
	EXPECT_EQ(second.AsType<Right>(), static_cast<Right*>(&second));
}

TEST(TypeRecord, ClassWithoutRegistrationKeepsItsBaseRecord) {
	Quiet object;
	RTTIBase* base = &object;
	EXPECT_EQ(base->GetRTTIRecord(), RTTIRecord::Get<Left>());
	EXPECT_STREQ(base->TypeName(), "Root");
	EXPECT_EQ(base->AsType<Left>(), static_cast<Left*>(&object));
	EXPECT_EQ(base->AsType<Quiet>(), nullptr);

	RTTIBase plain;
	EXPECT_STREQ(plain.TypeName(), "RTTIBase");
	EXPECT_EQ(plain.AsType<RTTIBase>(), &plain);
}

TEST(TypeRecord, CopyNeverCastsToItsSource) {
	// an implicit copy runs no registering constructor body: it keeps the root
	// record with its own address rather than the source's record and address
	Left source;
	Left copy(source);
	RTTIBase* base = &copy;
	EXPECT_EQ(base->AsType<RTTIBase>(), base);
	EXPECT_EQ(base->AsType<Left>(), nullptr);
	copy = source;
	EXPECT_EQ(base->AsType<RTTIBase>(), base);
}

namespace {

template <int N>
struct Piece : virtual RTTIBase {
	Piece() { SimpleRTTI<RTTIBase>(this); }
};

// A class linking COUNT distinct bases, each of which links RTTIBase.
template <int COUNT, typename INDICES = std::make_integer_sequence<int, COUNT>>
struct Wide;

template <int COUNT, int... I>
struct Wide<COUNT, std::integer_sequence<int, I...>> : Piece<I>... {
	Wide() {
		this->template BeginRTTI<Wide>(this);
		(this->template ExtendRTTI<Piece<I>>(this), ...);
		this->EndRTTI();
	}
};

} // namespace

TEST(TypeRecord, SixteenAncestorsFit) {
	Wide<15> object;
	RTTIBase* base = &object;
	EXPECT_EQ(base->AsType<Piece<14>>(), static_cast<Piece<14>*>(&object));
	EXPECT_EQ(RTTIRecord::Get<Wide<15>>()->CastCount(), 16u);
}

TEST(TypeRecord, SeventeenthLinkIsRefused) {
	EXPECT_DEATH({ Wide<17> object; }, "Assertion failed: \\(mLinkCount < kMaxLinks\\)");
}

TEST(TypeRecord, SeventeenthAncestorIsRefused) {
	// 16 links fit, but with RTTIBase behind them the cast table would need 17 entries
	EXPECT_DEATH(
		{
			Wide<16> object;
			static_cast<RTTIBase&>(object).AsType<Piece<0>>();
		},
		"Assertion failed: \\(mCastCount < kMaxCasts\\)");
}
