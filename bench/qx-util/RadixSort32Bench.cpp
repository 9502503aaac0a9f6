#include "BenchIterations.h"
#include "qx-util/containers/RadixSort32.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

struct DrawRecord : QXRadixKey32Base {
	uint32_t mIndex;
};

// Unsorted keys each round: the copy back into place is part of the measured
// work, as it is for a caller that sorts a fresh list every frame.
void BM_RadixSort32(benchmark::State& state) {
	const uint32_t count = static_cast<uint32_t>(state.range(0));
	std::vector<DrawRecord> unsorted(count);
	uint32_t seed = 2463534242u;
	for (uint32_t i = 0; i < count; ++i) {
		seed ^= seed << 13;
		seed ^= seed >> 17;
		seed ^= seed << 5;
		unsorted[i].mKey = seed;
		unsorted[i].mIndex = i;
	}
	std::vector<DrawRecord> source(count);
	std::vector<DrawRecord> scratch(count);
	for (auto _ : state) {
		source = unsorted;
		benchmark::DoNotOptimize(RadixSort32(source.data(), scratch.data(), count));
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_RadixSort32)->Arg(256)->Arg(16384)->Apply(FixedIterations);

} // namespace
