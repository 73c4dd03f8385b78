// copy_bench.cpp: the throughput of the file phase.  A generated
// distribution (by default 5,000 files, 200 MB in all, mixed sizes, one file
// in ten SZDD-compressed with mscompress) is installed unattended into a
// fresh machine by the copy walk (CopyAllFiles: the version-checked install
// of every file, expanding the compressed ones), and the same bytes are
// copied with a plain `cp -r` to the same disk in the same run.  Both times
// and their ratio are printed; the goal is a ratio of at most 1.3.
//
// A script cannot list 5,000 files ([SourceDisksFiles] is read up to 12,000
// bytes), so the plan is made here as the plan builder makes it: one disk,
// one entry per file, ten destination folders below the product directory.
//
//   COPY_BENCH_FILES=500 COPY_BENCH_MB=20 build/bench/copy_bench   # smaller
//   COPY_BENCH_DIR=/tmp/cb build/bench/copy_bench   # keep the distribution there
//                                                   # and use it again next time
#include "control/globals.h"
#include "engine/filecopy.h"
#include "w95/kernel/machine.h"
#include "w95/kernel/path.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 10;

struct Setup {
    std::string root;               // host scratch directory
    std::string source;             // host folder of the distribution (drive D:)
    std::vector<std::string> names; // plain names, folder by folder
    std::vector<int> folders;       // the folder of each file
    unsigned long long bytes = 0;
    double install_seconds = 0;
    double copy_seconds = 0;
    double install_cpu = 0; // user + system time of this process during the install
    double copy_cpu = 0;    // the same of the cp process
};

Setup g;

// User plus system time so far of this process, or of its finished children.
double CpuSeconds(int who) {
    struct rusage usage;
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Mixed sizes: most files small, a few large, summing to about `total`.
void MakeDistribution(int files, unsigned long long total) {
    std::mt19937 random(42);
    std::vector<double> weights(files);
    double sum = 0;
    for (double& w : weights) {
        std::uniform_real_distribution<double> u(0.0, 1.0);
        double x = u(random);
        w = x < 0.9 ? 1.0 + 10 * x : 200.0 * x; // a long tail of large files
        sum += w;
    }
    std::string words = "display board resolution colour depth refresh monitor viewer ";
    std::vector<std::string> compress;
    for (int i = 0; i < files; ++i) {
        int folder = i % kFolders;
        char name[16];
        std::snprintf(name, sizeof name, "F%05d.DAT", i);
        std::string dir = g.source + "/D" + std::to_string(folder);
        fs::create_directories(dir);
        size_t size = static_cast<size_t>(total * weights[i] / sum) + 1;
        std::string content(size, '\0');
        if (i % 10 == 0) {
            for (size_t k = 0; k < size; ++k)
                content[k] = words[(k * 7 + i) % words.size()];
        } else {
            for (size_t k = 0; k < size; k += 4) {
                uint32_t r = random();
                std::memcpy(&content[k], &r, std::min<size_t>(4, size - k));
            }
        }
        std::ofstream(dir + "/" + name, std::ios::binary).write(content.data(), size);
        if (i % 10 == 0)
            compress.push_back(dir + "/" + name);
        g.names.push_back(name);
        g.folders.push_back(folder);
        g.bytes += size;
    }
    // mscompress writes NAME.DAT_; the disk holds NAME.DA_.
    for (size_t at = 0; at < compress.size(); at += 200) {
        std::string command = "mscompress";
        for (size_t k = at; k < compress.size() && k < at + 200; ++k)
            command += " '" + compress[k] + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "copy_bench: mscompress failed; files stay plain\n");
            return;
        }
    }
    for (const std::string& plain : compress) {
        fs::rename(plain + "_", plain.substr(0, plain.size() - 1) + "_");
        fs::remove(plain);
    }
}

SourceDisk* MakePlan() {
    SourceDisk* disk = static_cast<SourceDisk*>(std::calloc(1, sizeof(SourceDisk)));
    disk->number = 1;
    std::snprintf(disk->path, sizeof disk->path, "D:\\");
    CopyEntry** link = &disk->files;
    for (size_t i = 0; i < g.names.size(); ++i) {
        CopyEntry* e = static_cast<CopyEntry*>(std::calloc(1, sizeof(CopyEntry)));
        e->install = 1;
        e->disk = disk;
        std::snprintf(e->name, sizeof e->name, "%s", g.names[i].c_str());
        std::snprintf(e->destDir, sizeof e->destDir, "D%d", g.folders[i]);
        std::snprintf(e->subDir, sizeof e->subDir, "\\D%d", g.folders[i]);
        *link = e;
        link = &e->next;
    }
    return disk;
}

void BM_InstallDistribution(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::string machine = g.root + "/machine";
        fs::remove_all(machine);
        w95::MachineOptions options;
        options.drives['D'] = g.source;
        std::string error;
        if (!w95::Machine::create(machine, options, error) || !w95::Machine::use(machine, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        w95::set_current_directory("C:\\");
        std::snprintf(ProductDir, sizeof ProductDir, "C:\\BENCH");
        SourceDisk* plan = MakePlan();
        FileTotal = static_cast<WORD>(g.names.size());
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        double cpu = CpuSeconds(RUSAGE_SELF);
        int status = CopyAllFiles(plan, NULL);
        g.install_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g.install_cpu = CpuSeconds(RUSAGE_SELF) - cpu;
        if (status != 0)
            state.SkipWithError(("copy walk failed with " + std::to_string(status)).c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(g.bytes) * state.iterations());
}

void BM_PlainCopy(benchmark::State& state) {
    for (auto _ : state) {
        std::string target = g.root + "/machine/drive_c/CPCOPY";
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        double cpu = CpuSeconds(RUSAGE_CHILDREN);
        int status = std::system(("cp -r '" + g.source + "' '" + target + "'").c_str());
        g.copy_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g.copy_cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu;
        if (status != 0)
            state.SkipWithError("cp -r failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(g.bytes) * state.iterations());
}

BENCHMARK(BM_InstallDistribution)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// A distribution kept in COPY_BENCH_DIR by an earlier run of the same size:
// its names and byte count are taken from the disk.
bool ReuseDistribution(int files, int megabytes) {
    std::ifstream marker(g.root + "/made");
    int made_files = 0, made_megabytes = 0;
    if (!(marker >> made_files >> made_megabytes) || made_files != files ||
        made_megabytes != megabytes)
        return false;
    for (int i = 0; i < files; ++i) {
        int folder = i % kFolders;
        char name[16];
        std::snprintf(name, sizeof name, "F%05d.DAT", i);
        std::string dir = g.source + "/D" + std::to_string(folder) + "/";
        std::error_code ec;
        auto size = fs::file_size(dir + name, ec);
        if (ec) {
            // A compressed file: the SZDD header holds the expanded length.
            std::string packed = name;
            packed.back() = '_';
            unsigned char header[14] = {};
            std::ifstream in(dir + packed, std::ios::binary);
            if (!in.read(reinterpret_cast<char*>(header), sizeof header))
                return false;
            size = header[10] | header[11] << 8 | header[12] << 16 |
                   static_cast<uintmax_t>(header[13]) << 24;
        }
        g.names.push_back(name);
        g.folders.push_back(folder);
        g.bytes += size;
    }
    return true;
}

int main(int argc, char** argv) {
    const int files = EnvInt("COPY_BENCH_FILES", 5000);
    const int megabytes = EnvInt("COPY_BENCH_MB", 200);
    const char* keep = std::getenv("COPY_BENCH_DIR");
    if (keep && *keep) {
        g.root = keep;
        fs::create_directories(g.root);
    } else {
        char pattern[] = "/tmp/copybench.XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        g.root = pattern;
    }
    g.source = g.root + "/dist";
    if (!keep || !*keep || !ReuseDistribution(files, megabytes)) {
        g.names.clear();
        g.folders.clear();
        g.bytes = 0;
        fs::remove_all(g.source);
        fs::remove(g.root + "/made");
        MakeDistribution(files, static_cast<unsigned long long>(megabytes) << 20);
        if (keep && *keep)
            std::ofstream(g.root + "/made") << files << ' ' << megabytes << '\n';
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%zu files, %.1f MB: install %.2f s, cp -r %.2f s, ratio %.2f (goal <= 1.30)\n",
                g.names.size(), g.bytes / 1048576.0, g.install_seconds, g.copy_seconds,
                g.copy_seconds > 0 ? g.install_seconds / g.copy_seconds : 0.0);
    // On a busy machine the wall times follow the processor time each side got.
    std::printf("processor time (user + system): install %.2f s, cp -r %.2f s\n", g.install_cpu,
                g.copy_cpu);
    if (keep && *keep)
        fs::remove_all(g.root + "/machine");
    else
        fs::remove_all(g.root);
    return 0;
}
