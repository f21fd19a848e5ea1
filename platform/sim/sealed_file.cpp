// Simulated host only: a 0700 folder with a random name under <sim root>/ProgramData/Korvane/updates.
#include "platform/sealed_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/machine_data.h"
#include "platform/sim/errno_error.h"

namespace korvane::platform {
namespace fs = std::filesystem;

struct SealedFile::State {
    fs::path folder;
    fs::path file;
    int fd = -1;
    // The folder, open with a shared lock for as long as the file is held: a later seal (in this
    // process or another) sees it in use and leaves it alone.
    int folder_lock = -1;

    ~State() {
        if (fd >= 0) ::close(fd);
        if (folder_lock >= 0) ::close(folder_lock);
        std::error_code ignored;
        if (!file.empty()) fs::remove(file, ignored);
        if (!folder.empty()) fs::remove(folder, ignored);
    }
};

namespace {

OsResult<void> write_all(int fd, std::string_view bytes, const fs::path& file) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return fail(sim::errno_error(errno, file));
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return {};
}


// Closes a descriptor when it leaves scope.
struct SealedFd {
    int fd = -1;
    explicit SealedFd(int value) : fd(value) {}
    SealedFd(const SealedFd&) = delete;
    SealedFd& operator=(const SealedFd&) = delete;
    ~SealedFd() {
        if (fd >= 0) ::close(fd);
    }
};

// Whether some process of this user works in the folder: on Windows its current-folder handle
// keeps the folder from being removed, and the simulated host keeps to that.
bool sealed_folder_is_a_working_folder(const struct stat& folder) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return true;  // cannot tell: leave it
    bool found = false;
    while (const dirent* entry = ::readdir(processes)) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
        struct stat cwd {};
        const std::string link = "/proc/" + std::string(name) + "/cwd";
        if (::stat(link.c_str(), &cwd) == 0 && cwd.st_dev == folder.st_dev && cwd.st_ino == folder.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(processes);
    return found;
}

// Empties the folder open as `folder` through descriptors alone: links are removed as links,
// never followed. Stops at the first failure (what is left stays).
bool empty_sealed_folder(int folder, int depth) {
    const int listing_fd = ::dup(folder);
    if (listing_fd < 0) return false;
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        ::close(listing_fd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        struct stat found {};
        if (::fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (S_ISDIR(found.st_mode)) {
            if (depth == 0) return false;
            SealedFd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner.fd < 0 || !empty_sealed_folder(inner.fd, depth - 1)) return false;
            if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) return false;
        } else if (::unlinkat(folder, name.c_str(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// Removes the folders that earlier seals left under `updates` (an installer that was still
// running when it was let go keeps its folder), unless a held seal or a running program still
// uses one. Anything that is not a plain folder is left as it is.
void remove_earlier_sealed_folders(int updates) {
    const int listing_fd = ::dup(updates);
    if (listing_fd < 0) return;
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        ::close(listing_fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        SealedFd folder(::openat(updates, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.fd < 0) continue;  // a link or a file: not one of ours
        if (::flock(folder.fd, LOCK_EX | LOCK_NB) != 0) continue;
        struct stat found {};
        if (::fstat(folder.fd, &found) != 0 || sealed_folder_is_a_working_folder(found)) continue;
        if (empty_sealed_folder(folder.fd, 8)) (void)::unlinkat(updates, name.c_str(), AT_REMOVEDIR);
    }
}

}  // namespace

OsResult<SealedFile> SealedFile::create(std::string_view file_name, std::string_view bytes) {
    if (file_name.empty() || file_name.find('/') != std::string_view::npos || file_name == "." || file_name == "..") {
        return fail(os_error(win32_error::kBadPathname));
    }
    auto machine = machine_data_folder();
    if (!machine) return fail(std::move(machine).error());
    const fs::path updates = *machine / "updates";
    if (::mkdir(updates.c_str(), 0700) != 0 && errno != EEXIST) return fail(sim::errno_error(errno, updates));
    SealedFd updates_fd(::open(updates.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (updates_fd.fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) return fail(os_error(win32_error::kAccessDenied));
        return fail(sim::errno_error(errno, updates));
    }
    // One seal at a time on this machine: the clean-up never takes a folder that another seal
    // has made but not yet locked.
    while (::flock(updates_fd.fd, LOCK_EX) != 0) {
        if (errno != EINTR) return fail(sim::errno_error(errno, updates));
    }
    remove_earlier_sealed_folders(updates_fd.fd);

    auto name = random_hex(16);
    if (!name) return fail(std::move(name).error());
    auto state = std::make_unique<State>();
    const fs::path folder = updates / *name;
    // mkdir fails on an existing name: a folder made beforehand is never taken over.
    if (::mkdirat(updates_fd.fd, name->c_str(), 0700) != 0) return fail(sim::errno_error(errno, folder));
    state->folder = folder;
    state->file = state->folder / std::string(file_name);
    state->folder_lock = ::openat(updates_fd.fd, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (state->folder_lock < 0) return fail(sim::errno_error(errno, folder));
    if (::flock(state->folder_lock, LOCK_SH) != 0) return fail(sim::errno_error(errno, folder));

    const int writer = ::open(state->file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0500);
    if (writer < 0) return fail(sim::errno_error(errno, state->file));
    auto written = write_all(writer, bytes, state->file);
    if (written && ::fsync(writer) != 0) written = fail(sim::errno_error(errno, state->file));
    // Linux refuses to run a file that is still open for writing (ETXTBSY).
    if (::close(writer) != 0 && written) written = fail(sim::errno_error(errno, state->file));
    if (!written) return fail(std::move(written).error());

    state->fd = ::open(state->file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (state->fd < 0) return fail(sim::errno_error(errno, state->file));
    return SealedFile(std::move(state));
}

SealedFile::SealedFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
SealedFile::SealedFile(SealedFile&&) noexcept = default;
SealedFile& SealedFile::operator=(SealedFile&&) noexcept = default;
SealedFile::~SealedFile() = default;

const fs::path& SealedFile::path() const { return state_->file; }
const fs::path& SealedFile::folder() const { return state_->folder; }

OsResult<std::string> SealedFile::read_back(std::size_t max_bytes) const {
    std::string bytes;
    char buffer[64 * 1024];
    off_t offset = 0;
    while (true) {
        const ssize_t got = ::pread(state_->fd, buffer, sizeof buffer, offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(sim::errno_error(errno, state_->file));
        }
        if (got == 0) break;
        if (static_cast<std::size_t>(got) > max_bytes - bytes.size()) return fail(os_error(win32_error::kInvalidData));
        bytes.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return bytes;
}

}  // namespace korvane::platform
