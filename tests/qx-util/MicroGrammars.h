#ifndef MICRO_GRAMMARS_H
#define MICRO_GRAMMARS_H

// Three tiny grammars, their tables derived by hand, written as table files
// by CgtTableWriter:
// - Equals: S ::= Pair; Pair ::= '==' '='. The tokenizer must take "==" as
//   one token where it can (longest match), so "===" parses.
// - List: List ::= List ',' Id | Id (left-recursive); the Recovery variant
//   adds List ::= error Id.
// - Items: Items ::= Items Item | <empty>; Item ::= Id Opt Id;
//   Opt ::= '+' | <empty>; with "//" line comments and "/*" "*/" block comments.
// - Blanks: S ::= E E E E E E E E E E 'x'; E ::= <empty>. Ten empty reductions
//   come before the one shift, more than the grammar has rules.

#include "CgtTableWriter.h"

#include "qx-util/text/QXCgt.h"
#include "qx-util/streams/QXLexStream.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-util/text/QXParser.h"
#include "qx-util/text/QXSyntaxNode.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace micro {

enum Kind : uint16_t { NONTERMINAL = 0, TERMINAL = 1, WHITESPACE = 2, END = 3, COMMENT_START = 4, COMMENT_END = 5, COMMENT_LINE = 6, ERROR = 7 };
enum Action : uint16_t { SHIFT = 1, REDUCE = 2, GOTO = 3, ACCEPT = 4 };

struct Grammar {
	struct Symbol {
		std::u16string mName;
		uint16_t mKind;
	};
	struct Rule {
		uint16_t mHead;
		std::vector<uint16_t> mSymbols;
	};
	struct DfaState {
		bool mAccepting;
		uint16_t mAcceptSymbol;
		std::vector<CgtTableWriter::Edge> mEdges;
	};

	std::u16string mName;
	uint16_t mStartSymbol;
	std::vector<Symbol> mSymbols;
	std::vector<std::u16string> mCharSets;
	std::vector<Rule> mRules;
	std::vector<DfaState> mDfaStates;
	std::vector<std::vector<CgtTableWriter::Action>> mLalrStates;
};

inline const std::u16string LETTERS = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline const std::u16string SPACES = u" \t\r\n";

inline Grammar Equals() {
	Grammar g;
	g.mName = u"Equals";
	g.mStartSymbol = 5;
	g.mSymbols = { { u"EOF", END }, { u"Error", ERROR }, { u"Whitespace", WHITESPACE }, { u"=", TERMINAL },
		{ u"==", TERMINAL }, { u"S", NONTERMINAL }, { u"Pair", NONTERMINAL } };
	g.mCharSets = { u"=", SPACES };
	g.mRules = { { 5, { 6 } }, { 6, { 4, 3 } } };
	g.mDfaStates = {
		{ false, 0, { { 0, 1 }, { 1, 3 } } },
		{ true, 3, { { 0, 2 } } }, // "="
		{ true, 4, {} }, // "=="
		{ true, 2, { { 1, 3 } } },
	};
	g.mLalrStates = {
		{ { 4, SHIFT, 1 }, { 5, GOTO, 2 }, { 6, GOTO, 3 } },
		{ { 3, SHIFT, 4 } },
		{ { 0, ACCEPT, 0 } },
		{ { 0, REDUCE, 0 } },
		{ { 0, REDUCE, 1 } },
	};
	return g;
}

inline Grammar List() {
	Grammar g;
	g.mName = u"List";
	g.mStartSymbol = 6;
	g.mSymbols = { { u"EOF", END }, { u"Error", ERROR }, { u"Whitespace", WHITESPACE }, { u",", TERMINAL },
		{ u"Id", TERMINAL }, { u"error", TERMINAL }, { u"List", NONTERMINAL } };
	g.mCharSets = { LETTERS, u",", SPACES };
	g.mRules = { { 6, { 6, 3, 4 } }, { 6, { 4 } } };
	g.mDfaStates = {
		{ false, 0, { { 0, 1 }, { 1, 2 }, { 2, 3 } } },
		{ true, 4, { { 0, 1 } } },
		{ true, 3, {} },
		{ true, 2, { { 2, 3 } } },
	};
	g.mLalrStates = {
		{ { 4, SHIFT, 1 }, { 6, GOTO, 2 } },
		{ { 0, REDUCE, 1 }, { 3, REDUCE, 1 } },
		{ { 0, ACCEPT, 0 }, { 3, SHIFT, 3 } },
		{ { 4, SHIFT, 4 } },
		{ { 0, REDUCE, 0 }, { 3, REDUCE, 0 } },
	};
	return g;
}

inline Grammar ListWithRecovery() {
	Grammar g = List();
	g.mRules.push_back({ 6, { 5, 4 } });
	g.mLalrStates[0].push_back({ 5, SHIFT, 5 });
	g.mLalrStates.push_back({ { 4, SHIFT, 6 } });
	g.mLalrStates.push_back({ { 0, REDUCE, 2 }, { 3, REDUCE, 2 } });
	return g;
}

inline Grammar Items() {
	Grammar g;
	g.mName = u"Items";
	g.mStartSymbol = 8;
	g.mSymbols = { { u"EOF", END }, { u"Error", ERROR }, { u"Whitespace", WHITESPACE },
		{ u"Comment Line", COMMENT_LINE }, { u"Comment Start", COMMENT_START }, { u"Comment End", COMMENT_END },
		{ u"Id", TERMINAL }, { u"+", TERMINAL }, { u"Items", NONTERMINAL }, { u"Item", NONTERMINAL },
		{ u"Opt", NONTERMINAL } };
	g.mCharSets = { LETTERS, SPACES, u"+", u"/", u"*" };
	g.mRules = { { 8, { 8, 9 } }, { 8, {} }, { 9, { 6, 10, 6 } }, { 10, { 7 } }, { 10, {} } };
	g.mDfaStates = {
		{ false, 0, { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 7 } } },
		{ true, 6, { { 0, 1 } } }, // Id
		{ true, 2, { { 1, 2 } } }, // whitespace
		{ true, 7, {} }, // "+"
		{ false, 0, { { 3, 5 }, { 4, 6 } } }, // "/"
		{ true, 3, {} }, // "//"
		{ true, 4, {} }, // "/*"
		{ false, 0, { { 3, 8 } } }, // "*"
		{ true, 5, {} }, // "*/"
	};
	g.mLalrStates = {
		{ { 0, REDUCE, 1 }, { 6, REDUCE, 1 }, { 8, GOTO, 1 } },
		{ { 0, ACCEPT, 0 }, { 6, SHIFT, 2 }, { 9, GOTO, 3 } },
		{ { 7, SHIFT, 4 }, { 6, REDUCE, 4 }, { 10, GOTO, 5 } },
		{ { 0, REDUCE, 0 }, { 6, REDUCE, 0 } },
		{ { 6, REDUCE, 3 } },
		{ { 6, SHIFT, 6 } },
		{ { 0, REDUCE, 2 }, { 6, REDUCE, 2 } },
	};
	return g;
}

inline Grammar Blanks() {
	constexpr uint16_t BLANKS = 10;
	Grammar g;
	g.mName = u"Blanks";
	g.mStartSymbol = 4;
	g.mSymbols = { { u"EOF", END }, { u"Error", ERROR }, { u"Whitespace", WHITESPACE }, { u"x", TERMINAL },
		{ u"S", NONTERMINAL }, { u"E", NONTERMINAL } };
	g.mCharSets = { u"x", SPACES };
	g.mRules = { { 4, std::vector<uint16_t>(BLANKS, 5) }, { 5, {} } };
	g.mRules[0].mSymbols.push_back(3);
	g.mDfaStates = {
		{ false, 0, { { 0, 1 }, { 1, 2 } } },
		{ true, 3, {} },
		{ true, 2, { { 1, 2 } } },
	};
	// States 0 to 9 have read that many E; 10 all of them, 11 the 'x' too; 12 S.
	for (uint16_t i = 0; i < BLANKS; ++i) g.mLalrStates.push_back({ { 3, REDUCE, 1 }, { 5, GOTO, static_cast<uint16_t>(i + 1) } });
	g.mLalrStates[0].push_back({ 4, GOTO, BLANKS + 2 });
	g.mLalrStates.push_back({ { 3, SHIFT, BLANKS + 1 } });
	g.mLalrStates.push_back({ { 0, REDUCE, 0 } });
	g.mLalrStates.push_back({ { 0, ACCEPT, 0 } });
	return g;
}

// Writes the grammar's table file: parameters, counts, initial states, then
// the symbol, character set, rule, tokenizer state and parser state records.
inline CgtTableWriter Write(const Grammar& g, const std::u16string& header = u"Grammar Table/v1.0") {
	CgtTableWriter writer(header);
	writer.Parameters(g.mName, u"1.0", u"Kivo tests", u"hand-derived micro grammar", true, g.mStartSymbol);
	writer.Counts(static_cast<uint16_t>(g.mSymbols.size()), static_cast<uint16_t>(g.mCharSets.size()),
		static_cast<uint16_t>(g.mRules.size()), static_cast<uint16_t>(g.mDfaStates.size()),
		static_cast<uint16_t>(g.mLalrStates.size()));
	writer.InitialStates(0, 0);
	for (size_t i = 0; i < g.mSymbols.size(); ++i) {
		writer.Symbol(static_cast<uint16_t>(i), g.mSymbols[i].mName, g.mSymbols[i].mKind);
	}
	for (size_t i = 0; i < g.mCharSets.size(); ++i) writer.CharSet(static_cast<uint16_t>(i), g.mCharSets[i]);
	for (size_t i = 0; i < g.mRules.size(); ++i) {
		writer.Rule(static_cast<uint16_t>(i), g.mRules[i].mHead, g.mRules[i].mSymbols);
	}
	for (size_t i = 0; i < g.mDfaStates.size(); ++i) {
		const Grammar::DfaState& state = g.mDfaStates[i];
		writer.DfaState(static_cast<uint16_t>(i), state.mAccepting, state.mAcceptSymbol, state.mEdges);
	}
	for (size_t i = 0; i < g.mLalrStates.size(); ++i) writer.LalrState(static_cast<uint16_t>(i), g.mLalrStates[i]);
	return writer;
}

inline void Load(QXCgt& cgt, const std::vector<uint8_t>& bytes) {
	QXMemStream stream;
	stream.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
	stream.Seek(0, SEEK_SET);
	cgt.Load(stream);
}

inline void Load(QXCgt& cgt, const Grammar& grammar) {
	Load(cgt, Write(grammar).Bytes());
}

using Tree = std::unique_ptr<QXSyntaxNode>;

// A text to parse, in a memory stream read through a lex stream.
struct Input {
	explicit Input(const std::string& text) {
		mText.WriteBytes(text.data(), static_cast<uint32_t>(text.size()));
		mText.Seek(0, SEEK_SET);
		mLex.SetStream(&mText);
	}

	QXMemStream mText;
	QXLexStream mLex;
};

inline Tree Parse(QXCgt& cgt, const std::string& text, const char* errorSymbol = nullptr) {
	Input input(text);
	QXParser parser;
	parser.Init(&cgt, errorSymbol);
	return Tree(parser.ParseStream(input.mText));
}

// A tree in one line: a leaf is its text, a reduction Name[children].
inline std::string Dump(const QXSyntaxNode* node) {
	if (!node) return "(null)";
	if (!node->HasChildren()) return node->GetTokenText().str();
	std::string text = std::string(node->GetName().str()) + "[";
	for (uint32_t i = 0; i < node->GetChildCount(); ++i) {
		if (i) text += " ";
		text += Dump(node->GetChild(i));
	}
	return text + "]";
}

} // namespace micro

#endif
