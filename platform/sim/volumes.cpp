// Simulated host only (Linux): the mounted block-device filesystems as Windows volumes. The root
// filesystem is drive C:; every other mount shows as a folder mount point on it ("/mnt/usb" is
// "C:\mnt\usb\"), as Windows shows a volume mounted into a folder.
#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system_reader.h"
#include "platform/utf16.h"

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

struct Mount {
    std::string source;
    std::string path;
    std::string type;
};

// /proc/mounts writes space, tab, newline and backslash as octal escapes ("\040").
std::string unescape_octal(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                text += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

std::vector<Mount> read_mounts() {
    std::vector<Mount> mounts;
    std::ifstream in("/proc/self/mounts");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string source, path, type;
        if (!(fields >> source >> path >> type)) continue;
        mounts.push_back({unescape_octal(source), unescape_octal(path), type});
    }
    return mounts;
}

// Disk images and optical media are not fixed or removable drives on Windows either.
bool is_drive_filesystem(const Mount& mount) {
    if (mount.path == "/") return true;
    if (!mount.source.starts_with("/dev/")) return false;  // pseudo filesystems, network shares
    return mount.type != "squashfs" && mount.type != "iso9660" && mount.type != "udf";
}

// udev writes unsafe characters of a label as "\xNN" in /dev/disk/by-label.
std::string unescape_udev(std::string_view name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned byte = 0;
        if (name.substr(i, 2) == "\\x" && i + 3 < name.size()) {
            const char* digits = name.data() + i + 2;
            const auto [end, error] = std::from_chars(digits, digits + 2, byte, 16);
            if (error == std::errc() && end == digits + 2) {
                text += static_cast<char>(byte);
                i += 3;
                continue;
            }
        }
        text += name[i];
    }
    return text;
}

std::string label_of(const std::string& source) {
    std::error_code ec;
    const fs::path device = fs::canonical(source, ec);
    if (ec) return {};
    for (const auto& entry : fs::directory_iterator("/dev/disk/by-label", ec)) {
        std::error_code link_ec;
        if (fs::canonical(entry.path(), link_ec) == device && !link_ec) return unescape_udev(entry.path().filename().string());
    }
    return {};
}

std::string windows_mount_path(const std::string& linux_path) {
    std::string mount = "C:\\";
    for (const char c : linux_path.substr(1)) mount += c == '/' ? '\\' : c;
    if (mount.back() != '\\') mount += '\\';
    return mount;
}

}  // namespace

std::vector<Volume> read_volumes() {
    std::vector<Mount> drives;
    for (Mount& mount : read_mounts()) {
        if (!is_drive_filesystem(mount)) continue;
        // A later mount on the same path hides the earlier one.
        std::erase_if(drives, [&](const Mount& seen) { return seen.path == mount.path; });
        drives.push_back(std::move(mount));
    }
    std::stable_partition(drives.begin(), drives.end(), [](const Mount& mount) { return mount.path == "/"; });

    std::vector<Volume> volumes;
    for (const Mount& mount : drives) {
        std::error_code ec;
        if (!fs::is_directory(mount.path, ec)) continue;  // bind-mounted single files
        struct statvfs figures {};
        if (::statvfs(mount.path.c_str(), &figures) != 0) continue;
        const std::uint64_t block = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;
        const std::uint64_t total = static_cast<std::uint64_t>(figures.f_blocks) * block;
        if (total == 0) continue;
        // Linux names are bytes; Windows' are UTF-16, so ours are always valid text.
        const auto valid_text = [](const std::string& bytes) { return utf16_to_utf8(utf8_to_utf16(bytes)); };
        volumes.push_back({valid_text(label_of(mount.source)), valid_text(windows_mount_path(mount.path)), total,
                           static_cast<std::uint64_t>(figures.f_bfree) * block});
    }
    return volumes;
}

}  // namespace korvane::platform
