/*
 * Tests the result buffer by itself, with records added by hand instead of by a partition. Gather
 * empties the buffer and adds one record per Hit, numbering the props from 1; Order builds keys,
 * sorts and turns the results back into those numbers, so an expected list names gather positions.
 * Results are read by index only after a Sort, even one that keeps the order, while PickBest needs
 * no sort. The last tests follow the capacity as gathers grow and shrink.
 */
#include "kivo-sim/scene/KIVOPartitionResultBuffer.h"
#include "kivo-sim/scene/KIVOPartitionResultMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Records name stand-in props by number; the buffer never reaches through them.
KIVOProp* PropNumber(uintptr_t number) { return reinterpret_cast<KIVOProp*>(number * 16); }
// Undoes the multiplication: prop 2 is the address 32 and reads back as 2. Gathers count from 1,
// so no record holds a null prop that could pass for an empty pick.
uintptr_t NumberOf(const KIVOProp* prop) { return reinterpret_cast<uintptr_t>(prop) / 16; }

// Filled by position in braces: {9, 0, 30, {}} is priority 9, x 0, key 30 and a default box.
struct Hit {
	int32_t priority;
	float x;
	uint32_t key;
	QXBox bounds;
};

QXBox Box(float xMin, float xMax, float yMin = 0, float yMax = 1, float zMin = 0, float zMax = 0) {
	QXBox box;
	box.min.Init(xMin, yMin, zMin);
	box.max.Init(xMax, yMax, zMax);
	return box;
}

void Gather(KIVOPartitionResultBuffer& buffer, const std::vector<Hit>& hits,
	KIVOPartitionFill fill = KIVOPartitionFill::WHOLE) {
	buffer.Reset();
	uintptr_t number = 1;
	for (const Hit& hit : hits) {
		// y is the negated x, so one number tests both axes in opposite orders: x 2 is last by x
		// but, as y -2, first by y.
		buffer.AddResult(fill, PropNumber(number++), hit.key, 0xFFFFFFFF, hit.priority,
			QXMetaVec3D<float>(hit.x, -hit.x, 0), hit.bounds);
	}
}

// The props in result order, by their gather number.
std::vector<uintptr_t> Order(KIVOPartitionResultBuffer& buffer, uint32_t mode, float xScale = 0, float yScale = 0) {
	// The keys must be built for the same mode that Sort then gets.
	buffer.BuildSortKeys(mode, xScale, yScale, 0, 1);
	const uint32_t total = buffer.Sort(mode);
	std::vector<uintptr_t> order;
	for (uint32_t i = 0; i < total; ++i) {
		order.push_back(NumberOf(buffer.GetResultUnsafe(i)->mProp));
	}
	return order;
}

} // namespace

TEST(PartitionResultBuffer, SortModesOrderStablyByTheirKeys) {
	// Hits 1 and 3 tie. Descending must give 1, 3, 2; merely reversing the ascending 2, 1, 3 would
	// swap the tie.
	const std::vector<Hit> priorities = {{5, 0, 0, {}}, {-2, 0, 0, {}}, {5, 0, 0, {}}};
	// x locations -1.5, -0.0, 0.0, 2.0 gathered out of order; y is -x
	const std::vector<Hit> locations = {{0, 2.0f, 0, {}}, {0, 0.0f, 0, {}}, {0, -1.5f, 0, {}}, {0, -0.0f, 0, {}}};
	const std::vector<Hit> rayKeys = {{0, 0, 30, {}}, {0, 0, 10, {}}, {0, 0, 20, {}}};
	struct Case {
		const char* name;
		const std::vector<Hit>& hits;
		// For modes 2, 3 and 4 the top bit turns the order round.
		uint32_t mode;
		float xScale;
		float yScale;
		std::vector<uintptr_t> expected;
	} cases[] = {
		{"priority ascending, equals in gather order", priorities, 3, 0, 0, {2, 1, 3}},
		{"priority descending, equals in gather order", priorities, 0x80000003, 0, 0, {1, 3, 2}},
		{"x ascending, -0 before +0", locations, 4, 0, 0, {3, 4, 2, 1}},
		{"x descending", locations, 0x80000004, 0, 0, {1, 2, 4, 3}},
		{"y ascending (y is -x)", locations, 5, 0, 0, {1, 2, 4, 3}},
		{"vector by y alone", locations, 7, 0, 1, {1, 2, 4, 3}},
		{"none keeps gather order", rayKeys, 0, 0, 0, {1, 2, 3}},
		{"gathered keys ascending", rayKeys, 2, 0, 0, {2, 3, 1}},
		{"gathered keys negated", rayKeys, 0x80000002, 0, 0, {1, 3, 2}},
		{"unknown mode sorts the keys as they stand", rayKeys, 0x80000001, 0, 0, {2, 3, 1}},
	};
	// Shared by all the cases, so state left by one mode would show up in the next.
	KIVOPartitionResultBuffer buffer;
	for (const Case& c : cases) {
		Gather(buffer, c.hits);
		EXPECT_EQ(Order(buffer, c.mode, c.xScale, c.yScale), c.expected) << c.name;
	}
}

TEST(PartitionResultBuffer, EachGatherFillsItsRecordsAsItsOwnFillAsks) {
	// one buffer, records reused: a gather of keys alone between two others
	// leaves nothing that changes how the next fills
	struct Case {
		const char* name;
		KIVOPartitionFill fill;
		int32_t priority;
		// The priority read back, which differs from the one passed when the fill skips it: the
		// second case passes 9 but still reads the 5 of the first.
		int32_t expected;
	} cases[] = {
		{"whole", KIVOPartitionFill::WHOLE, 5, 5},
		{"keys alone leave the fields unwritten", KIVOPartitionFill::KEYS, 9, 5},
		{"whole after keys", KIVOPartitionFill::WHOLE, 7, 7},
		{"for a script's sort", KIVOPartitionFill::SCRIPT, 8, 8},
	};
	KIVOPartitionResultBuffer buffer;
	for (const Case& c : cases) {
		Gather(buffer, {{c.priority, 2.0f, 30, Box(1, 2)}}, c.fill);
		// No keys are built before this, so mKey must still be the 30 that was gathered.
		buffer.Sort(KIVOPartitionResultBuffer::SORT_NONE);
		const KIVOPartitionResult& result = *buffer.GetResultUnsafe(0);
		EXPECT_EQ(result.mKey, 30u) << c.name;
		EXPECT_EQ(NumberOf(result.mProp), 1u) << c.name;
		EXPECT_EQ(result.mPriority, c.expected) << c.name;
	}
	// Unsorted and key-sorted lists read nothing but the keys, while a sort by y also needs the
	// location.
	EXPECT_EQ(KIVOPartitionResultBuffer::ScriptFill(KIVOPartitionResultBuffer::SORT_NONE), KIVOPartitionFill::KEYS);
	EXPECT_EQ(KIVOPartitionResultBuffer::ScriptFill(0x80000002), KIVOPartitionFill::KEYS);
	EXPECT_EQ(KIVOPartitionResultBuffer::ScriptFill(KIVOPartitionResultBuffer::SORT_Y_ASCENDING),
		KIVOPartitionFill::SCRIPT);
}

TEST(PartitionResultBuffer, PriorityKeysSpanTheWholeRange) {
	KIVOPartitionResultBuffer buffer;
	// Keys compared as plain unsigned numbers would put -1 after INT32_MAX; the signed order has
	// to survive.
	Gather(buffer, {{INT32_MAX, 0, 0, {}}, {INT32_MIN, 0, 0, {}}, {0, 0, 0, {}}, {-1, 0, 0, {}}});
	EXPECT_EQ(Order(buffer, 3), (std::vector<uintptr_t> {2, 4, 3, 1}));
}

TEST(PartitionResultBuffer, SortNoneLeavesRayKeys) {
	KIVOPartitionResultBuffer buffer;
	// Priority 9 equals neither key, so keys overwritten from the priority would be noticed.
	Gather(buffer, {{9, 0, 30, {}}, {9, 0, 10, {}}});
	Order(buffer, 0);
	EXPECT_EQ(buffer.GetResultUnsafe(0)->mKey, 30u);
	EXPECT_EQ(buffer.GetResultUnsafe(1)->mKey, 10u);
}

TEST(PartitionResultBuffer, PickTakesTheFirstOfTheHighestKeys) {
	KIVOPartitionResultBuffer buffer;
	EXPECT_EQ(buffer.PickBest(), nullptr);

	Gather(buffer, {{1, 0, 0, {}}, {7, 0, 0, {}}, {7, 0, 0, {}}, {-3, 0, 0, {}}});
	buffer.BuildSortKeys(3, 0, 0, 0, 1);
	EXPECT_EQ(NumberOf(buffer.PickBest()), 2u);

	// a sort reorders the results, not what picking reads
	buffer.Sort(0x80000003);
	EXPECT_EQ(NumberOf(buffer.PickBest()), 2u);

	// An empty gather must also forget the earlier records, or the pick would still find prop 2.
	Gather(buffer, {});
	EXPECT_EQ(buffer.PickBest(), nullptr);
	EXPECT_EQ(buffer.Sort(3), 0u);
}

TEST(PartitionResultBuffer, IsoSortPutsBoxesBelowBeforeAndOverlapsInReverse) {
	const QXBox a = Box(0, 1);
	const QXBox b = Box(2, 3);
	// Shares x 0.5 to 1 with a, so neither box lies wholly below the other.
	const QXBox overlapping = Box(0.5f, 2.5f);
	KIVOPartitionResultBuffer buffer;

	Gather(buffer, {{0, 0, 0, a}, {0, 0, 0, b}});
	EXPECT_EQ(Order(buffer, 1), (std::vector<uintptr_t> {1, 2}));
	Gather(buffer, {{0, 0, 0, b}, {0, 0, 0, a}});
	EXPECT_EQ(Order(buffer, 1), (std::vector<uintptr_t> {2, 1}));
	Gather(buffer, {{0, 0, 0, a}, {0, 0, 0, overlapping}});
	EXPECT_EQ(Order(buffer, 1), (std::vector<uintptr_t> {2, 1}));

	// the iso sort numbers the keys by position
	EXPECT_EQ(buffer.GetResultUnsafe(0)->mKey, 0u);
	EXPECT_EQ(buffer.GetResultUnsafe(1)->mKey, 1u);

	// a box between two that are ordered goes between them
	Gather(buffer, {{0, 0, 0, Box(4, 5)}, {0, 0, 0, a}, {0, 0, 0, b}});
	EXPECT_EQ(Order(buffer, 1), (std::vector<uintptr_t> {2, 3, 1}));
}

TEST(PartitionResultBuffer, GrowsByWholeBlocksAndKeepsThem) {
	KIVOPartitionResultBuffer buffer;
	// Exactly one block: the last record that fits must not trigger growth, and the 513th must.
	std::vector<Hit> hits(512, Hit {0, 0, 0, {}});
	Gather(buffer, hits);
	EXPECT_EQ(buffer.GetCapacity(), 512u);

	hits.push_back(Hit {0, 0, 0, {}});
	Gather(buffer, hits);
	EXPECT_EQ(buffer.GetCapacity(), 1024u);
	EXPECT_EQ(buffer.GetTotalResults(), 513u);

	Gather(buffer, {{0, 0, 0, {}}});
	EXPECT_EQ(buffer.GetCapacity(), 1024u);
}

// Growing by one block at a time copied every record at each block: a gather
// of 100,000 records spent seconds copying. The blocks at least double.
TEST(PartitionResultBuffer, LargeGathersGrowTheBufferGeometrically) {
	// Each capacity is 512 doubled until the records fit: 5000 exceeds 4096 and gets 8192. Adding
	// single blocks would give 1536 for 1025 records, not 2048.
	const std::pair<uint32_t, uint32_t> cases[] = {{1, 512}, {1025, 2048}, {2049, 4096}, {5000, 8192}, {100000, 131072}};
	for (const auto& [records, capacity] : cases) {
		// A new buffer for each case, since a used one keeps its larger capacity.
		KIVOPartitionResultBuffer buffer;
		Gather(buffer, std::vector<Hit>(records, Hit {0, 0, 0, {}}));
		EXPECT_EQ(buffer.GetCapacity(), capacity) << records;
		EXPECT_EQ(buffer.GetTotalResults(), records);
	}
}
