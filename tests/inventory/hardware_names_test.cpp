// The graphics-adapter and base-board names, from the scripts' output and from the names the
// system lists, and the base board read out of a raw SMBIOS table.
#include "services/inventory/hardware_names.h"

#include "platform/hardware_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace korvane::services::inventory {
namespace {

// Checks how a display name for the board and the graphics adapter is reached by each route: text
// printed by a script, names already listed, and raw firmware bytes. The routes to a display name
// share one fallback, "Unknown", for blank input, and the board routes use it for placeholder
// texts as well. The SMBIOS tests stop one step earlier, at the manufacturer and product strings,
// and build their tables with add_structure, which lays out one structure per call in the order
// given.
TEST(HardwareNamesTest, BoardPlaceholdersAndEmptyTextsAreUnknown) {
    struct Case {
        std::string output;
        std::string board;
    };
    // A placeholder phrase counts in any case and anywhere in the text, so "ASRock DEFAULT STRING"
    // is unknown despite the real maker in front. The phrase must match with its space:
    // "Defaultstring Board" is kept.
    const Case cases[] = {
        {"ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING\r\n", "ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING"},
        {"Micro-Star International Co., Ltd. MAG X570 TOMAHAWK", "Micro-Star International Co., Ltd. MAG X570 TOMAHAWK"},
        {"To Be Filled By O.E.M. To Be Filled By O.E.M.\r\n", "Unknown"},
        {"Default string Default string", "Unknown"},
        {"ASRock DEFAULT STRING", "Unknown"},
        {"Gigabyte to be filled", "Unknown"},
        {"", "Unknown"},
        {"    \r\n", "Unknown"},
        {"\xC2\xA0 Gigabyte B650 \xE3\x80\x80", "Gigabyte B650"},  // Unicode white space trimmed
        {"Defaultstring Board", "Defaultstring Board"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(board_name_from_output(c.output), c.board);
    }
}

TEST(HardwareNamesTest, GpuNameIsTrimmedOrUnknown) {
    EXPECT_EQ(gpu_name_from_output("NVIDIA GeForce RTX 4070\r\n"), "NVIDIA GeForce RTX 4070");
    // A basic display adapter is a valid answer here, as this function gets one finished name;
    // passing over virtual adapters belongs to the choice from a list.
    EXPECT_EQ(gpu_name_from_output("Microsoft Basic Display Adapter"), "Microsoft Basic Display Adapter");
    EXPECT_EQ(gpu_name_from_output(" \t\r\n"), "Unknown");
    EXPECT_EQ(gpu_name_from_output(""), "Unknown");
}

TEST(HardwareNamesTest, AdapterListFollowsTheGpuScriptsChoice) {
    struct Case {
        std::vector<std::string> adapters;
        std::string gpu;
    };
    // The first adapter that is not virtual wins, so the Radeon comes before the Intel graphics
    // listed after it. In the last row the empty name matches no virtual pattern, is chosen as the
    // first, and only then turns into "Unknown"; the search does not go on to the second adapter.
    const Case cases[] = {
        {{"Microsoft Basic Display Adapter", "NVIDIA GeForce RTX 4070"}, "NVIDIA GeForce RTX 4070"},
        {{"Parsec Virtual Display Adapter", "AMD Radeon RX 7800 XT", "Intel(R) UHD Graphics 770"},
         "AMD Radeon RX 7800 XT"},
        // The pattern is tested without regard to case, anywhere in the name.
        {{"microsoft remote desktop idd", "vmware svga 3d", "Intel(R) Arc(TM) A770 Graphics"},
         "Intel(R) Arc(TM) A770 Graphics"},
        // Only virtual adapters: the first of all, not "Unknown".
        {{"Microsoft Hyper-V Video", "Microsoft Basic Display Adapter"}, "Microsoft Hyper-V Video"},
        {{" NVIDIA GeForce GTX 1060 6GB\r\n"}, "NVIDIA GeForce GTX 1060 6GB"},
        {{}, "Unknown"},
        {{"", "NVIDIA GeForce RTX 3080"}, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gpu);
        EXPECT_EQ(gpu_name_from_adapters(c.adapters), c.gpu);
    }
}

TEST(HardwareNamesTest, BoardNamesJoinedAndUnderThePlaceholderRule) {
    using platform::BaseBoardNames;
    EXPECT_EQ(board_name_from_names(BaseBoardNames{"ASUSTeK COMPUTER INC.", "ROG STRIX B550-F GAMING"}),
              "ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING");
    EXPECT_EQ(board_name_from_names(BaseBoardNames{"To Be Filled By O.E.M.", "To Be Filled By O.E.M."}), "Unknown");
    // A missing manufacturer leaves no space in front of the product.
    EXPECT_EQ(board_name_from_names(BaseBoardNames{"", "PRIME Z790-P"}), "PRIME Z790-P");
    EXPECT_EQ(board_name_from_names(BaseBoardNames{"  ", ""}), "Unknown");
    EXPECT_EQ(board_name_from_names(std::nullopt), "Unknown");
}

// One SMBIOS structure: its formatted area (type, length, handle, fields) and its strings.
void add_structure(std::vector<std::uint8_t>& table, std::vector<std::uint8_t> formatted,
                   const std::vector<std::string>& strings) {
    // Fills in the length, so callers write 0 in that place. It covers the formatted area only,
    // not the strings, and must fit in one byte; the area needs at least two bytes for this line
    // to be valid.
    formatted[1] = static_cast<std::uint8_t>(formatted.size());
    table.insert(table.end(), formatted.begin(), formatted.end());
    for (const std::string& text : strings) {
        table.insert(table.end(), text.begin(), text.end());
        table.push_back(0);
    }
    // The string set ends with an empty string. After real strings one more zero is enough, but a
    // structure without strings needs two zeros in all.
    if (strings.empty()) table.push_back(0);
    table.push_back(0);
}

// The system structure comes first and has a maker and product of its own, so a reader that took
// the wrong type would return "Micro-Star" and "MS-7D75".
TEST(SmbiosTest, BaseBoardStringsAfterOtherStructures) {
    std::vector<std::uint8_t> table;
    add_structure(table, {0, 0, 0, 0, 1, 2, 0, 0}, {"American Megatrends Inc.", "1.40"});  // BIOS
    add_structure(table, {1, 0, 1, 0, 1, 2, 0, 0}, {"Micro-Star", "MS-7D75"});          // system
    // Type 2 is the base board. Bytes 4 and 5 are string numbers counted from 1, so 1 and 2 pick
    // the manufacturer and the product, and the 3 after them picks "1.0".
    add_structure(table, {2, 0, 2, 0, 1, 2, 3, 0}, {"Micro-Star International Co., Ltd.", "MAG B650 TOMAHAWK WIFI (MS-7D75)", "1.0"});
    add_structure(table, {127, 0, 3, 0}, {});

    const auto board = platform::base_board_from_smbios(table);
    ASSERT_TRUE(board.has_value());
    EXPECT_EQ(board->manufacturer, "Micro-Star International Co., Ltd.");
    EXPECT_EQ(board->product, "MAG B650 TOMAHAWK WIFI (MS-7D75)");
}

TEST(SmbiosTest, MissingStringsBoardsAndCutTables) {
    std::vector<std::uint8_t> no_strings;
    add_structure(no_strings, {2, 0, 2, 0, 0, 3, 0, 0}, {});  // index 0: none; index 3: past the end
    const auto board = platform::base_board_from_smbios(no_strings);
    // The board is still reported, with empty names: a string that cannot be found is not the same
    // as a table without a board.
    ASSERT_TRUE(board.has_value());
    EXPECT_EQ(board->manufacturer, "");
    EXPECT_EQ(board->product, "");

    std::vector<std::uint8_t> no_board;
    add_structure(no_board, {0, 0, 0, 0, 1}, {"BIOS"});
    add_structure(no_board, {127, 0, 1, 0}, {});
    EXPECT_FALSE(platform::base_board_from_smbios(no_board).has_value());

    std::vector<std::uint8_t> cut;
    add_structure(cut, {2, 0, 2, 0, 1, 2, 0, 0}, {"Gigabyte", "B650 AORUS ELITE"});
    // The structure has 8 + 9 + 17 + 1 = 35 bytes, and 23 remain: "Gigabyte" is whole, but the
    // product breaks off after "B650 A". The board is refused altogether instead of being returned
    // with half a name.
    cut.resize(cut.size() - 12);  // the strings end before their terminator
    EXPECT_FALSE(platform::base_board_from_smbios(cut).has_value());
    EXPECT_FALSE(platform::base_board_from_smbios({}).has_value());
}

}  // namespace
}  // namespace korvane::services::inventory
