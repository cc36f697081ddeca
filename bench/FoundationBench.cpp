/*
 * Times how long an error, built once beforehand, takes to produce its localized description.
 */
#include "Platform/Foundation/Error.h"

#include <benchmark/benchmark.h>

static void BM_ErrorDescription(benchmark::State &state)
{
    const platform::Error error("Library", -3);
    for (auto _ : state)
        benchmark::DoNotOptimize(error.localizedDescription());
}
BENCHMARK(BM_ErrorDescription);
