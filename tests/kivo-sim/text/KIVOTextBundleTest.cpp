#include "kivo-sim/text/TextBundleFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t MAGIC = 0x950412DE;

// A catalogue written byte by byte: the header, the key table, the
// translation table, the hash table, then the keys and the translations,
// each ending in a zero byte. A hash slot holds 1 + an entry's index, or 0.
struct HandCatalogue {
	std::vector<std::pair<std::string, std::string>> entries;
	std::vector<uint32_t> slots;
	bool bigEndian = false;

	uint32_t Count() const { return static_cast<uint32_t>(entries.size()); }
	uint32_t KeyTable() const { return 28; }
	uint32_t TranslationTable() const { return KeyTable() + 8 * Count(); }
	uint32_t HashTable() const { return TranslationTable() + 8 * Count(); }

	std::string Build() const {
		std::string bytes(HashTable() + 4 * slots.size(), '\0');
		PutWord(bytes, 0, MAGIC, bigEndian);
		PutWord(bytes, 8, Count(), bigEndian);
		PutWord(bytes, 12, KeyTable(), bigEndian);
		PutWord(bytes, 16, TranslationTable(), bigEndian);
		PutWord(bytes, 20, static_cast<uint32_t>(slots.size()), bigEndian);
		PutWord(bytes, 24, HashTable(), bigEndian);
		for (size_t i = 0; i < slots.size(); ++i) PutWord(bytes, HashTable() + 4 * i, slots[i], bigEndian);
		auto addStrings = [&](uint32_t table, bool keys) {
			for (uint32_t i = 0; i < Count(); ++i) {
				const std::string& text = keys ? entries[i].first : entries[i].second;
				PutWord(bytes, table + 8 * i, static_cast<uint32_t>(text.size()), bigEndian);
				PutWord(bytes, table + 8 * i + 4, static_cast<uint32_t>(bytes.size()), bigEndian);
				bytes += text;
				bytes += '\0';
			}
		};
		addStrings(KeyTable(), true);
		addStrings(TranslationTable(), false);
		return bytes;
	}
};

const Answer MISS_APPLE("apple", false);
const Answer APFEL("Apfel", true);

class TextBundleTest : public QxTest {
protected:
	KIVOTextBundle mBundle;
};

} // namespace

// hashpjw("pear") % 7 = 5 with a step of 1 + hashpjw % 5 = 5; "melon"
// probes the same slots; "plum" starts at 5 too, with a step of 2.
TEST_F(TextBundleTest, ProbesStepByTheKeysOwnStepAndStopAtAnEmptySlot) {
	HandCatalogue catalogue;
	catalogue.entries = {{"apple", "Apfel"}, {"pear", "Birne"}, {"plum", "Pflaume"}};
	catalogue.slots = {0, 0, 3, 2, 0, 1, 0};
	for (bool bigEndian : {false, true}) {
		catalogue.bigEndian = bigEndian;
		ASSERT_TRUE(LoadBytes(mBundle, catalogue.Build()));
		// pear: slot 5 holds apple, one step on (slot 3) pear itself
		EXPECT_EQ(Ask(mBundle, "pear"), Answer("Birne", true));
		EXPECT_EQ(mBundle.FindMessage("pear"), 1);
		// melon: slots 5 and 3 hold others, slot 1 is empty
		EXPECT_EQ(Ask(mBundle, "melon"), Answer("melon", false));
		// plum sits in slot 2, but its probe 5, 0 stops at the empty slot 0
		EXPECT_EQ(Ask(mBundle, "plum"), Answer("plum", false));
		EXPECT_EQ(mBundle.FindMessage("plum"), -1);
	}
}

// One slot steps nowhere and two step by 1; a full table ends where it
// began. ("apple" starts at slot 1 of 2, "pear" and "peach" at slot 0.)
TEST_F(TextBundleTest, TablesOfOneAndTwoSlotsProbeEachSlotOnce) {
	struct Case {
		std::vector<uint32_t> slots;
		const char* key;
		Answer answer;
	};
	const Case cases[] = {
		{{1}, "apple", APFEL},
		{{2}, "apple", MISS_APPLE},
		{{1}, "pear", Answer("pear", false)},
		{{2, 1}, "apple", APFEL},
		{{2, 1}, "pear", Answer("Birne", true)},
		{{1, 2}, "pear", Answer("Birne", true)},
		{{1, 2}, "apple", APFEL},
		{{2, 1}, "peach", Answer("peach", false)},
		{{0, 1}, "pear", Answer("pear", false)},
	};
	for (const Case& item : cases) {
		HandCatalogue catalogue;
		catalogue.entries = {{"apple", "Apfel"}, {"pear", "Birne"}};
		catalogue.slots = item.slots;
		ASSERT_TRUE(LoadBytes(mBundle, catalogue.Build()));
		EXPECT_EQ(Ask(mBundle, item.key), item.answer) << item.key << " in " << item.slots.size() << " slots";
	}
}

// Counts, offsets and slot values are used as the file gives them; none of
// them may lead a lookup outside the copy. Out-of-range values that wrap in
// 32 bits must not wrap back inside.
TEST_F(TextBundleTest, DamagedTablesFindNothingAndReadNothingOutside) {
	// "apple" starts at slot 0 of 5, "pear" at slot 4
	HandCatalogue catalogue;
	catalogue.entries = {{"apple", "Apfel"}, {"pear", "Birne"}};
	catalogue.slots = {1, 0, 0, 0, 2};
	const std::string whole = catalogue.Build();
	const uint32_t size = static_cast<uint32_t>(whole.size());
	const uint32_t appleEntry = catalogue.KeyTable();
	const uint32_t appleTranslation = catalogue.TranslationTable();

	struct Case {
		const char* what;
		std::vector<std::pair<uint32_t, uint32_t>> words; // offset, new word
		Answer answer;
	};
	const uint32_t slotOfApple = catalogue.HashTable();
	const Case cases[] = {
		{"intact", {}, APFEL},
		{"more strings than the tables hold", {{8, 0xFFFFFFFF}}, APFEL},
		{"no strings", {{8, 0}}, MISS_APPLE},
		{"hash table running past the end", {{24, size - 16}}, MISS_APPLE},
		{"hash table offset wrapping", {{24, 0xFFFFFFF0}}, MISS_APPLE},
		{"slot count wrapping", {{20, 0x40000005}}, MISS_APPLE},
		{"slot naming the entry past the last", {{slotOfApple, 3}}, MISS_APPLE},
		{"slot naming entry 2^32 - 2", {{slotOfApple, 0xFFFFFFFF}}, MISS_APPLE},
		// 8 x 2^29 is 0 in 32 bits: entry 2^29 is not entry 0
		{"slot naming entry 2^29", {{8, 0xFFFFFFFF}, {slotOfApple, 0x20000001}}, MISS_APPLE},
		{"key table past the end", {{12, size}}, MISS_APPLE},
		{"key table offset wrapping", {{12, 0xFFFFFFFC}}, MISS_APPLE},
		{"key past the end", {{appleEntry + 4, size}}, MISS_APPLE},
		{"key offset wrapping", {{appleEntry + 4, 0xFFFFFFFF}}, MISS_APPLE},
		{"translation table past the end", {{16, size}}, MISS_APPLE},
		{"translation past the end", {{appleTranslation + 4, size}}, MISS_APPLE},
		{"translation at the last byte", {{appleTranslation + 4, size - 1}}, Answer("", true)},
	};
	for (const Case& item : cases) {
		std::string bytes = whole;
		for (const auto& word : item.words) PutWord(bytes, word.first, word.second, false);
		ASSERT_TRUE(LoadBytes(mBundle, bytes)) << item.what;
		EXPECT_EQ(Ask(mBundle, "apple"), item.answer) << item.what;
	}

	// the last string without its zero byte ends outside the catalogue
	std::string unterminated = whole.substr(0, whole.size() - 1);
	ASSERT_TRUE(LoadBytes(mBundle, unterminated));
	EXPECT_EQ(Ask(mBundle, "pear"), Answer("pear", false));
	EXPECT_EQ(Ask(mBundle, "apple"), APFEL);
	// a key cut short matches no shorter key: "apple" cut to "app", filed
	// in the slot "app" starts at (1 of 5)
	PutWord(unterminated, appleEntry + 4, size - 4, false);
	unterminated.replace(size - 4, 3, "app");
	PutWord(unterminated, catalogue.HashTable() + 4, 1, false);
	ASSERT_TRUE(LoadBytes(mBundle, unterminated));
	EXPECT_EQ(Ask(mBundle, "app"), Answer("app", false));
}

// The header alone is 28 bytes; anything shorter has no header to read.
TEST_F(TextBundleTest, RefusesDataShorterThanTheHeader) {
	HandCatalogue catalogue;
	catalogue.slots = {0};
	const std::string header = catalogue.Build().substr(0, 28);
	for (size_t size : {0, 1, 4, 20, 27}) {
		ASSERT_TRUE(LoadBytes(mBundle, header));
		EXPECT_FALSE(LoadBytes(mBundle, header.substr(0, size))) << size;
		EXPECT_EQ(mBundle.FindMessage(""), -1);
	}
	// 28 bytes declaring a hash table that is not there: loaded, finds nothing
	EXPECT_TRUE(LoadBytes(mBundle, header));
	EXPECT_EQ(Ask(mBundle, ""), Answer("", false));
}

TEST_F(TextBundleTest, TheMagicAloneDecidesTheByteOrder) {
	HandCatalogue catalogue;
	catalogue.entries = {{"apple", "Apfel"}};
	catalogue.slots = {1};
	for (bool bigEndian : {false, true}) {
		catalogue.bigEndian = bigEndian;
		std::string bytes = catalogue.Build();
		ASSERT_TRUE(LoadBytes(mBundle, bytes));
		EXPECT_EQ(Ask(mBundle, "apple"), APFEL);
		// the same words under the other magic mean other offsets
		PutWord(bytes, 0, MAGIC, !bigEndian);
		ASSERT_TRUE(LoadBytes(mBundle, bytes));
		EXPECT_EQ(Ask(mBundle, "apple"), MISS_APPLE);
		PutWord(bytes, 0, 0x950412DF, bigEndian);
		EXPECT_FALSE(LoadBytes(mBundle, bytes));
	}
}

// A few hundred keys fill msgfmt's hash table so that keys share start
// slots; every key is found past its collisions, and absent keys that start
// at a taken slot walk on until an empty one.
TEST_F(TextBundleTest, ResolvesCollisionsOfMsgfmtCataloguesInBothByteOrders) {
	std::vector<std::pair<std::string, std::string>> pairs;
	for (int i = 0; i < 400; ++i) pairs.emplace_back("key " + std::to_string(i), "value " + std::to_string(i * 7));
	for (const char* order : {"little", "big"}) {
		const std::string bytes = Msgfmt(mDir, PoText(pairs), std::string("--endianness=") + order);
		ASSERT_FALSE(bytes.empty());
		const MoHeader header(bytes);
		ASSERT_EQ(header.bigEndian, std::string(order) == "big");
		auto startSlotTaken = [&](const std::string& key) {
			return ReadWord(bytes, header.hashTable + 4 * (hashpjw(key.c_str()) % header.slots), header.bigEndian) != 0;
		};
		ASSERT_TRUE(LoadBytes(mBundle, bytes));

		int displaced = 0;
		for (const auto& pair : pairs) {
			EXPECT_EQ(Ask(mBundle, pair.first), Answer(pair.second, true)) << order;
			const int32_t index = mBundle.FindMessage(pair.first.c_str());
			const uint32_t atStart = ReadWord(bytes, header.hashTable + 4 * (hashpjw(pair.first.c_str()) % header.slots), header.bigEndian);
			if (atStart != static_cast<uint32_t>(index + 1)) ++displaced;
		}
		int collidingAbsent = 0;
		for (int i = 0; i < 400; ++i) {
			const std::string absent = "absent " + std::to_string(i);
			EXPECT_EQ(Ask(mBundle, absent), Answer(absent, false)) << order;
			if (startSlotTaken(absent)) ++collidingAbsent;
		}
		// the fixture does what it is for
		EXPECT_GT(displaced, 10) << order;
		EXPECT_GT(collidingAbsent, 100) << order;
	}
}

// Every cut of a catalogue either loads or not; what a cut copy answers is
// the whole translation or the key itself.
TEST_F(TextBundleTest, TruncatedCataloguesAnswerRightlyOrWithTheKey) {
	std::vector<std::pair<std::string, std::string>> pairs;
	for (int i = 0; i < 24; ++i) pairs.emplace_back("word " + std::to_string(i), "Wort " + std::to_string(i));
	const std::string po = PoText(pairs,
		"msgid \"file\"\nmsgid_plural \"files\"\nmsgstr[0] \"Datei\"\nmsgstr[1] \"Dateien\"\n\n"
		"msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"\xC3\x96""ffnen\"\n");
	pairs.emplace_back("", "Content-Type: text/plain; charset=UTF-8\n");
	pairs.emplace_back("file", "Datei");
	pairs.emplace_back("menu\x04Open", "\xC3\x96""ffnen");
	const std::string bytes = Msgfmt(mDir, po);
	ASSERT_FALSE(bytes.empty());

	for (size_t cut = 0; cut <= bytes.size(); ++cut) {
		const bool loaded = LoadBytes(mBundle, bytes.substr(0, cut));
		ASSERT_EQ(loaded, cut >= 28) << cut;
		int found = 0;
		for (const auto& pair : pairs) {
			const Answer answer = Ask(mBundle, pair.first);
			if (answer.second) {
				++found;
				EXPECT_EQ(answer.first, pair.second) << "cut at " << cut;
			} else {
				EXPECT_EQ(answer.first, pair.first) << "cut at " << cut;
			}
		}
		if (cut == bytes.size()) {
			EXPECT_EQ(found, static_cast<int>(pairs.size()));
		}
	}
}

TEST_F(TextBundleTest, LoadsPathsThroughTheFileSystemAndRefusesWhatIsNoCatalogue) {
	const std::string bytes = Msgfmt(mDir, PoText({{"apple", "Apfel"}}));
	const std::string path = mDir.Write("de.mo", bytes);
	EXPECT_TRUE(mBundle.LoadFromFile(path.c_str()));
	EXPECT_EQ(Ask(mBundle, "apple"), APFEL);

	ASSERT_EQ(mkdir((mDir.Path() + "folder.mo").c_str(), 0755), 0);
	const std::string noHash = mDir.Write("nohash.mo", Msgfmt(mDir, PoText({{"apple", "Apfel"}}), "--no-hash"));
	const std::string refused[] = {mDir.Path() + "missing.mo", mDir.Path() + "folder.mo", noHash, ""};
	for (const std::string& name : refused) {
		ASSERT_TRUE(mBundle.LoadFromFile(path.c_str()));
		EXPECT_FALSE(mBundle.LoadFromFile(name.c_str())) << name;
		EXPECT_EQ(Ask(mBundle, "apple"), MISS_APPLE) << name;
	}
	EXPECT_FALSE(mBundle.LoadFromFile(nullptr));
}
