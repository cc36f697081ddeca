#pragma once

// Every benchmark's CPU column counts the whole process, every thread: much of our work runs on worker
// threads (the query columns' loading, the filter previews, encoders), which a column of the main thread's
// time alone would leave out. The build includes this header first into every benchmark source, so each
// BENCHMARK registration asks Google Benchmark for the process's CPU time.
#include <benchmark/benchmark.h>

#undef BENCHMARK
#define BENCHMARK(...)                                                                                       \
    BENCHMARK_PRIVATE_DECLARE(_benchmark_) =                                                                 \
        (::benchmark::internal::RegisterBenchmarkInternal(                                                   \
             new ::benchmark::internal::FunctionBenchmark(#__VA_ARGS__, &__VA_ARGS__)))                      \
            ->MeasureProcessCPUTime()
