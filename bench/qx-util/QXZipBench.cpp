/*
 * Measures compression and decompression throughput on one generated 256 KiB text. Deflation runs
 * at levels 1 and 9; inflation unpacks a level 9 result prepared before its timed loop. Both start
 * each pass with an empty output array, so filling it is part of the time.
 */
#include "BenchIterations.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/codecs/QXZip.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Script-like text: repetitive enough to compress, varied enough to make the
// deflater search.
std::string MakeScriptText(size_t size) {
	std::string text;
	for (uint32_t line = 0; text.size() < size; ++line) {
		char buffer[96];
		// The multiplication wraps modulo 2^32, so the line with index 2 ends in 1013904226. A
		// line has at most 61 characters, which fits the buffer.
		snprintf(buffer, sizeof buffer, "local value%u = helper ( %u, \"name%u\" ) * %u\n", line % 97, line, line % 13,
			line * 2654435761u);
		text += buffer;
	}
	text.resize(size);
	return text;
}

void BM_ZipDeflate(benchmark::State& state) {
	const std::string text = MakeScriptText(256 * 1024);
	const int level = static_cast<int>(state.range(0));
	for (auto _ : state) {
		QXLeanArray<uint8_t> out;
		benchmark::DoNotOptimize(QXZip::Deflate(text.data(), static_cast<uint32_t>(text.size()), out, level));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ZipDeflate)->Arg(1)->Arg(9)->Apply(FixedIterations);

void BM_ZipInflate(benchmark::State& state) {
	const std::string text = MakeScriptText(256 * 1024);
	QXLeanArray<uint8_t> deflated;
	QXZip::Deflate(text.data(), static_cast<uint32_t>(text.size()), deflated, 9);
	for (auto _ : state) {
		QXLeanArray<uint8_t> out;
		benchmark::DoNotOptimize(QXZip::Inflate(deflated.Data(), deflated.Size(), out));
	}
	// Counts the unpacked bytes, so the rate compares with deflation's.
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ZipInflate)->Apply(FixedIterations);

} // namespace
