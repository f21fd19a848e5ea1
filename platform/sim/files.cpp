// Simulated host only (Linux): files through POSIX calls, errors mapped to Win32 codes.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/sim/errno_error.h"

namespace korvane::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::uint32_t kAlreadyExists = 183;
constexpr int kTempNameAttempts = 100;
constexpr int kSetAsideAttempts = 16;
// 64 random bits: a name nobody can have put there in advance.
constexpr std::size_t kRandomNameBytes = 8;

// Owns one file descriptor; closed when destroyed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, so that an error the kernel reports only at close is not lost.
    bool close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

// Removes the temporary file (by its name in the opened folder) on every early return; kept once
// it has been renamed into place.
class TempFileGuard {
public:
    TempFileGuard(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    ~TempFileGuard() {
        if (!committed_) ::unlinkat(folder_, name_.c_str(), 0);
    }
    void commit() { committed_ = true; }

private:
    int folder_;
    std::string name_;
    bool committed_ = false;
};

OsError last_error(const fs::path& path) { return sim::errno_error(errno, path); }

bool is_folder(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_link(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// One folder, its parent already there; an existing folder counts as made.
OsResult<void> make_folder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0777) == 0) return {};
    const int error = errno;
    if (error != EEXIST) return fail(sim::errno_error(error, folder));
    if (is_folder(folder)) return {};
    return fail(os_error(kAlreadyExists));
}

OsResult<void> write_all(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(last_error(path));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// The folder a file is in, "." for a bare name.
fs::path folder_of(const fs::path& file) {
    const fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Opens the folder for work relative to it. With `refuse_link`, a symbolic link in its place is
// refused (O_NOFOLLOW), whatever it points to; the folders above it are followed as they are.
OsResult<FileDescriptor> open_folder(const fs::path& folder, bool refuse_link) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (refuse_link ? O_NOFOLLOW : 0);
    FileDescriptor fd(::open(folder.c_str(), flags));
    if (fd.valid()) return fd;
    const int error = errno;
    if (refuse_link && (error == ELOOP || error == ENOTDIR) && is_link(folder)) return fail(file_error::link(folder));
    // The folder is what is missing here, never the file.
    if (error == ENOENT) return fail(os_error(win32_error::kPathNotFound));
    return fail(sim::errno_error(error, folder));
}

// The bytes behind `fd`, a regular file of `size` bytes when opened, at most `max_bytes` of them.
OsResult<std::string> read_capped(int fd, const fs::path& file, std::size_t max_bytes, std::uintmax_t size) {
    if (size > max_bytes) return fail(file_error::too_large(file, max_bytes));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    for (;;) {
        // One byte past the cap is enough to know that the file has grown past it.
        const std::size_t room = max_bytes - bytes.size();
        const std::size_t want = room < sizeof buffer ? room + 1 : sizeof buffer;
        const ssize_t count = ::read(fd, buffer, want);
        if (count < 0) {
            if (errno == EINTR) continue;
            return fail(last_error(file));
        }
        if (count == 0) return bytes;
        if (static_cast<std::size_t>(count) > room) return fail(file_error::too_large(file, max_bytes));
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

// Opens a new file in the opened folder under a random name beside `name`; never an existing
// name, never through a link that another program put under that name.
OsResult<std::pair<FileDescriptor, std::string>> create_temp_in(int folder, const fs::path& file) {
    for (int attempt = 1;; ++attempt) {
        auto random = random_hex(kRandomNameBytes);
        if (!random) return fail(std::move(random).error());
        std::string name = file.filename().string() + "." + *random + ".tmp";
        FileDescriptor fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.valid()) return std::pair{std::move(fd), std::move(name)};
        if (errno != EEXIST || attempt == kTempNameAttempts) return fail(last_error(folder_of(file) / name));
    }
}

// Writes the bytes to a new file in the opened folder and renames it over the file's name there,
// then makes the rename itself durable (a failure of that last step is not reported: the new
// content is complete either way).
OsResult<void> replace_in(int folder, const fs::path& file, std::string_view bytes) {
    auto created = create_temp_in(folder, file);
    if (!created) return fail(std::move(created).error());
    auto& [fd, temp] = *created;
    TempFileGuard guard(folder, temp);
    const fs::path temp_path = folder_of(file) / temp;

    if (auto written = write_all(fd.get(), bytes, temp_path); !written) return written;
    if (::fsync(fd.get()) != 0 || !fd.close()) return fail(last_error(temp_path));
    const std::string name = file.filename().string();
    if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) return fail(last_error(file));
    guard.commit();
    ::fsync(folder);
    return {};
}

// Renames `from` to `to` in the opened folder only when nothing has the name `to`. The kernel
// does it in one step (RENAME_NOREPLACE); a file system without that gets a hard link and an
// unlink, which also never replaces anything.
int rename_no_replace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return -1;
    if (::unlinkat(folder, from.c_str(), 0) != 0) {
        const int error = errno;
        ::unlinkat(folder, to.c_str(), 0);
        errno = error;
        return -1;
    }
    return 0;
}

}  // namespace

OsResult<std::string> read_whole_file(const fs::path& file) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return fail(last_error(file));
    std::string bytes;
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return fail(last_error(file));
        }
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

OsResult<std::string> read_regular_file(const fs::path& file, std::size_t max_bytes) {
    // Looked at before opening, since opening a device may itself do something; looked at again
    // through the descriptor, since the name may have been swapped in between. O_NONBLOCK keeps
    // the open of a FIFO from waiting for a writer.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return fail(last_error(file));
    if (!S_ISREG(info.st_mode)) return fail(file_error::not_regular_file(file));
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return fail(last_error(file));
    if (::fstat(fd.get(), &info) != 0) return fail(last_error(file));
    if (!S_ISREG(info.st_mode)) return fail(file_error::not_regular_file(file));
    return read_capped(fd.get(), file, max_bytes, static_cast<std::uintmax_t>(info.st_size));
}

OsResult<void> create_folder_tree(const fs::path& folder) {
    auto made = make_folder(folder);
    if (made || made.error().code != win32_error::kPathNotFound) return made;
    const fs::path parent = folder.parent_path();
    if (parent.empty() || parent == folder) return made;
    if (auto parent_made = create_folder_tree(parent); !parent_made) return parent_made;
    return make_folder(folder);
}

OsResult<void> replace_file_atomically(const fs::path& file, std::string_view bytes) {
    auto folder = open_folder(folder_of(file), /*refuse_link=*/false);
    if (!folder) return fail(std::move(folder).error());
    return replace_in(folder->get(), file, bytes);
}

OsResult<void> create_unlinked_folder(const fs::path& folder) {
    if (auto made = create_folder_tree(folder); !made) return made;
    auto opened = open_folder(folder, /*refuse_link=*/true);
    if (!opened) return fail(std::move(opened).error());
    return {};
}

OsResult<std::string> read_unlinked_file(const fs::path& file, std::size_t max_bytes) {
    auto folder = open_folder(folder_of(file), /*refuse_link=*/true);
    if (!folder) return fail(std::move(folder).error());
    const std::string name = file.filename().string();
    // As read_regular_file: looked at without opening first, then again through the descriptor.
    struct stat info {};
    if (::fstatat(folder->get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return fail(last_error(file));
    if (S_ISLNK(info.st_mode)) return fail(file_error::link(file));
    if (!S_ISREG(info.st_mode)) return fail(file_error::not_regular_file(file));
    const FileDescriptor fd(
        ::openat(folder->get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return fail(errno == ELOOP ? file_error::link(file) : last_error(file));
    if (::fstat(fd.get(), &info) != 0) return fail(last_error(file));
    if (!S_ISREG(info.st_mode)) return fail(file_error::not_regular_file(file));
    return read_capped(fd.get(), file, max_bytes, static_cast<std::uintmax_t>(info.st_size));
}

OsResult<void> replace_unlinked_file(const fs::path& file, std::string_view bytes) {
    auto folder = open_folder(folder_of(file), /*refuse_link=*/true);
    if (!folder) return fail(std::move(folder).error());
    return replace_in(folder->get(), file, bytes);
}

OsResult<fs::path> set_aside_file(const fs::path& file, std::string_view prefix, std::string_view suffix) {
    auto folder = open_folder(folder_of(file), /*refuse_link=*/true);
    if (!folder) return fail(std::move(folder).error());
    const std::string name = file.filename().string();
    for (int attempt = 1;; ++attempt) {
        auto random = random_hex(kRandomNameBytes);
        if (!random) return fail(std::move(random).error());
        const std::string target = std::string(prefix) + *random + std::string(suffix);
        if (rename_no_replace(folder->get(), name, target) == 0) {
            ::fsync(folder->get());
            return folder_of(file) / target;
        }
        if (errno != EEXIST || attempt == kSetAsideAttempts) return fail(last_error(file));
    }
}

}  // namespace korvane::platform
