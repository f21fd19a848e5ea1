// A stand-in for powershell.exe in tests. It takes its last argument as the script and acts on
// the script's lines that start with "fake:" (others are ignored):
//   fake:stdout=TEXT     TEXT to standard output, no line break added
//   fake:stderr=TEXT     TEXT to standard error
//   fake:bytes=N         N bytes 'x' to standard output
//   fake:hex=HEX         the raw bytes HEX to standard output
//   fake:sleep=SECONDS   sleeps (fractions allowed)
//   fake:echo-script     the whole script, byte for byte, to standard output
//   fake:pid-file=PATH   writes this process's id to PATH
//   fake:exit=N          exits at once with code N (signed)
//   fake:console=TEXT    TEXT (UTF-8 here) to standard output in the console's output encoding,
//                        as PowerShell writes: the OEM code page (437 on the simulated host)
//                        until a script line assigns a UTF8Encoding to [Console]::OutputEncoding
//   fake:cwd             the working directory to standard output
//   fake:env             its environment to standard output, one NAME=value line per variable
//   fake:spawn=S|PATH    starts a copy of itself that inherits the standard handles, writes its
//                        process id to PATH and sleeps S seconds; does not wait for it
// Without fake:exit it exits 0. When KORVANE_FAKE_PS_JOURNAL names a file, it first appends one
// JSON line {"args":[...],"script":"..."} to it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <spawn.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

#ifdef _WIN32
std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                        nullptr);
    return text;
}

// The arguments as CommandLineToArgvW splits the UTF-16 command line, in UTF-8.
std::vector<std::string> arguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(narrow(wide[i]));
    LocalFree(wide);
    return args;
}

std::optional<std::filesystem::path> journal_path() {
    const wchar_t* value = _wgetenv(L"KORVANE_FAKE_PS_JOURNAL");
    if (value == nullptr || *value == L'\0') return std::nullopt;
    return std::filesystem::path(value);
}

unsigned long process_id() { return GetCurrentProcessId(); }

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string to_oem(std::string_view utf8) {
    const std::wstring wide = widen(utf8);
    if (wide.empty()) return {};
    const UINT page = GetOEMCP();
    const int size = WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::string working_directory() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    return narrow(std::wstring_view(buffer, length));
}

std::string environment_lines() {
    std::string lines;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1) {
        lines += narrow(entry) + "\n";
    }
    if (block != nullptr) FreeEnvironmentStringsW(block);
    return lines;
}

// A copy of this program with the script `script`, holding this process's standard handles.
void spawn_copy(const std::string& script) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command_line = L"powershell -Command \"" + widen(script) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (CreateProcessW(self, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                       &startup, &info)) {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
}
#else
std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

std::optional<std::filesystem::path> journal_path() {
    const char* value = std::getenv("KORVANE_FAKE_PS_JOURNAL");
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

unsigned long process_id() { return static_cast<unsigned long>(getpid()); }

// Code page 437 for the few letters the tests use; anything else non-ASCII becomes '?'.
std::string to_oem(std::string_view utf8) {
    static const std::pair<std::string_view, char> table[] = {
        {"\xC3\xA9", '\x82'}, {"\xC3\xBC", '\x81'}, {"\xC3\xA8", '\x8A'}, {"\xC3\xB1", '\xA4'}};
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            bytes += utf8[i++];
            continue;
        }
        char mapped = '?';
        for (const auto& [from, to] : table) {
            if (utf8.substr(i).starts_with(from)) mapped = to;
        }
        bytes += mapped;
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
    return bytes;
}

std::string working_directory() { return std::filesystem::current_path().string(); }

std::string environment_lines() {
    std::string lines;
    for (char** variable = environ; *variable != nullptr; ++variable) lines += std::string(*variable) + "\n";
    return lines;
}

void spawn_copy(const std::string& script) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string name = "powershell";
    std::string flag = "-Command";
    std::string text = script;
    char* argv[] = {name.data(), flag.data(), text.data(), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ);
}
#endif

bool utf8_console = false;  // switched by the script, as PowerShell's console encoding is

void write(std::FILE* stream, std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

std::string_view trimmed(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

std::string from_hex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

void append_journal(const std::vector<std::string>& args, const std::string& script) {
    const auto path = journal_path();
    if (!path) return;
    const nlohmann::json line = {{"args", args}, {"script", script}};
    std::ofstream(*path, std::ios::binary | std::ios::app)
        << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// Acts on one "fake:" directive; answers an exit code when the directive ends the program.
std::optional<int> perform(std::string_view directive, const std::string& script) {
    const auto equals = directive.find('=');
    const std::string_view name = directive.substr(0, equals);
    const std::string value(equals == std::string_view::npos ? std::string_view() : directive.substr(equals + 1));
    if (name == "stdout") {
        write(stdout, value);
    } else if (name == "stderr") {
        write(stderr, value);
    } else if (name == "bytes") {
        const std::string chunk(64 * 1024, 'x');
        for (long long left = std::stoll(value); left > 0; left -= static_cast<long long>(chunk.size())) {
            write(stdout, std::string_view(chunk).substr(0, static_cast<std::size_t>(
                                                                 std::min<long long>(left, chunk.size()))));
        }
    } else if (name == "hex") {
        write(stdout, from_hex(value));
    } else if (name == "sleep") {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(value)));
    } else if (name == "echo-script") {
        write(stdout, script);
    } else if (name == "pid-file") {
        std::ofstream(std::filesystem::path(std::u8string(value.begin(), value.end())), std::ios::trunc) << process_id();
    } else if (name == "exit") {
        return std::stoi(value);
    } else if (name == "console") {
        write(stdout, utf8_console ? value : to_oem(value));
    } else if (name == "cwd") {
        write(stdout, working_directory());
    } else if (name == "env") {
        write(stdout, environment_lines());
    } else if (name == "spawn") {
        const auto bar = value.find('|');
        spawn_copy("fake:pid-file=" + value.substr(bar + 1) + "\nfake:sleep=" + value.substr(0, bar));
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes go out exactly as given: no "\n" to "\r\n" translation.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const std::vector<std::string> args = arguments(argc, argv);
    const std::string script = args.empty() ? std::string() : args.back();
    append_journal(args, script);

    std::string_view rest = script;
    for (;;) {
        const auto newline = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, newline));
        if (line.find("[Console]::OutputEncoding") != std::string_view::npos &&
            line.find("UTF8Encoding") != std::string_view::npos) {
            utf8_console = true;
        }
        if (line.starts_with("fake:")) {
            if (const auto code = perform(line.substr(5), script)) {
                std::fflush(stdout);
                std::fflush(stderr);
                std::exit(*code);
            }
        }
        if (newline == std::string_view::npos) break;
        rest.remove_prefix(newline + 1);
    }
    return 0;
}
