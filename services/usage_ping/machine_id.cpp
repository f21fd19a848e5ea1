// No OS code: the machine identifier and its registry store.
#include "services/usage_ping/machine_id.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/current_process.h"
#include "platform/random_bytes.h"
#include "platform/utf16.h"
#include "services/usage_ping/hex.h"
#include "services/usage_ping/stored_value.h"
#include "tweaks/registry_writer.h"

namespace korvane::services::usage_ping {
namespace {

namespace reg = platform::registry;

// Multiplying by the golden-ratio constant of Fibonacci hashing spreads neighbouring clock
// readings over the whole 64 bits.
constexpr std::uint64_t kTimeFactorA = 0x9E3779B97F4A7C15ull;
// Both factors are odd, so multiplying modulo 2^64 maps different clock readings to different
// products. Two factors keep the halves from being the same number when pid and host hash are
// equal.
constexpr std::uint64_t kTimeFactorB = 0x517CC1B727220A95ull;

// Sixteen digits and the terminating zero. The padding keeps the width fixed, so two of these
// always make the 32 digits that is_machine_id asks for.
std::string hex16(std::uint64_t value) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

// A clock set before 1970 gives 0 instead of wrapping to a huge unsigned number.
std::uint64_t nanoseconds_since_1970() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return nanoseconds < 0 ? 0 : static_cast<std::uint64_t>(nanoseconds);
}

// Accepts plain and expandable strings. A failed read, another type and an empty text all count as
// no identifier, so the caller goes on to its next source.
std::optional<std::string> stored_id_text(std::string_view key_path) {
    const auto stored = read_stored_value(key_path, kMachineIdValueName);
    if (!stored || !stored->has_value()) return std::nullopt;
    const reg::Value& value = **stored;
    if (value.type != reg::type::kSz && value.type != reg::type::kExpandSz) return std::nullopt;
    std::string text = platform::reg_sz_text(value.data);
    if (text.empty()) return std::nullopt;
    return text;
}

bool store_id(std::string_view key_path, const std::string& id) {
    return static_cast<bool>(tweaks::set_registry_value(key_path, kMachineIdValueName, id, "String"));
}

}  // namespace

// For time 0, pid 10 and host hash 0 this gives fifteen zeros, "a", then sixteen zeros.
std::string format_machine_id(std::uint64_t time_ns, std::uint64_t pid, std::uint64_t host_hash) {
    return hex16(pid + time_ns * kTimeFactorA) + hex16(host_hash + time_ns * kTimeFactorB);
}

std::string generate_machine_id() {
    std::array<std::byte, 16> bytes{};
    if (platform::fill_random(bytes)) return lower_hex(bytes);
    // With a host hash of 0 the second half depends on the clock alone; only the first half also
    // carries the process id.
    return format_machine_id(nanoseconds_since_1970(), platform::current_process_id(), 0);
}

// Upper-case digits are refused, since lower_hex and hex16 write none.
bool is_machine_id(std::string_view text) {
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Looks in the current key, then the legacy key, and only then makes a new identifier. Text under
// the current key is not put through is_machine_id, so a value of another shape stays in use.
std::string get_or_create_machine_id(std::string_view key_path, std::string_view legacy_key_path) {
    if (auto stored = stored_id_text(key_path)) return std::move(*stored);
    if (auto legacy = stored_id_text(legacy_key_path); legacy && is_machine_id(*legacy)) {
        // Dropped from the old place only once it is safely in the new one.
        if (store_id(key_path, *legacy)) (void)tweaks::delete_registry_value(legacy_key_path, kMachineIdValueName);
        // Returned even if the copy failed; the old value is then still in place and the next call
        // tries the move again. If only the deletion failed, the current key is found first from
        // then on.
        return std::move(*legacy);
    }
    std::string fresh = generate_machine_id();
    // Best effort: without a store the identifier serves this call only.
    (void)store_id(key_path, fresh);
    return fresh;
}

}  // namespace korvane::services::usage_ping
