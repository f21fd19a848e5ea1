// `korvane apply` records the user's values in the change journal as the page's batch does, and
// `korvane list` / `korvane status` show an applied tweak whose values were changed back.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/cli.h"
#include "tests/support/sim_stand_in.h"
#include "tweaks/journal.h"
#include "tweaks/registry_writer.h"

namespace korvane::app {
namespace {

namespace reg = platform::registry;

// What one command line gave back. Output and error text are kept apart so that `out` can be
// parsed as JSON by itself.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

class CliDriftTest : public testing::SimStandInSandbox {
protected:
    // Runs the command line inside the test process, over string streams. The input is empty, so a
    // question would meet end of input; the apply calls here pass `--yes` for that reason.
    static Outcome run(std::vector<std::string> args) {
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        const int code = run_command_line(args, {in, out, err});
        return {code, out.str(), err.str()};
    }

    // Runs `list --json` anew on each call, so a row shows the registry as it is now. An id
    // without a row gives a null Json, whose `drifted` equals neither true nor false, so the
    // checks fail.
    static Json list_row(const std::string& id) {
        for (const Json& row : Json::parse(run({"list", "--json"}).out)) {
            if (row["id"] == id) return row;
        }
        return Json();
    }
};

constexpr const char* kMousePath = "HKCU:\\Control Panel\\Mouse";

TEST_F(CliDriftTest, ApplyJournalsTheUsersValueAndListAndStatusShowADriftUntilAppliedAgain) {
    // The user's "2" differs from the "0" the tweak sets, so the journal's previous value can be
    // told from the tweak's own.
    ASSERT_TRUE(tweaks::set_registry_value(kMousePath, "MouseSpeed", "2", "String").ok());
    const Outcome applied = run({"apply", "mouse_acceleration", "--yes", "--no-restore-point"});
    ASSERT_EQ(applied.code, 0) << applied.out << applied.err;
    const auto records = tweaks::journal::records_of("mouse_acceleration");
    ASSERT_TRUE(records.ok());
    const auto speed = std::find_if(records->begin(), records->end(),
                                    [](const tweaks::journal::Record& r) { return r.name == "MouseSpeed"; });
    ASSERT_NE(speed, records->end());
    // REG_SZ data is UTF-16LE with a terminator: '2' takes the bytes 32 00, and 00 00 ends the
    // string.
    EXPECT_EQ(speed->previous, (reg::Value{reg::type::kSz, {'2', 0, 0, 0}}));

    EXPECT_EQ(list_row("mouse_acceleration")["drifted"], false);
    EXPECT_EQ(Json::parse(run({"status", "--json"}).out)["drifted"], Json::array());

    // Windows puts the user's value back.
    ASSERT_TRUE(tweaks::set_registry_value(kMousePath, "MouseSpeed", "1", "String").ok());
    // "1" is neither the tweak's "0" nor the user's first "2". A value that differs from what the
    // tweak set counts as drift, even if it is not the one held before.
    EXPECT_EQ(list_row("mouse_acceleration")["drifted"], true);
    const Outcome listed = run({"list"});
    EXPECT_NE(listed.out.find("DRIFT"), std::string::npos);
    EXPECT_NE(listed.out.find("applied  changed back  Fix Mouse Acceleration"), std::string::npos) << listed.out;
    const Json status = Json::parse(run({"status", "--json"}).out);
    EXPECT_EQ(status["drifted"], Json::parse(R"([{"id": "mouse_acceleration", "name": "Fix Mouse Acceleration",
        "option": null, "values": [{"path": "HKCU:\\Control Panel\\Mouse", "name": "MouseSpeed", "expected": "0",
        "expectedType": "REG_SZ", "current": "1", "currentType": "REG_SZ"}]}])"));
    EXPECT_EQ(status["applied"].size(), 1u) << "a drifted tweak is still applied";
    const Outcome text = run({"status"});
    EXPECT_NE(text.out.find("Changed back by Windows: applied, but these values no longer hold what the tweak set; "
                            "apply again to put them back (1):\n  mouse_acceleration  Fix Mouse Acceleration\n"
                            "    HKCU:\\Control Panel\\Mouse \\ MouseSpeed: \"0\" (REG_SZ) expected, now \"1\" (REG_SZ)\n"),
              std::string::npos)
        << text.out;

    // The registry holds "1" at this point while the journal holds "2". A record taken again would
    // carry "1" as the previous value and lose the user's own, which the comparison below would
    // show.
    ASSERT_EQ(run({"apply", "mouse_acceleration", "--yes", "--no-restore-point"}).code, 0);
    EXPECT_EQ(list_row("mouse_acceleration")["drifted"], false);
    const auto again = tweaks::journal::records_of("mouse_acceleration");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *records) << "applying again keeps the first values";
}

}  // namespace
}  // namespace korvane::app
