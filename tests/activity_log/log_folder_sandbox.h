// A Korvane folder of its own for each test: on the simulated host a fresh simulated machine; on
// Windows the real roaming folder, with an existing Korvane folder moved aside and put back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/known_folders.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::testing {

class LogFolderSandbox : public RegistrySandbox {
protected:
    void SetUp() override {
        RegistrySandbox::SetUp();
        const auto roaming = platform::roaming_app_data_folder();
        ASSERT_TRUE(roaming.ok()) << roaming.error().message;
        roaming_ = *roaming;
        folder_ = roaming_ / "Korvane";
#ifndef KORVANE_SIMULATED_HOST
        backup_ = roaming_ / "Korvane.tests-backup";
        if (std::filesystem::exists(folder_)) {
            ASSERT_FALSE(std::filesystem::exists(backup_)) << "left by an interrupted run";
            std::filesystem::rename(folder_, backup_);
            moved_aside_ = true;
        }
#endif
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
#ifndef KORVANE_SIMULATED_HOST
        if (moved_aside_) std::filesystem::rename(backup_, folder_, ignored);
#endif
        RegistrySandbox::TearDown();
    }

    const std::filesystem::path& roaming() const { return roaming_; }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path log_file() const { return folder_ / "audit-log.json"; }

    void write_log_file(std::string_view bytes) const {
        std::filesystem::create_directories(folder_);
        std::ofstream(log_file(), std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string log_file_bytes() const {
        std::ifstream in(log_file(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // The names in the Korvane folder, to catch leftover temporary files. The simulated host's
    // lock file stays there by design and is left out.
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            std::string name = entry.path().filename().string();
            if (name != "audit-log.lock") names.push_back(std::move(name));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path roaming_;
    std::filesystem::path folder_;
#ifndef KORVANE_SIMULATED_HOST
    std::filesystem::path backup_;
    bool moved_aside_ = false;
#endif
};

}  // namespace korvane::testing
