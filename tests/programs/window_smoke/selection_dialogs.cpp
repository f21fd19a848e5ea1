// Linux only (WebKitGTK): selection files through the window's own file dialogs.
#include "tests/programs/window_smoke/selection_dialogs.h"

#include <fstream>
#include <iterator>

#include "shell/gtk/glib_ref.h"
#include "tests/programs/window_smoke/page_probe.h"

namespace korvane::window_smoke {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shell::gtk::GLibString;

// The file dialog the window has open now, if any (GTK's own: no portal on this desktop).
GtkFileChooserDialog* open_file_dialog() {
    // Hidden dialogs are passed over, so one that was closed but not yet destroyed is not taken
    // for the current one.
    GtkFileChooserDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            found = GTK_FILE_CHOOSER_DIALOG(item->data);
        }
    }
    // Frees only the list; the windows in it belong to GTK.
    g_list_free(windows);
    return found;
}

// Gives null after 15 seconds without a dialog, so callers must test the result.
GtkFileChooserDialog* wait_for_dialog() {
    GtkFileChooserDialog* dialog = nullptr;
    spin_until([&] { return (dialog = open_file_dialog()) != nullptr; }, 15s);
    return dialog;
}

// GTK returns null while no file is chosen. The empty string stands for that, so the waits below
// simply keep comparing.
std::string chosen_file(GtkFileChooserDialog* dialog) {
    GLibString file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    return file ? std::string(file.get()) : std::string();
}

// What the user sees: the dialog over the window, kept as a picture.
void keep_picture(GtkFileChooserDialog* dialog, const fs::path& picture) {
    spin_until([] { return false; }, 500ms);  // let it draw
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(dialog));
    // A widget has no GDK window until it is realised. The picture is then left out without
    // failing a check.
    if (surface == nullptr) return;
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(surface, 0, 0, gdk_window_get_width(surface), gdk_window_get_height(surface));
    if (pixbuf == nullptr) return;
    gdk_pixbuf_save(pixbuf, picture.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
}

// For out/window-smoke.png and the prefix save-dialog this gives out/save-dialog-window-smoke.png.
fs::path beside(const fs::path& picture, const std::string& prefix) {
    return picture.parent_path() / (prefix + "-" + picture.filename().string());
}

// A file that cannot be opened reads as empty text, which fails the comparison with the expected
// contents.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Plays the user for one export and one import, driving the real GTK dialogs from outside. Each
// half returns early if its dialog does not appear, since there is then nothing to drive.
void check_selection_dialogs(shell::gtk::AppWindow& window, const fs::path& folder, const fs::path& picture,
                             const Check& check, const Snapshot& snapshot) {
    WebKitWebView* view = window.web_view();
    // Must match, byte for byte, what JSON.stringify with an indent of 2 plus a newline produces
    // in the script below.
    const std::string empty_selection = "{\n  \"format\": \"korvane-selection\",\n  \"version\": 1,\n  \"tweaks\": []\n}\n";

    // Saving: the shell operation as the page sends it; the dialog offers the name, the user
    // picks the folder.
    const auto sent = run_in_page(view, R"JS(
        window.__saved = undefined;
        const text = JSON.stringify({ format: 'korvane-selection', version: 1, tweaks: [] }, null, 2) + '\n';
        window.webkit.messageHandlers.korvane
            .postMessage(JSON.stringify({ id: 9001, cmd: 'save_selection_file', args: { suggestedName: 'smoke-selection.json', text } }))
            .then((reply) => { window.__saved = reply; });
        return true;)JS");
    // The script returns at once and leaves the reply to window.__saved. Waiting for the reply
    // inside it would stall, because the dialog must first be answered further down.
    GtkFileChooserDialog* save = sent.ok ? wait_for_dialog() : nullptr;
    check("\"Export selection\" opens the window's save dialog", save != nullptr, sent.text);
    if (save == nullptr) return;
    GLibString offered(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(save)));
    check("the save dialog offers the suggested name", offered && std::string(offered.get()) == "smoke-selection.json",
          offered ? offered.get() : "none");
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(save), folder.c_str());
    const fs::path saved_file = folder / "smoke-selection.json";
    // GTK changes folder through the main loop, so the dialog is accepted only once it names the
    // full path itself or 10 seconds have passed.
    spin_until([&] { return chosen_file(save) == saved_file.string(); }, 10s);
    keep_picture(save, beside(picture, "save-dialog"));
    // Has the effect of the user pressing the button. The dialog may be destroyed by the answer,
    // so save is not used after this.
    gtk_dialog_response(GTK_DIALOG(save), GTK_RESPONSE_ACCEPT);
    const bool answered = wait_in_page(view, "return window.__saved !== undefined;", 10s);
    const auto reply = run_in_page(view, "return window.__saved;");
    // The reply is itself a JSON string and is encoded once more on its way here, hence the
    // escaped quotes inside the quoted text.
    check("the core writes the text to the chosen file and answers its name",
          answered && contents(saved_file) == empty_selection &&
              reply.text == R"("{\"id\":9001,\"ok\":true,\"value\":\"smoke-selection.json\"}")",
          reply.text);

    // Importing: the page's own button, a file picked in the open dialog, the skipped list shown.
    std::ofstream(folder / "mixed.json")
        << R"({"format": "korvane-selection", "version": 1, "tweaks": [{"id": "location"}, {"id": "no_such_tweak"}]})";
    // A missing or disabled button answers false and is tried again. The click happens in the
    // round that returns true, so it is made once.
    const bool ready = wait_in_page(view, R"JS(
        const button = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Import selection'));
        if (!button || button.disabled) return false;
        button.click();
        return true;)JS",
                                    15s);
    GtkFileChooserDialog* open = ready ? wait_for_dialog() : nullptr;
    check("\"Import selection\" opens the window's open dialog", open != nullptr, "");
    if (open == nullptr) return;
    const fs::path mixed = folder / "mixed.json";
    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(open), mixed.c_str());
    // As with the save dialog, the selection has to settle before it is accepted.
    spin_until([&] { return chosen_file(open) == mixed.string(); }, 10s);
    keep_picture(open, beside(picture, "open-dialog"));
    gtk_dialog_response(GTK_DIALOG(open), GTK_RESPONSE_ACCEPT);
    // mixed.json holds one id from the catalogue, location, and one that is not in it,
    // no_such_tweak, so the page must report 1 queued and 1 skipped.
    const bool listed = wait_in_page(view, R"JS(
        const text = document.querySelector('[data-testid="selection-skipped"]')?.textContent ?? '';
        return text.includes('no_such_tweak') && text.includes("this Korvane's catalogue has no such tweak") &&
               document.body.textContent.includes('1 tweak queued from mixed.json; 1 skipped:');)JS",
                                     15s);
    check("the page queues the file's known tweak and lists the unknown one", listed, "");
    // Taken while the list is still open; the OK click below closes it, so that it does not cover
    // the screens checked next.
    snapshot(beside(picture, "import"), "the skipped list after an import");
    run_in_page(view, R"JS(
        [...document.querySelectorAll('.selection-dialog button')].find((b) => b.textContent === 'OK')?.click();
        return true;)JS");
}

}  // namespace korvane::window_smoke
