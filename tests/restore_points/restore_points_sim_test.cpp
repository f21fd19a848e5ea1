// Restore points end to end on the simulated host: the commands, the runner and the simulated
// machine's PowerShell stand-in, whose points are copies of the simulated registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/registry.h"
#include "platform/utf16.h"
#include "tests/support/command_call.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::services::restore_points {
namespace {

namespace reg = platform::registry;

const std::string kNoPoints = "No restore points returned. Make sure Korvane is running as Administrator.";

class RestorePointsSimTest : public testing::RegistrySandbox {
protected:
    void SetUp() override {
        RegistrySandbox::SetUp();
        testing::set_environment("KORVANE_SIM_POWERSHELL",
                                 (std::filesystem::path(KORVANE_EXE).parent_path() / "powershell").string());
    }
    void TearDown() override {
        testing::unset_environment("KORVANE_SIM_POWERSHELL");
        RegistrySandbox::TearDown();
    }

    // Gives the stand-in's point `seq` another description, as Windows would hold it.
    void describe_point(std::uint32_t seq, const std::string& description) const {
        const auto index_path = sim_root() / "RestorePoints" / "index.json";
        Json index = Json::parse(std::ifstream(index_path));
        for (Json& point : index) {
            if (point.at("seq") == seq) point["description"] = description;
        }
        std::ofstream(index_path, std::ios::trunc) << index.dump();
    }

    void set_text(const std::string& name, const std::string& text) {
        auto key = reg::Key::create(reg::Hive::CurrentUser, base(), reg::Access::All);
        ASSERT_TRUE(key.ok());
        ASSERT_TRUE(key->set_value(name, reg::type::kSz, platform::reg_sz_bytes(text)).ok());
    }

    testing::CommandCaller caller_;
};

TEST_F(RestorePointsSimTest, CreatedPointIsListed) {
    const Reply none = caller_.call("get_restore_points");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), kNoPoints);

    ASSERT_TRUE(caller_.call("create_restore_point").ok());
    const Reply created = caller_.call("create_restore_point");
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(*created, Json(""));

    const Reply listed = caller_.call("get_restore_points");
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed->size(), 2u);
    const Json& second = listed->at(1);
    EXPECT_EQ(second.at("sequence_number"), 2);
    EXPECT_EQ(second.at("description"), "Korvane System Restore Point");
    // The WMI date-time form: yyyymmddHHMMSS.uuuuuu and the UTC offset.
    EXPECT_EQ(second.at("creation_time").get<std::string>().size(), 25u);
    EXPECT_EQ(second.begin().key(), "sequence_number");

    // The script also lifts Windows' one-point-a-day limit, machine-wide.
    const auto frequency = read(reg::Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRestore",
                                "SystemRestorePointCreationFrequency");
    ASSERT_TRUE(frequency.ok());
    EXPECT_EQ(*frequency, (reg::Value{reg::type::kDword, {0, 0, 0, 0}}));
}

TEST_F(RestorePointsSimTest, DescriptionsComeBackAsWindowsHoldsThem) {
    ASSERT_TRUE(caller_.call("create_restore_point").ok());
    const std::string quoted = R"(Before "Game Mode" \ C:\Games\ "")";
    describe_point(1, quoted);
    const Reply listed = caller_.call("get_restore_points");
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed->at(0).at("description"), quoted);

    // The listing script escapes nothing else, so a tab breaks the wire format.
    describe_point(1, "tab\there");
    const Reply broken = caller_.call("get_restore_points");
    ASSERT_FALSE(broken.ok());
    EXPECT_TRUE(broken.error().starts_with("Parse error: ")) << broken.error();
    const std::string raw_marker = " \xE2\x80\x94 raw: [{\"seq\":1,\"desc\":\"tab\there\",\"time\":\"";
    EXPECT_NE(broken.error().find(raw_marker), std::string::npos) << broken.error();
}

TEST_F(RestorePointsSimTest, RestoringPutsTheRegistryBack) {
    set_text("Kept", "before");
    ASSERT_TRUE(caller_.call("create_restore_point").ok());
    set_text("Kept", "after");
    set_text("Added", "later");

    const Reply restored = caller_.call("run_system_restore", {{"sequenceNumber", 1u}});
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(*restored, Json(nullptr));

    // Read through this thread's open connection, which saw the registry before the restore.
    const auto kept = read(reg::Hive::CurrentUser, base(), "Kept");
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(platform::reg_sz_text(kept->data), "before");
    EXPECT_EQ(read(reg::Hive::CurrentUser, base(), "Added").error().code, 2u);
    // A restore does not take the points made since with it.
    EXPECT_TRUE(caller_.call("get_restore_points").ok());
}

TEST_F(RestorePointsSimTest, RestoringAMissingPointRejectsWithTheScriptsError) {
    ASSERT_TRUE(caller_.call("create_restore_point").ok());
    const Reply reply = caller_.call("run_system_restore", {{"sequenceNumber", 7u}});
    ASSERT_FALSE(reply.ok());
    EXPECT_TRUE(reply.error().starts_with("[system_restore] exit 1: Restore point 7 not found")) << reply.error();
}

// The Group Policy that turns System Restore off: the creation still succeeds (PowerShell only
// warns) but Windows makes no point, which only the listing shows.
TEST_F(RestorePointsSimTest, TurnedOffByPolicyTheCreationSucceedsAndMakesNothing) {
    const std::string policy = "SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore";
    ASSERT_TRUE(caller_.call("create_restore_point").ok());
    auto key = reg::Key::create(reg::Hive::LocalMachine, policy, reg::Access::All);
    ASSERT_TRUE(key.ok());
    const std::uint8_t one[4] = {1, 0, 0, 0};
    ASSERT_TRUE(key->set_value("DisableSR", reg::type::kDword, one).ok());

    const Reply created = caller_.call("create_restore_point");
    ASSERT_TRUE(created.ok()) << created.error();
    const Reply listed = caller_.call("get_restore_points");
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed->size(), 1u);

    // DisableSR 0 leaves System Restore on.
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    ASSERT_TRUE(key->set_value("DisableSR", reg::type::kDword, zero).ok());
    ASSERT_TRUE(caller_.call("create_restore_point").ok());
    EXPECT_EQ(caller_.call("get_restore_points")->size(), 2u);
}

TEST_F(RestorePointsSimTest, WithoutAdministratorRightsNothingIsMadeOrListed) {
    write_machine_json(R"({"elevated": false})");
    const Reply created = caller_.call("create_restore_point");
    ASSERT_FALSE(created.ok());
    EXPECT_TRUE(created.error().starts_with("[restore_point] exit 1: ")) << created.error();

    const Reply listed = caller_.call("get_restore_points");
    ASSERT_FALSE(listed.ok());
    EXPECT_TRUE(listed.error().starts_with("PowerShell error: ")) << listed.error();
    EXPECT_FALSE(std::filesystem::exists(sim_root() / "RestorePoints" / "1.sqlite3"));
}

}  // namespace
}  // namespace korvane::services::restore_points
