// The test command's runner of a fuzz target, for builds without libFuzzer
// (g++ with the sanitizers): every file of the folders given, then a bounded
// number of mutations of them from a fixed seed, so a run is repeatable.
// When an input fails (a sanitizer report, a target's stop) the seed, the
// mutation's number and the input are printed, and the input is written to
// the working folder as <target>-failure.bin to be kept as a regression input.
// A target's own mutator (LLVMFuzzerCustomMutator) is called as libFuzzer
// calls it, with these mutations as its LLVMFuzzerMutate. A dictionary
// (libFuzzer's -dict= format) adds its tokens to the mutations, as
// libFuzzer's does.
//
//   fuzz-<target> [--seed S] [--mutations N] [--max-len L] [--dict FILE] folder-or-file...
#include "FuzzCheck.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
	__attribute__((weak));
// present in sanitizer builds only
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

using Bytes = std::vector<uint8_t>;

const char* sProgram = "fuzz";
uint64_t sSeed = 1;
long sMutation = -1;
std::string sSource;
const Bytes* sCurrent = nullptr;
// what LLVMFuzzerMutate draws on
const std::vector<Bytes>* sCorpus = nullptr;
std::mt19937_64* sRandom = nullptr;
std::vector<Bytes> sDictionary;

void ReportCurrent() {
	if (!sCurrent) return;
	const Bytes& input = *sCurrent;
	fprintf(stderr, "\n%s: failed on %s", sProgram, sSource.c_str());
	if (sMutation >= 0) fprintf(stderr, ", mutation %ld of seed %" PRIu64, sMutation, sSeed);
	fprintf(stderr, " (%zu bytes):\n", input.size());
	const size_t shown = std::min<size_t>(input.size(), 512);
	for (size_t i = 0; i < shown; ++i) fprintf(stderr, "%02x%s", input[i], (i % 32 == 31) ? "\n" : "");
	if (shown < input.size()) fprintf(stderr, "... (%zu more)", input.size() - shown);
	fprintf(stderr, "\n");
	std::string name = sProgram;
	name = name.substr(name.find_last_of('/') + 1) + "-failure.bin";
	if (FILE* out = fopen(name.c_str(), "wb")) {
		fwrite(input.data(), 1, input.size(), out);
		fclose(out);
		fprintf(stderr, "%s: the input is in %s\n", sProgram, name.c_str());
	}
	fflush(stderr);
	sCurrent = nullptr;
}

void Run(const Bytes& input) {
	sCurrent = &input;
	// a copy of its own, so a read past the end is a read past an allocation
	uint8_t* copy = static_cast<uint8_t*>(malloc(input.size() ? input.size() : 1));
	if (!input.empty()) memcpy(copy, input.data(), input.size());
	LLVMFuzzerTestOneInput(copy, input.size());
	free(copy);
	sCurrent = nullptr;
}

bool ReadFile(const std::string& path, Bytes& out) {
	std::ifstream in(path, std::ios::binary);
	if (!in) return false;
	out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	return true;
}

void Collect(const std::string& path, std::vector<std::string>& files) {
	struct stat info;
	if (stat(path.c_str(), &info) != 0) return;
	if (!S_ISDIR(info.st_mode)) {
		files.push_back(path);
		return;
	}
	DIR* dir = opendir(path.c_str());
	if (!dir) return;
	std::vector<std::string> names;
	while (dirent* entry = readdir(dir)) {
		if (entry->d_name[0] != '.') names.push_back(entry->d_name);
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	for (const std::string& name : names) Collect(path + "/" + name, files);
}

// A dictionary's tokens: one a line, `name="bytes"` or `"bytes"`, with \\,
// \" and \xNN escapes; # starts a comment line.
bool ReadDictionary(const std::string& path, std::vector<Bytes>& tokens) {
	std::ifstream in(path);
	if (!in) return false;
	for (std::string line; std::getline(in, line);) {
		const size_t open = line.find('"');
		const size_t close = line.rfind('"');
		if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
		Bytes token;
		for (size_t i = open + 1; i < close; ++i) {
			if (line[i] != '\\' || i + 1 >= close) {
				token.push_back(static_cast<uint8_t>(line[i]));
			} else if (line[i + 1] == 'x' && i + 3 < close) {
				token.push_back(static_cast<uint8_t>(strtoul(line.substr(i + 2, 2).c_str(), nullptr, 16)));
				i += 3;
			} else {
				token.push_back(static_cast<uint8_t>(line[++i]));
			}
		}
		if (!token.empty()) tokens.push_back(std::move(token));
	}
	return true;
}

// A few byte-level edits of the kinds that break parsers: flipped bits,
// boundary values, bytes inserted, dropped, repeated or taken from another
// input, and the dictionary's tokens inserted or written over the bytes.
void Mutate(Bytes& data, const std::vector<Bytes>& corpus, std::mt19937_64& random, size_t maxLength) {
	auto below = [&](size_t n) { return n ? static_cast<size_t>(random() % n) : 0; };
	static const uint32_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
		0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
	const size_t edits = 1 + below(4);
	for (size_t e = 0; e < edits; ++e) {
		switch (below(sDictionary.empty() ? 8 : 10)) {
			case 0:
				if (!data.empty()) data[below(data.size())] ^= static_cast<uint8_t>(1u << below(8));
				break;
			case 1:
				if (!data.empty()) data[below(data.size())] = static_cast<uint8_t>(random());
				break;
			case 2: {
				if (data.size() < 4) break;
				const uint32_t value = kInteresting[below(std::size(kInteresting))];
				const size_t at = below(data.size() - 3);
				const bool big = random() & 1;
				for (int i = 0; i < 4; ++i) data[at + i] = static_cast<uint8_t>(value >> (big ? 24 - 8 * i : 8 * i));
				break;
			}
			case 3: {
				const size_t count = 1 + below(16);
				const size_t at = below(data.size() + 1);
				Bytes fresh(count);
				for (uint8_t& b : fresh) b = static_cast<uint8_t>(random());
				data.insert(data.begin() + at, fresh.begin(), fresh.end());
				break;
			}
			case 4: {
				if (data.empty()) break;
				const size_t at = below(data.size());
				const size_t count = 1 + below(std::min<size_t>(data.size() - at, 64));
				data.erase(data.begin() + at, data.begin() + at + count);
				break;
			}
			case 5: {
				if (data.empty()) break;
				const size_t at = below(data.size());
				const size_t count = 1 + below(std::min<size_t>(data.size() - at, 256));
				const Bytes piece(data.begin() + at, data.begin() + at + count);
				data.insert(data.begin() + below(data.size() + 1), piece.begin(), piece.end());
				break;
			}
			case 6: {
				const Bytes& other = corpus[below(corpus.size())];
				if (other.empty()) break;
				const size_t from = below(other.size());
				const size_t count = 1 + below(std::min<size_t>(other.size() - from, 256));
				const size_t at = below(data.size() + 1);
				if (random() & 1 && at + count <= data.size()) {
					std::copy(other.begin() + from, other.begin() + from + count, data.begin() + at);
				} else {
					data.insert(data.begin() + at, other.begin() + from, other.begin() + from + count);
				}
				break;
			}
			case 8:
			case 9: {
				const Bytes& token = sDictionary[below(sDictionary.size())];
				const size_t at = below(data.size() + 1);
				if (random() & 1 && at + token.size() <= data.size()) {
					std::copy(token.begin(), token.end(), data.begin() + at);
				} else {
					data.insert(data.begin() + at, token.begin(), token.end());
				}
				break;
			}
			case 7:
				if (!data.empty()) data.resize(below(data.size()));
				break;
		}
	}
	if (data.size() > maxLength) data.resize(maxLength);
}

} // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) {
	Bytes input(data, data + size);
	Mutate(input, *sCorpus, *sRandom, maxSize);
	std::copy(input.begin(), input.end(), data);
	return input.size();
}

extern "C" void KivoFuzzDriverFailed() {
	ReportCurrent();
}

int main(int argc, char** argv) {
	sProgram = argv[0];
	long mutations = 0;
	size_t maxLength = 1 << 16;
	std::vector<std::string> files;
	for (int i = 1; i < argc; ++i) {
		const std::string arg = argv[i];
		if (arg == "--seed" && i + 1 < argc) {
			sSeed = strtoull(argv[++i], nullptr, 10);
		} else if (arg == "--mutations" && i + 1 < argc) {
			mutations = strtol(argv[++i], nullptr, 10);
		} else if (arg == "--max-len" && i + 1 < argc) {
			maxLength = strtoull(argv[++i], nullptr, 10);
		} else if (arg == "--dict" && i + 1 < argc) {
			if (!ReadDictionary(argv[++i], sDictionary)) {
				fprintf(stderr, "%s: cannot read the dictionary %s\n", sProgram, argv[i]);
				return 2;
			}
		} else {
			Collect(arg, files);
		}
	}
	// what the engine logs of each refused input would bury the report
	if (!freopen("/dev/null", "w", stdout)) return 2;
	if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(ReportCurrent);
	if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

	std::vector<Bytes> corpus;
	for (const std::string& file : files) {
		Bytes input;
		if (!ReadFile(file, input)) {
			fprintf(stderr, "%s: cannot read %s\n", sProgram, file.c_str());
			return 2;
		}
		sSource = file;
		Run(input);
		corpus.push_back(std::move(input));
	}
	if (corpus.empty()) corpus.emplace_back();
	std::mt19937_64 random(sSeed);
	sCorpus = &corpus;
	sRandom = &random;
	for (sMutation = 0; sMutation < mutations; ++sMutation) {
		const size_t base = static_cast<size_t>(random() % corpus.size());
		Bytes input = corpus[base];
		if (LLVMFuzzerCustomMutator) {
			const size_t size = input.size();
			input.resize(std::max(size, maxLength));
			input.resize(LLVMFuzzerCustomMutator(input.data(), size, input.size(), static_cast<unsigned>(random())));
		} else {
			Mutate(input, corpus, random, maxLength);
		}
		sSource = base < files.size() ? files[base] : "an empty input";
		Run(input);
	}
	fprintf(stderr, "%s: %zu inputs and %ld mutations of seed %" PRIu64 " passed\n", sProgram, files.size(), mutations, sSeed);
	return 0;
}
