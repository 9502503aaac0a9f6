#include "BenchIterations.h"
#include "qx-base/QXTlsfPool.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// A burst of mixed-size blocks, released in a different order than taken, so
// the free lists split and merge as a frame's scratch allocations do.
void BM_TlsfAllocRelease(benchmark::State& state) {
	std::vector<uint8_t> memory(4 * 1024 * 1024);
	tlsf_pool_t pool = tlsf_pool_create(memory.data(), memory.size());
	if (!pool) {
		state.SkipWithError("pool creation failed");
		return;
	}
	constexpr int kBlocks = 256;
	size_t sizes[kBlocks];
	uint32_t seed = 12345;
	for (size_t& size : sizes) {
		seed = seed * 1664525u + 1013904223u;
		size = 16 + (seed >> 16) % 2048;
	}
	void* blocks[kBlocks];
	for (auto _ : state) {
		for (int i = 0; i < kBlocks; ++i) blocks[i] = tlsf_pool_alloc(pool, sizes[i]);
		for (int i = 0; i < kBlocks; i += 2) tlsf_pool_release(pool, blocks[i]);
		for (int i = 1; i < kBlocks; i += 2) tlsf_pool_release(pool, blocks[i]);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlocks);
}
BENCHMARK(BM_TlsfAllocRelease)->Apply(FixedIterations);

} // namespace
