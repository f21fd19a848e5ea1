// No OS code: what the bridge asks of a native window's file dialogs.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/result.h"

namespace korvane::shell {

// Each native window implements these with its toolkit's own dialogs, offering JSON files. Both
// are called on the window's thread and return at once; `done` is called exactly once, later,
// on the same thread: with the chosen path, with nothing when the user cancelled, or with the
// reason the dialog could not be shown.
struct FileDialogs {
    using Chosen = std::function<void(Result<std::optional<std::filesystem::path>, std::string>)>;

    virtual ~FileDialogs() = default;
    // "Export selection": where to save, `suggested_name` filled in; replacing a file asks first.
    virtual void choose_save_path(const std::string& suggested_name, Chosen done) = 0;
    // "Import selection": an existing file to open.
    virtual void choose_open_path(Chosen done) = 0;
};

}  // namespace korvane::shell
