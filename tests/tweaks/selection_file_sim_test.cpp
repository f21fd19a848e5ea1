// Selection files on the simulated host: a pipe or a huge file named as the selection is refused
// at once, never waited on or read.
#include "tweaks/selection_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

namespace korvane::tweaks {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Both files exist and can be opened by their owner, so the refusals come from the kind and the
// size of the file, not from access rights.
TEST(SelectionFileSim, PipeAndHugeFileAreRefusedQuickly) {
    std::random_device device;
    const fs::path folder =
        fs::temp_directory_path() / ("korvane-selection-" + std::to_string(device()) + "-" + std::to_string(device()));
    fs::create_directories(folder);
    const fs::path fifo = folder / "pipe.json";
    // Nothing ever opens the other end, so a plain blocking open for reading would wait here
    // without end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = folder / "huge.json";
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data: 50 times the 1024 KB cap, at almost no cost on disk.
    ASSERT_EQ(::ftruncate(fd, 50 * 1024 * 1024), 0);  // 50 MB, sparse
    ::close(fd);

    const std::pair<fs::path, std::string> cases[] = {
        {fifo, "pipe.json: the file cannot be read: it is a folder, a pipe or a device, not a regular file"},
        {huge, "huge.json: the file is larger than 1024 KB, too large for a selection file"},
    };
    for (const auto& [file, refusal] : cases) {
        SCOPED_TRACE(file.string());
        const auto started = std::chrono::steady_clock::now();
        const auto read = read_selection_file(file, file.filename().string());
        // The second is a generous bound; a refusal that looks only at the file's type and size
        // takes far less.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), refusal);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace korvane::tweaks
