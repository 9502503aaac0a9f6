#include "BenchIterations.h"
#include "qx-util/streams/QXMemStream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Small records into a fresh stream, the way serializers and format buffers
// fill one: most writes stay inside a chunk, some cross into a new one.
void BM_MemStreamWriteRecords(benchmark::State& state) {
	const uint32_t recordSize = static_cast<uint32_t>(state.range(0));
	const uint32_t totalBytes = 256 * 1024;
	const std::vector<uint8_t> record(recordSize, 0x5A);
	for (auto _ : state) {
		QXMemStream stream;
		for (uint32_t written = 0; written < totalBytes; written += recordSize) {
			stream.WriteBytes(record.data(), recordSize);
		}
		benchmark::DoNotOptimize(stream.GetLength());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * totalBytes);
}
BENCHMARK(BM_MemStreamWriteRecords)->Arg(4)->Arg(16)->Arg(3000)->Apply(FixedIterations);

// The reference: the same records appended to a fresh std::vector. Both
// sides free everything each round, so after the first round neither pays
// for first-touch page faults.
void BM_VectorAppendRecords(benchmark::State& state) {
	const uint32_t recordSize = static_cast<uint32_t>(state.range(0));
	const uint32_t totalBytes = 256 * 1024;
	const std::vector<uint8_t> record(recordSize, 0x5A);
	for (auto _ : state) {
		std::vector<uint8_t> stream;
		for (uint32_t written = 0; written < totalBytes; written += recordSize) {
			stream.insert(stream.end(), record.data(), record.data() + recordSize);
		}
		benchmark::DoNotOptimize(stream.data());
		benchmark::DoNotOptimize(stream.size());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * totalBytes);
}
BENCHMARK(BM_VectorAppendRecords)->Arg(4)->Arg(16)->Arg(3000)->Apply(FixedIterations);

} // namespace
