// No OS code: a downloaded file that nobody else can change between its check and its run.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os_error.h"

namespace korvane::platform {

// A file written into a fresh folder of its own with an unguessable name (32 random hex digits)
// under the machine's updates folder, <machine data folder>\updates (platform/machine_data.h),
// which only administrators may change; then held open read-only until it is dropped. Windows
// makes both folders owned by Administrators with a protected access list of SYSTEM and
// Administrators only (nothing inherited from ProgramData, where users may create folders), and
// the held handle denies everyone writing, renaming and deleting; the simulated host uses
// <sim root>/ProgramData/Korvane/updates, both folders 0700 (a link in place of the updates folder
// refused) and the file 0500. Dropping it closes the handle and removes the file and its folder
// (a folder that a program started from it still holds stays behind). Each new seal first removes
// the folders that earlier ones left behind and nothing uses any more (no seal holds it, no
// program started from it still runs there), through handles that never follow a link; a folder
// that cannot be removed stays for a later seal.
class SealedFile {
public:
    // `file_name` is a plain name (no folders). The bytes are flushed to disk before the file is
    // reopened for reading.
    static OsResult<SealedFile> create(std::string_view file_name, std::string_view bytes);

    SealedFile(SealedFile&&) noexcept;
    SealedFile& operator=(SealedFile&&) noexcept;
    SealedFile(const SealedFile&) = delete;
    SealedFile& operator=(const SealedFile&) = delete;
    ~SealedFile();

    const std::filesystem::path& path() const;
    const std::filesystem::path& folder() const;

    // The file's bytes as they are on disk now, read through the held handle (at most
    // `max_bytes`; a longer file fails).
    OsResult<std::string> read_back(std::size_t max_bytes) const;

private:
    struct State;
    explicit SealedFile(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace korvane::platform
