// Windows only: what korvane.exe and korvane.com load before any code of their own runs, and how
// they look DLLs up afterwards. An import of a DLL that is not a KnownDLL would be looked for in the program's own
// folder first: a planted copy there would run as administrator.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/process_entry.h"
#include "windows/console_entry.h"

namespace korvane::app {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The names of the DLLs in the executable's import directory, lower-cased.
std::vector<std::string> imported_dlls(const std::filesystem::path& exe) {
    std::ifstream in(exe, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = [&](std::size_t offset, std::size_t size) {
        if (offset + size > image.size()) throw std::runtime_error("truncated image");
        return image.data() + offset;
    };
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, at(0, sizeof dos), sizeof dos);
    IMAGE_NT_HEADERS64 nt;
    std::memcpy(&nt, at(dos.e_lfanew, sizeof nt), sizeof nt);
    const std::size_t sections_at = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                    nt.FileHeader.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    std::memcpy(sections.data(), at(sections_at, sections.size() * sizeof(IMAGE_SECTION_HEADER)),
                sections.size() * sizeof(IMAGE_SECTION_HEADER));
    const auto file_offset = [&](DWORD rva) -> std::size_t {
        for (const auto& section : sections) {
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData) {
                return rva - section.VirtualAddress + section.PointerToRawData;
            }
        }
        throw std::runtime_error("address outside every section");
    };
    std::vector<std::string> names;
    const DWORD directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (std::size_t entry = file_offset(directory);; entry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        std::memcpy(&descriptor, at(entry, sizeof descriptor), sizeof descriptor);
        if (descriptor.Name == 0) break;
        names.push_back(lower(at(file_offset(descriptor.Name), 1)));
    }
    return names;
}

TEST(DllImportsWin32Test, TheProgramsImportOnlyKnownDlls) {
    // The KnownDLLs of Windows 10 and 11 that a program like this may import: the loader maps
    // them from the system directory whatever lies beside the program.
    const std::set<std::string> known = {
        "advapi32.dll", "combase.dll", "comdlg32.dll", "gdi32.dll",    "gdiplus.dll", "imagehlp.dll",
        "imm32.dll",    "kernel32.dll", "msctf.dll",  "msvcrt.dll",   "normaliz.dll", "nsi.dll",
        "ole32.dll",    "oleaut32.dll", "psapi.dll",  "rpcrt4.dll",   "sechost.dll", "setupapi.dll",
        "shcore.dll",   "shell32.dll",  "shlwapi.dll", "user32.dll",  "wldap32.dll", "ws2_32.dll"};
    const std::filesystem::path window_program = KORVANE_EXE;
    for (const auto& program : {window_program, std::filesystem::path(window_program).replace_extension(".com")}) {
        const std::vector<std::string> imports = imported_dlls(program);
        ASSERT_FALSE(imports.empty()) << program;
        for (const std::string& dll : imports) {
            EXPECT_TRUE(known.contains(dll) || dll.starts_with("api-ms-win-"))
                << dll << " would be searched for beside " << program.filename();
        }
    }
}

// A DLL planted in the program's folder is found by name only until the program restricts its
// search to the system directory, which both programs do first thing: korvane.exe through
// secure_process_defaults, korvane.com through its entry.
TEST(DllImportsWin32Test, DllsLoadedByNameComeFromTheSystemDirectoryOnly) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path folder = std::filesystem::path(std::wstring(self, length)).parent_path();
    wchar_t system[MAX_PATH];
    const std::filesystem::path source = std::filesystem::path(std::wstring(system, GetSystemDirectoryW(system, MAX_PATH))) / "dwmapi.dll";
    const std::filesystem::path planted = folder / "korvane_planted_probe.dll";
    std::filesystem::copy_file(source, planted, std::filesystem::copy_options::overwrite_existing);
    struct Removed {
        std::filesystem::path file;
        ~Removed() {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    } removed{planted};
    const auto planted_copy_loads = [] {
        const HMODULE module = LoadLibraryW(L"korvane_planted_probe.dll");
        if (module != nullptr) FreeLibrary(module);
        return module != nullptr;
    };

    const std::pair<const char*, std::function<void()>> entries[] = {
        {"korvane.exe", [] { platform::secure_process_defaults(); }},
        {"korvane.com", [] { console::run([] { return std::vector<std::string>{"--version"}; }); }},
    };
    for (const auto& [program, entry] : entries) {
        // The search as a process starts with it, the program's own folder first.
        SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        SetErrorMode(0);
        ASSERT_TRUE(planted_copy_loads()) << "the probe cannot show the difference";
        entry();
        EXPECT_FALSE(planted_copy_loads()) << program << ": the copy beside the program was loaded";
        EXPECT_NE(GetErrorMode() & SEM_FAILCRITICALERRORS, 0u) << program;
    }
}

}  // namespace
}  // namespace korvane::app
