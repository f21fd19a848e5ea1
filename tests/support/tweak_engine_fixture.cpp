/*
 * Makes tweak ids that cannot clash between tests and remembers them, so that TearDown can forget
 * their applied state and journal before the sandbox itself is taken down.
 */
#include "tests/support/tweak_engine_fixture.h"

#include "tweaks/applied_state.h"
#include "tweaks/journal.h"

namespace korvane::testing {

void TweakEngineTest::TearDown() {
    for (const std::string& tweak : ids_) {
        tweaks::forget_applied(tweak);
        (void)tweaks::journal::forget(tweak);
    }
    RegistrySandbox::TearDown();
}

std::string TweakEngineTest::id(const std::string& name) {
    // Borrows the last part of the sandbox key: "a" under ...\12_34 becomes "a-12_34". SetUp must
    // have run, or the suffix is empty.
    ids_.push_back(name + "-" + base().substr(base().rfind('\\') + 1));
    return ids_.back();
}

tweaks::RegEntry TweakEngineTest::entry(const std::string& name, const std::string& value, const std::string& type,
                                        const std::string& original) const {
    return tweaks::RegEntry{base_path(), name, value, type, original};
}

std::optional<std::uint32_t> TweakEngineTest::dword(const std::string& subkey, const std::string& name) const {
    const auto value = read(platform::registry::Hive::CurrentUser, subkey, name);
    if (!value || value->type != platform::registry::type::kDword || value->data.size() != 4) return std::nullopt;
    const auto& b = value->data;
    // Little-endian: 01 02 00 00 reads as 513.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
}

}  // namespace korvane::testing
