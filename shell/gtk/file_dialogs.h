// Linux only (GTK): the window's file dialogs for selection files.
#pragma once

#include <gtk/gtk.h>

#include "shell/file_dialogs.h"

namespace korvane::shell::gtk {

// GtkFileChooserNative (the desktop's own dialog where a portal offers one, else GTK's), modal
// over `parent`, offering JSON files.
class GtkFileDialogs final : public FileDialogs {
public:
    explicit GtkFileDialogs(GtkWindow* parent) : parent_(parent) {}

    void choose_save_path(const std::string& suggested_name, Chosen done) override;
    void choose_open_path(Chosen done) override;

private:
    GtkWindow* parent_;
};

}  // namespace korvane::shell::gtk
