// The activity log on the simulated host: a profile without a roaming folder.
#include <gtest/gtest.h>

#include "core/activity_log/activity_log.h"
#include "tests/activity_log/log_folder_sandbox.h"

namespace korvane::activity_log {
namespace {

class ActivityLogSimTest : public testing::LogFolderSandbox {};

TEST_F(ActivityLogSimTest, MissingRoamingFolderLeavesNoPath) {
    std::filesystem::remove_all(roaming());

    EXPECT_EQ(load_log(), std::vector<std::string>{});
    const auto saved = save_log({"a"});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Cannot resolve AppData path");
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

}  // namespace
}  // namespace korvane::activity_log
