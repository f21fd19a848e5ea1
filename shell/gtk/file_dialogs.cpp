// Linux only (GTK): the window's file dialogs for selection files.
#include "shell/gtk/file_dialogs.h"

#include <memory>

#include "shell/gtk/glib_ref.h"

namespace korvane::shell::gtk {
namespace {

// Both public methods build a native chooser and pass it to run, which adds the JSON filter, makes
// it modal and shows it without waiting for an answer. That comes later in on_response, which
// gives the caller's callback the chosen path, or an empty optional on cancel. If no chooser could
// be created, run calls the callback at once with a failure.
void add_json_filter(GtkFileChooser* chooser) {
    GtkFileFilter* filter = gtk_file_filter_new();  // floating: the chooser takes it
    gtk_file_filter_set_name(filter, "Selection files (*.json)");
    gtk_file_filter_add_pattern(filter, "*.json");
    // GTK matches patterns by case: "a.JSON" needs this second one, and "a.Json" matches neither.
    gtk_file_filter_add_pattern(filter, "*.JSON");
    gtk_file_chooser_add_filter(chooser, filter);
}

// The dialog owns itself from show to response; the response hands the path on and lets it go.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // Takes back the heap copy run made, so it is freed when this handler returns.
    std::unique_ptr<FileDialogs::Chosen> done(static_cast<FileDialogs::Chosen*>(data));
    std::optional<std::filesystem::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        // Null when the choice has no local path, which then reads like a cancel.
        GLibString file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
        if (file) chosen = std::filesystem::path(file.get());
    }
    g_object_unref(dialog);
    (*done)(std::move(chosen));
}

void run(GtkFileChooserNative* dialog, FileDialogs::Chosen done) {
    if (dialog == nullptr) {
        done(fail(std::string("GTK could not create it")));
        return;
    }
    add_json_filter(GTK_FILE_CHOOSER(dialog));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // Connected before the dialog is shown, so no response can be missed.
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new FileDialogs::Chosen(std::move(done)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void GtkFileDialogs::choose_save_path(const std::string& suggested_name, Chosen done) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new("Export selection", parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    if (dialog != nullptr) {
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggested_name.c_str());
    }
    run(dialog, std::move(done));
}

void GtkFileDialogs::choose_open_path(Chosen done) {
    run(gtk_file_chooser_native_new("Import selection", parent_, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel"),
        std::move(done));
}

}  // namespace korvane::shell::gtk
