#include "kivo-util/KIVOParser.h"

#include "kivo-core/KIVOTestContext.h"
#include "kivo-util/AKUUtil.h"
#include "qx-util/FileFixtures.h"
#include "qx-util/MicroGrammars.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Grammar tables written by our own table writer into the scratch folder,
// and a parser `p` whose callbacks print each step on one line:
// "S rule line name", "E rule", "T symbol line text".
class ParserScripts : public FileTest {
protected:
	void SetUp() override {
		FileTest::SetUp();
		WriteGrammar("items.cgt", micro::Items());
		WriteGrammar("equals.cgt", micro::Equals());
		WriteGrammar("list.cgt", micro::List());
		AKUUtilSetupContext();
		ASSERT_EQ(mContext.Run("function onStart(rule, line, name) print('S', rule, line, name) end\n"
							   "function onEnd(rule) print('E', rule) end\n"
							   "function onTerminal(symbol, line, text) print('T', symbol, line, text) end\n"
							   "p = KIVOParser.new()\n"
							   "p:setCallbacks(onStart, onEnd, onTerminal)\n"),
			0);
	}

	void WriteGrammar(const char* name, const micro::Grammar& grammar) {
		const std::vector<uint8_t> bytes = micro::Write(grammar).Bytes();
		MakeFile(name, std::string(bytes.begin(), bytes.end()));
	}

	// What the script printed, tabs shown as spaces.
	std::string Printed(const std::string& script) {
		std::string text = mContext.RunCaptured(script);
		for (char& c : text) {
			if (c == '\t') c = ' ';
		}
		return text;
	}

	KIVOTestContext mContext;
};

} // namespace

// Items ::= Items Item | <empty>; Item ::= Id Opt Id; Opt ::= '+' | <empty>.
// An empty reduction reports its rule around one terminal with id 0 and the
// lookahead's text and line; an inner node's line is its first child's.
TEST_F(ParserScripts, TheWalkReportsEveryReductionAndTokenInOrder) {
	EXPECT_EQ(Printed("p:loadRules('items.cgt')\n"
					  "p:loadString('a b\\n c+d')\n"
					  "p:traverse()\n"),
		"S 0 1 Items\nS 0 1 Items\nS 1 1 Items\nT 0 1 a\nE 1\n"
		"S 2 1 Item\nT 6 1 a\nS 4 1 Opt\nT 0 1 b\nE 4\nT 6 1 b\nE 2\nE 0\n"
		"S 2 2 Item\nT 6 2 c\nS 3 2 Opt\nT 7 2 +\nE 3\nT 6 2 d\nE 2\nE 0\n");
	// the tree and the grammar stay for another walk
	EXPECT_EQ(Printed("p:setCallbacks(nil, onEnd)\n"
					  "p:traverse()\n"),
		"E 1\nE 4\nE 2\nE 0\nE 3\nE 2\nE 0\n");
}

TEST_F(ParserScripts, AUnitRuleIsReportedAroundTheRuleItReduces) {
	// S ::= Pair; Pair ::= '==' '='
	EXPECT_EQ(Printed("p:loadRules('equals.cgt')\n"
					  "p:loadString('===')\n"
					  "p:traverse()\n"),
		"S 0 1 S\nS 1 1 Pair\nT 4 1 ==\nT 3 1 =\nE 1\nE 0\n");
}

// Each case leaves `q` (the parser p unless it says otherwise) to be walked.
TEST_F(ParserScripts, RejectedInputLeavesNoTree) {
	const struct {
		const char* script;
		const char* why;
	} cases[] = {
		{ "q = KIVOParser.new() q:setCallbacks(onStart, onEnd, onTerminal)", "a new parser" },
		{ "q = KIVOParser.new() q:setCallbacks(onStart, onEnd, onTerminal) q:loadString('a b')", "no grammar loaded" },
		{ "p:loadString('a')", "an item without its second name" },
		{ "p:loadString('a b ?')", "a byte no token takes" },
		// the zero byte reaches the tokenizer, which has no token for it
		{ "p:loadString('a b\\0')", "a string holding a zero byte" },
	};
	ASSERT_EQ(mContext.Run("p:loadRules('items.cgt')"), 0);
	for (const auto& c : cases) {
		ASSERT_EQ(mContext.Run("p:loadString('a b')"), 0);
		const std::string printed = Printed("local q = p\n" + std::string(c.script) + "\nq:traverse()");
		EXPECT_EQ(printed, "") << c.why;
	}
}

TEST_F(ParserScripts, FilesParseAndMissingFilesAreReported) {
	MakeFile("input.txt", "x\ny");
	EXPECT_EQ(Printed("p:loadRules('list.cgt')\n"
					  "p:loadFile('input.txt')\n" // a newline is no list separator
					  "p:traverse()\n"),
		"");
	MakeFile("input.txt", "x,\ny");
	EXPECT_EQ(Printed("p:loadFile('input.txt')\n"
					  "p:setCallbacks(nil, nil, onTerminal)\n"
					  "p:traverse()\n"),
		"T 4 1 x\nT 3 1 ,\nT 4 2 y\n");

	const std::string missing = Printed("p:loadFile('gone.txt')\n"
										"p:loadRules('gone.cgt')\n"
										"p:traverse()\n");
	EXPECT_NE(missing.find("File not found: " + Host("gone.txt")), std::string::npos) << missing;
	EXPECT_NE(missing.find("File not found: " + Host("gone.cgt")), std::string::npos) << missing;
	EXPECT_NE(missing.find("T 4 1 x\nT 3 1 ,\nT 4 2 y\n"), std::string::npos) << "the earlier tree and grammar stay";

	const std::string folder = Printed("p:loadFile('.')\n" // a folder is no file to parse
									   "p:traverse()\n");
	EXPECT_EQ(folder.substr(folder.find("\nT ") + 1), "T 4 1 x\nT 3 1 ,\nT 4 2 y\n") << folder;
}

TEST_F(ParserScripts, CallbacksThatFailOrAreMissingDoNotStopTheWalk) {
	const std::string printed = Printed("p:loadRules('equals.cgt')\n"
										"p:loadString('===')\n"
										"p:setCallbacks(nil, onEnd, function() error('terminal refused') end)\n"
										"p:traverse()\n");
	EXPECT_NE(printed.find("terminal refused"), std::string::npos) << printed;
	EXPECT_NE(printed.find("E 1\nE 0\n"), std::string::npos) << printed;
	EXPECT_EQ(printed.find("S "), std::string::npos) << printed;
}

// A script's callbacks may parse again, walk again or drop the callbacks
// while a walk is under way: the walked tree stays whole until it ends,
// and a nested walk takes the tree held then.
TEST_F(ParserScripts, CallbacksMayReplaceTheTreeBeingWalked) {
	EXPECT_EQ(Printed("p:loadRules('list.cgt')\n"
					  "p:loadString('a,b')\n"
					  "local nested = false\n"
					  "p:setCallbacks(nil, nil, function(symbol, line, text)\n"
					  "  print('T', text)\n"
					  "  if text == 'a' then p:loadString('z') end\n"
					  "  if text == 'b' and not nested then nested = true p:traverse() p:loadString('!') end\n"
					  "end)\n"
					  "p:traverse()\n"
					  "print('after')\n"
					  "p:traverse()\n"),
		"T a\nT ,\nT b\nT z\nafter\n");
}

TEST_F(ParserScripts, MisusedMethodsChangeNothing) {
	const std::string printed = Printed("p:loadRules('items.cgt')\n"
										"p:loadString('a b')\n"
										"p.loadString(KIVODataBuffer.new(), 'a')\n"
										"p.traverse(5)\n"
										"p:loadString({})\n"
										"p:setCallbacks(onStart, onEnd, onTerminal)\n"
										"print('walk')\n"
										"p:traverse()\n");
	EXPECT_NE(printed.find("walk\nS 0 1 Items\n"), std::string::npos) << printed;
}
