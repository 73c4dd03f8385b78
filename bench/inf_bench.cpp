// inf_bench.cpp: the cost of one setup.inf key look-up as the script grows.
//
// A generated setup.inf holds N component sections of twelve keys each (with
// [Strings] references, as real scripts have) and a [Strings] section of N
// entries.  One pass reads all twelve keys of every component with
// InfGetValue, as building the component catalogue does.  The time per
// look-up should depend on the length of the section read, not on N.
#include "script/inf.h"
#include "w95/kernel/machine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kKeys[12] = {"OptionDesc", "Tip",          "Parent",  "CopyFiles",
                               "DelFiles",   "UpdateInis",   "ProgramGroups", "AddReg",
                               "DelReg",     "Uninstall",    "Execute", "Type"};

std::string MakeScript(int n) {
    std::string s = "[version]\r\nSignature=\"$CHICAGO$\"\r\n\r\n[Optional Components]\r\n";
    for (int i = 0; i < n; ++i)
        s += "Component " + std::to_string(i) + "\r\n";
    for (int i = 0; i < n; ++i) {
        std::string c = std::to_string(i);
        s += "\r\n[Component " + c + "]\r\n";
        s += "OptionDesc=%Desc" + c + "%\r\n";
        s += "Tip=%Tip" + c + "%\r\n";
        s += "Parent=Component " + std::to_string(i / 10) + "\r\n";
        s += "CopyFiles=Files" + c + ",Shared.Files\r\n";
        s += "DelFiles=Old" + c + "\r\n";
        s += "UpdateInis=Inis" + c + "\r\n";
        s += "ProgramGroups=Groups" + c + "\r\n";
        s += "AddReg=Reg" + c + "\r\n";
        s += "DelReg=UnReg" + c + "\r\n";
        s += "Uninstall=Files" + c + "\r\n";
        s += "Execute=tools\\setup" + c + ".exe /q\r\n";
        s += "Type=" + std::to_string(1 << (i % 8)) + "\r\n";
    }
    s += "\r\n[Strings]\r\n";
    for (int i = 0; i < n; ++i) {
        std::string c = std::to_string(i);
        s += "Desc" + c + "=\"Display utility number " + c + "\"\r\n";
        s += "Tip" + c + "=\"What utility " + c + " does for your display board.\"\r\n";
    }
    return s;
}

// One machine per script size, kept for the whole run.
struct BenchMachine {
    std::string root;
    explicit BenchMachine(int n) {
        char tmpl[] = "/tmp/infbench.XXXXXX";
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
        std::ofstream(root + "/m/drive_c/SETUP/SETUP.INF", std::ios::binary) << MakeScript(n);
    }
    ~BenchMachine() { std::filesystem::remove_all(root); }
};

void BM_CatalogueLookups(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    BenchMachine machine(n);
    const char* path = "C:\\SETUP\\SETUP.INF";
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
    state.counters["file_kb"] = static_cast<double>(MakeScript(n).size()) / 1024.0;
}

} // namespace

BENCHMARK(BM_CatalogueLookups)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
