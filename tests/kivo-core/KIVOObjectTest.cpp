/*
 * Exercises the reference counting of KIVOObject and the canary that tracks an object's counts and
 * can outlive it. A subclass that logs each count notification shows which counts are reported and
 * when deletion happens. The tests cover deletion at zero, unmatched drops, holders that only
 * watch, objects that survive zero, and extra holds supplied by a subclass.
 */
#include "kivo-core/KIVOCanary.h"
#include "kivo-core/KIVOObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lives outside the counted object, so it can still be read once that object has been deleted.
struct Journal {
	std::vector<uint32_t> added;
	std::vector<uint32_t> dropped;
	bool destroyed = false;
};

class Counted : public KIVOObject {
public:
	explicit Counted(Journal& journal) : mJournal(journal) {}
	~Counted() override { mJournal.destroyed = true; }

	void OnRefAdded(uint32_t count) override {
		mJournal.added.push_back(count);
		KIVOObject::OnRefAdded(count);
	}

	void OnRefDropped(uint32_t count) override {
		// Must come before the base call: at count 0 that call deletes this object, and mJournal
		// with it.
		mJournal.dropped.push_back(count);
		KIVOObject::OnRefDropped(count);
	}

private:
	Journal& mJournal;
};

} // namespace

TEST(RefCountedObject, LastStrongReferenceDeletesObjectAndCanary) {
	Journal journal;
	Counted* object = new Counted(journal);
	EXPECT_EQ(object->GetCanary(), nullptr);
	EXPECT_EQ(object->RefCount(), 0u);

	object->AddRef();
	object->AddRef();
	object->DropRef();
	EXPECT_EQ(object->RefCount(), 1u);
	EXPECT_EQ(journal.added, (std::vector<uint32_t> { 1, 2 }));
	EXPECT_EQ(journal.dropped, (std::vector<uint32_t> { 1 }));
	EXPECT_FALSE(journal.destroyed);

	object->DropRef();
	EXPECT_TRUE(journal.destroyed);
	EXPECT_EQ(journal.dropped, (std::vector<uint32_t> { 1, 0 }));
	// the canary went with it: the sanitizer's leak check would report it otherwise
}

TEST(RefCountedObject, DropWithoutAddChangesNothing) {
	Journal journal;
	// On the stack, so a drop that wrongly reached zero would delete memory that never came from
	// new.
	Counted object(journal);
	object.DropRef();
	EXPECT_EQ(object.RefCount(), 0u);
	EXPECT_EQ(object.GetCanary(), nullptr);
	EXPECT_TRUE(journal.dropped.empty());
	EXPECT_FALSE(journal.destroyed);
}

TEST(RefCountedObject, CanaryOutlivesObjectWhileHeld) {
	Journal journal;
	Counted* object = new Counted(journal);
	KIVOCanary* canary = object->EnsureCanary();
	canary->AddRef(false); // a holder that only watches
	object->AddRef();
	// The total covers both kinds of holder: one watching plus one strong makes 2, of which 1 is
	// strong. Only the strong one was reported to the object.
	EXPECT_EQ(canary->TotalCount(), 2u);
	EXPECT_EQ(canary->StrongCount(), 1u);
	EXPECT_EQ(journal.added, (std::vector<uint32_t> { 1 }));

	object->DropRef();
	EXPECT_TRUE(journal.destroyed);
	EXPECT_EQ(canary->Object(), nullptr);
	EXPECT_EQ(canary->TotalCount(), 1u);

	// Releases the last hold; without this the canary would leak.
	canary->DropRef(false);
}

TEST(RefCountedObject, ObjectThatSurvivesItsCountGetsAFreshCanary) {
	// a subclass may keep an object whose count reached 0 (script objects do)
	struct Kept : KIVOObject {
		// Leaving out the base call is what keeps the object alive at zero, and it has to stay
		// alive here because it is on the stack.
		void OnRefDropped(uint32_t) override {}
	};
	Kept object;
	object.AddRef();
	object.DropRef();
	EXPECT_EQ(object.GetCanary(), nullptr);
	object.AddRef();
	EXPECT_EQ(object.RefCount(), 1u);
	object.DropRef();
}

TEST(RefCountedObject, DestroyingObjectLeavesCanaryWithoutObject) {
	Journal journal;
	KIVOCanary* canary;
	{
		Counted object(journal);
		canary = object.EnsureCanary();
		canary->AddRef(false);
	}
	EXPECT_EQ(canary->Object(), nullptr);
	canary->AddRef(true); // nothing to notify
	EXPECT_EQ(canary->StrongCount(), 1u);
	// The strong hold goes first; the watching one keeps the canary valid until the final call.
	canary->DropRef(true);
	canary->DropRef(false);
}

// A subclass's walk holds count as strong references: the count that a
// dropped reference reports includes them, so the object stays.
TEST(RefCountedObject, WalkHoldsCountAsStrongReferences) {
	struct Held : Counted {
		using Counted::Counted;
		uint32_t WalkHolds() const override { return mHolds; }
		uint32_t mHolds = 0;
	};
	Journal journal;
	Held* object = new Held(journal);
	// One hold alone makes RefCount 1 without a canary. AddRef then reports 1 + 1 = 2 and DropRef
	// reports 1, so the object is not deleted.
	object->mHolds = 1;
	EXPECT_EQ(object->RefCount(), 1u);
	EXPECT_EQ(object->GetCanary(), nullptr);

	object->AddRef();
	object->DropRef();
	EXPECT_FALSE(journal.destroyed);
	EXPECT_EQ(journal.added, (std::vector<uint32_t> { 2 }));
	EXPECT_EQ(journal.dropped, (std::vector<uint32_t> { 1 }));

	// With the hold gone, the next add and drop report 1 and then 0, and the object is deleted.
	object->mHolds = 0;
	object->AddRef();
	object->DropRef();
	EXPECT_TRUE(journal.destroyed);
	EXPECT_EQ(journal.dropped, (std::vector<uint32_t> { 1, 0 }));
}
