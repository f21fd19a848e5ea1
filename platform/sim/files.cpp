// Simulated host only (Linux): files through POSIX calls, errors mapped to Win32 codes.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/sim/errno_error.h"

namespace korvane::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::uint32_t kAlreadyExists = 183;
constexpr int kTempNameAttempts = 100;

// Owns one file descriptor; closed when destroyed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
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

// Removes the temporary file on every early return; kept once it has been renamed into place.
class TempFileGuard {
public:
    explicit TempFileGuard(fs::path path) : path_(std::move(path)) {}
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    ~TempFileGuard() {
        if (!committed_) ::unlink(path_.c_str());
    }
    void commit() { committed_ = true; }

private:
    fs::path path_;
    bool committed_ = false;
};

OsError last_error(const fs::path& path) { return sim::errno_error(errno, path); }

bool is_folder(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

// Opens a new file beside the target under a name no other writer uses (process id and a
// counter); a leftover of an earlier process with the same id is skipped, never reused.
OsResult<int> create_temp_beside(const fs::path& target, fs::path& temp) {
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 1;; ++attempt) {
        temp = target;
        temp += "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST || attempt == kTempNameAttempts) return fail(last_error(temp));
    }
}

// Makes the rename itself durable. The new content is complete either way, so a failure here
// is not reported.
void sync_folder(const fs::path& folder) {
    const char* name = folder.empty() ? "." : folder.c_str();
    const FileDescriptor fd(::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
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
    if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return fail(file_error::too_large(file, max_bytes));

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        // One byte past the cap is enough to know that the file has grown past it.
        const std::size_t room = max_bytes - bytes.size();
        const std::size_t want = room < sizeof buffer ? room + 1 : sizeof buffer;
        const ssize_t count = ::read(fd.get(), buffer, want);
        if (count < 0) {
            if (errno == EINTR) continue;
            return fail(last_error(file));
        }
        if (count == 0) return bytes;
        if (static_cast<std::size_t>(count) > room) return fail(file_error::too_large(file, max_bytes));
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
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
    fs::path temp;
    const auto created = create_temp_beside(file, temp);
    if (!created) return fail(created.error());
    TempFileGuard guard(temp);  // declared before the descriptor: closed first, then removed
    FileDescriptor fd(*created);

    if (auto written = write_all(fd.get(), bytes, temp); !written) return written;
    if (::fsync(fd.get()) != 0 || !fd.close()) return fail(last_error(temp));
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail(last_error(file));
    guard.commit();
    sync_folder(file.parent_path());
    return {};
}

}  // namespace korvane::platform
