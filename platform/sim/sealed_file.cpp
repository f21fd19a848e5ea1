// Simulated host only: a 0700 folder from mkdtemp in the simulated user's temporary folder.
#include "platform/sealed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/sim/errno_error.h"
#include "platform/sim/sim_root.h"

namespace korvane::platform {
namespace fs = std::filesystem;

struct SealedFile::State {
    fs::path folder;
    fs::path file;
    int fd = -1;

    ~State() {
        if (fd >= 0) ::close(fd);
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

}  // namespace

OsResult<SealedFile> SealedFile::create(std::string_view folder_prefix, std::string_view file_name,
                                        std::string_view bytes) {
    if (file_name.empty() || file_name.find('/') != std::string_view::npos || file_name == "." || file_name == "..") {
        return fail(os_error(win32_error::kBadPathname));
    }
    const fs::path temp = sim::user_temp();
    std::error_code made;
    fs::create_directories(temp, made);
    if (made) return fail(sim::errno_error(made.value(), temp));

    auto state = std::make_unique<State>();
    std::string pattern = (temp / (std::string(folder_prefix) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) return fail(sim::errno_error(errno, temp));  // mode 0700
    state->folder = fs::path(name.data());
    state->file = state->folder / std::string(file_name);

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
