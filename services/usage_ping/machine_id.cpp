// No OS code: machine identifier arithmetic and its registry store.
#include "services/usage_ping/machine_id.h"

#include <chrono>
#include <cstdio>

#include "platform/current_process.h"
#include "platform/registry.h"
#include "platform/utf16.h"
#include "tweaks/registry_path.h"
#include "tweaks/registry_writer.h"

namespace korvane::services::usage_ping {
namespace {

namespace reg = platform::registry;

// Multiplying by the golden-ratio constant of Fibonacci hashing spreads neighbouring clock
// readings over the whole 64 bits.
constexpr std::uint64_t kTimeFactorA = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kTimeFactorB = 0x517CC1B727220A95ull;

std::string hex16(std::uint64_t value) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

std::uint64_t nanoseconds_since_1970() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return nanoseconds < 0 ? 0 : static_cast<std::uint64_t>(nanoseconds);
}

std::optional<std::string> stored_machine_id(std::string_view key_path) {
    const auto path = tweaks::parse_registry_path(key_path);
    if (!path) return std::nullopt;
    auto key = reg::Key::open(path->hive, path->subkey, reg::Access::Read);
    if (!key) return std::nullopt;
    auto value = key->query_value(kMachineIdValueName);
    if (!value || (value->type != reg::type::kSz && value->type != reg::type::kExpandSz)) return std::nullopt;
    std::string text = platform::reg_sz_text(value->data);
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::uint64_t host_name_hash(std::string_view host_name) {
    std::uint64_t hash = 0;
    for (const char byte : host_name) hash = hash * 31 + static_cast<unsigned char>(byte);
    return hash;
}

std::string format_machine_id(std::uint64_t time_ns, std::uint64_t pid, std::uint64_t host_hash) {
    return hex16(pid + time_ns * kTimeFactorA) + hex16(host_hash + time_ns * kTimeFactorB);
}

std::string generate_machine_id(const std::optional<std::string>& host_name) {
    return format_machine_id(nanoseconds_since_1970(), platform::current_process_id(),
                             host_name ? host_name_hash(*host_name) : 0);
}

std::string get_or_create_machine_id(std::string_view key_path, const std::optional<std::string>& host_name) {
    if (auto stored = stored_machine_id(key_path)) return std::move(*stored);
    std::string fresh = generate_machine_id(host_name);
    // Best effort: without a store the identifier serves this call only.
    (void)tweaks::set_registry_value(key_path, kMachineIdValueName, fresh, "String");
    return fresh;
}

}  // namespace korvane::services::usage_ping
