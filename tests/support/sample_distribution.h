// sample_distribution.h: a fresh machine with the built two-disk sample
// distribution in drive D: (D:\DISK1, D:\DISK2, as the build lays them out),
// the sample's display adapter, headless programs and a clock ten times as
// fast as the host's (the wizard's page timers and the waits for follow-up
// programs take a tenth of the time).  For suites that run the setup program
// end to end; the including target defines SAMPLE_DIST.
#pragma once

#include "test_machine.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

class SampleDistributionTest : public MachineTest {
  protected:
    void Configure(w95::MachineOptions& options) override {
        options.adapter = "Korvex Phantom 3D 7000 PCI";
        options.drives['D'] = Scratch("dist");
        options.clock_speed = 10;
    }
    void SetUp() override {
        MachineTest::SetUp();
        setenv("W95_DISPLAY", "none", 1); // the programs started run headless
        dist_ = Scratch("dist");
        for (const char* disk : {"DISK1", "DISK2"})
            std::filesystem::copy(std::string(SAMPLE_DIST) + "/" + disk, dist_ + "/" + disk,
                                  std::filesystem::copy_options::recursive);
        script_dir_ = Scratch("script");
    }
    void TearDown() override {
        unsetenv("W95_DISPLAY");
        MachineTest::TearDown();
    }

    std::string dist_;       // host folder of drive D:
    std::string script_dir_; // host folder for automation scripts and output
};

} // namespace testing_support
