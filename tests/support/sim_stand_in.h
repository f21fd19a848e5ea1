// Simulated host only: a fresh simulated machine whose PowerShell is the real stand-in built
// beside korvane (tools/sim-powershell), for tests of fixed scripts end to end.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/fake_powershell.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::testing {

class SimStandInSandbox : public RegistrySandbox {
protected:
    void SetUp() override {
        RegistrySandbox::SetUp();
        set_environment("KORVANE_SIM_POWERSHELL", stand_in_path().string());
    }
    void TearDown() override {
        unset_environment("KORVANE_SIM_POWERSHELL");
        RegistrySandbox::TearDown();
    }

    static std::filesystem::path stand_in_path() {
        return std::filesystem::path(KORVANE_EXE).parent_path() / "powershell";
    }

    // Makes "powershell" a shell script of this body, for failures the stand-in never shows.
    void use_powershell_script(const std::string& body) const {
        const auto script = sim_root() / "failing-powershell";
        {
            std::ofstream out(script, std::ios::trunc);
            out << "#!/bin/sh\n" << body << "\n";
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        set_environment("KORVANE_SIM_POWERSHELL", script.string());
    }
};

}  // namespace korvane::testing
