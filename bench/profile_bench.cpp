// profile_bench.cpp: the cost of one private-profile look-up in a large script.
//
// A setup.inf of 8,000 component sections (bench_script.h) is read one key
// at a time with GetPrivateProfileStringA, as the setup engine does many
// times per file.
// The look-up must stay cheap while still noticing a change that another
// process makes to the file; BM_InMemoryHashLookup is the floor to compare
// with (a hash map look-up of the same key), and BM_LookupAfterEachChange
// the cost when the file changed before every look-up.
#include "bench_script.h"

#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

namespace {

constexpr int kComponents = 8000;

bench::ScriptMachine& Machine() {
    static bench::ScriptMachine machine(kComponents);
    return machine;
}

const char* const kPath = bench::kScriptPath;

void BM_GetPrivateProfileString(benchmark::State& state) {
    Machine();
    char value[256];
    char section[64];
    int i = 0;
    for (auto _ : state) {
        std::snprintf(section, sizeof section, "Component %d", i);
        i = (i + 7919) % kComponents;
        GetPrivateProfileStringA(section, "CopyFiles", "", value, sizeof value, kPath);
        benchmark::DoNotOptimize(value[0]);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_InMemoryHashLookup(benchmark::State& state) {
    std::unordered_map<std::string, std::string> values;
    for (int i = 0; i < kComponents; ++i)
        values["component " + std::to_string(i) + "\ncopyfiles"] =
            "Files" + std::to_string(i) + ",Shared.Files";
    char key[64];
    char value[256];
    int i = 0;
    for (auto _ : state) {
        std::snprintf(key, sizeof key, "component %d\ncopyfiles", i);
        i = (i + 7919) % kComponents;
        auto it = values.find(key);
        std::snprintf(value, sizeof value, "%s", it->second.c_str());
        benchmark::DoNotOptimize(value[0]);
    }
    state.SetItemsProcessed(state.iterations());
}

// Another writer changed the file (same size, new time) before each look-up:
// every look-up must read and parse the file again.
void BM_LookupAfterEachChange(benchmark::State& state) {
    bench::ScriptMachine& machine = Machine();
    char value[256];
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        struct timespec times[2] = {{1000000000 + round, 0}, {1000000000 + round, 0}};
        ++round;
        utimensat(AT_FDCWD, machine.host_script.c_str(), times, 0);
        state.ResumeTiming();
        GetPrivateProfileStringA("Component 17", "CopyFiles", "", value, sizeof value, kPath);
        benchmark::DoNotOptimize(value[0]);
    }
}

} // namespace

BENCHMARK(BM_GetPrivateProfileString);
BENCHMARK(BM_InMemoryHashLookup);
BENCHMARK(BM_LookupAfterEachChange)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
