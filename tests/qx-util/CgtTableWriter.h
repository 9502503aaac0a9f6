#ifndef CGT_TABLE_WRITER_H
#define CGT_TABLE_WRITER_H

// Writes compiled grammar table files (format version 1) for tests, so that
// every table the loader and the parser see is built here in code: a header
// text, then records of typed entries; integers little-endian, texts UTF-16LE
// ended by a zero unit. It remembers where each record and entry starts, so
// tests can make malformed tables by patching bytes.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class CgtTableWriter {
public:
	struct Entry {
		char mType; // 'b', 'S', 'B', 'I' or 'E'
		uint16_t mValue;
		std::u16string mText;
	};

	struct Record {
		uint8_t mKind;
		uint16_t mIndex; // the record's table index, for the indexed kinds
		size_t mStart; // offset of the record marker
		std::vector<size_t> mEntries; // offset of each entry's type byte, the kind entry first

		size_t CountOffset() const { return mStart + 1; }
		size_t PayloadOffset(size_t entry) const { return mEntries.at(entry) + 1; }
	};

	explicit CgtTableWriter(const std::u16string& header = u"Grammar Table/v1.0") {
		Text(header);
	}

	static Entry Byte(uint8_t value) { return { 'b', value, {} }; }
	static Entry Int(uint16_t value) { return { 'I', value, {} }; }
	static Entry Bool(bool value) { return { 'B', static_cast<uint16_t>(value ? 1 : 0), {} }; }
	static Entry String(const std::u16string& text) { return { 'S', 0, text }; }
	static Entry Empty() { return { 'E', 0, {} }; }

	// Any record: the kind entry and the entries after it, counted as written.
	void Write(uint8_t kind, uint16_t index, const std::vector<Entry>& entries) {
		Record record { kind, index, mBytes.size(), {} };
		mBytes.push_back('M');
		U16(static_cast<uint16_t>(entries.size() + 1));
		record.mEntries.push_back(mBytes.size());
		Put(Byte(kind));
		for (const Entry& entry : entries) {
			record.mEntries.push_back(mBytes.size());
			Put(entry);
		}
		mRecords.push_back(record);
	}

	void Parameters(const std::u16string& name, const std::u16string& version, const std::u16string& author,
		const std::u16string& about, bool caseSensitive, uint16_t startSymbol) {
		Write('P', 0, { String(name), String(version), String(author), String(about), Bool(caseSensitive), Int(startSymbol) });
	}

	void Counts(uint16_t symbols, uint16_t charSets, uint16_t rules, uint16_t dfaStates, uint16_t lalrStates) {
		Write('T', 0, { Int(symbols), Int(charSets), Int(rules), Int(dfaStates), Int(lalrStates) });
	}

	void InitialStates(uint16_t dfaState, uint16_t lalrState) {
		Write('I', 0, { Int(dfaState), Int(lalrState) });
	}

	void Symbol(uint16_t index, const std::u16string& name, uint16_t kind) {
		Write('S', index, { Int(index), String(name), Int(kind) });
	}

	void CharSet(uint16_t index, const std::u16string& characters) {
		Write('C', index, { Int(index), String(characters) });
	}

	void Rule(uint16_t index, uint16_t head, const std::vector<uint16_t>& symbols) {
		std::vector<Entry> entries { Int(index), Int(head), Empty() };
		for (uint16_t symbol : symbols) entries.push_back(Int(symbol));
		Write('R', index, entries);
	}

	struct Edge {
		uint16_t mCharSet;
		uint16_t mTarget;
	};

	void DfaState(uint16_t index, bool accepting, uint16_t acceptSymbol, const std::vector<Edge>& edges) {
		std::vector<Entry> entries { Int(index), Bool(accepting), Int(acceptSymbol), Empty() };
		for (const Edge& edge : edges) {
			entries.push_back(Int(edge.mCharSet));
			entries.push_back(Int(edge.mTarget));
			entries.push_back(Empty());
		}
		Write('D', index, entries);
	}

	struct Action {
		uint16_t mSymbol;
		uint16_t mAction; // 1 shift, 2 reduce, 3 goto, 4 accept
		uint16_t mTarget;
	};

	void LalrState(uint16_t index, const std::vector<Action>& actions) {
		std::vector<Entry> entries { Int(index), Empty() };
		for (const Action& action : actions) {
			entries.push_back(Int(action.mSymbol));
			entries.push_back(Int(action.mAction));
			entries.push_back(Int(action.mTarget));
			entries.push_back(Empty());
		}
		Write('L', index, entries);
	}

	const Record& Find(uint8_t kind, uint16_t index = 0) const {
		for (const Record& record : mRecords) {
			if (record.mKind == kind && record.mIndex == index) return record;
		}
		throw std::out_of_range("no such record");
	}

	std::vector<uint8_t>& Bytes() { return mBytes; }

	void PatchU16(size_t offset, uint16_t value) {
		mBytes.at(offset) = static_cast<uint8_t>(value & 0xFF);
		mBytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
	}

private:
	void U16(uint16_t value) {
		mBytes.push_back(static_cast<uint8_t>(value & 0xFF));
		mBytes.push_back(static_cast<uint8_t>(value >> 8));
	}

	void Text(const std::u16string& text) {
		for (char16_t unit : text) U16(static_cast<uint16_t>(unit));
		U16(0);
	}

	void Put(const Entry& entry) {
		mBytes.push_back(static_cast<uint8_t>(entry.mType));
		switch (entry.mType) {
		case 'b':
		case 'B':
			mBytes.push_back(static_cast<uint8_t>(entry.mValue));
			break;
		case 'I':
			U16(entry.mValue);
			break;
		case 'S':
			Text(entry.mText);
			break;
		default:
			break;
		}
	}

	std::vector<uint8_t> mBytes;
	std::vector<Record> mRecords;
};

#endif
