// profile_bench.cpp: the cost of one private-profile look-up in a large script.
//
// A setup.inf of 8,000 component sections is read one key at a time with
// GetPrivateProfileStringA, as the setup engine does many times per file.
// The look-up must stay cheap while still noticing a change that another
// process makes to the file; BM_InMemoryHashLookup is the floor to compare
// with (a hash map look-up of the same key), and BM_LookupAfterEachChange
// the cost when the file changed before every look-up.
#include "w95/kernel/machine.h"

#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

namespace {

constexpr int kComponents = 8000;

std::string MakeScript(int n) {
    std::string s = "[version]\r\nSignature=\"$CHICAGO$\"\r\n\r\n[Optional Components]\r\n";
    for (int i = 0; i < n; ++i)
        s += "Component " + std::to_string(i) + "\r\n";
    for (int i = 0; i < n; ++i) {
        std::string c = std::to_string(i);
        s += "\r\n[Component " + c + "]\r\n";
        s += "OptionDesc=%Desc" + c + "%\r\n";
        s += "Tip=%Tip" + c + "%\r\n";
        s += "CopyFiles=Files" + c + ",Shared.Files\r\n";
        s += "AddReg=Reg" + c + "\r\n";
        s += "Type=" + std::to_string(1 << (i % 8)) + "\r\n";
    }
    s += "\r\n[Strings]\r\n";
    for (int i = 0; i < n; ++i)
        s += "Desc" + std::to_string(i) + "=\"Display utility number " + std::to_string(i) +
             "\"\r\n";
    return s;
}

// One machine holding C:\SETUP\SETUP.INF, kept for the whole run.
struct BenchMachine {
    std::string root;
    std::string host_script;
    BenchMachine() {
        char tmpl[] = "/tmp/profilebench.XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        root = tmpl;
        std::string error;
        if (!w95::Machine::create(root + "/m", w95::MachineOptions{}, error) ||
            !w95::Machine::use(root + "/m", &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        std::filesystem::create_directories(root + "/m/drive_c/SETUP");
        host_script = root + "/m/drive_c/SETUP/SETUP.INF";
        std::ofstream(host_script, std::ios::binary) << MakeScript(kComponents);
    }
    ~BenchMachine() { std::filesystem::remove_all(root); }
};

BenchMachine& Machine() {
    static BenchMachine machine;
    return machine;
}

const char kPath[] = "C:\\SETUP\\SETUP.INF";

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
    BenchMachine& machine = Machine();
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
