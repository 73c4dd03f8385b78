// clist_bench.cpp: the component check list on a catalogue of 2,000
// components (CLIST_BENCH_COMPONENTS to change it), on the custom page of
// the real resource module in a fresh machine:
//   - repaint: the whole list invalidated and painted at once; every item
//     drawn makes the page recompute both space texts over the level;
//   - page switch: what the custom page does when the wizard comes to it and
//     leaves it again: activation (the list checked against the catalogue,
//     every state saved, the controls refreshed), its display (sizes summed,
//     totals) and the repaint that follows, then Next (the saved states
//     discarded).
// The goal is under 16 ms for each (one frame).
//
//   build/bench/clist_bench
#include "control/globals.h"
#include "resources/resource.h"
#include "script/compont.h"
#include "w95/kernel/machine.h"
#include "wizard/clistbox.h"
#include "wizard/pages.h"
#include "wizard/utils.h"

#include <benchmark/benchmark.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Bench {
    std::string root;
    HWND sheet = nullptr;
    HWND page = nullptr;
    PROPSHEETPAGEA descriptor{};
} g;

// A top level of `count` components, every third one cleared, with sizes.
void BuildCatalogue(int count) {
    Component* last = nullptr;
    for (int i = 0; i < count; ++i) {
        Component* c = static_cast<Component*>(calloc(1, sizeof(Component)));
        std::snprintf(c->Name, sizeof c->Name, "Component %d", i);
        std::snprintf(c->ScriptDesc, sizeof c->ScriptDesc, "Component number %d", i);
        std::snprintf(c->Tip, sizeof c->Tip, "What component %d does.", i);
        c->Size = 4096 * (i % 50 + 1);
        c->InstalledState = i % 3 ? STATE_ON : STATE_OFF;
        if (last)
            AppendSibling(last, c);
        else
            CatalogueRoot = c;
        last = c;
    }
}

bool SetUp(int count) {
    g.root = (fs::temp_directory_path() / ("clist-bench-" + std::to_string(getpid()))).string();
    fs::create_directories(g.root);
    const std::string machine = g.root + "/machine";
    std::string error;
    w95::MachineOptions options;
    if (!w95::Machine::create(machine, options, error) || !w95::Machine::use(machine, &error)) {
        std::fprintf(stderr, "clist_bench: %s\n", error.c_str());
        return false;
    }
    fs::copy_file(W95_RESOURCE_MODULE, machine + "/drive_c/_INSTALL.LOC");
    ResourceModule = LoadLibraryA("C:\\_INSTALL.LOC");
    if (!ResourceModule || LoadRunStrings() != 0) {
        std::fprintf(stderr, "clist_bench: cannot load the resource module\n");
        return false;
    }
    std::strcpy(ProductDrive, "C:\\");
    BuildCatalogue(count);
    g.sheet = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, NULL, NULL,
                              NULL, NULL);
    g.descriptor.dwSize = PROPSHEETPAGEA_V1_SIZE;
    g.descriptor.pszTemplate = MAKEINTRESOURCEA(5);
    g.page = CreateDialogParamA(ResourceModule, MAKEINTRESOURCEA(5), g.sheet, CustomPageProc,
                                reinterpret_cast<LPARAM>(&g.descriptor));
    if (!g.page) {
        std::fprintf(stderr, "clist_bench: the custom page cannot be created\n");
        return false;
    }
    ShowWindow(g.page, SW_SHOW);
    // The list must really draw its items, or there is nothing to measure.
    HWND list = GetDlgItem(g.page, IDC_COMPONENTS);
    InvalidateRect(list, NULL, FALSE);
    UpdateWindow(list);
    if (CatalogueRoot->CheckRect.bottom <= CatalogueRoot->CheckRect.top) {
        std::fprintf(stderr, "clist_bench: the list drew no item\n");
        return false;
    }
    return true;
}

void Notify(UINT code) {
    NMHDR header{g.sheet, 0, code};
    SendMessageA(g.page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

void Repaint() {
    HWND list = GetDlgItem(g.page, IDC_COMPONENTS);
    InvalidateRect(list, NULL, FALSE);
    UpdateWindow(list);
}

void BM_Repaint(benchmark::State& state) {
    for (auto _ : state)
        Repaint();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

void BM_PageSwitch(benchmark::State& state) {
    for (auto _ : state) {
        Notify(PSN_SETACTIVE);
        SendMessageA(g.page, WM_SHOWWINDOW, TRUE, 0);
        Repaint();
        Notify(PSN_WIZNEXT);
    }
}
BENCHMARK(BM_PageSwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const char* wanted = std::getenv("CLIST_BENCH_COMPONENTS");
    const int count = wanted ? std::atoi(wanted) : 2000;
    if (!SetUp(count > 0 ? count : 2000))
        return 1;
    std::printf("check list of %d components; goal: under 16 ms per repaint and per page switch\n",
                count);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyWindow(g.page);
    DestroyWindow(g.sheet);
    FreeCatalogue(&CatalogueRoot);
    FreeLibrary(ResourceModule);
    fs::remove_all(g.root);
    return 0;
}
