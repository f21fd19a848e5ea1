// The native windows' "Export selection" / "Import selection": the file read and written behind
// the dialog, and the two shell operations around a stand-in for the window's dialogs.
#include "shell/selection_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/config/config.h"
#include "shell/bridge_host.h"
#include "tests/support/recording_event_sink.h"

namespace korvane::shell {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed with everything in it when the object goes out of
// scope.
class TempFolder {
public:
    TempFolder() {
        std::random_device device;
        // Two random numbers in the name keep test processes running at the same time out of each
        // other's folders.
        path_ = fs::temp_directory_path() / ("korvane-selection-" + std::to_string(device()) + "-" + std::to_string(device()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload reports a failed removal here instead of throwing, since an
        // exception leaving a destructor ends the program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Binary mode keeps the bytes as given; text mode on Windows would turn each "\n" into two bytes
// and upset the size and content checks.
void put(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SelectionFileTest, Utf8IsCheckedStrictly) {
    // The refused sequences follow the byte patterns but break a rule: C0 80 would decode to 0, E0
    // 80 AF to 2F, ED A0 80 to D800 and F4 90 80 80 to 110000. In E2 28 A1 the second byte is
    // outside 80 to BF.
    const std::pair<std::string_view, bool> cases[] = {
        {"plain ascii", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", true},  // two, three and four bytes
        {"\xC3", false},                                     // cut short
        {"\xC0\x80", false},                                 // overlong NUL
        {"\xE0\x80\xAF", false},                             // overlong slash
        {"\xED\xA0\x80", false},                             // a surrogate
        {"\xF4\x90\x80\x80", false},                         // past U+10FFFF
        {"\x80", false},                                     // a continuation byte first
        {"\xE2\x28\xA1", false},                             // a lead byte without its continuation
        {"\xFF", false},
    };
    // PrintToString escapes the bytes, so a failing case stays readable in the output.
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_utf8(bytes), valid) << ::testing::PrintToString(bytes);
}

TEST(SelectionFileTest, WritesThenReadsTheSameText) {
    TempFolder folder;
    const fs::path file = folder.path() / "office.json";
    // The two-byte character shows that text beyond ASCII comes through byte for byte.
    const std::string text = "{\"format\": \"korvane-selection\", \"note\": \"caf\xC3\xA9\"}\n";
    ASSERT_TRUE(write_selection_file(file, text));
    EXPECT_EQ(contents(file), text);
    ASSERT_TRUE(write_selection_file(file, "{}\n"));  // replaces, never appends
    EXPECT_EQ(read_selection_file(file).value(), "{}\n");
    EXPECT_EQ(shown_file_name(file), "office.json");
}

TEST(SelectionFileTest, RefusesWhatIsNoSelectionFile) {
    TempFolder folder;
    const fs::path at_cap = folder.path() / "at-cap.json";
    // Spaces are valid UTF-8, so only the size can decide. The cap itself is still accepted and
    // one byte more is not.
    put(at_cap, std::string(kSelectionFileCap, ' '));
    EXPECT_TRUE(read_selection_file(at_cap));

    const fs::path large = folder.path() / "large.json";
    put(large, std::string(kSelectionFileCap + 1, ' '));
    EXPECT_EQ(read_selection_file(large).error(), "large.json: the file is larger than 1024 KB, too large for a selection file");

    const fs::path latin1 = folder.path() / "latin1.json";
    // E9 opens a three-byte sequence in UTF-8, but a quote follows it, so the text is refused.
    put(latin1, "{\"id\": \"caf\xE9\"}");
    EXPECT_EQ(read_selection_file(latin1).error(), "latin1.json: the file is not UTF-8 text");

    // A folder is reported as such, under its own name, rather than with an error from the system.
    EXPECT_EQ(read_selection_file(folder.path()).error(),
              folder.path().filename().string() +
                  ": the file cannot be read: it is a folder, a pipe or a device, not a regular file");

    const auto missing = read_selection_file(folder.path() / "missing.json");
    ASSERT_FALSE(missing);
    // The middle of the message is the system's own wording, which differs between machines, so
    // only the start and the error number are compared. Number 2 means "not found" on both Linux
    // and Windows.
    EXPECT_TRUE(missing.error().starts_with("missing.json: the file cannot be read: ")) << missing.error();
    EXPECT_NE(missing.error().find("(os error 2)"), std::string::npos) << missing.error();
}

// Writing applies the same size and UTF-8 checks as reading, with the same messages, so a saved
// file can be opened again.
TEST(SelectionFileTest, WritesNothingItWouldRefuseToRead) {
    TempFolder folder;
    const fs::path file = folder.path() / "out.json";
    EXPECT_EQ(write_selection_file(file, std::string(kSelectionFileCap + 1, ' ')).error(),
              "out.json: the file is larger than 1024 KB, too large for a selection file");
    EXPECT_EQ(write_selection_file(file, "\xC0\x80").error(), "out.json: the file is not UTF-8 text");
    // Both refusals come before the file is created, so not even an empty one is left behind.
    EXPECT_FALSE(fs::exists(file));

    // The parent folder "gone" does not exist and is not created for the caller.
    const auto no_folder = write_selection_file(folder.path() / "gone" / "out.json", "{}");
    ASSERT_FALSE(no_folder);
    EXPECT_TRUE(no_folder.error().starts_with("out.json: the file cannot be written: ")) << no_folder.error();
}

// The window's dialogs, answering from a script: a path, a cancel, or a failure.
struct ScriptedDialogs : FileDialogs {
    // The outer Result tells whether the dialog worked, the inner optional whether a path was
    // chosen. The default is a cancel: success without a path.
    Result<std::optional<fs::path>, std::string> answer = std::optional<fs::path>();
    std::vector<std::string> asked;  // "save <suggested name>" or "open"
    void choose_save_path(const std::string& suggested_name, Chosen done) override {
        asked.push_back("save " + suggested_name);
        // The callback runs before this method returns, so a test has its reply as soon as the
        // message is handled.
        done(answer);
    }
    void choose_open_path(Chosen done) override {
        asked.push_back("open");
        done(answer);
    }
};

struct WindowWithDialogs : WindowControls {
    // Borrowed, not owned; null stands for a window without file dialogs.
    FileDialogs* dialogs = nullptr;
    void minimize() override {}
    void toggle_maximize() override {}
    void close() override {}
    void start_drag() override {}
    void quit() override {}
    FileDialogs* file_dialogs() override { return dialogs; }
};

class SelectionFileOpsTest : public ::testing::Test {
protected:
    testing::RecordingEventSink events;
    // The command table is empty, so the replies to the two file commands come from BridgeHost and
    // not from a dispatched command. The sink is declared first because the context is built from
    // it.
    bridge::Dispatcher dispatcher{bridge::Context{events}, {}};
    ScriptedDialogs dialogs;
    WindowWithDialogs window;
    TempFolder folder;

    SelectionFileOpsTest() { window.dialogs = &dialogs; }

    // Sends one message through a fresh host and returns the parsed reply. A null `controls`
    // stands for running without a window.
    Json send(const Json& message, WindowControls* controls) {
        BridgeHost host(dispatcher, controls, DesktopActions{}, "");
        int replies = 0;
        std::string text;
        host.handle_message(message.dump(), [&](std::string reply) {
            ++replies;
            text = std::move(reply);
        });
        // A message must be answered exactly once. The count is taken right after the call, which
        // works because the scripted dialogs answer synchronously.
        EXPECT_EQ(replies, 1);
        return replies == 1 ? Json::parse(text) : Json();
    }
    Json send(const Json& message) { return send(message, &window); }

    static Json save(const std::string& name, const std::string& text) {
        return Json{{"id", 3}, {"cmd", "save_selection_file"}, {"args", {{"suggestedName", name}, {"text", text}}}};
    }
    static Json open() { return Json{{"id", 4}, {"cmd", "open_selection_file"}}; }
    static Json resolved(int id, const Json& value) { return Json{{"id", id}, {"ok", true}, {"value", value}}; }
    static Json rejected(int id, const std::string& error) { return Json{{"id", id}, {"ok", false}, {"error", error}}; }
};

TEST_F(SelectionFileOpsTest, SavesToTheChosenFileOrNowhere) {
    const fs::path file = folder.path() / "rig.json";
    dialogs.answer = std::optional<fs::path>(file);
    EXPECT_EQ(send(save("korvane-selection.json", "{\"tweaks\": []}\n")), resolved(3, "rig.json"));
    EXPECT_EQ(contents(file), "{\"tweaks\": []}\n");

    // A cancelled dialog is a success with a null value, and the file saved before stays
    // untouched.
    dialogs.answer = std::optional<fs::path>();
    EXPECT_EQ(send(save("korvane-selection.json", "other")), resolved(3, nullptr));
    EXPECT_EQ(contents(file), "{\"tweaks\": []}\n");

    // Only a name is offered, never a folder the page picked.
    send(save("..\\..\\Windows\\evil.json", "x"));
    // Nothing is left of "../" once the folders are removed, so the default name is offered
    // instead.
    send(save("../", "x"));
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"save korvane-selection.json", "save korvane-selection.json",
                                                       "save evil.json", "save korvane-selection.json"}));
}

TEST_F(SelectionFileOpsTest, OpensTheChosenFileOrNothing) {
    const fs::path file = folder.path() / "rig.json";
    put(file, "{\"format\": \"korvane-selection\"}");
    dialogs.answer = std::optional<fs::path>(file);
    EXPECT_EQ(send(open()), resolved(4, Json({{"name", "rig.json"}, {"text", "{\"format\": \"korvane-selection\"}"}})));

    // FF can never occur in UTF-8, so the first byte is enough for the refusal, which reaches the
    // page as a rejected reply.
    put(file, "\xFF\xFE{\x00}\x00");
    EXPECT_EQ(send(open()), rejected(4, "rig.json: the file is not UTF-8 text"));

    dialogs.answer = std::optional<fs::path>();
    EXPECT_EQ(send(open()), resolved(4, nullptr));
}

TEST_F(SelectionFileOpsTest, RefusesWithoutDialogsOrWhenTheyFail) {
    // A dialog that fails is an error, unlike a cancel, and both commands put the same words
    // before its reason.
    dialogs.answer = fail(std::string("no display"));
    EXPECT_EQ(send(open()), rejected(4, "The file dialog could not be shown: no display"));
    EXPECT_EQ(send(save("a.json", "x")), rejected(3, "The file dialog could not be shown: no display"));

    // Nothing to write: refused before any dialog is shown.
    dialogs.asked.clear();
    EXPECT_EQ(send(Json{{"id", 5}, {"cmd", "save_selection_file"}, {"args", {{"suggestedName", "a.json"}}}}),
              rejected(5, "invalid args `text` for command `save_selection_file`: a string is required"));
    // The size is checked before the dialog, so the user is not asked for a name that cannot be
    // used.
    EXPECT_EQ(send(save("a.json", std::string(kSelectionFileCap + 1, ' '))),
              rejected(3, "The selection is too large to save."));
    EXPECT_TRUE(dialogs.asked.empty());

    // Serve mode has no window, a window may have no dialogs: the page uses its own there.
    EXPECT_EQ(send(open(), nullptr), rejected(4, "File dialogs are not available here."));
    // The window is still there but offers no dialogs; the answer is the same as without a window.
    window.dialogs = nullptr;
    EXPECT_EQ(send(save("a.json", "x")), rejected(3, "File dialogs are not available here."));
}

}  // namespace
}  // namespace korvane::shell
