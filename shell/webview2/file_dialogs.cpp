// Windows only: the window's file dialogs for selection files.
#include "shell/webview2/file_dialogs.h"

#include <shobjidl.h>

#include <cstdio>
#include <utility>

#include "platform/win32/unique.h"
#include "platform/win32/wide.h"
#include "shell/webview2/com_callback.h"

namespace korvane::shell::webview2 {
namespace {

using platform::win32::widen;

// Queues requests for a save or open dialog and shows them one at a time from the window's message
// loop. Each request posts a message to the owner window, whose procedure answers with
// show_next(); that runs the dialog and passes a path, an empty optional or an error text to the
// request's callback. The queue and the showing flag have no lock, so calls belong on the window's
// thread.
std::string hresult_text(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return code;
}

Result<std::optional<std::filesystem::path>, std::string> show_dialog(HWND owner, bool save,
                                                                       const std::string& suggested_name) {
    ComPtr<IFileDialog> dialog;
    HRESULT result = save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                             reinterpret_cast<void**>(dialog.put()))
                          : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                             reinterpret_cast<void**>(dialog.put()));
    if (FAILED(result) || !dialog) return fail("it could not be created (" + hresult_text(result) + ")");

    const COMDLG_FILTERSPEC filter{L"Selection files (*.json)", L"*.json"};
    dialog->SetFileTypes(1, &filter);
    dialog->SetFileTypeIndex(1);
    dialog->SetDefaultExtension(L"json");
    dialog->SetTitle(save ? L"Export selection" : L"Import selection");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Added to the options already set, so the dialog's defaults stay. FOS_FORCEFILESYSTEM keeps
    // the choice to items that have the file system path asked for below.
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    options |= save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST;
    dialog->SetOptions(options);
    if (save) dialog->SetFileName(widen(suggested_name).c_str());

    result = dialog->Show(owner);
    // Cancelling is a success with no path. It is tested before FAILED, which would match this
    // code too.
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::optional<std::filesystem::path>();
    if (FAILED(result)) return fail("it failed (" + hresult_text(result) + ")");
    ComPtr<IShellItem> item;
    result = dialog->GetResult(item.put());
    if (FAILED(result) || !item) return fail("it gave no file (" + hresult_text(result) + ")");
    platform::win32::CoTaskMemory<wchar_t> path;
    result = item->GetDisplayName(SIGDN_FILESYSPATH, path.put());
    if (FAILED(result) || !path) return fail("the file has no path (" + hresult_text(result) + ")");
    return std::optional<std::filesystem::path>(std::filesystem::path(path.get()));
}

}  // namespace

void Win32FileDialogs::choose_save_path(const std::string& suggested_name, Chosen done) {
    queue({true, suggested_name, std::move(done)});
}

void Win32FileDialogs::choose_open_path(Chosen done) { queue({false, {}, std::move(done)}); }

void Win32FileDialogs::queue(Request request) {
    requests_.push_back(std::move(request));
    if (!PostMessageW(owner_, kFileDialogMessage, 0, 0)) {
        // The failed post ran no other code here, so the last entry is still this request; earlier
        // ones stay queued.
        Request failed = std::move(requests_.back());
        requests_.pop_back();
        failed.done(fail(std::string("the window did not take the request")));
    }
}

void Win32FileDialogs::show_next() {
    // One dialog at a time: a request that arrives while one is open (its message taken by the
    // dialog's own loop) waits, and is asked for again once this one has closed.
    if (requests_.empty() || showing_) return;
    // Taken off the queue before the dialog's loop runs, so requests added meanwhile simply line
    // up behind.
    Request request = std::move(requests_.front());
    requests_.pop_front();
    showing_ = true;
    auto chosen = show_dialog(owner_, request.save, request.suggested_name);
    showing_ = false;
    request.done(std::move(chosen));
    // Messages taken while the dialog was open showed nothing, so the next request needs a new
    // one. With A open and B and C waiting, A's end posts for B, and B's end for C.
    if (!requests_.empty()) PostMessageW(owner_, kFileDialogMessage, 0, 0);
}

}  // namespace korvane::shell::webview2
