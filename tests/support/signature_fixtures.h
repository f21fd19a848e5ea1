// The files of tests/fixtures/signatures, compiled in (the Windows suite runs where the source
// tree may not be reachable).
#pragma once

#include <string>
#include <string_view>

namespace korvane::testing {

// The bytes of the fixture file `name` (e.g. "message.json.minisig"); fails the test when there
// is no such file.
std::string signature_fixture(std::string_view name);

// The two development public key lines of tests/fixtures/keys.
std::string catalogue_public_key();
std::string update_public_key();

// The message big.minisig signs: "line 0\n" to "line 19999\n".
std::string big_signed_message();

}  // namespace korvane::testing
