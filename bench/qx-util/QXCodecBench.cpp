// Codec and checksum paths, each beside a reference on the same input, so one
// run gives the ratio: base64 against coreutils `base64` (files) and a plain
// table loop (memory), CRC-32 against zlib, Whirlpool against OpenSSL.
#include "BenchIterations.h"
#include "qx-util/streams/QXBase64Reader.h"
#include "qx-util/streams/QXBase64Writer.h"
#include "qx-util/codecs/QXBlockCodec.h"
#include "qx-util/files/QXFileStream.h"
#include "qx-util/codecs/QXHashWriterCRC32.h"
#include "qx-util/codecs/QXHashWriterWhirlpool.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-vfs/qx_functions.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#ifdef KIVO_BENCH_OPENSSL
#include <openssl/evp.h>
#include <openssl/provider.h>
#endif

namespace {

constexpr uint32_t FILE_BYTES = 16 * 1024 * 1024;
// One more than a multiple of three, like FILE_BYTES, so the encoded text ends in two padding
// characters and the tail code runs too.
constexpr uint32_t MEMORY_BYTES = 4 * 1024 * 1024;
constexpr uint32_t CRC_BYTES = 16 * 1024 * 1024;
constexpr uint32_t WHIRLPOOL_BYTES = 64 * 1024 * 1024;

// glibc trims its heap after every free until the first free of a large
// block raises its threshold, which a running engine (any big script string)
// has long done. Start there, so results do not depend on which benchmark
// happens to run first.
[[maybe_unused]] const bool HEAP_SETTLED = [] {
	void* block = malloc(FILE_BYTES);
	// Keeps the compiler from removing the unused malloc and free as a pair.
	benchmark::DoNotOptimize(block);
	free(block);
	return true;
}();

// A linear congruential generator with a fixed seed, so the bytes are the same in every run. The
// top eight bits are taken because the low bits of such a generator repeat after short periods.
std::vector<uint8_t> MakeBytes(size_t size) {
	std::vector<uint8_t> bytes(size);
	uint64_t state = 0x9E3779B97F4A7C15ull;
	for (uint8_t& byte : bytes) {
		state = state * 6364136223846793005ull + 1442695040888963407ull;
		byte = static_cast<uint8_t>(state >> 56);
	}
	return bytes;
}

// The buffer grows to the largest size asked for and may be longer than this request, so callers
// pass their own size on. Growing replaces the storage, which ends the validity of data pointers
// taken earlier; the leading bytes stay the same.
const std::vector<uint8_t>& Bytes(size_t size) {
	static std::vector<uint8_t> bytes;
	if (bytes.size() < size) bytes = MakeBytes(size);
	return bytes;
}

// The reference encoding: one table lookup per character, nothing else.
const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes four characters for every started group of three bytes and no terminator; out must have
// room for 4 * ((size + 2) / 3).
size_t PlainEncode(const uint8_t* in, size_t size, char* out) {
	char* start = out;
	size_t i = 0;
	for (; i + 3 <= size; i += 3) {
		// Three bytes become 24 bits, read as four groups of six: 4D 61 6E gives 19, 22, 5 and 46,
		// which is TWFu.
		const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
		*out++ = ALPHABET[v >> 18];
		*out++ = ALPHABET[(v >> 12) & 63];
		*out++ = ALPHABET[(v >> 6) & 63];
		*out++ = ALPHABET[v & 63];
	}
	// One byte left gives two characters and two signs of padding, two bytes give three and one. A
	// lone 4D gives 19 and 16, so TQ==.
	if (i < size) {
		const uint32_t v = (uint32_t(in[i]) << 16) | (i + 1 < size ? uint32_t(in[i + 1]) << 8 : 0);
		*out++ = ALPHABET[v >> 18];
		*out++ = ALPHABET[(v >> 12) & 63];
		*out++ = i + 1 < size ? ALPHABET[(v >> 6) & 63] : '=';
		*out++ = '=';
	}
	return static_cast<size_t>(out - start);
}

// Characters outside the alphabet keep the value 0, the padding sign among them, so a padded block
// decodes through the same path as a full one.
struct ReverseTable {
	uint8_t values[256] = {};
	ReverseTable() {
		for (uint8_t i = 0; i < 64; ++i) values[static_cast<uint8_t>(ALPHABET[i])] = i;
	}
};

// Reads whole blocks of four and does not check the characters. Each block stores three bytes,
// padded or not, so out needs up to two bytes beyond the decoded length.
size_t PlainDecode(const char* in, size_t size, uint8_t* out) {
	static const ReverseTable reverse;
	const uint8_t* table = reverse.values;
	uint8_t* start = out;
	size_t i = 0;
	for (; i + 4 <= size; i += 4) {
		const uint32_t v = (uint32_t(table[uint8_t(in[i])]) << 18) | (uint32_t(table[uint8_t(in[i + 1])]) << 12) |
			(uint32_t(table[uint8_t(in[i + 2])]) << 6) | table[uint8_t(in[i + 3])];
		*out++ = static_cast<uint8_t>(v >> 16);
		*out++ = static_cast<uint8_t>(v >> 8);
		*out++ = static_cast<uint8_t>(v);
	}
	// Takes back the bytes that padding stood for: TQ== stores three bytes and counts one.
	size_t length = static_cast<size_t>(out - start);
	// the padding of the last block
	if (size >= 1 && in[size - 1] == '=') --length;
	if (size >= 2 && in[size - 2] == '=') --length;
	return length;
}

std::string Base64Text(uint32_t size) {
	std::string text(4 * ((size + 2) / 3), '\0');
	text.resize(PlainEncode(Bytes(size).data(), size, &text[0]));
	return text;
}

// --- base64 in memory: the Lua string and data buffer paths ---

void BM_Base64EncodeMemory(benchmark::State& state) {
	const std::vector<uint8_t>& bytes = Bytes(MEMORY_BYTES);
	for (auto _ : state) {
		// A new writer and stream each time, so the stream's growth is part of the cost; the plain
		// loop writes into a string sized beforehand.
		QXBase64Writer writer;
		QXMemStream encoded;
		QXBlockCodec::Encode(bytes.data(), MEMORY_BYTES, writer, encoded);
		benchmark::DoNotOptimize(encoded.GetLength());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * MEMORY_BYTES);
}
BENCHMARK(BM_Base64EncodeMemory)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_Base64EncodeMemoryPlainLoop(benchmark::State& state) {
	const std::vector<uint8_t>& bytes = Bytes(MEMORY_BYTES);
	std::string text(4 * ((MEMORY_BYTES + 2) / 3), '\0');
	for (auto _ : state) {
		benchmark::DoNotOptimize(PlainEncode(bytes.data(), MEMORY_BYTES, &text[0]));
		// Makes the compiler treat the written text as used, so the stores cannot be dropped.
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * MEMORY_BYTES);
}
BENCHMARK(BM_Base64EncodeMemoryPlainLoop)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_Base64DecodeMemory(benchmark::State& state) {
	const std::string text = Base64Text(MEMORY_BYTES);
	for (auto _ : state) {
		QXBase64Reader reader;
		QXMemStream decoded;
		QXBlockCodec::Decode(text.data(), static_cast<uint32_t>(text.size()), reader, decoded);
		benchmark::DoNotOptimize(decoded.GetLength());
	}
	// Counts decoded bytes, not characters of text, so encoding and decoding rates compare
	// directly.
	state.SetBytesProcessed(int64_t(state.iterations()) * MEMORY_BYTES);
}
BENCHMARK(BM_Base64DecodeMemory)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_Base64DecodeMemoryPlainLoop(benchmark::State& state) {
	const std::string text = Base64Text(MEMORY_BYTES);
	// The 1398102 blocks store 4194306 bytes, two more than the decoded size.
	std::vector<uint8_t> bytes(MEMORY_BYTES + 3);
	for (auto _ : state) {
		benchmark::DoNotOptimize(PlainDecode(text.data(), text.size(), bytes.data()));
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * MEMORY_BYTES);
}
BENCHMARK(BM_Base64DecodeMemoryPlainLoop)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

// --- base64 file to file through the file streams, against coreutils ---

struct BenchFiles {
	std::string folder;
	std::string bytesPath;
	std::string textPath;
	std::string outPath;

	BenchFiles() {
		qx_startup();
		// mkdtemp writes the chosen name over the X characters, so this must be a writable array
		// and not a pointer to a literal.
		char pattern[] = "/tmp/kivo-codec-bench-XXXXXX";
		folder = mkdtemp(pattern) ? pattern : "/tmp";
		bytesPath = folder + "/bytes.bin";
		textPath = folder + "/text.b64";
		outPath = folder + "/out";
		Write(bytesPath, Bytes(FILE_BYTES).data(), FILE_BYTES);
		const std::string text = Base64Text(FILE_BYTES);
		Write(textPath, text.data(), text.size());
	}

	~BenchFiles() {
		// The files go first, because rmdir removes only an empty folder.
		remove(bytesPath.c_str());
		remove(textPath.c_str());
		remove(outPath.c_str());
		rmdir(folder.c_str());
	}

	static void Write(const std::string& path, const void* data, size_t size) {
		FILE* file = fopen(path.c_str(), "wb");
		if (!file) abort();
		// A short write would leave every file benchmark working on the wrong input, so it ends
		// the run.
		if (fwrite(data, 1, size, file) != size) abort();
		fclose(file);
	}
};

const BenchFiles& Files() {
	// Built on first use, and the benchmarks ask for it before their loops, so writing the inputs
	// is not timed.
	static const BenchFiles files;
	return files;
}

// Opens the input and a fresh output for each run and hands both to `code`.
template <typename CODE>
void RunFileToFile(benchmark::State& state, const std::string& inPath, CODE code) {
	const BenchFiles& files = Files();
	for (auto _ : state) {
		QXFileStream in;
		QXFileStream out;
		// Opening is inside the timing, as it is for the child process of the coreutils pair.
		if (!in.OpenForRead(inPath.c_str()) || !out.OpenForWrite(files.outPath.c_str())) {
			state.SkipWithError("cannot open the bench files");
			break;
		}
		code(in, out);
		out.Close();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * FILE_BYTES);
}

void BM_Base64EncodeFile(benchmark::State& state) {
	RunFileToFile(state, Files().bytesPath, [](QXFileStream& in, QXFileStream& out) {
		QXBase64Writer writer;
		writer.Open(&out);
		writer.WriteStream(in);
		// Closed while the output is still open; RunFileToFile closes that stream afterwards.
		writer.Close();
	});
}
BENCHMARK(BM_Base64EncodeFile)->Unit(benchmark::kMillisecond);

void BM_Base64DecodeFile(benchmark::State& state) {
	RunFileToFile(state, Files().textPath, [](QXFileStream& in, QXFileStream& out) {
		QXBase64Reader reader;
		reader.Open(&in);
		// The output pulls from the reader, which in turn pulls the text from the input, so
		// decoding happens during this copy.
		out.WriteStream(reader);
		reader.Close();
	});
}
BENCHMARK(BM_Base64DecodeFile)->Unit(benchmark::kMillisecond);

// coreutils runs as a child process; its start-up is part of what it costs
void RunCoreutils(benchmark::State& state, const std::string& command) {
	for (auto _ : state) {
		const auto start = std::chrono::steady_clock::now();
		// The shell is needed for the redirection, and its start-up is timed along with the
		// tool's.
		if (system(command.c_str()) != 0) {
			state.SkipWithError("coreutils base64 failed");
			break;
		}
		const auto stop = std::chrono::steady_clock::now();
		// The work is done in another process, whose CPU time is not this one's, so the wall time
		// is handed over by hand; the registrations need UseManualTime for it to count.
		state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * FILE_BYTES);
}

void BM_Base64EncodeFileCoreutils(benchmark::State& state) {
	const BenchFiles& files = Files();
	// No line wrapping, so the output has the same form as Base64Text and no extra newlines are
	// written.
	RunCoreutils(state, "base64 -w0 " + files.bytesPath + " > " + files.outPath);
}
BENCHMARK(BM_Base64EncodeFileCoreutils)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Base64DecodeFileCoreutils(benchmark::State& state) {
	const BenchFiles& files = Files();
	RunCoreutils(state, "base64 -d " + files.textPath + " > " + files.outPath);
}
BENCHMARK(BM_Base64DecodeFileCoreutils)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- CRC-32: our table variant against zlib ---

void BM_CRC32Table(benchmark::State& state) {
	const std::vector<uint8_t>& bytes = Bytes(CRC_BYTES);
	for (auto _ : state) {
		QXHashWriterCRC32 writer;
		writer.Open(nullptr);
		writer.WriteBytes(bytes.data(), CRC_BYTES);
		writer.Close();
		// Read after Close, and passed on so that the checksum work cannot be discarded.
		benchmark::DoNotOptimize(writer.GetChecksum());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * CRC_BYTES);
}
BENCHMARK(BM_CRC32Table)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

void BM_CRC32Zlib(benchmark::State& state) {
	const std::vector<uint8_t>& bytes = Bytes(CRC_BYTES);
	for (auto _ : state) {
		// Zero is zlib's starting value for a new checksum; the whole buffer goes in as one call,
		// as with the writer above.
		benchmark::DoNotOptimize(crc32(0, bytes.data(), CRC_BYTES));
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * CRC_BYTES);
}
BENCHMARK(BM_CRC32Zlib)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

// --- Whirlpool against OpenSSL's (legacy provider) ---

void BM_Whirlpool(benchmark::State& state) {
	const std::vector<uint8_t>& bytes = Bytes(WHIRLPOOL_BYTES);
	for (auto _ : state) {
		QXHashWriterWhirlpool writer;
		writer.Open(nullptr);
		writer.WriteBytes(bytes.data(), WHIRLPOOL_BYTES);
		writer.Close();
		benchmark::DoNotOptimize(writer.GetHash()[0]);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * WHIRLPOOL_BYTES);
}
BENCHMARK(BM_Whirlpool)->Unit(benchmark::kMillisecond)->Apply(FixedIterationsShare<23>);

#ifdef KIVO_BENCH_OPENSSL
void BM_WhirlpoolOpenSSL(benchmark::State& state) {
	const std::vector<uint8_t>& bytes = Bytes(WHIRLPOOL_BYTES);
	// OpenSSL 3 keeps Whirlpool in its legacy provider, which must be loaded before the fetch can
	// find it.
	OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
	// Fetched once outside the loop, so the search for the algorithm is not part of each hash.
	EVP_MD* whirlpool = EVP_MD_fetch(nullptr, "WHIRLPOOL", nullptr);
	if (!legacy || !whirlpool) {
		state.SkipWithError("OpenSSL's legacy provider has no Whirlpool");
		return;
	}
	for (auto _ : state) {
		unsigned char digest[EVP_MAX_MD_SIZE];
		unsigned int size = 0;
		// Sets up, hashes and finishes in one call, matching the open, write and close of the
		// engine's writer.
		EVP_Digest(bytes.data(), WHIRLPOOL_BYTES, digest, &size, whirlpool, nullptr);
		benchmark::DoNotOptimize(digest[0]);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * WHIRLPOOL_BYTES);
	// The method comes from the provider, so it is freed before the provider is unloaded.
	EVP_MD_free(whirlpool);
	OSSL_PROVIDER_unload(legacy);
}
BENCHMARK(BM_WhirlpoolOpenSSL)->Unit(benchmark::kMillisecond)->Apply(FixedIterationsShare<23>);
#endif

} // namespace
