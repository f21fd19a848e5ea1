// The change journal written by two processes at once, as when `korvane apply` runs beside the
// window: every record of both must be in the journal afterwards.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/tweaks/journal_fixture.h"
#include "tweaks/journal.h"

namespace korvane::tweaks {
namespace {

class JournalProcessesTest : public testing::JournalTest {};

TEST_F(JournalProcessesTest, TwoProcessesRecordingAtOnceLoseNoRecord) {
    constexpr int kTweaks = 60;
    const auto tweak = [](int process, int i) { return "p" + std::to_string(process) + "_" + std::to_string(i); };
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            for (int i = 0; i < kTweaks; ++i) {
                TweakDef def;
                def.registry.push_back(entry("V" + tweak(p, i), "1"));
                if (!journal::record_before_apply(tweak(p, i), def, false).ok()) ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const auto records = journal::load();
    ASSERT_TRUE(records.ok()) << records.error();
    std::set<std::string> recorded;
    for (const journal::Record& record : *records) {
        EXPECT_EQ(record.name, "V" + record.tweak_id);
        EXPECT_FALSE(record.previous.has_value());  // none of the values existed
        recorded.insert(record.tweak_id);
    }
    EXPECT_EQ(records->size(), 2u * kTweaks);
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < kTweaks; ++i) EXPECT_TRUE(recorded.contains(tweak(p, i))) << tweak(p, i) << " was lost";
    }
    EXPECT_TRUE(set_aside_files().empty());
}

}  // namespace
}  // namespace korvane::tweaks
