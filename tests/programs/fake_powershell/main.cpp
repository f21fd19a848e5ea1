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
#include <unistd.h>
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
#else
std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

std::optional<std::filesystem::path> journal_path() {
    const char* value = std::getenv("KORVANE_FAKE_PS_JOURNAL");
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

unsigned long process_id() { return static_cast<unsigned long>(getpid()); }
#endif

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
