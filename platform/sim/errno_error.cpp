// Simulated host only (Linux): maps errno to Win32 error codes.
#include "platform/sim/errno_error.h"

#include <cerrno>
#include <system_error>

namespace korvane::platform::sim {
namespace {

// Win32 codes with no name in win32_error, spelled out where they are used.
constexpr std::uint32_t kTooManyOpenFiles = 4;
constexpr std::uint32_t kNotEnoughMemory = 8;
constexpr std::uint32_t kNotSameDevice = 17;
constexpr std::uint32_t kWriteProtect = 19;
constexpr std::uint32_t kSharingViolation = 32;
constexpr std::uint32_t kDiskFull = 112;
constexpr std::uint32_t kDirNotEmpty = 145;
constexpr std::uint32_t kAlreadyExists = 183;
constexpr std::uint32_t kFilenameTooLong = 206;
constexpr std::uint32_t kFileTooLarge = 223;
constexpr std::uint32_t kIoDevice = 1117;
constexpr std::uint32_t kCantResolveFilename = 1921;

// For a missing /a/b/c.txt this gives kFileNotFound if /a/b is a directory and kPathNotFound if
// not. A bare name or empty path has no parent and counts as kFileNotFound. Passing `ec` keeps a
// failed check from throwing; it then counts as a missing folder.
std::uint32_t missing_entry_code(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty() || std::filesystem::is_directory(parent, ec)) return win32_error::kFileNotFound;
    return win32_error::kPathNotFound;
}

}  // namespace

// The path matters only for ENOENT, where the folder is looked up after the failed call, so the
// answer reflects the disk at that later moment.
OsError errno_error(int error_number, const std::filesystem::path& path) {
    switch (error_number) {
        // create_folder_tree relies on this split: mkdir below a missing parent must yield
        // kPathNotFound, or it would not go on to create the parents.
        case ENOENT: return os_error(missing_entry_code(path));
        // A plain file in a parent's place lands here too; create_folder_tree then tries that
        // parent and fails there with kAlreadyExists.
        case ENOTDIR: return os_error(win32_error::kPathNotFound);
        case EACCES:
        case EPERM:
        case EISDIR: return os_error(win32_error::kAccessDenied);
        case EROFS: return os_error(kWriteProtect);
        case ENOSPC:
        case EDQUOT: return os_error(kDiskFull);
        case EEXIST: return os_error(kAlreadyExists);
        case ENOTEMPTY: return os_error(kDirNotEmpty);
        case ENAMETOOLONG: return os_error(kFilenameTooLong);
        case EFBIG: return os_error(kFileTooLarge);
        case EMFILE:
        case ENFILE: return os_error(kTooManyOpenFiles);
        case ENOMEM: return os_error(kNotEnoughMemory);
        case EXDEV: return os_error(kNotSameDevice);
        case EBUSY:
        case ETXTBSY: return os_error(kSharingViolation);
        case ELOOP: return os_error(kCantResolveFilename);
        case EINVAL: return os_error(win32_error::kInvalidParameter);
        // Any errno not listed, EIO included, becomes this one code, and the original number is
        // lost to the caller.
        default: return os_error(kIoDevice);
    }
}

}  // namespace korvane::platform::sim
