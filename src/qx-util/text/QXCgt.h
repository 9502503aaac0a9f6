#ifndef QX_CGT_H
#define QX_CGT_H

#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>

class QXStream;

// One grammar symbol. Tokens carry copies of these.
class QXCgtSymbol {
public:
	enum : uint16_t {
		KIND_NONTERMINAL = 0,
		KIND_TERMINAL = 1,
		KIND_WHITESPACE = 2,
		KIND_END_OF_INPUT = 3,
		KIND_COMMENT_START = 4,
		KIND_COMMENT_END = 5,
		KIND_COMMENT_LINE = 6,
		KIND_ERROR = 7,
	};

	uint16_t mIndex = 0;
	STLString mName;
	uint16_t mKind = 0;
};

// The characters one tokenizer edge accepts (8-bit).
class QXCgtCharSet {
public:
	STLString mCharacters;
};

class QXCgtRule {
public:
	uint16_t mHead = 0;
	QXLeanArray<unsigned short> mSymbols; // right-hand side in order; empty for an empty rule
};

class QXDfaStateEdge {
public:
	uint16_t mCharSetID = 0;
	uint16_t mTarget = 0;
};

class QXDfaState {
public:
	uint16_t mIndex = 0;
	bool mAccepting = false;
	uint16_t mAcceptSymbol = 0;
	QXLeanArray<QXDfaStateEdge> mEdges;
};

class QXLalrAction {
public:
	enum : uint16_t {
		ACTION_SHIFT = 1,
		ACTION_REDUCE = 2,
		ACTION_GOTO = 3,
		ACTION_ACCEPT = 4,
	};

	uint16_t mSymbol = 0;
	uint16_t mAction = 0;
	uint16_t mTarget = 0; // a state for shift and goto, a rule for reduce
};

class QXLalrState {
public:
	uint16_t mIndex = 0;
	QXLeanArray<QXLalrAction> mActions;
};

// A grammar compiled ahead of time and stored as a compiled grammar table
// file (format version 1): symbols, tokenizer character sets and automaton,
// rules and the LALR(1) parse automaton.
//
// A file that does not fit the format, or whose tables refer outside
// themselves, is refused: the grammar is left empty (only the header text
// stays), and a parser given an empty grammar parses nothing.
class QXCgt {
public:
	QXCgt() = default;
	QXCgt(const QXCgt&) = delete;
	QXCgt& operator=(const QXCgt&) = delete;

	void Load(const char* fileName);
	// Reads the records from the stream's cursor to its end into this grammar.
	void Load(QXStream& stream);

	// The first terminal named exactly so, in table order; null when none.
	const QXCgtSymbol* FindSymbol(const char* name) const;

	// True when the start symbol, the initial states and every reference
	// between the tables lie inside the tables, so a parser can trust them.
	bool IsConsistent() const;

	STLString mHeader;
	STLString mName;
	STLString mVersion;
	STLString mAuthor;
	STLString mAbout;
	bool mCaseSensitive = false; // stored only: the tokenizer compares bytes exactly
	uint16_t mStartSymbol = 0;
	uint16_t mInitialDFAState = 0;
	uint16_t mInitialLALRState = 0;

	QXLeanArray<QXCgtSymbol> mSymbolTable;
	QXLeanArray<QXCgtCharSet> mCharSetTable;
	QXLeanArray<QXCgtRule> mRuleTable;
	QXLeanArray<QXDfaState> mDFAStateTable;
	QXLeanArray<QXLalrState> mLALRStateTable;

	// Entry readers: each reads one typed entry and reports through ok whether
	// the type byte was the expected one (ok is left alone when it was).
	static uint8_t ReadByteEntry(QXStream& stream, bool& ok);
	static STLString ReadStringEntry(QXStream& stream, bool& ok);
	static bool ReadBoolEntry(QXStream& stream, bool& ok);
	static uint16_t ReadIntEntry(QXStream& stream, bool& ok);
	static void ReadEmptyEntry(QXStream& stream, bool& ok);
	// A text payload without a type byte.
	static STLString ReadString(QXStream& stream);

private:
	bool ReadRecord(QXStream& stream);
	void Clear();
};

#endif
