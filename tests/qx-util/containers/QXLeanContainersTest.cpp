/*
 * Exercises the array, stack, intrusive list, radix sort and nearest search on small inputs whose
 * results can be worked out by hand. The array tests fix how sizes are rounded and which elements
 * survive a resize, and the stack tests build on the same growth rule. The list tests move links
 * embedded in items between lists and re-check the whole chain after most steps. The sort tests
 * carry each record's original position along, so that stability can be checked as well as order.
 */
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/containers/QXLeanList.h"
#include "qx-util/containers/QXLeanStack.h"
#include "qx-util/containers/RadixSort32.h"
#include "qx-util/containers/ZKBinarySearchNearest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// counts live instances, so tests can see what the array constructs and destroys
struct Tracked {
	// Shared by every test that uses Tracked, so each of them has to bring it back to 0 before it
	// ends or the next count starts off wrong. Assignment leaves it alone because no instance is
	// created or destroyed.
	static int sLive;
	int value = -1;
	Tracked() { ++sLive; }
	Tracked(const Tracked& other) : value(other.value) { ++sLive; }
	Tracked& operator=(const Tracked&) = default;
	~Tracked() { --sLive; }
};
int Tracked::sLive = 0;

std::vector<int> Values(const QXLeanArray<int>& array) {
	// An empty array has a null Data() and size 0, which gives an empty range and so an empty
	// vector.
	return std::vector<int>(array.Data(), array.Data() + array.Size());
}

void FillSequence(QXLeanArray<int>& array, uint32_t size) {
	// A failed ASSERT returns from this helper only; the calling test carries on with whatever the
	// array then holds.
	ASSERT_TRUE(array.Init(size));
	for (uint32_t i = 0; i < size; ++i) array.Elem(i) = static_cast<int>(i + 1);
}

} // namespace

TEST(LeanArray, InitZeroLeavesArrayEmptyAndInitDropsOldContents) {
	QXLeanArray<int> array;
	EXPECT_TRUE(array.Init(0));
	EXPECT_EQ(array.Size(), 0u);
	EXPECT_EQ(array.Data(), nullptr);

	FillSequence(array, 3);
	EXPECT_TRUE(array.Init(0));
	EXPECT_EQ(array.Size(), 0u);
	EXPECT_EQ(array.Data(), nullptr);

	QXLeanArray<Tracked> tracked;
	ASSERT_TRUE(tracked.Init(4));
	tracked.Elem(0).value = 7;
	EXPECT_EQ(Tracked::sLive, 4);
	// A second Init starts over instead of resizing: the four old elements are destroyed and two
	// new ones built, so the count is 2 and the 7 written to element 0 is back to the default -1.
	ASSERT_TRUE(tracked.Init(2));
	EXPECT_EQ(Tracked::sLive, 2);
	EXPECT_EQ(tracked.Elem(0).value, -1);
	tracked.Clear();
	EXPECT_EQ(Tracked::sLive, 0);
}

TEST(LeanArray, ResizeKeepsLeadingElements) {
	QXLeanArray<int> array;
	FillSequence(array, 4);
	array.Resize(2);
	EXPECT_EQ(Values(array), (std::vector<int> { 1, 2 }));

	// The fill value goes only into slots that are new. Going from 2 to 3 elements adds one 9, and
	// the next step from 3 to 5 adds two 7s behind it.
	array.Resize(3, 9);
	EXPECT_EQ(Values(array), (std::vector<int> { 1, 2, 9 }));

	array.Resize(5, 7);
	EXPECT_EQ(Values(array), (std::vector<int> { 1, 2, 9, 7, 7 }));

	array.Resize(4, 0);
	EXPECT_EQ(Values(array), (std::vector<int> { 1, 2, 9, 7 }));

	array.Resize(0);
	EXPECT_EQ(array.Size(), 0u);
	EXPECT_EQ(array.Data(), nullptr);
}

TEST(LeanArray, ResizeDestroysOldStorage) {
	{
		QXLeanArray<Tracked> array;
		ASSERT_TRUE(array.Init(3));
		array.Elem(2).value = 5;
		// Elements 0 to 2 carry their values over and 3 to 5 are default-built. A live count of 6
		// rather than 9 shows that the three old elements were destroyed.
		array.Resize(6);
		EXPECT_EQ(Tracked::sLive, 6);
		EXPECT_EQ(array.Elem(2).value, 5);
		EXPECT_EQ(array.Elem(3).value, -1);
	}
	EXPECT_EQ(Tracked::sLive, 0);
}

TEST(LeanArray, GrowRoundsUpToNextChunk) {
	struct Case {
		uint32_t start;
		uint32_t request;
		uint32_t chunk;
		uint32_t expected;
	};
	const Case cases[] = {
		{ 0, 32, 32, 64 },  // exactly one chunk still asks for the next
		{ 0, 31, 32, 32 },
		{ 0, 1, 32, 32 },
		{ 0, 0, 8, 8 },
		{ 64, 32, 32, 64 }, // never shrinks
		{ 10, 40, 16, 48 },
	};
	// The expected sizes follow (request / chunk + 1) * chunk in integer division, taken only when
	// that exceeds the current size. For 40 in chunks of 16 this is (2 + 1) * 16 = 48; for 32 in
	// chunks of 32 it is (1 + 1) * 32 = 64.
	for (const Case& c : cases) {
		QXLeanArray<int> array;
		ASSERT_TRUE(array.Init(c.start));
		array.Grow(c.request, c.chunk);
		EXPECT_EQ(array.Size(), c.expected) << c.start << " grown to " << c.request << " in chunks of " << c.chunk;
	}

	QXLeanArray<int> array;
	FillSequence(array, 3);
	int* const before = array.Data();
	// Without a chunk argument, a request at or below the current size must leave the storage
	// alone, so pointers into the array stay valid.
	array.Grow(3);
	array.Grow(2);
	EXPECT_EQ(array.Data(), before);
	EXPECT_EQ(array.Size(), 3u);

	// The target is (4 / 4 + 1) * 4 = 8, so the three old values stay in front and five slots
	// receive -1.
	array.Grow(4, 4, -1);
	EXPECT_EQ(Values(array), (std::vector<int> { 1, 2, 3, -1, -1, -1, -1, -1 }));
	array.Fill(0);
	EXPECT_EQ(Values(array), std::vector<int>(8, 0));
}

TEST(LeanStack, PushGrowsInChunksAndKeepsStorageOnReset) {
	QXLeanStack<int, 32> stack;
	for (int i = 0; i < 31; ++i) stack.Push(i);
	EXPECT_EQ(stack.Size(), 32u);
	// After 31 pushes one slot of the 32 is still free, yet this push grows the stack: it asks for
	// top + 1 = 32, and a request for exactly one chunk rounds up to two. The storage is therefore
	// always larger than the top after a push.
	stack.Push(31);
	EXPECT_EQ(stack.GetTop(), 32u);
	EXPECT_EQ(stack.Size(), 64u);
	EXPECT_EQ(stack.Elem(stack.GetTop() - 1), 31);
	EXPECT_EQ(stack.Elem(0), 0);

	int* const storage = stack.Data();
	// Reset only takes the top back to 0; the next push writes into the same block, which the
	// pointer comparison confirms.
	stack.Reset();
	EXPECT_EQ(stack.GetTop(), 0u);
	stack.Push(5);
	EXPECT_EQ(stack.Data(), storage);
	EXPECT_EQ(stack.Elem(0), 5);

	stack.Pop();
	// The stack is already empty here. The top is unsigned, so popping again must leave it at 0
	// instead of wrapping to a huge value.
	stack.Pop();
	EXPECT_EQ(stack.GetTop(), 0u);

	// Raising the top directly also grows the storage, here to four chunks of 32.
	stack.SetTop(100);
	EXPECT_EQ(stack.GetTop(), 100u);
	EXPECT_EQ(stack.Size(), 128u);

	// Clear drops the storage but not the count of pushed elements
	stack.Clear();
	EXPECT_EQ(stack.Size(), 0u);
	EXPECT_EQ(stack.GetTop(), 100u);
}

// Growth frees the old storage, so a value taken from the container itself
// must be copied before that (long strings, so the freed bytes are heap).
TEST(LeanContainers, OwnElementAsValueSurvivesGrowth) {
	const std::string first = "first element, too long for the small-string buffer";
	QXLeanStack<std::string, 4> stack;
	stack.Push(first);
	stack.Push("second");
	stack.Push("third");
	ASSERT_EQ(stack.Size(), 4u);
	stack.Push(stack.Elem(0));  // top + 1 = 4 asks for 8
	ASSERT_EQ(stack.Size(), 8u);
	EXPECT_EQ(stack.Elem(3), first);
	stack.Push(stack.Elem(3));  // no growth
	EXPECT_EQ(stack.Elem(4), first);

	QXLeanArray<std::string> array;
	ASSERT_TRUE(array.Init(2));
	array.Elem(1) = first;
	// Slots 2 and 3 are filled from element 1 of the storage being replaced, and the Grow below
	// fills slots 4 to 7 the same way. Slot 0 was never assigned, which is why the check loop
	// starts at 1.
	array.Resize(4, array.Elem(1));
	array.Grow(4, 4, array.Elem(1));
	ASSERT_EQ(array.Size(), 8u);
	for (uint32_t i = 1; i < 8; ++i) EXPECT_EQ(array.Elem(i), first) << i;
	array.Resize(3, array.Elem(2));  // shrinking fills nothing
	EXPECT_EQ(array.Elem(2), first);
}

namespace {

// The link sits inside the item and holds the item's own address, so an item has to stay where it
// was constructed for as long as a list may reach it.
struct Item {
	std::string name;
	QXLeanLink<Item*> link;
	explicit Item(const char* itemName) : name(itemName) { link.Data(this); }
};

// Besides collecting the names from head to tail, this checks that every link names this list as
// its owner and that the walk is as long as Count(). Each call thus also tests the bookkeeping,
// not just the order.
std::string Names(const QXLeanList<Item*>& list) {
	std::string names;
	uint32_t walked = 0;
	for (QXLeanLink<Item*>* link = list.Head(); link; link = link->Next()) {
		names += link->Data()->name;
		EXPECT_EQ(link->List(), &list);
		++walked;
	}
	EXPECT_EQ(walked, list.Count());
	return names;
}

} // namespace

TEST(LeanList, PushBackMovesLinkBetweenLists) {
	Item a("a"), b("b"), c("c");
	QXLeanList<Item*> first, second;
	first.PushBack(a.link);
	first.PushBack(b.link);
	first.PushBack(c.link);
	EXPECT_EQ(Names(first), "abc");

	// Pushing a link that is already in the list moves it to the end. The count must stay 3, since
	// the link is first taken out of its old place.
	first.PushBack(a.link);
	EXPECT_EQ(Names(first), "bca");

	// A link belongs to one list at a time, so pushing it onto the second list removes it from the
	// first.
	second.PushBack(c.link);
	EXPECT_EQ(Names(first), "ba");
	EXPECT_EQ(Names(second), "c");

	first.PopFront();
	EXPECT_EQ(Names(first), "a");
	EXPECT_EQ(b.link.List(), nullptr);
}

TEST(LeanList, RemoveTouchesOnlyItsOwnLinks) {
	Item a("a"), b("b"), stray("s");
	QXLeanList<Item*> list, other;
	list.PushBack(a.link);
	list.PushBack(b.link);
	other.PushBack(stray.link);

	// The link belongs to the other list, so neither list may change; unlinking it here would
	// upset the count of a list that does not hold it.
	list.Remove(stray.link);
	EXPECT_EQ(Names(list), "ab");
	EXPECT_EQ(Names(other), "s");

	list.Remove(b.link);
	EXPECT_EQ(Names(list), "a");
	// The link is no longer in any list. A second removal must do nothing, or the count would drop
	// to 0 while "a" is still linked.
	list.Remove(b.link);
	EXPECT_EQ(list.Count(), 1u);
	list.Remove(a.link);
	EXPECT_EQ(list.Head(), nullptr);
	EXPECT_EQ(list.Count(), 0u);

	list.PushBack(b.link);
	EXPECT_EQ(Names(list), "b");
	list.PopFront();
	// Popping an empty list must leave the count at 0.
	list.PopFront();
	EXPECT_EQ(list.Count(), 0u);
}

TEST(LeanList, DestroyingEitherEndUnlinks) {
	Item keep("k");
	QXLeanList<Item*> list;
	{
		// This item goes out of scope while still linked. Its link has to take itself out, or the
		// list would keep a head pointing at a dead object.
		Item gone("g");
		list.PushBack(gone.link);
		list.PushBack(keep.link);
	}
	EXPECT_EQ(Names(list), "k");

	Item other("o");
	{
		// Here the list dies first. It must detach its links, since they outlive it and would
		// otherwise point back to a destroyed owner; the data pointer of the link is kept.
		QXLeanList<Item*> shortLived;
		shortLived.PushBack(other.link);
	}
	EXPECT_EQ(other.link.List(), nullptr);
	EXPECT_EQ(other.link.Next(), nullptr);
	EXPECT_EQ(other.link.Data(), &other);

	list.Clear();
	EXPECT_EQ(keep.link.List(), nullptr);
	EXPECT_EQ(keep.link.Data(), &keep);
	EXPECT_EQ(list.Count(), 0u);
}

TEST(LeanList, JoinMergesSourceIntoDestination) {
	Item a("a"), b("b"), c("c"), d("d");
	QXLeanList<Item*> destination, source;
	destination.PushBack(a.link);
	destination.PushBack(b.link);
	source.PushBack(c.link);
	source.PushBack(d.link);

	// The source links are appended in order and change owner, and the source ends up empty.
	// Names() also confirms that c and d now report the destination as their list.
	destination.Join(destination, source);
	EXPECT_EQ(Names(destination), "abcd");
	EXPECT_EQ(source.Count(), 0u);
	EXPECT_EQ(source.Head(), nullptr);

	// Joining a list with itself has to be a no-op; appending its own head to its tail would close
	// the chain into a ring.
	destination.Join(destination, destination);
	EXPECT_EQ(Names(destination), "abcd");

	QXLeanList<Item*> empty;
	// With no tail to append to, the destination must take the source's head as its own.
	empty.Join(empty, destination);
	EXPECT_EQ(Names(empty), "abcd");
	EXPECT_EQ(destination.Count(), 0u);

	// links of the joined list remove themselves from the right list
	b.link.Remove();
	EXPECT_EQ(Names(empty), "acd");

	QXLeanList<Item*> nothing, alsoNothing;
	nothing.Join(nothing, alsoNothing);
	EXPECT_EQ(nothing.Count(), 0u);
	EXPECT_EQ(nothing.Head(), nullptr);
}

namespace {

struct Keyed : QXRadixKey32Base {
	// Position in the input, which the sort never looks at; it tells records with equal keys apart
	// afterwards.
	uint32_t order;
};

std::vector<Keyed> MakeRecords(const std::vector<uint32_t>& keys) {
	std::vector<Keyed> records(keys.size());
	for (size_t i = 0; i < keys.size(); ++i) {
		records[i].mKey = keys[i];
		records[i].order = static_cast<uint32_t>(i);
	}
	return records;
}

std::vector<uint32_t> Keys(const Keyed* records, size_t count) {
	std::vector<uint32_t> keys;
	// The record converts implicitly to its 32-bit key here.
	for (size_t i = 0; i < count; ++i) keys.push_back(records[i]);
	return keys;
}

} // namespace

TEST(RadixSort32, ReturnsWhicheverArrayHoldsTheResult) {
	struct Case {
		std::vector<uint32_t> keys;
		bool inScratch; // odd number of byte passes
	};
	const Case cases[] = {
		{ { 3, 1, 2 }, true },                        // byte 0 only
		{ { 0x100, 0x001 }, false },                  // bytes 0 and 1
		{ { 1, 2, 2, 7 }, false },                    // already ascending: untouched
		{ { 0x300, 0x100, 0x200 }, true },            // byte 1 only
		{ { 0xFF000000, 0x01000000, 0x7F }, false },  // bytes 0 and 3
		{ { 0x04030201, 0x01020304, 0 }, false },     // all four bytes
	};
	// Each pass moves the records to the other array, so an odd number of passes ends in scratch
	// and an even number in source. A byte that is the same in all keys costs no pass: 0x300,
	// 0x100 and 0x200 differ in byte 1 alone, take one pass and end in scratch. Callers must
	// therefore use the returned pointer.
	for (const Case& c : cases) {
		std::vector<Keyed> source = MakeRecords(c.keys);
		std::vector<Keyed> scratch(source.size());
		Keyed* const result = RadixSort32(source.data(), scratch.data(), static_cast<uint32_t>(source.size()));
		EXPECT_EQ(result, c.inScratch ? scratch.data() : source.data());

		std::vector<uint32_t> expected = c.keys;
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(Keys(result, source.size()), expected);
	}

	Keyed none;
	EXPECT_EQ(RadixSort32(&none, &none, 0), &none);
}

TEST(RadixSort32, EqualKeysKeepTheirOrder) {
	std::vector<Keyed> source = MakeRecords({ 5, 0x205, 5, 1, 0x205, 5 });
	std::vector<Keyed> scratch(source.size());
	const Keyed* result = RadixSort32(source.data(), scratch.data(), static_cast<uint32_t>(source.size()));
	// Key 1 stands at input position 3, key 5 at 0, 2 and 5, and key 0x205 at 1 and 4. Since 5 and
	// 0x205 share byte 0, the pass on byte 1 must keep the order left by the pass before it.
	const uint32_t expectedOrder[] = { 3, 0, 2, 5, 1, 4 };
	for (size_t i = 0; i < source.size(); ++i) {
		EXPECT_EQ(result[i].order, expectedOrder[i]) << "position " << i;
	}
}

TEST(RadixSort32, SortsMoreRecordsThanSixteenBitCountersHold) {
	// 70,000 records, all in one byte-0 bucket for most of them: a 16-bit counter
	// would wrap and scatter records past the end of the scratch array.
	const uint32_t count = 70000;
	std::vector<Keyed> source(count);
	for (uint32_t i = 0; i < count; ++i) {
		// Every third record gets a distinct, descending key with byte 0 clear; the rest share
		// just seven keys, which yields long runs of equals for the stability check below.
		source[i].mKey = (i % 3 == 0) ? 0x100u * (count - i) : 0x1000000u + (count - i) % 7;
		source[i].order = i;
	}
	std::vector<Keyed> scratch(count);
	const Keyed* result = RadixSort32(source.data(), scratch.data(), count);

	for (uint32_t i = 1; i < count; ++i) {
		ASSERT_LE(result[i - 1].mKey, result[i].mKey) << "position " << i;
		if (result[i - 1].mKey == result[i].mKey) {
			ASSERT_LT(result[i - 1].order, result[i].order) << "position " << i;
		}
	}
	// 70,000 results that cover all 70,000 input positions leave no room for a lost or doubled
	// record.
	std::vector<bool> seen(count, false);
	for (uint32_t i = 0; i < count; ++i) seen[result[i].order] = true;
	EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(count));
}

TEST(BinarySearchNearest, FindsEqualOrNearestLower) {
	const int sorted[] = { 1, 3, 5 };
	const struct {
		int key;
		uint32_t expected;
	} cases[] = {
		{ 0, 0xFFFFFFFF }, { 6, 0xFFFFFFFF }, { 1, 0 }, { 2, 0 }, { 3, 1 }, { 4, 1 }, { 5, 2 },
	};
	for (const auto& c : cases) {
		EXPECT_EQ(ZKBinarySearchNearest(sorted, c.key, 3), c.expected) << "key " << c.key;
	}

	const int single[] = { 4 };
	EXPECT_EQ(ZKBinarySearchNearest(single, 4, 1), 0u);
	EXPECT_EQ(ZKBinarySearchNearest(single, 5, 1), 0xFFFFFFFFu);

	std::vector<int> many;
	for (int i = 0; i < 100; ++i) many.push_back(i * 10);
	// Element i is i * 10, so the expected index is the key divided by 10 and rounded down: 57
	// gives 5, the place of 50. The loop stops at 990, the last element, because larger keys are
	// out of range.
	for (int key = 0; key <= 990; ++key) {
		ASSERT_EQ(ZKBinarySearchNearest(many.data(), key, 100), static_cast<uint32_t>(key / 10)) << "key " << key;
	}
}
