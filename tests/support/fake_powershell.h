// Points the PowerShell runner at the test stand-in (tests/programs/fake_powershell) and reads
// the journal in which it records every run: {"args": [...], "script": "..."} per line, with
// the script as its caller gave it (the runner's encoding line taken off).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/bridge/json.h"

namespace korvane::testing {

class FakePowerShell {
public:
    FakePowerShell();
    ~FakePowerShell();
    FakePowerShell(const FakePowerShell&) = delete;
    FakePowerShell& operator=(const FakePowerShell&) = delete;

    std::vector<Json> runs() const;
    std::vector<std::string> scripts() const;

private:
    std::filesystem::path journal_;
};

// The stand-in program's path (on Windows, powershell.exe beside the test program).
std::string fake_powershell_path();

void set_environment(const char* name, const std::string& value);
void unset_environment(const char* name);

}  // namespace korvane::testing
