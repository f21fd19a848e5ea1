// The compiled-in signature fixtures.
#include "tests/support/signature_fixtures.h"

#include <gtest/gtest.h>

#include <utility>

#include "signature_fixture_data.h"

namespace korvane::testing {
namespace {

// Takes the second line: for "note\nKEY\n" start is 5, the next break is at 8, and substr(5, 3)
// gives "KEY". Without a closing break the length runs past the end and substr cuts it there.
std::string key_line(std::string_view public_key_file) {
    const std::size_t start = public_key_file.find('\n') + 1;
    return std::string(public_key_file.substr(start, public_key_file.find('\n', start) - start));
}

}  // namespace

std::string signature_fixture(std::string_view name) {
    for (const auto& [file, bytes] : kSignatureFixtures) {
        if (file == name) return std::string(bytes);
    }
    // This failure does not stop the test, which goes on with an empty string.
    ADD_FAILURE() << "no signature fixture " << name;
    return {};
}

std::string catalogue_public_key() { return key_line(signature_fixture("catalogue.pub")); }
std::string update_public_key() { return key_line(signature_fixture("update.pub")); }

// Must match the signed bytes exactly: 208,890 in all.
std::string big_signed_message() {
    std::string message;
    for (int line = 0; line < 20000; ++line) message += "line " + std::to_string(line) + "\n";
    return message;
}

}  // namespace korvane::testing
