// inf_bench.cpp: the cost of one setup.inf key look-up as the script grows.
//
// A generated setup.inf (bench_script.h) holds N component sections of
// twelve keys each and a [Strings] section for them.  One pass reads all
// twelve keys of every component with InfGetValue, as building the
// component catalogue does.  The time per look-up should depend on the
// length of the section read, not on N.
#include "bench_script.h"
#include "script/inf.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const char* const kKeys[12] = {"OptionDesc", "Tip",        "Parent",        "CopyFiles",
                               "DelFiles",   "UpdateInis", "ProgramGroups", "AddReg",
                               "DelReg",     "Uninstall",  "Execute",       "Type"};

void BM_CatalogueLookups(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    bench::ScriptMachine machine(n);
    const char* path = bench::kScriptPath;
    char value[INF_LINE_LIMIT + 1];
    char section[64];
    int64_t lookups = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            std::snprintf(section, sizeof section, "Component %d", i);
            for (const char* key : kKeys) {
                InfGetValue(path, section, key, value, INF_LINE_LIMIT - 1, nullptr);
                benchmark::DoNotOptimize(value[0]);
                ++lookups;
            }
        }
    }
    state.SetItemsProcessed(lookups);
    state.counters["time_per_lookup"] = benchmark::Counter(
        static_cast<double>(lookups), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["file_kb"] = static_cast<double>(bench::MakeScript(n).size()) / 1024.0;
}

} // namespace

BENCHMARK(BM_CatalogueLookups)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
