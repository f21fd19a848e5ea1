// Windows only: fixed and removable volumes, one entry per mount path.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/system_reader.h"
#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace {

bool close_volume_search(HANDLE search) { return FindVolumeClose(search) != FALSE; }

// A FindFirstVolumeW search.
using VolumeSearch = win32::Unique<HANDLE, close_volume_search, win32::is_no_kernel_handle>;

// Every mount path of the volume ("C:\", "D:\Games\"), from its REG_MULTI_SZ-like list.
std::vector<std::wstring> mount_paths(const std::wstring& volume_name) {
    DWORD length = MAX_PATH + 1;
    std::wstring buffer;
    for (;;) {
        buffer.assign(length, L'\0');
        if (GetVolumePathNamesForVolumeNameW(volume_name.c_str(), buffer.data(), length, &length)) break;
        if (GetLastError() != ERROR_MORE_DATA) return {};
    }
    std::vector<std::wstring> paths;
    for (const wchar_t* path = buffer.c_str(); *path != L'\0'; path += wcslen(path) + 1) paths.emplace_back(path);
    return paths;
}

// Wine answers DRIVE_UNKNOWN for a volume's own name; its mount path then tells.
UINT drive_type(const std::wstring& volume_name, const std::vector<std::wstring>& paths) {
    const UINT type = GetDriveTypeW(volume_name.c_str());
    if (type != DRIVE_UNKNOWN || paths.empty()) return type;
    return GetDriveTypeW(paths.front().c_str());
}

void add_volume(const std::wstring& volume_name, std::vector<Volume>& volumes) {
    const std::vector<std::wstring> paths = mount_paths(volume_name);
    if (paths.empty()) return;  // not mounted anywhere: nothing to list
    const UINT type = drive_type(volume_name, paths);
    if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) return;
    wchar_t label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(volume_name.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) return;
    ULARGE_INTEGER total{}, total_free{};
    if (!GetDiskFreeSpaceExW(volume_name.c_str(), nullptr, &total, &total_free) || total.QuadPart == 0) return;
    for (const std::wstring& path : paths) {
        volumes.push_back({win32::narrow(label), win32::narrow(path), total.QuadPart, total_free.QuadPart});
    }
}

}  // namespace

std::vector<Volume> read_volumes() {
    std::vector<Volume> volumes;
    wchar_t name[MAX_PATH + 1] = {};
    const VolumeSearch search(FindFirstVolumeW(name, MAX_PATH + 1));
    if (!search) return volumes;
    do {
        add_volume(name, volumes);
    } while (FindNextVolumeW(search.get(), name, MAX_PATH + 1));
    return volumes;
}

}  // namespace korvane::platform
