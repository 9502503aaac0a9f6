#include "qx-util/text/QXParser.h"

#include "qx-util/text/QXSyntaxNode.h"

#include "qx-util/MicroGrammars.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct ParseCase {
	const char* input;
	const char* tree; // null: the input must be rejected
};

void ExpectParses(const micro::Grammar& grammar, const std::vector<ParseCase>& cases, const char* errorSymbol = nullptr) {
	QXCgt cgt;
	micro::Load(cgt, grammar);
	ASSERT_TRUE(cgt.IsConsistent());
	for (const ParseCase& c : cases) {
		SCOPED_TRACE(std::string("input \"") + c.input + "\"");
		const micro::Tree tree = micro::Parse(cgt, c.input, errorSymbol);
		EXPECT_EQ(micro::Dump(tree.get()), c.tree ? c.tree : "(null)");
	}
}

} // namespace

TEST(Parser, LongestMatchTakesDoubleEqualsFirst) {
	ExpectParses(micro::Equals(), {
		{ "===", "S[Pair[== =]]" },
		{ "== =", "S[Pair[== =]]" },
		{ " \n==\t= ", "S[Pair[== =]]" },
		{ "= ==", nullptr }, // '=' first has no shift
		{ "====", nullptr }, // "==" "==": the second one has no action
		{ "", nullptr }, // no empty start rule
		{ "==x", nullptr }, // no tokenizer edge takes 'x'
	});
}

TEST(Parser, LeftRecursiveListBuildsNestedReductions) {
	ExpectParses(micro::List(), {
		{ "a", "List[a]" },
		{ "a,bc , d", "List[List[List[a] , bc] , d]" },
		{ "a,", nullptr },
		{ ",a", nullptr },
		{ "a b", nullptr },
	});
}

TEST(Parser, EmptyRulesLeaveALeafOfTheLookahead) {
	ExpectParses(micro::Items(), {
		{ "", "Items[EOF]" },
		{ "a b", "Items[Items[a] Item[a Opt[b] b]]" },
		{ "a + b", "Items[Items[a] Item[a Opt[+] b]]" },
		{ "a b c+d", "Items[Items[Items[a] Item[a Opt[b] b]] Item[c Opt[+] d]]" },
		{ "a", nullptr },
	});
}

TEST(Parser, ManyEmptyReductionsBeforeOneShiftParse) {
	ExpectParses(micro::Blanks(), {
		{ " x ", "S[E[x] E[x] E[x] E[x] E[x] E[x] E[x] E[x] E[x] E[x] x]" },
		{ "", nullptr },
		{ "x x", nullptr },
	});
}

TEST(Parser, CommentsAreSkipped) {
	ExpectParses(micro::Items(), {
		{ "a // note\n b", "Items[Items[a] Item[a Opt[b] b]]" },
		{ "a b // no line feed at the end", "Items[Items[a] Item[a Opt[b] b]]" },
		{ "a /* b */ b", "Items[Items[a] Item[a Opt[b] b]]" },
		{ "/* #!? */ a b", "Items[Items[a] Item[a Opt[b] b]]" }, // unreadable text inside a comment is dropped
		{ "a /* x /* y */ b", "Items[Items[a] Item[a Opt[b] b]]" }, // comments do not nest
		{ "a /* x /* y */ b */", nullptr }, // ... so the second end is stray
		{ "a /* b", nullptr }, // input ends inside a comment
		{ "a */ b", nullptr }, // a comment end with no comment open
		{ "a # b", nullptr },
		{ "a / b", nullptr },
	});
}

TEST(Parser, NodesCarryIdsNamesTextsAndLines) {
	QXCgt cgt;
	micro::Load(cgt, micro::Items());
	const micro::Tree root = micro::Parse(cgt, "\n/* one\ntwo */ apple\n\n+ // x\n pear");
	ASSERT_NE(root, nullptr);
	ASSERT_EQ(micro::Dump(root.get()), "Items[Items[apple] Item[apple Opt[+] pear]]");

	EXPECT_EQ(root->GetID(), 0); // rule Items ::= Items Item
	EXPECT_STREQ(root->GetName().str(), "Items");
	EXPECT_STREQ(root->GetTokenText().str(), "");
	EXPECT_EQ(root->GetChildCount(), 2u);
	EXPECT_EQ(root->GetChild(2), nullptr);

	const QXSyntaxNode* empty = root->GetChild(0);
	EXPECT_EQ(empty->GetID(), 1); // rule Items ::= <empty>
	ASSERT_EQ(empty->GetChildCount(), 1u);
	const QXSyntaxNode* placeholder = empty->GetChild(0);
	EXPECT_EQ(placeholder->GetID(), 0);
	EXPECT_STREQ(placeholder->GetName().str(), "Id");
	EXPECT_STREQ(placeholder->GetTokenText().str(), "apple");
	EXPECT_EQ(placeholder->GetLine(), 3u);
	EXPECT_EQ(empty->GetLine(), 3u);

	const QXSyntaxNode* item = root->GetChild(1);
	EXPECT_EQ(item->GetID(), 2);
	EXPECT_EQ(item->GetLine(), 3u); // its first child's line
	const QXSyntaxNode* apple = item->GetChild(0);
	EXPECT_EQ(apple->GetID(), 6); // the terminal Id
	EXPECT_STREQ(apple->GetName().str(), "Id");
	EXPECT_FALSE(apple->HasChildren());
	EXPECT_EQ(apple->GetChild(0), nullptr);
	EXPECT_EQ(item->GetChild(1)->GetLine(), 5u);
	EXPECT_STREQ(item->GetChild(1)->GetChild(0)->GetName().str(), "+");
	EXPECT_EQ(item->GetChild(2)->GetLine(), 6u);
	EXPECT_EQ(root->GetLine(), 3u);
}

TEST(Parser, EndOfInputLeafIsNamedByItsSymbol) {
	QXCgt cgt;
	micro::Load(cgt, micro::Items());
	const micro::Tree root = micro::Parse(cgt, "  \n ");
	ASSERT_NE(root, nullptr);
	const QXSyntaxNode* leaf = root->GetChild(0);
	EXPECT_STREQ(leaf->GetTokenText().str(), "EOF");
	EXPECT_STREQ(leaf->GetName().str(), "EOF");
}

TEST(Parser, TrimLetsAUnitRuleShareItsChild) {
	QXCgt cgt;
	micro::Load(cgt, micro::Equals());
	for (bool trim : { false, true }) {
		micro::Input input("===");
		QXParser parser;
		parser.Init(&cgt);
		const micro::Tree root(parser.Parse(input.mLex, trim));
		EXPECT_EQ(micro::Dump(root.get()), trim ? "Pair[== =]" : "S[Pair[== =]]");
	}
}

TEST(Parser, ErrorSymbolRecoversAndEndsOnEveryInput) {
	ExpectParses(micro::ListWithRecovery(), {
		{ "a, b", "List[List[a] , b]" },
		{ "a b c", "List[error c]" }, // "b" becomes the error, "c" completes "error Id"
		{ "a ? c", "List[? c]" }, // unreadable text becomes the error symbol, keeping its text
		{ "a b", nullptr }, // at the end only the end of input is left: standing in for it once is all
		{ ",", nullptr },
	}, "error");

	// Without any state that takes the error symbol, unwinding reaches the
	// start token and the parse ends.
	ExpectParses(micro::List(), {
		{ "a b", nullptr },
		{ "a ? b", nullptr },
		{ "a,b", "List[List[a] , b]" },
	}, "error");
}

TEST(Parser, ErrorSymbolThatIsNoTerminalIsIgnored) {
	QXCgt cgt;
	micro::Load(cgt, micro::ListWithRecovery());
	// "List" is a nonterminal: no error symbol, so "a b c" is simply rejected.
	EXPECT_EQ(micro::Parse(cgt, "a b c", "List"), nullptr);
	EXPECT_EQ(micro::Parse(cgt, "a b c", "Unknown"), nullptr);
	EXPECT_NE(micro::Parse(cgt, "a b c", "error"), nullptr);
}

TEST(Parser, EmptyGrammarParsesNothing) {
	QXCgt empty;
	EXPECT_EQ(micro::Parse(empty, ""), nullptr);
	EXPECT_EQ(micro::Parse(empty, "a"), nullptr);
}

TEST(Parser, DeepTreesAreBuiltAndFreedWithoutRecursion) {
	// The left-recursive list nests one level per item.
	const uint32_t items = 200000;
	std::string text = "a";
	for (uint32_t i = 1; i < items; ++i) text += ",a";

	QXCgt cgt;
	micro::Load(cgt, micro::List());
	micro::Tree root = micro::Parse(cgt, text);
	ASSERT_NE(root, nullptr);
	uint32_t depth = 1;
	for (const QXSyntaxNode* node = root.get(); node->GetChildCount() == 3; node = node->GetChild(0)) ++depth;
	EXPECT_EQ(depth, items);
	root.reset();
}

// Tables that load (every reference fits) but would make a naive driver loop,
// recurse or pop past the start: each parse must end with no tree.
TEST(Parser, CraftedTablesEndTheParse) {
	using Change = std::function<void(micro::Grammar&)>;
	struct Case {
		const char* name;
		Change change;
		const char* input;
	};
	const Case cases[] = {
		{ "accept with tokens left", [](micro::Grammar& g) { g.mLalrStates[4] = { { 0, micro::ACCEPT, 0 } }; }, "===" },
		{ "missing goto", [](micro::Grammar& g) { g.mLalrStates[0].pop_back(); }, "===" },
		{ "reduction followed by a shift, not a goto",
			[](micro::Grammar& g) { g.mLalrStates[0].back() = { 6, micro::SHIFT, 3 }; }, "===" },
		{ "reduction past the start token", [](micro::Grammar& g) { g.mLalrStates[0].insert(g.mLalrStates[0].begin(), { 4, micro::REDUCE, 1 }); }, "===" },
		{ "empty rule that returns to its own state",
			[](micro::Grammar& g) {
				g.mRules.push_back({ 5, {} });
				g.mLalrStates[0] = { { 4, micro::REDUCE, 2 }, { 5, micro::GOTO, 0 } };
			},
			"===" },
		{ "two unit rules reducing into each other",
			[](micro::Grammar& g) {
				g.mRules.push_back({ 6, { 5 } }); // Pair ::= S
				g.mLalrStates[2] = { { 0, micro::REDUCE, 2 } };
			},
			"===" },
		{ "shift of the end of input", [](micro::Grammar& g) { g.mLalrStates[2] = { { 0, micro::SHIFT, 2 } }; }, "===" },
		{ "goto on the end of input", [](micro::Grammar& g) { g.mLalrStates[2] = { { 0, micro::GOTO, 2 } }; }, "===" },
		{ "accepting initial tokenizer state",
			[](micro::Grammar& g) { g.mDfaStates[0].mAccepting = true; g.mDfaStates[0].mAcceptSymbol = 2; }, "x" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		micro::Grammar grammar = micro::Equals();
		c.change(grammar);
		QXCgt cgt;
		micro::Load(cgt, grammar);
		ASSERT_TRUE(cgt.IsConsistent());
		EXPECT_EQ(micro::Parse(cgt, c.input), nullptr);
		EXPECT_EQ(micro::Parse(cgt, c.input, "=="), nullptr);
	}
}

TEST(Parser, ErrorRecoveryThatReducesBackIntoItselfEnds) {
	// The start state takes the error symbol only by reducing an empty List;
	// after its goto nothing takes the error, so unwinding returns to the
	// start state, which reduces again.
	micro::Grammar grammar = micro::ListWithRecovery();
	grammar.mRules.push_back({ 6, {} });
	grammar.mLalrStates[0][2] = { 5, micro::REDUCE, 3 };
	QXCgt cgt;
	micro::Load(cgt, grammar);
	ASSERT_TRUE(cgt.IsConsistent());
	EXPECT_EQ(micro::Parse(cgt, "a b", "error"), nullptr);
	EXPECT_EQ(micro::Parse(cgt, "?", "error"), nullptr);
	EXPECT_EQ(micro::Dump(micro::Parse(cgt, "a,b", "error").get()), "List[List[a] , b]");
}

TEST(Parser, AcceptingInitialTokenizerStateMatchesNothingEmpty) {
	micro::Grammar grammar = micro::Equals();
	grammar.mDfaStates[0].mAccepting = true;
	grammar.mDfaStates[0].mAcceptSymbol = 2;
	QXCgt cgt;
	micro::Load(cgt, grammar);
	EXPECT_EQ(micro::Dump(micro::Parse(cgt, " === ").get()), "S[Pair[== =]]");
}

TEST(Parser, RetrieveTokenReadsTheLongestMatch) {
	QXCgt cgt;
	micro::Load(cgt, micro::Equals());
	micro::Input input("=\n===");
	QXParser parser;
	parser.Init(&cgt);

	struct Expected {
		uint16_t index;
		uint16_t kind;
		const char* text;
		uint32_t line;
	};
	const Expected expected[] = {
		{ 3, 1, "=", 1 }, { 2, 2, "\n", 1 }, { 4, 1, "==", 2 }, { 3, 1, "=", 2 }, { 0, 3, "EOF", 2 }, { 0, 3, "EOF", 2 },
	};
	QXDfaToken token;
	for (const Expected& e : expected) {
		parser.RetrieveToken(&token, input.mLex);
		EXPECT_EQ(token.mSymbol.mIndex, e.index);
		EXPECT_EQ(token.mSymbol.mKind, e.kind);
		EXPECT_STREQ(token.mText.str(), e.text);
		EXPECT_EQ(token.mLine, e.line);
	}
}
