// No OS code: `korvane reg query|add|delete`, with reg.exe's syntax and output.
#include "tools/sim-reg/reg_tool.h"

#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>

#include "app/extra_commands.h"
#include "core/text/decimal.h"
#include "platform/registry.h"
#include "platform/utf16.h"
#include "tweaks/registry_path.h"

namespace korvane::tools {
namespace {

namespace reg = platform::registry;

// Runs registry queries, additions and deletions from a command line and prints results in the
// style of reg.exe. The arguments are first parsed into options, then the key text into a hive and
// subkey, and only then is the operation chosen. Typed data is converted to registry bytes on the
// way in and back to text on the way out, both driven by one table of type names. Errors go to the
// error stream with exit code 1; success, and a question answered with no, give 0.
constexpr const char* kNotFound = "ERROR: The system was unable to find the specified registry key or value.";

// The optionals keep "not given" apart from "given but empty". An add with no name, type or data
// only creates the key, and a delete refuses /d even when its text is empty.
struct Options {
    std::string operation;
    std::string key_text;
    std::optional<std::string> value_name;  // "/ve" gives the empty name
    bool all_values = false;                 // "/va"
    std::optional<std::string> type;
    std::optional<std::string> data;
    // Two characters, a backslash and a zero, not a NUL byte.
    std::string separator = "\\0";
    bool force = false;
};

struct TypeName {
    const char* name;
    std::uint32_t code;
};
// Searched by name when data is parsed and by code when a value is printed. The names must stay
// upper-case, because /t's text is upper-cased before it is compared.
constexpr TypeName kTypes[] = {
    {"REG_SZ", reg::type::kSz},         {"REG_EXPAND_SZ", reg::type::kExpandSz},
    {"REG_MULTI_SZ", reg::type::kMultiSz}, {"REG_DWORD", reg::type::kDword},
    {"REG_QWORD", reg::type::kQword},   {"REG_BINARY", reg::type::kBinary},
    {"REG_NONE", reg::type::kNone},
};

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters pass
// through intact.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string type_name(std::uint32_t code) {
    for (const TypeName& t : kTypes) {
        if (t.code == code) return t.name;
    }
    return "REG_UNKNOWN(" + std::to_string(code) + ")";
}

// Needs at least an operation and a key. Whether a flag suits the operation is left to add and
// remove; here only unknown flags, missing arguments and a second value name give nullopt.
std::optional<Options> parse_options(const std::vector<std::string>& args) {
    if (args.size() < 2) return std::nullopt;
    Options options;
    options.operation = upper(args[0]);
    options.key_text = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string flag = upper(args[i]);
        const bool has_next = i + 1 < args.size();
        // A second /v or /ve, or a /v at the end of the line, fails these conditions and falls
        // through to the final else. The next argument is taken as it stands, so "/v /f" names a
        // value "/f" and does not set force.
        if (flag == "/V" && has_next && !options.value_name) {
            options.value_name = args[++i];
        } else if (flag == "/VE" && !options.value_name) {
            options.value_name = "";
        } else if (flag == "/VA") {
            options.all_values = true;
        } else if (flag == "/T" && has_next) {
            options.type = upper(args[++i]);
        } else if (flag == "/D" && has_next) {
            options.data = args[++i];
        } else if (flag == "/S" && has_next) {
            options.separator = args[++i];
        } else if (flag == "/F") {
            options.force = true;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

std::string hex_bytes(const std::vector<std::uint8_t>& data) {
    std::string out;
    char pair[3];
    for (std::uint8_t byte : data) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        out += pair;
    }
    return out;
}

// Reads at most `size` bytes, lowest first: 10 01 00 00 (hex) gives 0x110. Data shorter than
// `size` counts as having zero high bytes, and extra bytes are ignored.
std::uint64_t little_endian_number(const std::vector<std::uint8_t>& data, std::size_t size) {
    std::uint64_t number = 0;
    // Each byte is widened to 64 bits before the shift, since the eighth byte of a QWORD moves by
    // 56 bits, too far for an int.
    for (std::size_t i = 0; i < size && i < data.size(); ++i) number |= std::uint64_t{data[i]} << (8 * i);
    return number;
}

std::string display_data(const reg::Value& value) {
    char number[32];
    switch (value.type) {
        case reg::type::kSz:
        case reg::type::kExpandSz:
            return platform::reg_sz_text(value.data);
        case reg::type::kDword:
            std::snprintf(number, sizeof number, "0x%llx",
                          static_cast<unsigned long long>(little_endian_number(value.data, 4)));
            return number;
        case reg::type::kQword:
            std::snprintf(number, sizeof number, "0x%llx",
                          static_cast<unsigned long long>(little_endian_number(value.data, 8)));
            return number;
        case reg::type::kMultiSz: {
            std::string out;
            // reg.exe shows the strings joined by a literal "\0".
            for (const std::string& item : platform::reg_multi_sz_items(value.data)) {
                out += (out.empty() ? "" : "\\0") + item;
            }
            return out;
        }
        // REG_BINARY, REG_NONE and types outside the table are shown as plain hex digits.
        default:
            return hex_bytes(value.data);
    }
}

void print_value(std::ostream& out, const std::string& name, const reg::Value& value) {
    out << "    " << (name.empty() ? "(Default)" : name) << "    " << type_name(value.type) << "    "
        << display_data(value) << "\n";
}

// Converts /d's text by /t's type as reg.exe does: numbers in decimal or 0x hex, binary as hex
// digit pairs, multi-strings cut at the /s separator.
std::optional<reg::Value> parse_data(const Options& options) {
    // Without /t the value is a REG_SZ, and without /d the data is empty text. An empty number
    // then becomes 0, an empty multi-string has no items, and empty binary has no bytes.
    const std::string type = options.type.value_or("REG_SZ");
    const std::string data = options.data.value_or("");
    const auto number = [&](std::uint64_t max) -> std::optional<std::uint64_t> {
        if (data.empty()) return 0;
        if (data.starts_with("0x") || data.starts_with("0X")) {
            return text::parse_unsigned_hex(std::string_view(data).substr(2), max);
        }
        return text::parse_unsigned_decimal(data, max);
    };
    for (const TypeName& t : kTypes) {
        if (type != t.name) continue;
        reg::Value value{t.code, {}};
        switch (t.code) {
            case reg::type::kSz:
            case reg::type::kExpandSz:
                value.data = platform::reg_sz_bytes(data);
                return value;
            case reg::type::kDword:
            case reg::type::kQword: {
                const std::size_t size = t.code == reg::type::kDword ? 4 : 8;
                const auto n = number(size == 4 ? std::numeric_limits<std::uint32_t>::max()
                                                : std::numeric_limits<std::uint64_t>::max());
                if (!n) return std::nullopt;
                // Stored lowest byte first, the reverse of little_endian_number: 258 as a DWORD
                // becomes 02 01 00 00 (hex).
                for (std::size_t i = 0; i < size; ++i) value.data.push_back(static_cast<std::uint8_t>(*n >> (8 * i)));
                return value;
            }
            case reg::type::kMultiSz: {
                std::vector<std::string> items;
                // With the default separator, "a\0b" is cut at position 1, the search resumes at
                // 3, and the items are "a" and "b". A separator at the very end adds a last, empty
                // item.
                for (std::size_t start = 0; !data.empty();) {
                    // An empty separator means no cutting. Searching for it would match at `start`
                    // each time and the loop would not advance.
                    const std::size_t end = options.separator.empty() ? std::string::npos
                                                                      : data.find(options.separator, start);
                    items.push_back(data.substr(start, end - start));
                    if (end == std::string::npos) break;
                    start = end + options.separator.size();
                }
                value.data = platform::reg_multi_sz_bytes(items);
                return value;
            }
            default: {
                // Binary text must be whole pairs: "0aFF" gives two bytes, while "0aF" is refused.
                if (data.size() % 2 != 0) return std::nullopt;
                for (std::size_t i = 0; i < data.size(); i += 2) {
                    const auto byte = text::parse_unsigned_hex(std::string_view(data).substr(i, 2), 255);
                    // A pair such as "+5" is refused here, whether or not the number parser would
                    // accept a sign.
                    if (!byte || data[i] == '+') return std::nullopt;
                    value.data.push_back(static_cast<std::uint8_t>(*byte));
                }
                return value;
            }
        }
    }
    return std::nullopt;
}

// Serves one command. It holds references to the caller's streams, which must outlive it, and run
// must set display_key_ before an operation uses it in output or questions.
class RegTool {
public:
    RegTool(std::istream& in, std::ostream& out, std::ostream& err) : in_(in), out_(out), err_(err) {}

    int run(const std::vector<std::string>& args) {
        const auto options = parse_options(args);
        if (!options) return syntax_error(args.empty() ? "" : upper(args[0]));
        // reg.exe takes a bare root ("HKLM") as well as "HKLM\Sub".
        std::string key_text = options->key_text;
        while (key_text.size() > 1 && key_text.back() == '\\') key_text.pop_back();
        // The parser is handed a key with a backslash in it, so a bare "HKLM" goes in as "HKLM\".
        // Trailing backslashes were stripped first, so "HKLM\" and "HKLM" end up the same.
        const auto path = tweaks::parse_registry_path(
            key_text.find('\\') == std::string::npos ? key_text + "\\" : key_text);
        // A colon anywhere refuses the key, which rules out the PowerShell form "HKLM:\Software".
        if (!path || key_text.find(':') != std::string::npos) {
            err_ << "ERROR: Invalid key name.\n";
            return 1;
        }
        display_key_ = std::string(reg::hive_full_name(path->hive)) +
                       (path->subkey.empty() ? "" : "\\" + path->subkey);
        // The key has been checked by now, so an unknown operation with a bad key reports the key,
        // not the syntax.
        if (options->operation == "QUERY") return query(*options, *path);
        if (options->operation == "ADD") return add(*options, *path);
        if (options->operation == "DELETE") return remove(*options, *path);
        return syntax_error(options->operation);
    }

private:
    int syntax_error(const std::string& operation) {
        err_ << "ERROR: Invalid syntax.\nType \"REG " << (operation.empty() ? "" : operation + " ")
             << "/?\" for usage.\n";
        return 1;
    }

    // Returns the exit code 1, so a caller can report and leave in one statement.
    int os_failure(const platform::OsError& error) {
        if (error.code == platform::win32_error::kFileNotFound) {
            err_ << kNotFound << "\n";
        } else {
            err_ << "ERROR: " << platform::system_message_text(error.code) << "\n";
        }
        return 1;
    }

    // Only the first letter counts: "y", "Yes" and "yellow" all agree, while an empty line or the
    // end of input declines. The flush makes the question visible before the read blocks. The
    // cancel message is printed here, so callers just return 0.
    bool confirm(const std::string& question) {
        out_ << question << " (Yes/No)? " << std::flush;
        std::string answer;
        std::getline(in_, answer);
        if (!answer.empty() && (answer[0] == 'y' || answer[0] == 'Y')) return true;
        out_ << "The operation was cancelled by the user.\n";
        return false;
    }

    int done() {
        out_ << "The operation completed successfully.\n";
        return 0;
    }

    int query(const Options& options, const tweaks::RegistryPath& path) {
        auto key = reg::Key::open(path.hive, path.subkey, reg::Access::Read);
        if (!key) return os_failure(key.error());
        if (options.value_name) {
            auto value = key->query_value(*options.value_name);
            // Each key is shown as having a default value, so an unset one is reported as such
            // with exit code 0. A missing named value is an error.
            if (!value && options.value_name->empty() && value.error().code == platform::win32_error::kFileNotFound) {
                out_ << "\n" << display_key_ << "\n    (Default)    REG_SZ    (value not set)\n\n";
                return 0;
            }
            if (!value) return os_failure(value.error());
            out_ << "\n" << display_key_ << "\n";
            print_value(out_, *options.value_name, *value);
            out_ << "\n";
            return 0;
        }
        auto values = key->values();
        if (!values) return os_failure(values.error());
        // Both lists are fetched before anything is printed, so a failure leaves no partial
        // listing on the output.
        auto subkeys = key->subkey_names();
        if (!subkeys) return os_failure(subkeys.error());
        out_ << "\n" << display_key_ << "\n";
        for (const auto& named : *values) print_value(out_, named.name, named.value);
        out_ << "\n";
        for (const std::string& name : *subkeys) out_ << display_key_ << "\\" << name << "\n";
        return 0;
    }

    int add(const Options& options, const tweaks::RegistryPath& path) {
        if (options.all_values) return syntax_error("ADD");
        std::optional<reg::Value> value;
        if (options.value_name || options.data || options.type) {
            // Data is converted before the key is created, so a bad number or type does not leave
            // a new, empty key behind.
            value = parse_data(options);
            if (!value) return syntax_error("ADD");
        }
        auto key = reg::Key::create(path.hive, path.subkey, reg::Access::All);
        if (!key) return os_failure(key.error());
        if (!value) return done();
        // /d or /t without a name writes the default value.
        const std::string name = options.value_name.value_or("");
        // With /f neither the lookup nor the question happens. A refusal leaves the old value, and
        // the key has already been opened or created by then.
        if (!options.force && key->query_value(name) &&
            !confirm("Value " + (name.empty() ? std::string("(Default)") : name) + " exists, overwrite")) {
            return 0;
        }
        if (auto set = key->set_value(name, value->type, value->data); !set) return os_failure(set.error());
        return done();
    }

    int remove(const Options& options, const tweaks::RegistryPath& path) {
        if (options.type || options.data || (options.value_name && options.all_values)) {
            return syntax_error("DELETE");
        }
        if (!options.value_name && !options.all_values) {
            // The root of a hive cannot be deleted; this is settled before any question is asked,
            // even with /f.
            if (path.subkey.empty()) return os_failure(platform::os_error(platform::win32_error::kAccessDenied));
            if (!options.force && !confirm("Permanently delete the registry key " + display_key_)) return 0;
            if (auto removed = reg::delete_key_tree(path.hive, path.subkey); !removed) {
                return os_failure(removed.error());
            }
            return done();
        }
        auto key = reg::Key::open(path.hive, path.subkey, reg::Access::All);
        if (!key) return os_failure(key.error());
        // The names are gathered before the first deletion, so the list being walked does not
        // change underneath. The first failure stops the loop, and values deleted before it stay
        // deleted.
        std::vector<std::string> names;
        if (options.all_values) {
            auto values = key->values();
            if (!values) return os_failure(values.error());
            for (const auto& named : *values) names.push_back(named.name);
        } else {
            names.push_back(*options.value_name);
        }
        // names[0] is read only when /va is absent, where exactly one name was added. With /va the
        // list may be empty.
        const std::string what = options.all_values ? "all values under the registry key " + display_key_
                                                    : "the registry value " + (names[0].empty() ? std::string("(Default)") : names[0]);
        if (!options.force && !confirm("Delete " + what)) return 0;
        for (const std::string& name : names) {
            if (auto removed = key->delete_value(name); !removed) return os_failure(removed.error());
        }
        return done();
    }

    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    std::string display_key_;
};

}  // namespace

int run_reg_tool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    return RegTool(in, out, err).run(args);
}

namespace {

// Initialising this constant makes the call that adds "reg" to the program's commands; the lambda
// passes the command's own streams on, so questions and answers use them too.
const bool reg_tool_registered = app::register_extra_command(
    {"reg",
     "  korvane reg query <key> [/v <name> | /ve]\n"
     "  korvane reg add <key> [/v <name> | /ve] [/t <REG_TYPE>] [/s <separator>] [/d <data>] [/f]\n"
     "  korvane reg delete <key> [/v <name> | /ve | /va] [/f]\n"
     "                           inspect and prepare the simulated machine's registry\n",
     [](const std::vector<std::string>& args, app::Streams streams) {
         return run_reg_tool(args, streams.in, streams.out, streams.err);
     }});

}  // namespace

}  // namespace korvane::tools
