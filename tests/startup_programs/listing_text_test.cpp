// The pure parts of the startup listing: the folder script's lines and the name order.
#include <gtest/gtest.h>

#include "services/startup_programs/listing.h"

namespace korvane::services::startup_programs {
namespace {

TEST(StartupFolderListingTest, ReadsThreeFieldLines) {
    const std::string output =
        "Discord|||C:\\Users\\Me\\Discord.exe|||Folder\r\n"
        "  Steam  ||| C:\\Steam\\steam.exe -silent |||  FolderAll \n"
        "Broken|||\n"                       // two fields
        "A|||b|||c|||d\n"                   // four fields
        " |||C:\\x.exe|||Folder\n"          // no name
        "\n"
        "NoTarget||||||Folder\n"
        "Pipes||||C:\\odd.exe|||Folder";    // the first "|||" splits, the rest is the target
    const std::vector<StartupProgram> expected = {
        {"Discord", "C:\\Users\\Me\\Discord.exe", "Folder", true},
        {"Steam", "C:\\Steam\\steam.exe -silent", "FolderAll", true},
        {"NoTarget", "", "Folder", true},
        {"Pipes", "|C:\\odd.exe", "Folder", true},
    };
    EXPECT_EQ(read_folder_listing(output), expected);
    EXPECT_TRUE(read_folder_listing("").empty());
}

std::vector<std::string> sorted_names(std::vector<std::string> names) {
    std::vector<StartupProgram> programs;
    for (std::size_t i = 0; i < names.size(); ++i) programs.push_back({names[i], std::to_string(i), "HKCU", true});
    sort_by_lower_case_name(programs);
    std::vector<std::string> sorted;
    for (const StartupProgram& program : programs) sorted.push_back(program.name + "#" + program.command);
    return sorted;
}

TEST(StartupOrderTest, SortsByLowerCaseNameAndKeepsTiesInOrder) {
    struct OrderCase {
        std::vector<std::string> names;
        std::vector<std::string> expected;  // name#position before sorting
    };
    const OrderCase cases[] = {
        {{"Zeta", "alpha", "Beta"}, {"alpha#1", "Beta#2", "Zeta#0"}},
        {{"app", "APP", "App"}, {"app#0", "APP#1", "App#2"}},
        {{"abc", "AB", "a"}, {"a#2", "AB#1", "abc#0"}},
        // Lower case, not upper case: "_" sorts before "z" but after "Z".
        {{"_tool", "Zed", "0day"}, {"0day#2", "_tool#0", "Zed#1"}},
        // Byte order of the lower-cased UTF-8: accented letters after every ASCII letter.
        {{"\xC3\x89" "clair", "zulu", "Eclair"}, {"Eclair#2", "zulu#1", "\xC3\x89" "clair#0"}},
        // Beyond Latin-1: Greek and Cyrillic capitals fold onto their small letters.
        {{"\xCE\xB2", "\xCE\x91", "\xD0\x96", "\xD0\xB0"}, {"\xCE\x91#1", "\xCE\xB2#0", "\xD0\xB0#3", "\xD0\x96#2"}},
        // U+0130 lower-cases to "i" + U+0307, which sorts after "i" alone and before "j".
        {{"j", "\xC4\xB0x", "i"}, {"i#2", "\xC4\xB0x#1", "j#0"}},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(sorted_names(c.names), c.expected);
    }
}

}  // namespace
}  // namespace korvane::services::startup_programs
