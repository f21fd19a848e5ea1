// `korvane apply --from` against files no selection is: a text nested past any selection's depth,
// a file far past the size a selection can have, and a FIFO that nobody writes. Each is refused
// with its reason, without waiting on the FIFO and without reading the file into memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/registry_sandbox.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
    int exit_code = -1;
    std::string err;
    long max_rss_kib = 0;
    bool ended = false;
};

// Runs `korvane apply --from <file>` with no standard input; ends it when it has not finished
// within `limit` (a FIFO that blocks the reader would never let it finish).
Outcome apply_from(const fs::path& file, const fs::path& folder, std::chrono::seconds limit) {
    const fs::path err_file = folder / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int none = ::open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(none, 1);
        dup2(err, 2);
        execl(KORVANE_EXE, KORVANE_EXE, "apply", "--from", file.c_str(), "--yes", static_cast<char*>(nullptr));
        _exit(127);
    }
    Outcome run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage{};
    while (true) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) {
            run.ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.max_rss_kib = usage.ru_maxrss;
    std::stringstream text;
    text << std::ifstream(err_file).rdbuf();
    run.err = text.str();
    return run;
}

class ApplyLimitsTest : public RegistrySandbox {};

TEST_F(ApplyLimitsTest, FilesNoSelectionIsAreRefusedWithoutReadingThemWhole) {
    const fs::path folder = sim_root() / "inputs";
    fs::create_directories(folder);
    const fs::path deep = folder / "deep.json";
    std::ofstream(deep) << std::string(100 * 1024, '[');
    const fs::path huge = folder / "huge.json";
    {
        std::ofstream out(huge, std::ios::binary);
        const std::string block(1024 * 1024, ' ');
        for (int i = 0; i < 50; ++i) out << block;
    }
    const fs::path fifo = folder / "pipe.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // What the program takes to refuse a small file: the bound below is above it, since the
    // sanitizers' shadow memory makes the program itself several times larger.
    const fs::path small = folder / "small.json";
    std::ofstream(small) << "{}";
    const Outcome baseline = apply_from(small, folder, 20s);
    ASSERT_TRUE(baseline.ended);
    ASSERT_EQ(baseline.exit_code, 2) << baseline.err;

    const struct {
        fs::path file;
        const char* reason;
    } cases[] = {
        {deep, "nest more than"},
        {huge, "larger than"},
        {fifo, "not a regular file"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.file.filename().string());
        const Outcome run = apply_from(each.file, folder, 20s);
        ASSERT_TRUE(run.ended) << "still running after 20 s: " << run.err;
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_NE(run.err.find(each.reason), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Nothing was applied."), std::string::npos) << run.err;
        // A 50 MB file read whole, or a parse of 100,000 levels, would show far above the small file.
        EXPECT_LT(run.max_rss_kib, baseline.max_rss_kib + 24 * 1024) << run.err;
    }
}

}  // namespace
}  // namespace korvane::testing
