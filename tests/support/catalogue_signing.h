// Simulated host only: catalogues signed while the tests run, with the development catalogue key
// of tests/fixtures/keys (no password), by the minisign tool as the vendor's release tooling
// signs them, for tests that need a catalogue signed for a version of their choosing.
#pragma once

#include <string>
#include <string_view>

namespace korvane::testing {

// The .minisig text of `message` with `trusted_comment` (e.g. "version:3"; no single quote);
// fails the test when minisign cannot sign.
std::string sign_with_catalogue_key(std::string_view message, std::string_view trusted_comment);

}  // namespace korvane::testing
