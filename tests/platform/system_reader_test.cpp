// The system reader against the real machine: figures that any working host must satisfy.
#include "platform/system_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/current_process.h"
#include "platform/process.h"
#include "tests/support/fake_powershell.h"

namespace korvane::platform {
namespace {

TEST(SystemReaderTest, MachineFactsAreSane) {
    const ProcessorFacts processors = read_processors();
    EXPECT_GE(processors.logical_count, 1u);
    EXPECT_EQ(processors.logical_count, std::thread::hardware_concurrency());
    ASSERT_TRUE(processors.brand.has_value());
    EXPECT_FALSE(processors.brand->empty());

    const auto memory = read_memory_status();
    ASSERT_TRUE(memory.ok()) << memory.error().message;
    EXPECT_GT(memory->total_bytes, 64ull << 20);
    EXPECT_LE(memory->available_bytes, memory->total_bytes);
    EXPECT_EQ(memory->used_bytes() + memory->available_bytes, memory->total_bytes);

    const auto host = read_host_name();
    ASSERT_TRUE(host.has_value());
    EXPECT_FALSE(host->empty());
    EXPECT_GT(milliseconds_since_boot(), 0u);
    EXPECT_EQ(read_os_version().name, "Windows");
}

TEST(SystemReaderTest, VolumesHaveMountPathsAndSizes) {
    const std::vector<Volume> volumes = read_volumes();
    ASSERT_FALSE(volumes.empty());
    for (const Volume& volume : volumes) {
        SCOPED_TRACE(volume.mount);
        // Stops this test when the path is too short, because the next two lines index into it;
        // "C:\" with its 3 characters is the shortest accepted.
        ASSERT_GE(volume.mount.size(), 3u);
        EXPECT_EQ(volume.mount[1], ':');
        EXPECT_EQ(volume.mount.back(), '\\');
        EXPECT_GT(volume.total_bytes, 0u);
        EXPECT_LE(volume.free_bytes, volume.total_bytes);
    }
}

bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t pid) {
    return std::find(ids.begin(), ids.end(), pid) != ids.end();
}

TEST(SystemReaderTest, ProcessListFollowsProcessesThatStartAndEnd) {
    const testing::FakePowerShell powershell;
    const auto pid_file = std::filesystem::temp_directory_path() /
                          ("korvane-reader-pid-" + std::to_string(current_process_id()));
    // A file left by an earlier run under the same pid would otherwise be read as this child's id.
    std::filesystem::remove(pid_file);
    const std::vector<std::string> args = {"-Command", "fake:pid-file=" + pid_file.string() + "\nfake:sleep=30"};
    auto child = ChildProcess::start("powershell", args);
    ASSERT_TRUE(child.ok()) << child.error().message;
    std::uint32_t child_pid = 0;
    // Waits at most 500 x 20 ms, about 10 seconds. While the file is missing or still empty the
    // extraction leaves child_pid at 0, so the loop tries again.
    for (int attempt = 0; attempt < 500 && child_pid == 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream(pid_file) >> child_pid;
    }
    ASSERT_NE(child_pid, 0u);

    // Listed only once the child has reported its pid, so the snapshot must contain it. Both
    // lookups below search this one snapshot, and their iterators are compared with its end.
    const auto listed = list_processes();
    ASSERT_TRUE(listed.ok()) << listed.error().message;
    const auto find = [&](std::uint32_t pid) {
        return std::find_if(listed->begin(), listed->end(), [&](const RunningProcess& p) { return p.pid == pid; });
    };
    const auto self = find(current_process_id());
    ASSERT_NE(self, listed->end());
    EXPECT_TRUE(self->name.starts_with("korvane_tests")) << self->name;
    EXPECT_TRUE(self->exe_path.ends_with(self->name)) << self->exe_path;
    const auto stand_in = find(child_pid);
    ASSERT_NE(stand_in, listed->end());
    EXPECT_TRUE(stand_in->name.starts_with("powershell")) << stand_in->name;
    EXPECT_TRUE(contains(list_process_ids().value(), child_pid));

    ASSERT_TRUE(child->terminate().ok());
    // The wait has to come before the last listing: termination may not have finished when
    // terminate returns, and on Linux an ended child keeps its pid until its parent collects it.
    ASSERT_TRUE(child->wait().ok());
    EXPECT_FALSE(contains(list_process_ids().value(), child_pid));
    std::filesystem::remove(pid_file);
}

}  // namespace
}  // namespace korvane::platform
