/*
 * Gives each test a randomly named key path in SetUp and clears it away in TearDown. On the
 * simulated host the machine is a temporary folder announced through KORVANE_SIM_ROOT, and
 * removing that folder is the whole clean-up; elsewhere the key tree itself is deleted. The lookup
 * helpers open the key afresh on each call.
 */
#include "tests/support/registry_sandbox.h"

#include <cstdlib>
#include <fstream>
#include <random>

#ifdef KORVANE_SIMULATED_HOST
#include <unistd.h>
#endif

namespace korvane::testing {
namespace reg = platform::registry;

namespace {
std::string unique_name() {
    std::random_device device;
    return std::to_string(device()) + "_" + std::to_string(device());
}
}  // namespace

void RegistrySandbox::SetUp() {
    base_ = "Software\\KorvaneTests\\" + unique_name();
#ifdef KORVANE_SIMULATED_HOST
    root_ = std::filesystem::temp_directory_path() / ("korvane-test-" + unique_name());
    std::filesystem::create_directories(root_);
    ::setenv("KORVANE_SIM_ROOT", root_.c_str(), 1);
#endif
}

void RegistrySandbox::TearDown() {
#ifdef KORVANE_SIMULATED_HOST
    std::error_code ignored;
    // The error_code overload reports failure without throwing, so a folder that cannot be removed
    // does not fail the test.
    std::filesystem::remove_all(root_, ignored);
#else
    (void)reg::delete_key_tree(reg::Hive::CurrentUser, base_);
#endif
}

platform::OsResult<reg::Value> RegistrySandbox::read(reg::Hive hive, const std::string& subkey,
                                                     const std::string& name) {
    auto key = reg::Key::open(hive, subkey, reg::Access::Read);
    if (!key) return fail(key.error());
    return key->query_value(name);
}

bool RegistrySandbox::key_exists(reg::Hive hive, const std::string& subkey) {
    // Any failure to open the key for reading counts as absent.
    return reg::Key::open(hive, subkey, reg::Access::Read).ok();
}

#ifdef KORVANE_SIMULATED_HOST
void RegistrySandbox::write_machine_json(const std::string& json) const {
    std::ofstream(root_ / "machine.json", std::ios::trunc) << json;
}
#endif

}  // namespace korvane::testing
