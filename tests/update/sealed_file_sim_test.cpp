// What a new seal does with the folders earlier seals left under the updates folder, on a fresh
// simulated machine.
#include "platform/sealed_file.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "platform/detached_process.h"
#include "platform/sim/sim_root.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

class SealedFileSimTest : public testing::RegistrySandbox {
protected:
    static fs::path updates() { return sim::sim_root() / "ProgramData/Korvane/updates"; }
    static std::set<std::string> left() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(updates())) names.insert(entry.path().filename().string());
        return names;
    }
    static SealedFile seal() {
        auto sealed = SealedFile::create("korvane-update", "#!/bin/sh\nexit 0\n");
        EXPECT_TRUE(sealed) << sealed.error().message;
        return std::move(sealed).value();
    }
    static std::string name_of(const SealedFile& sealed) { return sealed.folder().filename().string(); }
};

TEST_F(SealedFileSimTest, ANewSealRemovesTheFoldersEarlierOnesLeftWithoutFollowingLinks) {
    // Something of the user's that links inside a left folder must not reach.
    const fs::path outside = sim::sim_root() / "Users/Me/keep";
    fs::create_directories(outside);
    std::ofstream(outside / "precious") << "mine";

    fs::path earlier;
    {
        SealedFile first = seal();
        earlier = first.folder();
    }
    // As an installer still running at its time-out leaves it: files, a folder, links out.
    fs::create_directories(earlier / "plugins/deeper");
    std::ofstream(earlier / "plugins/deeper/setup.log") << "log";
    fs::create_directory_symlink(outside, earlier / "linked-folder");
    fs::create_symlink(outside / "precious", earlier / "plugins/linked-file");
    // A link in the updates folder itself, to a folder outside, is not one of the seals' folders.
    fs::create_directory_symlink(outside, updates() / "0123456789abcdef0123456789abcdef");

    SealedFile next = seal();
    EXPECT_EQ(left(), (std::set<std::string>{name_of(next), "0123456789abcdef0123456789abcdef"}));
    EXPECT_TRUE(fs::exists(outside / "precious"));
}

TEST_F(SealedFileSimTest, AFolderStillInUseStays) {
    SealedFile held = seal();
    fs::path worked_in;
    {
        SealedFile dropped = seal();
        worked_in = dropped.folder();
    }
    // A program started from a seal's folder that runs on after the seal was let go.
    fs::create_directories(worked_in);
    const std::string arguments[] = {"30"};
    auto program = DetachedProcess::start("/bin/sleep", arguments, worked_in);
    ASSERT_TRUE(program) << program.error().message;

    SealedFile next = seal();
    EXPECT_EQ(left(), (std::set<std::string>{name_of(held), worked_in.filename().string(), name_of(next)}));
    EXPECT_TRUE(fs::exists(held.path()));

    // Once the program has ended, the folder goes with the next seal.
    ::kill(static_cast<pid_t>(program->id()), SIGKILL);
    for (int tries = 0; tries < 500; ++tries) {
        auto ended = program->try_wait();
        ASSERT_TRUE(ended);
        if (ended->has_value()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SealedFile last = seal();
    EXPECT_EQ(left(), (std::set<std::string>{name_of(held), name_of(next), name_of(last)}));
}

}  // namespace
}  // namespace korvane::platform
