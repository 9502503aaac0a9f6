#ifndef KIVO_BENCH_ITERATIONS_H
#define KIVO_BENCH_ITERATIONS_H

#include <benchmark/benchmark.h>

#include <cstdlib>

// KIVO_BENCH_ITERATIONS fixes the iterations, as instruction counts under
// callgrind need (scripts/bench-pairs.sh takes the differences of runs of
// N, 2N and 8N). A benchmark whose cost is the kernel's work, or a child
// process's, takes no fixed count and is timed.
inline void FixedIterations(benchmark::internal::Benchmark* bench) {
	if (const char* iterations = getenv("KIVO_BENCH_ITERATIONS")) bench->Iterations(atoi(iterations));
}

#endif
