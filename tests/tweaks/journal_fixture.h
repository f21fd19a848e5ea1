// The tweak engine's sandbox with a data folder of its own, where the change journal lives: on the
// simulated host a fresh simulated machine; on Windows the real %ProgramData%\Korvane, with an
// existing one moved aside and put back.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine_data.h"
#include "tests/support/tweak_engine_fixture.h"
#include "tweaks/journal.h"

namespace korvane::testing {

class JournalTest : public TweakEngineTest {
protected:
    void SetUp() override {
        TweakEngineTest::SetUp();
        const auto made = platform::machine_data_folder();
        ASSERT_TRUE(made.ok()) << made.error().message;
        folder_ = *made;
#ifndef KORVANE_SIMULATED_HOST
        backup_ = folder_.parent_path() / "Korvane.tests-backup";
        if (std::filesystem::exists(folder_)) {
            ASSERT_FALSE(std::filesystem::exists(backup_)) << "left by an interrupted run";
            std::filesystem::rename(folder_, backup_);
            moved_aside_ = true;
        }
#endif
    }

    void TearDown() override {
        // First: it drops the test's journal records, which would make the folder again.
        TweakEngineTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
#ifndef KORVANE_SIMULATED_HOST
        if (moved_aside_) std::filesystem::rename(backup_, folder_, ignored);
#endif
    }

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path journal_file() const { return folder_ / std::string(tweaks::journal::kFileName); }

    void write_journal_file(const std::string& bytes) const {
        std::filesystem::create_directories(folder_);
        std::ofstream(journal_file(), std::ios::binary | std::ios::trunc) << bytes;
    }

    static std::string file_bytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // The files a damaged journal was set aside as.
    std::vector<std::filesystem::path> set_aside_files() const {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
            if (entry.path().filename().string().starts_with(tweaks::journal::kDamagedPrefix)) found.push_back(entry.path());
        }
        return found;
    }

private:
    std::filesystem::path folder_;
#ifndef KORVANE_SIMULATED_HOST
    std::filesystem::path backup_;
    bool moved_aside_ = false;
#endif
};

}  // namespace korvane::testing
