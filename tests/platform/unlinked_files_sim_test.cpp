// The link-refusing file functions on the simulated host, against symbolic links that another
// program of the user could plant in a profile folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/files.h"

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

class UnlinkedFilesSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        dir_ = fs::temp_directory_path() / ("korvane-unlinked-" + std::to_string(device()) + "-" + std::to_string(device()));
        fs::create_directories(dir_ / "outside");
        fs::create_directories(dir_ / "profile");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // A folder the user cannot write to in real life; what the elevated core must never touch.
    fs::path outside() const { return dir_ / "outside"; }
    fs::path profile() const { return dir_ / "profile"; }

    static std::string bytes_of(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    static std::set<std::string> names_in(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }

private:
    fs::path dir_;
};

// A Korvane folder that is a link to a folder elsewhere: nothing is read, written, created or
// renamed through it, and each refusal says so in the same words.
TEST_F(UnlinkedFilesSimTest, FolderThatIsALinkIsRefusedByEveryFunction) {
    std::ofstream(outside() / "data.json", std::ios::binary) << "[\"outside\"]";
    const fs::path linked = profile() / "Korvane";
    fs::create_directory_symlink(outside(), linked);

    const auto refusal = [](const auto& result) -> std::optional<OsError> {
        if (result) return std::nullopt;
        return result.error();
    };
    const std::pair<const char*, std::optional<OsError>> cases[] = {
        {"create", refusal(create_unlinked_folder(linked))},
        {"read", refusal(read_unlinked_file(linked / "data.json", 1000))},
        {"replace", refusal(replace_unlinked_file(linked / "data.json", "[]"))},
        {"replace new file", refusal(replace_unlinked_file(linked / "new.json", "[]"))},
        {"set aside", refusal(set_aside_file(linked / "data.json", "data.damaged-", ".json"))},
    };
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, file_error::kLink);
        EXPECT_EQ(error->message, linked.string() + " is a link (a symbolic link or junction) and is not followed (os error 4395)");
    }
    EXPECT_EQ(names_in(outside()), std::set<std::string>{"data.json"});
    EXPECT_EQ(bytes_of(outside() / "data.json"), "[\"outside\"]");

    // The same folder reached by its real name is fine: only the link is refused.
    EXPECT_TRUE(create_unlinked_folder(outside()).ok());
    EXPECT_EQ(*read_unlinked_file(outside() / "data.json", 1000), "[\"outside\"]");
}

// A link in the file's place: never read through; a replacement takes the link's place as a
// name and a set-aside moves the link itself, so what it points to keeps its bytes either way.
TEST_F(UnlinkedFilesSimTest, FileThatIsALinkIsNeverFollowed) {
    const fs::path target = outside() / "secret.json";
    std::ofstream(target, std::ios::binary) << "[\"secret\"]";
    const fs::path file = profile() / "audit-log.json";

    fs::create_symlink(target, file);
    const auto read = read_unlinked_file(file, 1000);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, file_error::kLink);

    ASSERT_TRUE(replace_unlinked_file(file, "[\"mine\"]").ok());
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(bytes_of(file), "[\"mine\"]");
    EXPECT_EQ(bytes_of(target), "[\"secret\"]");

    fs::remove(file);
    fs::create_symlink(target, file);
    const auto aside = set_aside_file(file, "audit-log.damaged-", ".json");
    ASSERT_TRUE(aside.ok()) << aside.error().message;
    EXPECT_TRUE(fs::is_symlink(*aside));
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_EQ(bytes_of(target), "[\"secret\"]");
    EXPECT_EQ(names_in(outside()), std::set<std::string>{"secret.json"});
}

// Set-aside names carry 64 random bits after the caller's prefix: two in the same second differ,
// and nobody can plant a file or link under the name beforehand. Both damaged files are kept.
TEST_F(UnlinkedFilesSimTest, SetAsideNamesAreRandomAndKeepEveryFile) {
    const fs::path file = profile() / "change-journal.json";
    std::vector<fs::path> aside;
    for (const char* bytes : {"{first", "{second"}) {
        std::ofstream(file, std::ios::binary) << bytes;
        auto moved = set_aside_file(file, "change-journal.damaged-20261217T221500Z-", ".json");
        ASSERT_TRUE(moved.ok()) << moved.error().message;
        EXPECT_EQ(moved->parent_path(), profile());
        EXPECT_TRUE(std::regex_match(moved->filename().string(),
                                     std::regex(R"(change-journal\.damaged-20261217T221500Z-[0-9a-f]{16}\.json)")))
            << *moved;
        aside.push_back(*moved);
    }
    ASSERT_NE(aside[0], aside[1]);
    EXPECT_EQ(bytes_of(aside[0]), "{first");
    EXPECT_EQ(bytes_of(aside[1]), "{second");
    EXPECT_FALSE(fs::exists(file));

    const auto missing = set_aside_file(file, "x-", ".json");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, 2u);
}

// Reading refuses what is not a plain file (a FIFO would otherwise wait for a writer forever) and
// stops past the cap; a missing file and a missing folder keep their usual codes.
TEST_F(UnlinkedFilesSimTest, ReadRefusesWhatIsNotAPlainFileAndStopsAtTheCap) {
    ASSERT_EQ(::mkfifo((profile() / "pipe").c_str(), 0600), 0);
    std::ofstream(profile() / "big", std::ios::binary) << std::string(1001, 'x');
    const std::pair<fs::path, std::uint32_t> cases[] = {
        {profile() / "pipe", file_error::kNotRegularFile},
        {profile(), file_error::kNotRegularFile},
        {profile() / "big", file_error::kTooLarge},
        {profile() / "missing", 2},
        {profile() / "missing" / "file", 3},
    };
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(path.string());
        const auto read = read_unlinked_file(path, 1000);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().code, code);
    }
    EXPECT_EQ(read_unlinked_file(profile() / "big", 1001).value().size(), 1001u);
}

// Temporary files beside the target are created under random names and none is left behind;
// a name planted as a link beside the target (where an older build put its temporary file) is
// neither written through nor removed.
TEST_F(UnlinkedFilesSimTest, ReplaceLeavesOnlyTheTargetAndIgnoresPlantedNames) {
    const fs::path file = profile() / "audit-log.json";
    const fs::path planted = profile() / ("audit-log.json." + std::to_string(::getpid()) + ".0.tmp");
    fs::create_symlink(outside() / "victim", planted);
    for (const char* bytes : {"[\"a\"]", "[]"}) {
        ASSERT_TRUE(replace_unlinked_file(file, bytes).ok());
        ASSERT_TRUE(replace_file_atomically(file, bytes).ok());
        EXPECT_EQ(bytes_of(file), bytes);
    }
    EXPECT_EQ(names_in(profile()), (std::set<std::string>{"audit-log.json", planted.filename().string()}));
    EXPECT_TRUE(names_in(outside()).empty());
}

}  // namespace
}  // namespace korvane::platform
