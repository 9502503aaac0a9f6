#ifndef TEXT_BUNDLE_FIXTURES_H
#define TEXT_BUNDLE_FIXTURES_H

// Catalogues for the text bundle tests: made by msgfmt from .po text, or
// written byte by byte; and the bundle's answers as (text, found) pairs.

#include "kivo-sim/text/KIVOTextBundle.h"
#include "qx-util/FileFixtures.h"
#include "qx-util/streams/QXByteStream.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The catalogue msgfmt makes of the .po text, with its extra options
// ("--endianness=big", "--no-hash"); empty when msgfmt fails.
inline std::string Msgfmt(const TempDir& dir, const std::string& po, const std::string& options = "") {
	const std::string in = dir.Write("in.po", po);
	const std::string out = dir.Path() + "out.mo";
	const std::string command = "msgfmt " + options + " -o '" + out + "' '" + in + "'";
	if (system(command.c_str()) != 0) return "";
	return ReadHostFile(out);
}

// A .po text: the header entry (UTF-8), then plain msgid/msgstr pairs.
inline std::string PoText(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& extra = "") {
	std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
	for (const auto& pair : pairs) po += "msgid \"" + pair.first + "\"\nmsgstr \"" + pair.second + "\"\n\n";
	return po + extra;
}

inline bool LoadBytes(KIVOTextBundle& bundle, std::string bytes) {
	QXByteStream stream;
	stream.SetBuffer(bytes.empty() ? nullptr : &bytes[0], static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()));
	return bundle.LoadFromStream(stream);
}

using Answer = std::pair<std::string, bool>;

// What the script method answers: the text, and whether it is a translation.
inline Answer Ask(const KIVOTextBundle& bundle, const std::string& key) {
	const char* text = bundle.Lookup(key.c_str());
	return Answer(text, text != key.c_str());
}

inline uint32_t ReadWord(const std::string& bytes, size_t offset, bool bigEndian) {
	uint32_t word = 0;
	for (int i = 0; i < 4; ++i) {
		const uint32_t byte = static_cast<uint8_t>(bytes[offset + (bigEndian ? i : 3 - i)]);
		word = (word << 8) | byte;
	}
	return word;
}

inline void PutWord(std::string& bytes, size_t offset, uint32_t word, bool bigEndian) {
	for (int i = 0; i < 4; ++i) {
		bytes[offset + (bigEndian ? 3 - i : i)] = static_cast<char>(word & 0xFF);
		word >>= 8;
	}
}

// The header words of a catalogue, in either byte order.
struct MoHeader {
	bool bigEndian;
	uint32_t count, keys, translations, slots, hashTable;

	explicit MoHeader(const std::string& bytes) :
		bigEndian(ReadWord(bytes, 0, true) == 0x950412DE),
		count(ReadWord(bytes, 8, bigEndian)),
		keys(ReadWord(bytes, 12, bigEndian)),
		translations(ReadWord(bytes, 16, bigEndian)),
		slots(ReadWord(bytes, 20, bigEndian)),
		hashTable(ReadWord(bytes, 24, bigEndian)) {}

	// key i of the catalogue, up to its zero byte
	const char* Key(const std::string& bytes, uint32_t index) const {
		return bytes.c_str() + ReadWord(bytes, keys + 8 * index + 4, bigEndian);
	}
};

#endif
