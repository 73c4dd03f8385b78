// reg_bench.cpp: the cost of one registry or INI write as the file grows.
//
// A fresh machine's registry is filled with N values (keys of 100 values
// each below HKEY_LOCAL_MACHINE\SOFTWARE\Fill) before the machine is used;
// then RegSetValueExA (a 6-byte text over the same value), RegCreateKeyExA
// (a new subkey each time) and RegDeleteValueA (of a value set outside the
// timed call) are timed one call at a time.  WritePrivateProfileStringA is
// timed the same way on an INI file of N lines.  Each benchmark reports the
// median of its calls (median_us); the goal is at most 20 us at both sizes.
//
// The iteration counts are fixed and small at the large sizes, so that the
// whole program ends in a few minutes even while every write costs
// milliseconds.
#include "w95/kernel/machine.h"

#include <windows.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr char kTestKey[] = "SOFTWARE\\Bench";

// A fresh machine whose registry holds `values` further values, or whose
// C:\BENCH.INI holds `ini_lines` lines; removed when the object goes.
struct FilledMachine {
    std::string root;
    FilledMachine(int values, int ini_lines) {
        char tmpl[] = "/tmp/regbench.XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        root = tmpl;
        std::string machine = root + "/m";
        std::string error;
        if (!w95::Machine::create(machine, w95::MachineOptions{}, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        {
            std::ofstream reg(machine + "/registry.reg", std::ios::binary | std::ios::app);
            for (int i = 0; i < values; ++i) {
                if (i % 100 == 0)
                    reg << "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Fill\\Key" << i / 100 << "]\r\n";
                reg << "\"Value" << i << "\"=\"data " << i << "\"\r\n";
            }
            reg << "\r\n[HKEY_LOCAL_MACHINE\\" << kTestKey << "]\r\n";
        }
        if (ini_lines > 0) {
            std::ofstream ini(machine + "/drive_c/BENCH.INI", std::ios::binary);
            for (int i = 0; i < ini_lines; ++i) {
                if (i % 10 == 0)
                    ini << "[Section" << i / 10 << "]\r\n";
                else
                    ini << "Key" << i << "=value " << i << "\r\n";
            }
        }
        if (!w95::Machine::use(machine, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
    }
    ~FilledMachine() { std::filesystem::remove_all(root); }
    FilledMachine(const FilledMachine&) = delete;
    FilledMachine& operator=(const FilledMachine&) = delete;
};

// Times `call` once per iteration (with `prepare` before it, untimed) and
// reports the median of the calls.
template <typename Prepare, typename Call>
void TimeEach(benchmark::State& state, Prepare prepare, Call call) {
    std::vector<double> samples;
    int i = 0;
    for (auto _ : state) {
        prepare(i);
        auto start = std::chrono::steady_clock::now();
        bool ok = call(i);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
        if (!ok) {
            state.SkipWithError("the call failed");
            return;
        }
        ++i;
    }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    state.counters["median_us"] = samples[samples.size() / 2] * 1e6;
}

HKEY OpenTestKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        std::abort();
    return key;
}

void BM_RegSetValueExA(benchmark::State& state) {
    FilledMachine machine(static_cast<int>(state.range(0)), 0);
    HKEY key = OpenTestKey();
    char data[7];
    TimeEach(
        state, [&](int i) { std::snprintf(data, sizeof data, "v%05d", i % 100000); },
        [&](int) {
            return RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                                  sizeof data) == ERROR_SUCCESS;
        });
    RegCloseKey(key);
}

void BM_RegCreateKeyExA(benchmark::State& state) {
    FilledMachine machine(static_cast<int>(state.range(0)), 0);
    HKEY key = OpenTestKey();
    char name[32];
    TimeEach(
        state, [&](int i) { std::snprintf(name, sizeof name, "Sub%d", i); },
        [&](int) {
            HKEY sub = nullptr;
            DWORD disposition = 0;
            bool ok = RegCreateKeyExA(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                                      &disposition) == ERROR_SUCCESS;
            if (ok)
                RegCloseKey(sub);
            return ok;
        });
    RegCloseKey(key);
}

void BM_RegDeleteValueA(benchmark::State& state) {
    FilledMachine machine(static_cast<int>(state.range(0)), 0);
    HKEY key = OpenTestKey();
    static const char data[] = "gone.";
    TimeEach(
        state,
        [&](int) {
            RegSetValueExA(key, "Doomed", 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                           sizeof data);
        },
        [&](int) { return RegDeleteValueA(key, "Doomed") == ERROR_SUCCESS; });
    RegCloseKey(key);
}

void BM_WritePrivateProfileStringA(benchmark::State& state) {
    int lines = static_cast<int>(state.range(0));
    FilledMachine machine(0, lines);
    char section[32];
    char value[16];
    TimeEach(
        state,
        [&](int i) {
            // A key in the middle of the file, a new value each time.
            std::snprintf(section, sizeof section, "Section%d", lines / 20);
            std::snprintf(value, sizeof value, "v%05d", i % 100000);
        },
        [&](int) { return WritePrivateProfileStringA(section, "Bench", value, "C:\\BENCH.INI"); });
}

#define WRITE_BENCH(fn, small, large)                                                              \
    BENCHMARK(fn)->Arg(small)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);    \
    BENCHMARK(fn)->Arg(large)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond)

WRITE_BENCH(BM_RegSetValueExA, 100, 100000);
WRITE_BENCH(BM_RegCreateKeyExA, 100, 100000);
WRITE_BENCH(BM_RegDeleteValueA, 100, 100000);
WRITE_BENCH(BM_WritePrivateProfileStringA, 10, 10000);

} // namespace

BENCHMARK_MAIN();
