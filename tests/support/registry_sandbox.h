// A registry corner of its own for each test: on the simulated host a fresh simulated machine,
// on Windows a unique key under HKCU\Software\KorvaneTests, deleted afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/registry.h"

namespace korvane::testing {

class RegistrySandbox : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // "Software\KorvaneTests\<unique>": the subkey under HKCU that the test may use.
    const std::string& base() const { return base_; }
    // The same key as a definition path: "HKCU:\Software\KorvaneTests\<unique>".
    std::string base_path() const { return "HKCU:\\" + base_; }

    // The value's type and bytes, or the error code when it cannot be read.
    static platform::OsResult<platform::registry::Value> read(platform::registry::Hive hive,
                                                              const std::string& subkey,
                                                              const std::string& name);
    static bool key_exists(platform::registry::Hive hive, const std::string& subkey);

#ifdef KORVANE_SIMULATED_HOST
    const std::filesystem::path& sim_root() const { return root_; }
    // Rewrites machine.json with the given members.
    void write_machine_json(const std::string& json) const;

private:
    std::filesystem::path root_;
#endif

private:
    std::string base_;
};

}  // namespace korvane::testing
