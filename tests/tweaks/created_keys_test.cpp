// Keys that apply created for a value are taken away again when the value goes back to absent
// (restore_previous_values, and undo where OriginalValue deletes it): deepest first, only while
// empty, never one that was there before apply, never without the journal's word for it.
#include <gtest/gtest.h>

#include <functional>

#include "tests/tweaks/journal_fixture.h"
#include "tweaks/journal.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;

const reg::Value kUsersOwnDword{reg::type::kDword, {7, 0, 0, 0}};

class CreatedKeysTest : public testing::JournalTest {
protected:
    // The subkey under the test's key, as the registry names it, and as a definition's path.
    std::string sub(const std::string& relative) const { return base() + "\\" + relative; }
    RegEntry at(const std::string& relative, const std::string& name) const {
        return RegEntry{base_path() + "\\" + relative, name, "1", "DWord", std::string(kRemoveEntry)};
    }
    void put(const std::string& relative, const std::string& name) const {
        auto key = reg::Key::create(reg::Hive::CurrentUser, sub(relative), reg::Access::Write);
        ASSERT_TRUE(key.ok()) << key.error().message;
        ASSERT_TRUE(key->set_value(name, kUsersOwnDword.type, kUsersOwnDword.data).ok());
    }
    void make_key(const std::string& relative) const {
        ASSERT_TRUE(reg::Key::create(reg::Hive::CurrentUser, sub(relative), reg::Access::Write).ok());
    }
    bool exists(const std::string& relative) const { return key_exists(reg::Hive::CurrentUser, sub(relative)); }
    static TweakDef def_of(std::vector<RegEntry> entries) {
        TweakDef def;
        def.registry = std::move(entries);
        return def;
    }

    // The two ways a value absent before apply is deleted again.
    struct Way {
        const char* what;
        std::function<Result<TweakDone, std::string>(const std::string&, const TweakDef&)> put_back;
    };
    static std::vector<Way> ways() {
        return {{"restore", [](const std::string& id, const TweakDef& def) { return restore_previous_values(id, def, ExplorerRestart::AfterScript); }},
                {"undo", [](const std::string& id, const TweakDef& def) { return undo_tweak(id, def, ExplorerRestart::AfterScript); }}};
    }
};

TEST_F(CreatedKeysTest, PuttingBackTakesAwayTheKeysApplyCreatedAndNoOther) {
    for (const Way& way : ways()) {
        SCOPED_TRACE(way.what);
        make_key(std::string(way.what) + "\\Existing");
        put(std::string(way.what) + "\\Shared", "Mine");
        const std::string w = way.what;
        const TweakDef def = def_of({
            at(w + "\\New\\Deep\\Deeper", "A"),  // three keys made for it
            at(w + "\\New", "B"),                // the top of those, also made for it
            at(w + "\\Existing\\Sub", "C"),      // one key made under a key that was there
            at(w + "\\Existing", "D"),
            at(w + "\\Shared", "E"),
        });
        const std::string tweak = id(w);
        ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
        const auto held = journal::records_of(tweak);
        ASSERT_TRUE(held.ok()) << held.error();
        std::vector<std::uint32_t> created;
        for (const auto& record : *held) created.push_back(record.created_keys);
        EXPECT_EQ(created, (std::vector<std::uint32_t>{3, 1, 1, 0, 0}));

        const auto put_back = way.put_back(tweak, def);
        ASSERT_TRUE(put_back.ok()) << put_back.error();
        EXPECT_FALSE(exists(w + "\\New"));
        EXPECT_FALSE(exists(w + "\\Existing\\Sub"));
        EXPECT_TRUE(exists(w + "\\Existing")) << "it was there before apply, empty as it is";
        EXPECT_TRUE(read(reg::Hive::CurrentUser, sub(w + "\\Shared"), "Mine").ok());
        EXPECT_FALSE(read(reg::Hive::CurrentUser, sub(w + "\\Shared"), "E").ok());
    }
}

TEST_F(CreatedKeysTest, AKeyThatHoldsSomethingSinceApplyStays) {
    struct Case {
        const char* what;
        std::function<void(const std::string& top)> add;
        std::vector<const char*> kept;  // below the case's own key
    };
    const Case cases[] = {
        {"the user's value in the key apply made", [this](const std::string& top) { put(top + "\\New", "Theirs"); },
         {"\\New"}},
        {"the user's value in a key above it", [this](const std::string& top) { put(top, "Theirs"); }, {""}},
        {"a key of the user's beside it", [this](const std::string& top) { make_key(top + "\\New\\Theirs"); },
         {"\\New", "\\New\\Theirs"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string top = "case" + std::to_string(n++);
        const TweakDef def = def_of({at(top + "\\New\\Made", "V")});
        for (const Way& way : ways()) {
            SCOPED_TRACE(way.what);
            const std::string tweak = id(top + way.what);
            ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
            c.add(top);
            ASSERT_TRUE(way.put_back(tweak, def).ok());
            EXPECT_FALSE(exists(top + "\\New\\Made")) << "the key made for the value alone still goes";
            EXPECT_EQ(exists(top + "\\New"), c.kept.front() != std::string("")) << "and so does an empty one above it";
            for (const char* kept : c.kept) EXPECT_TRUE(exists(top + kept)) << kept;
            (void)reg::delete_key_tree(reg::Hive::CurrentUser, sub(top));
        }
    }
}

// Two tweaks write values into one key that neither found: the second finds it made by the first,
// and whichever is put back last takes it away, in either order.
TEST_F(CreatedKeysTest, AKeyTwoTweaksMadeGoesWithTheLastOfThem) {
    for (const bool first_back_first : {true, false}) {
        SCOPED_TRACE(first_back_first ? "put back in the order applied" : "in the reverse order");
        const std::string top = first_back_first ? "inorder" : "reverse";
        make_key(top);
        const TweakDef first = def_of({at(top + "\\Shared", "One")});
        const TweakDef second = def_of({at(top + "\\Shared\\Inner", "Two"), at(top + "\\Shared", "Three")});
        const std::string first_id = id(top + "first"), second_id = id(top + "second");
        ASSERT_TRUE(apply_tweak(first_id, first, ExplorerRestart::AfterScript).ok());
        ASSERT_TRUE(apply_tweak(second_id, second, ExplorerRestart::AfterScript).ok());

        ASSERT_TRUE(restore_previous_values(first_back_first ? first_id : second_id,
                                            first_back_first ? first : second, ExplorerRestart::AfterScript)
                        .ok());
        EXPECT_TRUE(exists(top + "\\Shared")) << "it still holds the other tweak's value";
        ASSERT_TRUE(restore_previous_values(first_back_first ? second_id : first_id,
                                            first_back_first ? second : first, ExplorerRestart::AfterScript)
                        .ok());
        EXPECT_FALSE(exists(top + "\\Shared"));
        EXPECT_TRUE(exists(top)) << "it was there before both";
    }
}

// Without the journal's word that apply made the key (a tweak the journal knows nothing about, a
// record written before the journal kept keys), the value goes and every key stays.
TEST_F(CreatedKeysTest, NoRecordOfTheKeysLeavesThemAll) {
    struct Case {
        const char* what;
        std::function<std::vector<journal::Record>(std::vector<journal::Record>)> journal;
    };
    const Case cases[] = {
        {"no record", [](std::vector<journal::Record>) { return std::vector<journal::Record>{}; }},
        {"a record without created_keys",
         [](std::vector<journal::Record> records) {
             for (auto& record : records) record.created_keys = 0;
             return records;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Way& way : ways()) {
            SCOPED_TRACE(way.what);
            const std::string top = "case" + std::to_string(n++);
            const TweakDef def = def_of({at(top + "\\New", "V")});
            const std::string tweak = id(top);
            ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
            const auto loaded = journal::load();
            ASSERT_TRUE(loaded.ok()) << loaded.error();
            write_journal_file(journal::serialise(c.journal(*loaded)));

            ASSERT_TRUE(way.put_back(tweak, def).ok());
            EXPECT_FALSE(read(reg::Hive::CurrentUser, sub(top + "\\New"), "V").ok());
            EXPECT_TRUE(exists(top + "\\New"));
        }
    }
}

}  // namespace
}  // namespace korvane::tweaks
