/*
 * Reads a compiled grammar from a stream into flat tables that refer to each other by index. Load
 * takes the header text and then one record after another; ReadRecord picks the layout by the
 * record's kind and pulls typed entries through the entry readers, which share one ok flag.
 * References between tables are checked only at the end, by IsConsistent, and any failure empties
 * the grammar through Clear. The parser repeats that check before it indexes the tables.
 */
#include "qx-util/text/QXCgt.h"

#include "qx-util/files/QXFileStream.h"
#include "qx-util/streams/QXStream.h"

#include <cstring>

namespace {

// 'I' and 'S' each serve both as an entry type and as a record kind. Position tells them apart: a
// kind is the payload of the byte entry that opens a record.
enum : uint8_t {
	RECORD_MARKER = 'M',

	ENTRY_BYTE = 'b',
	ENTRY_STRING = 'S',
	ENTRY_BOOL = 'B',
	ENTRY_INT = 'I',
	ENTRY_EMPTY = 'E',

	KIND_PARAMETERS = 'P',
	KIND_TABLE_COUNTS = 'T',
	KIND_INITIAL_STATES = 'I',
	KIND_SYMBOL = 'S',
	KIND_CHAR_SET = 'C',
	KIND_RULE = 'R',
	KIND_DFA_STATE = 'D',
	KIND_LALR_STATE = 'L',
};

// Returns the running ok, not just this match, and never sets it back to true. After one mismatch
// each later reader takes a single type byte and returns its default, so callers can read several
// entries and test ok once.
bool ExpectEntry(QXStream& stream, uint8_t type, bool& ok) {
	if (stream.Read<uint8_t>(0) != type) ok = false;
	return ok;
}

} // namespace

uint8_t QXCgt::ReadByteEntry(QXStream& stream, bool& ok) {
	if (!ExpectEntry(stream, ENTRY_BYTE, ok)) return 0;
	return stream.Read<uint8_t>(0);
}

STLString QXCgt::ReadStringEntry(QXStream& stream, bool& ok) {
	if (!ExpectEntry(stream, ENTRY_STRING, ok)) return STLString();
	return ReadString(stream);
}

bool QXCgt::ReadBoolEntry(QXStream& stream, bool& ok) {
	if (!ExpectEntry(stream, ENTRY_BOOL, ok)) return false;
	return stream.Read<bool>(false);
}

uint16_t QXCgt::ReadIntEntry(QXStream& stream, bool& ok) {
	if (!ExpectEntry(stream, ENTRY_INT, ok)) return 0;
	return stream.Read<uint16_t>(0);
}

void QXCgt::ReadEmptyEntry(QXStream& stream, bool& ok) {
	ExpectEntry(stream, ENTRY_EMPTY, ok);
}

// Texts are UTF-16LE in the file but 8-bit here: each unit keeps its low byte.
// A unit whose low byte is zero (U+0100, U+0200, ...) is dropped, so no name
// or character set ever holds a zero byte. The end of the stream ends a text.
STLString QXCgt::ReadString(QXStream& stream) {
	STLString text;
	char chunk[1024];
	uint32_t count = 0;
	for (;;) {
		const uint16_t unit = stream.Read<uint16_t>(0);
		if (unit == 0) break;
		// For example U+0141 keeps 0x41 and becomes 'A'.
		const char byte = static_cast<char>(unit & 0xFF);
		if (byte == 0) continue;
		chunk[count++] = byte;
		if (count == sizeof chunk) {
			text.append(chunk, count);
			count = 0;
		}
	}
	text.append(chunk, count);
	return text;
}

// A file that cannot be opened reads as an empty stream: only the header
// (now empty) changes.
void QXCgt::Load(const char* fileName) {
	QXFileStream file;
	file.OpenForRead(fileName);
	Load(file);
	file.Close();
}

void QXCgt::Load(QXStream& stream) {
	// The header is a bare text with no type byte, so it is read ahead of the records and not
	// through ReadStringEntry.
	mHeader = ReadString(stream);

	bool wellFormed = true;
	while (wellFormed && stream.GetCursor() < stream.GetLength()) {
		wellFormed = ReadRecord(stream);
	}
	// The check waits for the last record because a record may refer to table entries that are
	// filled after it. An empty stream also ends in Clear, since no start symbol lies inside an
	// empty table.
	if (!wellFormed || !IsConsistent()) Clear();
}

// One record; false when the file does not fit the format here.
bool QXCgt::ReadRecord(QXStream& stream) {
	if (stream.Read<uint8_t>(0) != RECORD_MARKER) return false;
	// The count includes the kind entry read next. Only the rule and state records use it, to work
	// out how long their lists are.
	const uint16_t entryCount = stream.Read<uint16_t>(0);

	bool ok = true;
	const uint8_t kind = ReadByteEntry(stream, ok);
	if (!ok) return false;

	switch (kind) {
	case KIND_PARAMETERS: {
		mName = ReadStringEntry(stream, ok);
		mVersion = ReadStringEntry(stream, ok);
		mAuthor = ReadStringEntry(stream, ok);
		mAbout = ReadStringEntry(stream, ok);
		mCaseSensitive = ReadBoolEntry(stream, ok);
		mStartSymbol = ReadIntEntry(stream, ok);
		return ok;
	}
	case KIND_TABLE_COUNTS: {
		const uint16_t symbols = ReadIntEntry(stream, ok);
		const uint16_t charSets = ReadIntEntry(stream, ok);
		const uint16_t rules = ReadIntEntry(stream, ok);
		const uint16_t dfaStates = ReadIntEntry(stream, ok);
		const uint16_t lalrStates = ReadIntEntry(stream, ok);
		if (!ok) return false;
		// The indexed records below are checked against these sizes, so this record has to come
		// before them in the file.
		return mSymbolTable.Init(symbols) && mCharSetTable.Init(charSets) && mRuleTable.Init(rules)
			&& mDFAStateTable.Init(dfaStates) && mLALRStateTable.Init(lalrStates);
	}
	case KIND_INITIAL_STATES: {
		mInitialDFAState = ReadIntEntry(stream, ok);
		mInitialLALRState = ReadIntEntry(stream, ok);
		return ok;
	}
	case KIND_SYMBOL: {
		const uint16_t index = ReadIntEntry(stream, ok);
		if (!ok || !(index < this->mSymbolTable.Size())) return false;
		QXCgtSymbol& symbol = mSymbolTable.Elem(index);
		symbol.mIndex = index;
		symbol.mName = ReadStringEntry(stream, ok);
		symbol.mKind = ReadIntEntry(stream, ok);
		return ok;
	}
	case KIND_CHAR_SET: {
		const uint16_t index = ReadIntEntry(stream, ok);
		if (!ok || !(index < this->mCharSetTable.Size())) return false;
		mCharSetTable.Elem(index).mCharacters = ReadStringEntry(stream, ok);
		return ok;
	}
	case KIND_RULE: {
		// Four entries are fixed: kind, index, head and the empty one. The rest are right-hand
		// symbols, so a count of 6 means two. A smaller count would wrap the subtraction below to
		// a huge size.
		if (entryCount < 4) return false;
		const uint16_t index = ReadIntEntry(stream, ok);
		if (!ok || !(index < this->mRuleTable.Size())) return false;
		QXCgtRule& rule = mRuleTable.Elem(index);
		rule.mHead = ReadIntEntry(stream, ok);
		ReadEmptyEntry(stream, ok);
		const uint32_t symbolCount = entryCount - 4u;
		if (!ok || !rule.mSymbols.Init(symbolCount)) return false;
		for (uint32_t i = 0; i < symbolCount; ++i) {
			rule.mSymbols.Elem(i) = ReadIntEntry(stream, ok);
		}
		return ok;
	}
	case KIND_DFA_STATE: {
		// Five entries are fixed: kind, index, accepting flag, accept symbol and the empty one.
		// Each edge takes three more, so a count of 11 leaves 6, which is two edges; a remainder
		// refuses the file.
		if (entryCount < 5) return false;
		const uint16_t index = ReadIntEntry(stream, ok);
		if (!ok || !(index < this->mDFAStateTable.Size())) return false;
		QXDfaState& state = mDFAStateTable.Elem(index);
		state.mIndex = index;
		state.mAccepting = ReadBoolEntry(stream, ok);
		state.mAcceptSymbol = ReadIntEntry(stream, ok);
		ReadEmptyEntry(stream, ok);
		const uint32_t totalEdges = entryCount - 5u;
		if (!ok || !((totalEdges % 3) == 0)) return false;
		if (!state.mEdges.Init(totalEdges / 3)) return false;
		for (uint32_t i = 0; i < totalEdges / 3; ++i) {
			QXDfaStateEdge& edge = state.mEdges.Elem(i);
			edge.mCharSetID = ReadIntEntry(stream, ok);
			edge.mTarget = ReadIntEntry(stream, ok);
			ReadEmptyEntry(stream, ok);
		}
		return ok;
	}
	case KIND_LALR_STATE: {
		// Three entries are fixed: kind, index and the empty one. Each action takes four more, so
		// a count of 11 leaves 8, which is two actions.
		if (entryCount < 3) return false;
		const uint16_t index = ReadIntEntry(stream, ok);
		if (!ok || !(index < this->mLALRStateTable.Size())) return false;
		QXLalrState& state = mLALRStateTable.Elem(index);
		state.mIndex = index;
		ReadEmptyEntry(stream, ok);
		const uint32_t totalActions = entryCount - 3u;
		if (!ok || !((totalActions % 4) == 0)) return false;
		if (!state.mActions.Init(totalActions / 4)) return false;
		for (uint32_t i = 0; i < totalActions / 4; ++i) {
			QXLalrAction& action = state.mActions.Elem(i);
			action.mSymbol = ReadIntEntry(stream, ok);
			action.mAction = ReadIntEntry(stream, ok);
			action.mTarget = ReadIntEntry(stream, ok);
			ReadEmptyEntry(stream, ok);
		}
		return ok;
	}
	default:
		return false;
	}
}

bool QXCgt::IsConsistent() const {
	const uint32_t symbols = mSymbolTable.Size();
	const uint32_t charSets = mCharSetTable.Size();
	const uint32_t rules = mRuleTable.Size();
	const uint32_t dfaStates = mDFAStateTable.Size();
	const uint32_t lalrStates = mLALRStateTable.Size();

	// These comparisons also fail for an empty table, as 0 >= 0 holds, which is how a cleared
	// grammar is recognised as unusable.
	if (mStartSymbol >= symbols || mInitialDFAState >= dfaStates || mInitialLALRState >= lalrStates) return false;

	for (uint32_t i = 0; i < rules; ++i) {
		const QXCgtRule& rule = mRuleTable.Elem(i);
		if (rule.mHead >= symbols) return false;
		for (uint32_t j = 0; j < rule.mSymbols.Size(); ++j) {
			if (rule.mSymbols.Elem(j) >= symbols) return false;
		}
	}
	for (uint32_t i = 0; i < dfaStates; ++i) {
		const QXDfaState& state = mDFAStateTable.Elem(i);
		// The accept symbol of a state that does not accept is left unchecked, because the
		// tokenizer reads it only when mAccepting is set.
		if (state.mAccepting && state.mAcceptSymbol >= symbols) return false;
		for (uint32_t j = 0; j < state.mEdges.Size(); ++j) {
			const QXDfaStateEdge& edge = state.mEdges.Elem(j);
			if (edge.mCharSetID >= charSets || edge.mTarget >= dfaStates) return false;
		}
	}
	for (uint32_t i = 0; i < lalrStates; ++i) {
		const QXLalrState& state = mLALRStateTable.Elem(i);
		for (uint32_t j = 0; j < state.mActions.Size(); ++j) {
			const QXLalrAction& action = state.mActions.Elem(j);
			if (action.mSymbol >= symbols) return false;
			// The action code decides which table the target indexes, so the same number can be
			// valid for a reduce and out of range for a shift.
			switch (action.mAction) {
			case QXLalrAction::ACTION_SHIFT:
			case QXLalrAction::ACTION_GOTO:
				if (action.mTarget >= lalrStates) return false;
				break;
			case QXLalrAction::ACTION_REDUCE:
				if (action.mTarget >= rules) return false;
				break;
			default:
				break; // accept has no target; unknown codes are passed over by the parser
			}
		}
	}
	return true;
}

const QXCgtSymbol* QXCgt::FindSymbol(const char* name) const {
	if (!name) return nullptr;
	for (uint32_t i = 0; i < mSymbolTable.Size(); ++i) {
		const QXCgtSymbol& symbol = mSymbolTable.Elem(i);
		// Symbols of other kinds with the same name are passed over. The result points into
		// mSymbolTable, and QXParser::Init subtracts the table's start from it to get the index,
		// so it must not be a copy.
		if (symbol.mKind == QXCgtSymbol::KIND_TERMINAL && strcmp(symbol.mName.str(), name) == 0) return &symbol;
	}
	return nullptr;
}

// A refused file leaves nothing the parser could trip over; the header text
// that was read stays, as the file's own description.
void QXCgt::Clear() {
	mName = STLString();
	mVersion = STLString();
	mAuthor = STLString();
	mAbout = STLString();
	mCaseSensitive = false;
	mStartSymbol = 0;
	mInitialDFAState = 0;
	mInitialLALRState = 0;
	// With the tables empty and the indices at 0, IsConsistent returns false and QXParser::Parse
	// gives up before touching them.
	mSymbolTable.Clear();
	mCharSetTable.Clear();
	mRuleTable.Clear();
	mDFAStateTable.Clear();
	mLALRStateTable.Clear();
}
