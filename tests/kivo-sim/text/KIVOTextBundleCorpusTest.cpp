#include "kivo-sim/text/TextBundleFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const LOCALE_FOLDER = "/usr/share/locale";
// the corpus is large: its catalogues are spread over tests that run apart
constexpr int SHARDS = 8;

// For each catalogue listed in argv[1] that python's gettext reads, writes
// to argv[2]: its path and a newline, the number of entries of its key
// table (u32 little-endian), then for each entry the translation python
// gives for the key (its first form for a plural key), in the catalogue's
// charset, as a u32 length and the bytes.
const char* const EXPECTATIONS_PY = R"PY(
import gettext, struct, sys

def keys(buf):
    order = '<' if struct.unpack('<I', buf[:4])[0] == 0x950412de else '>'
    count, table = struct.unpack(order + '2I', buf[8:16])
    for i in range(count):
        size, offset = struct.unpack(order + '2I', buf[table + 8 * i:table + 8 * i + 8])
        yield buf[offset:offset + size]

out = open(sys.argv[2], 'wb')
for path in open(sys.argv[1]).read().splitlines():
    try:
        with open(path, 'rb') as file:
            translations = gettext.GNUTranslations(file)
        with open(path, 'rb') as file:
            buf = file.read()
        charset = translations._charset or 'ascii'
        catalog = translations._catalog
        expected = []
        for key in keys(buf):
            if b'\0' in key:
                text = catalog[(str(key.split(b'\0')[0], charset), 0)]
            else:
                text = catalog[str(key, charset)]
            expected.append(text.encode(charset))
    except Exception:
        continue
    out.write(path.encode() + b'\n' + struct.pack('<I', len(expected)))
    for text in expected:
        out.write(struct.pack('<I', len(text)) + text)
)PY";

std::vector<std::string> CorpusShard(int shard) {
	std::vector<std::string> paths;
	std::error_code error;
	for (std::filesystem::recursive_directory_iterator it(LOCALE_FOLDER, error), end; !error && it != end; it.increment(error)) {
		if (it->path().extension() == ".mo" && it->is_regular_file(error)) paths.push_back(it->path().string());
	}
	std::sort(paths.begin(), paths.end());
	std::vector<std::string> mine;
	for (size_t i = shard; i < paths.size(); i += SHARDS) mine.push_back(paths[i]);
	return mine;
}

class TextBundleCorpus : public QxTest, public testing::WithParamInterface<int> {};

uint32_t TakeWord(const std::string& bytes, size_t& at) {
	const uint32_t word = ReadWord(bytes, at, false);
	at += 4;
	return word;
}

} // namespace

// Every key of every catalogue python can read is looked up as it stands in
// the file, and with one byte more, which no catalogue holds.
TEST_P(TextBundleCorpus, AnswersAsPythonGettextDoes) {
	const std::vector<std::string> paths = CorpusShard(GetParam());
	if (paths.empty()) GTEST_SKIP() << "no catalogues under " << LOCALE_FOLDER;
	std::string list;
	for (const std::string& path : paths) list += path + "\n";
	const std::string listPath = mDir.Write("list.txt", list);
	const std::string script = mDir.Write("expect.py", EXPECTATIONS_PY);
	const std::string out = mDir.Path() + "expected.bin";
	const std::string command = "python3 '" + script + "' '" + listPath + "' '" + out + "'";
	ASSERT_EQ(system(command.c_str()), 0) << command;
	const std::string expected = ReadHostFile(out);

	KIVOTextBundle bundle;
	size_t at = 0;
	int catalogues = 0;
	while (at < expected.size()) {
		const size_t newline = expected.find('\n', at);
		ASSERT_NE(newline, std::string::npos);
		const std::string path = expected.substr(at, newline - at);
		at = newline + 1;
		const uint32_t count = TakeWord(expected, at);
		const std::string bytes = ReadHostFile(path);
		const MoHeader header(bytes);
		ASSERT_EQ(header.count, count) << path;
		const bool loaded = bundle.LoadFromFile(path.c_str());
		// a catalogue without hash table is refused
		ASSERT_EQ(loaded, header.slots != 0) << path;

		// the corpus holds millions of keys: compared in place, without copies
		int mismatches = 0;
		std::string longer;
		for (uint32_t i = 0; i < count; ++i) {
			const uint32_t size = TakeWord(expected, at);
			const char* translation = expected.data() + at;
			at += size;
			if (!loaded) continue;
			const char* key = header.Key(bytes, i);
			const char* answer = bundle.Lookup(key);
			longer.assign(key).push_back('\x01');
			const bool longerFound = bundle.Lookup(longer.c_str()) != longer.c_str();
			if (answer != key && strlen(answer) == size && memcmp(answer, translation, size) == 0 && !longerFound) continue;
			if (++mismatches <= 3) {
				ADD_FAILURE() << path << " entry " << i << " key \"" << key << "\": got \"" << answer << "\" (found "
					<< (answer != key) << "), python gives \"" << std::string(translation, size) << "\"; longer key found: " << longerFound;
			}
		}
		EXPECT_EQ(mismatches, 0) << path;
		++catalogues;
	}
	EXPECT_GT(catalogues, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, TextBundleCorpus, testing::Range(0, SHARDS));
