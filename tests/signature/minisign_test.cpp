// The minisign verifier against signatures made by the minisign tool with the development keys.
#include "services/signature/minisign.h"

#include <gtest/gtest.h>

#include "tests/support/signature_fixtures.h"

namespace korvane::services::signature {
namespace {

using testing::catalogue_public_key;
using testing::signature_fixture;

// The signature is a fixture file, so the expected "version:0.1.80" is the comment stored and
// signed there; a new fixture needs a new text here.
TEST(MinisignTest, AcceptsPrehashedSignaturesAndGivesTheTrustedComment) {
    const std::string message = signature_fixture("message.json");
    const std::string signature = signature_fixture("message.json.minisig");
    const std::string key_file = signature_fixture("catalogue.pub");

    // One signature must verify under each form of the key: as the helper returns it, as the whole
    // text of the key file, and with blanks and line breaks around it.
    for (const std::string& key : {catalogue_public_key(), key_file, "\n  " + catalogue_public_key() + "  \r\n"}) {
        SCOPED_TRACE(key);
        const auto verified = verify_minisign(message, signature, key);
        // ASSERT leaves the test on failure, as there is no trusted comment to read then.
        ASSERT_TRUE(verified) << verified.error();
        EXPECT_EQ(verified->trusted_comment, "version:0.1.80");
    }
}

// Minisign's prehashed form signs a BLAKE2b-512 digest, so Ed25519 never takes in the long message
// itself.
TEST(MinisignTest, AcceptsMessagesFarLargerThanEd25519IsFedDirectly) {
    const auto verified = verify_minisign(testing::big_signed_message(), signature_fixture("big.minisig"),
                                          catalogue_public_key());
    ASSERT_TRUE(verified) << verified.error();
    EXPECT_EQ(verified->trusted_comment, "lines:20000");
}

// Tampered signatures and Windows line breaks: tests/tamper/signature_tamper_test.cpp.

}  // namespace
}  // namespace korvane::services::signature
