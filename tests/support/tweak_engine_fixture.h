// A registry sandbox with the PowerShell stand-in, and tweak ids unique to the test whose
// applied-state values are removed afterwards (under Wine they live in the real HKCU).
#pragma once

#include <string>
#include <vector>

#include "tests/support/fake_powershell.h"
#include "tests/support/registry_sandbox.h"
#include "tweaks/records.h"

namespace korvane::testing {

class TweakEngineTest : public RegistrySandbox {
protected:
    void TearDown() override;

    // A tweak id unique to this test.
    std::string id(const std::string& name);
    // A RegEntry under the test's own key.
    tweaks::RegEntry entry(const std::string& name, const std::string& value, const std::string& type = "DWord",
                           const std::string& original = "<RemoveEntry>") const;
    // The DWORD stored under the test's key, if any.
    std::optional<std::uint32_t> dword(const std::string& subkey, const std::string& name) const;

    FakePowerShell powershell_;

private:
    std::vector<std::string> ids_;
};

}  // namespace korvane::testing
