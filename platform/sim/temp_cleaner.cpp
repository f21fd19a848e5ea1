// Simulated host only (Linux): emptying a folder relative to descriptors opened with O_NOFOLLOW.
#include "platform/temp_cleaner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sim/errno_error.h"
#include "platform/sim/sim_root.h"

namespace korvane::platform {
namespace fs = std::filesystem;
namespace {

constexpr int kMaxFolderDepth = 256;

// Owns one descriptor of a folder.
class FolderDescriptor {
public:
    explicit FolderDescriptor(int fd) : fd_(fd) {}
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;
    ~FolderDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// The names in the opened folder, read through a descriptor of its own (closedir closes it).
std::vector<std::string> names_in(int folder) {
    std::vector<std::string> names;
    const int listing = ::dup(folder);
    if (listing < 0) return names;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

struct Walk {
    const BeforeEntry& before_entry;
    EmptiedFolder counts;

    void removed(bool ok) { ok ? ++counts.deleted : ++counts.left; }

    // Empties the folder behind `folder` (shown as `path`); its entries are reached only relative
    // to that descriptor.
    void empty(int folder, const fs::path& path, int depth) {
        for (const std::string& name : names_in(folder)) {
            if (before_entry) before_entry(path / name);
            struct stat info {};
            if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) ++counts.left;
                continue;
            }
            if (!S_ISDIR(info.st_mode)) {
                // A file, or a link as itself: unlinkat never follows the last name.
                removed(::unlinkat(folder, name.c_str(), 0) == 0);
                continue;
            }
            if (depth >= kMaxFolderDepth) {
                ++counts.left;
                continue;
            }
            const FolderDescriptor inner(
                ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!inner.valid()) {
                // Swapped for a link (or a file) since it was looked at: removed as that name.
                const bool swapped = errno == ELOOP || errno == ENOTDIR;
                removed(swapped && ::unlinkat(folder, name.c_str(), 0) == 0);
                continue;
            }
            empty(inner.get(), path / name, depth + 1);
            // Fails when something stayed inside, or when the name is no longer a folder.
            removed(::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0);
        }
    }
};

}  // namespace

OsResult<fs::path> windows_temp_folder() { return sim::windows_temp(); }

OsResult<EmptiedFolder> empty_folder_in_place(const fs::path& folder, const BeforeEntry& before_entry) {
    const FolderDescriptor top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!top.valid()) {
        const int error = errno;
        struct stat info {};
        if ((error == ELOOP || error == ENOTDIR) && ::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            return fail(file_error::link(folder));
        }
        return fail(sim::errno_error(error, folder));
    }
    Walk walk{before_entry, {}};
    walk.empty(top.get(), folder, 0);
    return walk.counts;
}

}  // namespace korvane::platform
