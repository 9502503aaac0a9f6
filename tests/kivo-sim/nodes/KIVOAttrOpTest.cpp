/*
 * Checks the typed value record behind attribute gets, sets and additions, and the packing of
 * attribute ids. A record is filled with SetValue, then Apply or ApplyNoAdd takes the attribute's
 * current value and returns its next one, and may change the record as well. The ids are checked
 * separately, as plain 32-bit arithmetic.
 */
#include "kivo-sim/nodes/KIVOAttrOp.h"
#include "kivo-sim/nodes/KIVONode.h"
#include "qx-util/color/QXColorVec.h"
#include "qx-util/maths/QXMetaVec3D.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(AttrOp, RecordKeepsItsPackingAndHoldsAFullPointer) {
	static_assert(sizeof(KIVOAttrOp) == 24, "type id, flags and a 16-byte value");
	KIVOAttrOp attrOp;
	EXPECT_FALSE(attrOp.IsValid());
	EXPECT_EQ(attrOp.GetTypeID(), 0u);

	// an address above 4 GiB must come back whole
	QXColorVec* pointer = reinterpret_cast<QXColorVec*>(uintptr_t(0x7fedcba987654320));
	attrOp.SetValue<QXColorVec*>(pointer);
	EXPECT_EQ(attrOp.GetValue<QXColorVec*>(nullptr), pointer);
	// The record knows the type it holds: asking for a float while it holds a pointer gives the
	// caller's fallback, not the pointer's bits.
	EXPECT_EQ(attrOp.GetValue<float>(-1.0f), -1.0f);
}

TEST(AttrOp, ApplyByOperationCode) {
	struct Case {
		uint32_t op;
		bool additive;
		float expected;       // the attribute's new value
		float recordAfter;    // the record's float afterwards (-1: none held)
	};
	const Case cases[] = {
		{KIVOAttrOp::OP_ADD, true, 5.0f, 2.0f},
		{KIVOAttrOp::OP_ADD, false, 3.0f, 2.0f},
		{KIVOAttrOp::OP_CHECK, true, 3.0f, 2.0f},
		{KIVOAttrOp::OP_GET, true, 3.0f, 3.0f},
		{KIVOAttrOp::OP_SET, true, 2.0f, 2.0f},
		{99, true, 3.0f, 2.0f},
	};
	// With 2 in the record and 3 in the attribute, OP_ADD returns 5, OP_SET returns 2 and OP_GET
	// copies 3 into the record. ApplyNoAdd treats OP_ADD like an unknown code such as 99: both
	// values stay.
	for (const Case& c : cases) {
		KIVOAttrOp attrOp;
		attrOp.SetValue<float>(2.0f);
		const float result = c.additive ? attrOp.Apply<float>(3.0f, c.op, ATTR_FLAG_READ)
										: attrOp.ApplyNoAdd<float>(3.0f, c.op, ATTR_FLAG_READ);
		EXPECT_EQ(result, c.expected) << "op " << c.op;
		EXPECT_EQ(attrOp.GetValue<float>(-1.0f), c.recordAfter) << "op " << c.op;
		EXPECT_EQ(attrOp.GetFlags(), ATTR_FLAG_READ) << "op " << c.op;
	}

	// a record without a value, or with one of another type, changes nothing
	KIVOAttrOp empty;
	EXPECT_EQ(empty.Apply<float>(3.0f, KIVOAttrOp::OP_SET, ATTR_READ_WRITE), 3.0f);
	EXPECT_EQ(empty.Apply<float>(3.0f, KIVOAttrOp::OP_ADD, ATTR_READ_WRITE), 3.0f);
	KIVOAttrOp vector;
	vector.SetValue(QXMetaVec3D<float>(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(vector.Apply<float>(3.0f, KIVOAttrOp::OP_ADD, ATTR_READ_WRITE), 3.0f);
	const QXMetaVec3D<float> sum = vector.Apply(QXMetaVec3D<float>(1.0f, 1.0f, 1.0f), KIVOAttrOp::OP_ADD, ATTR_READ_WRITE);
	EXPECT_EQ(sum.z, 4.0f);
}

namespace {
class PackOwner {};
} // namespace

TEST(AttrOp, AttributeIdsPackIndexAndClassWithoutFlags) {
	const uint32_t typeID = QXTypeID<PackOwner>::GetID();
	const uint32_t id = KIVONode::PackAttrID<PackOwner>(0x12345);
	// Only the low 16 bits of the index survive, so 0x12345 becomes 0x2345. The 14 class bits
	// above them leave bits 30 and 31 free for the access flags.
	EXPECT_EQ(id, ((typeID & 0x3fff) << 16) | 0x2345);
	EXPECT_EQ(id & (ATTR_FLAG_READ | ATTR_FLAG_WRITE), 0u);
	EXPECT_TRUE(KIVONode::CheckAttrID<PackOwner>(id | ATTR_READ_WRITE));
	EXPECT_FALSE(KIVONode::CheckAttrID<PackOwner>(NULL_ATTR_ID));
	EXPECT_EQ(NULL_ATTR_ID, 0x3fffffffu);
}
