#ifndef KIVO_BENCH_ITERATIONS_H
#define KIVO_BENCH_ITERATIONS_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

// KIVO_BENCH_ITERATIONS fixes the iterations, as instruction counts under
// callgrind need (scripts/bench-pairs.sh takes the differences of runs of
// N, 2N and 8N). A benchmark whose cost is the kernel's work, or a child
// process's, takes no fixed count and is timed.
inline void FixedIterations(benchmark::internal::Benchmark* bench) {
	if (const char* iterations = getenv("KIVO_BENCH_ITERATIONS")) bench->Iterations(atoi(iterations));
}

// The same for a benchmark whose iteration is too long to run N of under
// callgrind: it runs one in Share of them, at least one (the script reads
// the counts each size gives from its name).
template <int Share>
void FixedIterationsShare(benchmark::internal::Benchmark* bench) {
	if (const char* iterations = getenv("KIVO_BENCH_ITERATIONS")) bench->Iterations(std::max(1, atoi(iterations) / Share));
}

#endif
