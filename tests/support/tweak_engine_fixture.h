// A registry sandbox with the PowerShell stand-in, a stand-in for the desktop session, and tweak
// ids unique to the test whose applied-state values are removed afterwards (under Wine they live
// in the real HKCU).
#pragma once

#include <string>
#include <vector>

#include "tests/support/fake_powershell.h"
#include "tests/support/registry_sandbox.h"
#include "tweaks/records.h"
#include "tweaks/tweak_procedures.h"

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

    // The engine's view of the desktop session, in place of the machine's: no test restarts the
    // real shell. Each restart is counted and answers `restart_answer_`; the session's users are
    // `session_users_` (one account, signed in and running the program, unless a test says so).
    int explorer_restarts_ = 0;
    Result<void, std::string> restart_answer_;
    std::optional<platform::SessionUsers> session_users_ = platform::SessionUsers{"PC\\Me", "PC\\Me", true, {}};

private:
    std::vector<std::string> ids_;
    tweaks::ScopedSessionHooks session_{tweaks::SessionHooks{
        [this]() -> Result<void, std::string> {
            ++explorer_restarts_;
            return restart_answer_;
        },
        [this] { return session_users_; },
    }};
};

}  // namespace korvane::testing
