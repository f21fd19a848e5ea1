// The simulated host's facts: the version from the simulated registry, machine.json overrides,
// and Linux's root filesystem as drive C:.
#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/power.h"
#include "platform/system_reader.h"
#include "platform/utf16.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::platform {
namespace {

namespace reg = registry;

// Plants the sources of the simulated host's facts, then checks what the readers make of them.
// Version values go into the registry through set_build, overrides go into the machine file
// through write_machine_json, and direct calls to statvfs and gethostname give the figures
// expected where Linux is the source. Each JSON write replaces the one before, so an override left
// out of the new text no longer applies.
constexpr std::string_view kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

class SimSystemReaderTest : public testing::RegistrySandbox {
protected:
    // Leaves exactly the values asked for: both are deleted first, so nullopt means absent and not
    // left over from the previous case. The deletions may find nothing, hence their ignored
    // results. The key itself must already exist, since it is opened and not created.
    static void set_build(std::optional<std::string> build, std::optional<std::uint32_t> major) {
        auto key = reg::Key::open(reg::Hive::LocalMachine, kCurrentVersion, reg::Access::All);
        ASSERT_TRUE(key.ok());
        (void)key->delete_value("CurrentBuildNumber");
        (void)key->delete_value("CurrentMajorVersionNumber");
        if (build) {
            ASSERT_TRUE(key->set_value("CurrentBuildNumber", reg::type::kSz, reg_sz_bytes(*build)).ok());
        }
        if (major) {
            // Little-endian DWORD with only the low two bytes filled: 10 becomes 0A 00 00 00, and
            // a major version above 65535 would lose its upper part.
            const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(*major), static_cast<std::uint8_t>(*major >> 8), 0, 0};
            ASSERT_TRUE(key->set_value("CurrentMajorVersionNumber", reg::type::kDword, bytes).ok());
        }
    }
};

TEST_F(SimSystemReaderTest, VersionTextFollowsTheBuildNumber) {
    struct Case {
        std::optional<std::string> build;
        std::optional<std::uint32_t> major;
        std::string version;
    };
    // The rows straddle the boundary: 22000 gives 11 even with no major version, while 21999 falls
    // back to the registry's 10. With neither a Windows 11 build nor a major version the number is
    // 0, and a missing build leaves the parentheses empty.
    const Case cases[] = {
        {"22631", 10, "11 (22631)"},     // Windows 11 still says 10 in the registry
        {"22000", std::nullopt, "11 (22000)"},
        {"21999", 10, "10 (21999)"},
        {"19045", 10, "10 (19045)"},
        {"+22631", 10, "11 (+22631)"},   // parses, and the text is shown as written
        {"22631 ", 10, "10 (22631 )"},   // does not parse: the registry's major version
        {"7601", std::nullopt, "0 (7601)"},
        {std::nullopt, 10, "10 ()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        set_build(c.build, c.major);
        const OsVersionFacts facts = read_os_version();
        EXPECT_EQ(facts.version, c.version);
        EXPECT_EQ(facts.build, c.build);
    }
}

TEST_F(SimSystemReaderTest, NoVersionKeyGivesNoVersion) {
    // Here the key itself goes, not just its values: that gives no version at all, unlike the "10
    // ()" of a key without a build.
    ASSERT_TRUE(reg::delete_key_tree(reg::Hive::LocalMachine, kCurrentVersion).ok());
    const OsVersionFacts facts = read_os_version();
    EXPECT_EQ(facts.name, "Windows");
    EXPECT_FALSE(facts.version.has_value());
    EXPECT_FALSE(facts.build.has_value());
}

TEST_F(SimSystemReaderTest, MachineJsonOverridesLinux) {
    write_machine_json(R"({"cpu_brand": "AMD Ryzen 7 7800X3D 8-Core Processor", "host_name": "GAMING-PC",
                          "battery_flag": 9})");
    EXPECT_EQ(read_processors().brand, "AMD Ryzen 7 7800X3D 8-Core Processor");
    EXPECT_EQ(read_host_name(), "GAMING-PC");
    EXPECT_EQ(read_battery_flag(), 9);

    write_machine_json(R"({"elevated": null, "battery_flag": null})");
    const std::uint8_t linux_flag = read_battery_flag();
    // 300 does not fit the one-byte flag; cutting it down to a byte would have given 44 instead of
    // Linux's value.
    write_machine_json(R"({"battery_flag": 300})");
    EXPECT_EQ(read_battery_flag(), linux_flag);  // out of range: read from Linux instead
    char linux_name[256] = {};
    // One byte is held back so the zeroed buffer stays terminated even if the name is cut short.
    ASSERT_EQ(::gethostname(linux_name, sizeof linux_name - 1), 0);
    EXPECT_EQ(read_host_name(), std::string(linux_name));
}

TEST_F(SimSystemReaderTest, RootFilesystemIsDriveC) {
    const std::vector<Volume> volumes = read_volumes();
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.front().mount, "C:\\");
    struct statvfs root {};
    ASSERT_EQ(::statvfs("/", &root), 0);
    // f_blocks counts units of f_frsize, not f_bsize; widening before the multiplication keeps
    // large disks from overflowing a narrower type.
    EXPECT_EQ(volumes.front().total_bytes, static_cast<std::uint64_t>(root.f_blocks) * root.f_frsize);
    for (std::size_t i = 1; i < volumes.size(); ++i) EXPECT_NE(volumes[i].mount, "C:\\");
}

}  // namespace
}  // namespace korvane::platform
