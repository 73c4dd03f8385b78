// bench_script.h: what the script benchmarks share: a generated setup.inf of
// N component sections of twelve keys each (with [Strings] references, as
// real scripts have), and a fresh machine that holds it as
// C:\SETUP\SETUP.INF for as long as the object lives.
#pragma once

#include "w95/kernel/machine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

inline std::string MakeScript(int n) {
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

// The script's Windows path inside the machine.
inline constexpr char kScriptPath[] = "C:\\SETUP\\SETUP.INF";

struct ScriptMachine {
    std::string root;
    std::string host_script; // the script's host file
    explicit ScriptMachine(int components) {
        char tmpl[] = "/tmp/scriptbench.XXXXXX";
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
        std::ofstream(host_script, std::ios::binary) << MakeScript(components);
    }
    ~ScriptMachine() { std::filesystem::remove_all(root); }
    ScriptMachine(const ScriptMachine&) = delete;
    ScriptMachine& operator=(const ScriptMachine&) = delete;
};

} // namespace bench
