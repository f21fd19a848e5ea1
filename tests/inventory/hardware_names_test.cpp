// The graphics-adapter and base-board names made from their scripts' output.
#include "services/inventory/hardware_names.h"

#include <gtest/gtest.h>

namespace korvane::inventory {
namespace {

TEST(HardwareNamesTest, BoardPlaceholdersAndEmptyTextsAreUnknown) {
    struct Case {
        std::string output;
        std::string board;
    };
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
    EXPECT_EQ(gpu_name_from_output("Microsoft Basic Display Adapter"), "Microsoft Basic Display Adapter");
    EXPECT_EQ(gpu_name_from_output(" \t\r\n"), "Unknown");
    EXPECT_EQ(gpu_name_from_output(""), "Unknown");
}

}  // namespace
}  // namespace korvane::inventory
