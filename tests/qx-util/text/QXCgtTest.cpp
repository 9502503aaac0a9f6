/*
 * Checks that compiled grammar tables load into a QXCgt intact or are refused as a whole. Grammars
 * described in code are written out as table bytes, loaded and compared with their source, and
 * some are then parsed to show that the tables drive the parser. What a load does to an object
 * that already holds tables depends on the input: a second grammar replaces them, a malformed one
 * empties them, a header-only file leaves them, and a file that cannot be opened leaves them but
 * clears the header. IsConsistent is false for an object without tables.
 */
#include "qx-util/text/QXCgt.h"

#include "qx-util/FileFixtures.h"
#include "qx-util/MicroGrammars.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The state after a refused load or before the first successful one. The header text is left out
// on purpose: a header-only file sets it while the tables stay empty, and that case uses this
// check too.
void ExpectEmpty(const QXCgt& cgt) {
	EXPECT_EQ(cgt.mSymbolTable.Size(), 0u);
	EXPECT_EQ(cgt.mCharSetTable.Size(), 0u);
	EXPECT_EQ(cgt.mRuleTable.Size(), 0u);
	EXPECT_EQ(cgt.mDFAStateTable.Size(), 0u);
	EXPECT_EQ(cgt.mLALRStateTable.Size(), 0u);
	EXPECT_FALSE(cgt.IsConsistent());
}

} // namespace

// A round trip: each grammar is the source of the bytes and also the expected result, so writer
// and loader have to agree on field order as well as on values.
TEST(Cgt, LoadsEveryMicroGrammar) {
	for (const micro::Grammar& grammar : { micro::Equals(), micro::List(), micro::ListWithRecovery(), micro::Items() }) {
		QXCgt cgt;
		micro::Load(cgt, grammar);
		ASSERT_TRUE(cgt.IsConsistent());
		EXPECT_STREQ(cgt.mHeader.str(), "Grammar Table/v1.0");
		EXPECT_STREQ(cgt.mVersion.str(), "1.0");
		EXPECT_STREQ(cgt.mAuthor.str(), "Kivo tests");
		EXPECT_TRUE(cgt.mCaseSensitive);
		EXPECT_EQ(cgt.mStartSymbol, grammar.mStartSymbol);
		// The sizes are asserted, not just expected, because the loops below use one index for
		// both the loaded table and the source vector. A mismatch has to end the test before an
		// index runs past the shorter one.
		ASSERT_EQ(cgt.mSymbolTable.Size(), grammar.mSymbols.size());
		ASSERT_EQ(cgt.mRuleTable.Size(), grammar.mRules.size());
		ASSERT_EQ(cgt.mDFAStateTable.Size(), grammar.mDfaStates.size());
		ASSERT_EQ(cgt.mLALRStateTable.Size(), grammar.mLalrStates.size());

		for (uint32_t i = 0; i < cgt.mSymbolTable.Size(); ++i) {
			// A symbol's stored index must equal its position, since rules, DFA states and actions
			// refer to symbols by that number.
			EXPECT_EQ(cgt.mSymbolTable.Elem(i).mIndex, i);
			EXPECT_EQ(cgt.mSymbolTable.Elem(i).mKind, grammar.mSymbols[i].mKind);
		}
		for (uint32_t i = 0; i < cgt.mRuleTable.Size(); ++i) {
			const QXCgtRule& rule = cgt.mRuleTable.Elem(i);
			EXPECT_EQ(rule.mHead, grammar.mRules[i].mHead);
			ASSERT_EQ(rule.mSymbols.Size(), grammar.mRules[i].mSymbols.size());
			for (uint32_t j = 0; j < rule.mSymbols.Size(); ++j) EXPECT_EQ(rule.mSymbols.Elem(j), grammar.mRules[i].mSymbols[j]);
		}
		for (uint32_t i = 0; i < cgt.mDFAStateTable.Size(); ++i) {
			const QXDfaState& state = cgt.mDFAStateTable.Elem(i);
			EXPECT_EQ(state.mAccepting, grammar.mDfaStates[i].mAccepting);
			ASSERT_EQ(state.mEdges.Size(), grammar.mDfaStates[i].mEdges.size());
			for (uint32_t j = 0; j < state.mEdges.Size(); ++j) {
				EXPECT_EQ(state.mEdges.Elem(j).mCharSetID, grammar.mDfaStates[i].mEdges[j].mCharSet);
				EXPECT_EQ(state.mEdges.Elem(j).mTarget, grammar.mDfaStates[i].mEdges[j].mTarget);
			}
		}
		// Actions are compared position by position, so their order counts too.
		// UnknownActionCodesAreNotMalformed relies on this when it puts an entry in front of a
		// state's other actions.
		for (uint32_t i = 0; i < cgt.mLALRStateTable.Size(); ++i) {
			const QXLalrState& state = cgt.mLALRStateTable.Elem(i);
			ASSERT_EQ(state.mActions.Size(), grammar.mLalrStates[i].size());
			for (uint32_t j = 0; j < state.mActions.Size(); ++j) {
				EXPECT_EQ(state.mActions.Elem(j).mSymbol, grammar.mLalrStates[i][j].mSymbol);
				EXPECT_EQ(state.mActions.Elem(j).mAction, grammar.mLalrStates[i][j].mAction);
				EXPECT_EQ(state.mActions.Elem(j).mTarget, grammar.mLalrStates[i][j].mTarget);
			}
		}
	}
}

// The smallest legal records: a rule with no right-hand symbols and a state with no edges consist
// of their fixed entries alone. A bound that is off by one would refuse them.
TEST(Cgt, EmptyRuleAndEdgelessStateLoad) {
	QXCgt cgt;
	micro::Load(cgt, micro::Items());
	EXPECT_EQ(cgt.mRuleTable.Elem(1).mSymbols.Size(), 0u); // a rule record of exactly 4 entries
	EXPECT_EQ(cgt.mDFAStateTable.Elem(3).mEdges.Size(), 0u); // a state record of exactly 5 entries
	EXPECT_STREQ(cgt.mCharSetTable.Elem(2).mCharacters.str(), "+");
}

TEST(Cgt, TextsKeepTheLowByteOfEachUnit) {
	micro::Grammar grammar = micro::List();
	grammar.mSymbols[3].mName = u"\u00e9"; // up to U+00FF the value stays
	grammar.mSymbols[4].mName = u"x\u0141y"; // U+0141 keeps 0x41, 'A'
	grammar.mSymbols[5].mName = u"a\u0100b"; // U+0100 has a zero low byte: dropped
	QXCgt cgt;
	// The header goes through the same narrowing as the symbol names: 0x0148 keeps 0x48.
	micro::Load(cgt, micro::Write(grammar, u"Head\u0148er").Bytes()); // U+0148 keeps 'H'
	ASSERT_TRUE(cgt.IsConsistent());
	EXPECT_STREQ(cgt.mHeader.str(), "HeadHer");
	// One byte with the value 0xE9, not the two bytes that UTF-8 would use for this character.
	EXPECT_STREQ(cgt.mSymbolTable.Elem(3).mName.str(), "\xe9");
	EXPECT_STREQ(cgt.mSymbolTable.Elem(4).mName.str(), "xAy");
	// Had the zero byte been kept, the C string would end there and compare as "a".
	EXPECT_STREQ(cgt.mSymbolTable.Elem(5).mName.str(), "ab");
}

// The lookup is by exact name and limited to terminals. Null, a wrong case and names of other
// symbol kinds all give null, so callers must check the result before reading mIndex.
TEST(Cgt, FindSymbolMatchesTerminalsExactly) {
	QXCgt cgt;
	micro::Load(cgt, micro::Items());
	const QXCgtSymbol* id = cgt.FindSymbol("Id");
	ASSERT_NE(id, nullptr);
	EXPECT_EQ(id->mIndex, 6);
	EXPECT_EQ(cgt.FindSymbol("id"), nullptr); // case matters
	EXPECT_EQ(cgt.FindSymbol("Items"), nullptr); // a nonterminal
	EXPECT_EQ(cgt.FindSymbol("Comment Start"), nullptr); // a special symbol
	EXPECT_EQ(cgt.FindSymbol(nullptr), nullptr);

	// With a nonterminal of the same name listed first, the terminal is still found.
	micro::Grammar grammar = micro::Equals();
	// Rules and actions name symbols by index, so renaming one leaves the tables valid.
	grammar.mSymbols[5].mName = u"==";
	QXCgt equals;
	micro::Load(equals, grammar);
	ASSERT_NE(equals.FindSymbol("=="), nullptr);
	EXPECT_EQ(equals.FindSymbol("==")->mIndex, 4);
}

TEST(Cgt, HeaderOnlyFileChangesOnlyTheHeader) {
	QXCgt cgt;
	micro::Load(cgt, micro::List());
	// A writer given a header and no records produces a file that ends after the header text.
	CgtTableWriter headerOnly(u"Another header");
	micro::Load(cgt, headerOnly.Bytes());
	EXPECT_STREQ(cgt.mHeader.str(), "Another header");
	EXPECT_STREQ(cgt.mName.str(), "List");
	EXPECT_EQ(cgt.mSymbolTable.Size(), 7u);
	EXPECT_TRUE(cgt.IsConsistent());

	// On a fresh object the same bytes set the header but bring no tables, so it stays
	// inconsistent.
	QXCgt fresh;
	micro::Load(fresh, headerOnly.Bytes());
	EXPECT_STREQ(fresh.mHeader.str(), "Another header");
	ExpectEmpty(fresh);
}

// Items is loaded first so that anything left over from it would show up in the sizes or names of
// Equals.
TEST(Cgt, SecondLoadReplacesTheTables) {
	QXCgt cgt;
	micro::Load(cgt, micro::Items());
	micro::Load(cgt, micro::Equals());
	EXPECT_TRUE(cgt.IsConsistent());
	EXPECT_STREQ(cgt.mName.str(), "Equals");
	EXPECT_EQ(cgt.mSymbolTable.Size(), 7u);
	EXPECT_EQ(cgt.mLALRStateTable.Size(), 5u);
	EXPECT_STREQ(cgt.mSymbolTable.Elem(4).mName.str(), "==");
}

// Each case breaks one spot in the valid List tables. Index patches mostly use the first value
// past the end: List has 7 symbols, 3 character sets, 2 rules, 4 DFA states and 5 LALR states, so
// symbol 7 or shift target 5 must be refused while 6 or 4 would fit.
TEST(Cgt, MalformedTablesAreRefused) {
	using Patch = std::function<void(CgtTableWriter&)>;
	// Count patches follow from the record layout. A DFA state has 5 fixed entries plus 3 per
	// edge, so 6 or 7 leave an edge incomplete. A LALR state has 3 plus 4 per action, so 8 holds
	// one action and a stray entry. A rule has 4 plus one per symbol, so 3 is too few.
	struct Case {
		const char* name;
		// Edits the writer's bytes in place; it may also shorten them to cut the file off.
		Patch patch;
	};
	// Offsets: PayloadOffset(n) is entry n's payload, entry 0 being the kind.
	const Case cases[] = {
		{ "record marker", [](CgtTableWriter& w) { w.Bytes()[w.Find('S', 3).mStart] = 'X'; } },
		{ "entry type byte", [](CgtTableWriter& w) { w.Bytes()[w.Find('S', 3).mEntries[1]] = 'S'; } },
		{ "record kind", [](CgtTableWriter& w) { w.Bytes()[w.Find('S', 3).PayloadOffset(0)] = 'Z'; } },
		{ "kind entry type", [](CgtTableWriter& w) { w.Bytes()[w.Find('C', 0).mEntries[0]] = 'I'; } },
		{ "symbol index", [](CgtTableWriter& w) { w.PatchU16(w.Find('S', 3).PayloadOffset(1), 7); } },
		{ "character set index", [](CgtTableWriter& w) { w.PatchU16(w.Find('C', 2).PayloadOffset(1), 3); } },
		{ "rule index", [](CgtTableWriter& w) { w.PatchU16(w.Find('R', 1).PayloadOffset(1), 2); } },
		{ "DFA state index", [](CgtTableWriter& w) { w.PatchU16(w.Find('D', 3).PayloadOffset(1), 4); } },
		{ "LALR state index", [](CgtTableWriter& w) { w.PatchU16(w.Find('L', 4).PayloadOffset(1), 0xFFFF); } },
		{ "DFA edge entries", [](CgtTableWriter& w) { w.PatchU16(w.Find('D', 2).CountOffset(), 6); } },
		{ "DFA edge entries of 7", [](CgtTableWriter& w) { w.PatchU16(w.Find('D', 2).CountOffset(), 7); } },
		{ "LALR action entries", [](CgtTableWriter& w) { w.PatchU16(w.Find('L', 3).CountOffset(), 8); } },
		{ "rule below its fixed entries", [](CgtTableWriter& w) { w.PatchU16(w.Find('R', 1).CountOffset(), 3); } },
		{ "DFA state below its fixed entries", [](CgtTableWriter& w) { w.PatchU16(w.Find('D', 2).CountOffset(), 2); } },
		{ "LALR state below its fixed entries", [](CgtTableWriter& w) { w.PatchU16(w.Find('L', 3).CountOffset(), 1); } },
		{ "rule entry count too large", [](CgtTableWriter& w) { w.PatchU16(w.Find('R', 1).CountOffset(), 0xFFFF); } },
		{ "truncated inside a record", [](CgtTableWriter& w) { w.Bytes().resize(w.Find('L', 4).mStart + 9); } },
		{ "truncated inside a text", [](CgtTableWriter& w) { w.Bytes().resize(w.Find('S', 4).PayloadOffset(2) + 3); } },
		{ "start symbol", [](CgtTableWriter& w) { w.PatchU16(w.Find('P').PayloadOffset(6), 7); } },
		{ "initial DFA state", [](CgtTableWriter& w) { w.PatchU16(w.Find('I').PayloadOffset(1), 4); } },
		{ "initial LALR state", [](CgtTableWriter& w) { w.PatchU16(w.Find('I').PayloadOffset(2), 5); } },
		{ "edge character set", [](CgtTableWriter& w) { w.PatchU16(w.Find('D', 0).PayloadOffset(5), 3); } },
		{ "edge target", [](CgtTableWriter& w) { w.PatchU16(w.Find('D', 0).PayloadOffset(6), 4); } },
		{ "accept symbol", [](CgtTableWriter& w) { w.PatchU16(w.Find('D', 1).PayloadOffset(3), 7); } },
		{ "rule head", [](CgtTableWriter& w) { w.PatchU16(w.Find('R', 0).PayloadOffset(2), 7); } },
		{ "rule right-hand symbol", [](CgtTableWriter& w) { w.PatchU16(w.Find('R', 0).PayloadOffset(4), 0x8000); } },
		{ "action symbol", [](CgtTableWriter& w) { w.PatchU16(w.Find('L', 0).PayloadOffset(3), 7); } },
		{ "shift target", [](CgtTableWriter& w) { w.PatchU16(w.Find('L', 0).PayloadOffset(5), 5); } },
		{ "goto target", [](CgtTableWriter& w) { w.PatchU16(w.Find('L', 0).PayloadOffset(9), 5); } },
		{ "reduce rule", [](CgtTableWriter& w) { w.PatchU16(w.Find('L', 1).PayloadOffset(5), 2); } },
	};

	for (const Case& c : cases) {
		// The expectations in ExpectEmpty fail on the same lines for each case, so the trace is
		// what tells which patch was accepted.
		SCOPED_TRACE(c.name);
		// Written anew for each case, so that patches do not add up.
		CgtTableWriter writer = micro::Write(micro::List());
		c.patch(writer);

		QXCgt cgt;
		micro::Load(cgt, writer.Bytes());
		ExpectEmpty(cgt);
		// Parsing with the emptied tables must end with no tree instead of indexing into them.
		EXPECT_EQ(micro::Parse(cgt, "a, b"), nullptr);

		// A grammar that held good tables is refused as a whole too.
		QXCgt loaded;
		// Items is a different grammar from the patched List, so neither old tables nor half of
		// the new ones may remain.
		micro::Load(loaded, micro::Items());
		micro::Load(loaded, writer.Bytes());
		ExpectEmpty(loaded);
	}
}

// The symbol record arrives while the symbol table still has size 0, so index 0 is already out of
// range. The counts that follow would have made room for it, which shows that the order of records
// matters.
TEST(Cgt, IndexedRecordBeforeTableCountsIsRefused) {
	CgtTableWriter writer;
	writer.Symbol(0, u"EOF", micro::END);
	writer.Counts(1, 0, 0, 1, 1);
	writer.InitialStates(0, 0);
	writer.DfaState(0, false, 0, {});
	writer.LalrState(0, {});
	QXCgt cgt;
	micro::Load(cgt, writer.Bytes());
	ExpectEmpty(cgt);
}

TEST(Cgt, UnknownActionCodesAreNotMalformed) {
	micro::Grammar grammar = micro::List();
	// Code 9 is no known action, so its target 0xFFFF is not checked against a table. The symbol,
	// 4, still has to be a valid index. Inserting the entry at the front makes the parser meet it
	// before the real action for that symbol.
	grammar.mLalrStates[3].insert(grammar.mLalrStates[3].begin(), { 4, 9, 0xFFFF });
	QXCgt cgt;
	micro::Load(cgt, grammar);
	EXPECT_TRUE(cgt.IsConsistent());
	// The parser passes the unknown action over and takes the shift after it.
	EXPECT_EQ(micro::Dump(micro::Parse(cgt, "a,b").get()), "List[List[a] , b]");
}

using CgtFile = FileTest;

TEST_F(CgtFile, LoadsATableFileThroughTheFileSystem) {
	CgtTableWriter writer = micro::Write(micro::List());
	const std::vector<uint8_t>& bytes = writer.Bytes();
	// Built from an iterator range because the table bytes contain zeros, at which a C string
	// would stop.
	MakeFile("list.cgt", std::string(bytes.begin(), bytes.end()));

	QXCgt cgt;
	cgt.Load("list.cgt");
	ASSERT_TRUE(cgt.IsConsistent());
	EXPECT_STREQ(cgt.mName.str(), "List");
	EXPECT_EQ(micro::Dump(micro::Parse(cgt, "a, b").get()), "List[List[a] , b]");

	// A file that cannot be opened only empties the header.
	cgt.Load("missing.cgt");
	// Name and tables survive here, unlike after a malformed file, so IsConsistent alone does not
	// tell that this load failed.
	EXPECT_STREQ(cgt.mHeader.str(), "");
	EXPECT_STREQ(cgt.mName.str(), "List");
	EXPECT_TRUE(cgt.IsConsistent());
}
