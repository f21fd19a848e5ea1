// Tampered signatures, in one table, against every check that trusts one: the minisign verifier
// itself, the check a refreshed or kept catalogue passes before it is used, and the update
// package check. Each tampering is made from the development keys' signatures of tests/fixtures.
#include <gtest/gtest.h>

#include "core/text/base64.h"
#include "core/text/replace_all.h"
#include "services/signature/minisign.h"
#include "services/update/package_signature.h"
#include "services/web_service/catalogue_refresh.h"
#include "services/web_service/catalogue_store.h"
#include "tests/support/signature_fixtures.h"
#include "tests/tamper/tamperings.h"

namespace korvane::testing::tamper {
namespace {

using services::signature::verify_minisign;
using services::update::verify_package;
namespace web_service = services::web_service;

// Holds no state: these checks are called directly with message, signature and key, without a
// simulated machine or a web service.
class SignatureTamperTest : public ::testing::Test {};

// The control for the refusals below. Each check gets the signature as stored and again with every
// "\n" turned into "\r\n", as a Windows editor might save it.
TEST_F(SignatureTamperTest, EveryCheckAcceptsTheIntactSignatureAlsoWithWindowsLineBreaks) {
    for (const Signed& s : {catalogue_signed(), update_signed()}) {
        for (const std::string& signature : {s.signature, text::replace_all(s.signature, "\n", "\r\n")}) {
            const auto verified = verify_minisign(s.message, signature, s.key);
            ASSERT_TRUE(verified) << verified.error();
            // Compared whole, so a carriage return left at the end of the comment in the second
            // form would fail here.
            EXPECT_EQ(verified->trusted_comment, "version:0.1.80");
        }
    }
    const Signed update = update_signed();
    for (const std::string& signature : {update.signature, text::replace_all(update.signature, "\n", "\r\n")}) {
        // The package check takes the signature as base64, so the line breaks are changed first
        // and the result encoded after.
        const auto package = verify_package(update.message, text::base64_encode(signature), update.key, "0.1.80");
        EXPECT_TRUE(package) << package.error();
    }
    const Signed catalogue = catalogue_signed();
    for (const std::string& signature : {catalogue.signature, text::replace_all(catalogue.signature, "\n", "\r\n")}) {
        const auto comment = web_service::verified_comment(catalogue.message, signature, catalogue.key);
        ASSERT_TRUE(comment) << comment.error();
        EXPECT_EQ(*comment, "version:0.1.80");
    }
}

// Runs each tampering against both development keys: first through the verifier, then through the
// check that belongs to the key. The outer checks must repeat the verifier's error word for word,
// so a change to its wording reaches them as well.
TEST_F(SignatureTamperTest, EveryTamperingIsRefusedByEveryCheck) {
    for (const Tampering& tampering : tamperings()) {
        SCOPED_TRACE(tampering.name);
        for (const Signed& s : {catalogue_signed(), update_signed()}) {
            const auto [message, signature] = tampering.make(s);
            const std::string reason = tampering.reason(s);
            const auto verified = verify_minisign(message, signature, s.key);
            ASSERT_FALSE(verified);
            EXPECT_NE(verified.error().find(reason), std::string::npos) << verified.error();
            if (tampering.exact) {
                EXPECT_EQ(verified.error(), reason);
            }

            // The key decides which check applies. The package check is given 0.1.80, the version
            // the intact signature names, so a version mismatch cannot be what refuses it.
            if (s.key == update_public_key()) {
                // The update check says exactly what the verifier found.
                const auto package = verify_package(message, text::base64_encode(signature), s.key, "0.1.80");
                ASSERT_FALSE(package);
                EXPECT_EQ(package.error(), verified.error());
            } else {
                // So does the catalogue check, before the catalogue is even read.
                const auto accepted = web_service::accept_signed_catalogue(message, signature, s.key);
                ASSERT_FALSE(accepted);
                EXPECT_EQ(accepted.error(), verified.error());
            }
        }
    }
}

// The signature itself is intact here; what varies is the version asked for and the form in which
// the signature is passed.
TEST_F(SignatureTamperTest, TheUpdateCheckAlsoNeedsThisVersionAndBase64) {
    const Signed s = update_signed();
    // The versions must match as a whole: "0.1.8" is how "0.1.80" begins, yet it is refused. An
    // older version is refused as firmly as a newer one, and an empty signature has a reason of
    // its own, apart from the base64 one.
    const struct {
        const char* name;
        std::string signature;
        const char* version;
        std::string reason;
    } cases[] = {
        {"a signature for another version", text::base64_encode(s.signature), "0.1.81",
         "the signature is not for version 0.1.81"},
        {"a version the comment only begins", text::base64_encode(s.signature), "0.1.8",
         "the signature is not for version 0.1.8"},
        {"an older version than the signature's", text::base64_encode(s.signature), "0.1.79",
         "the signature is not for version 0.1.79"},
        {"the .minisig text itself, not its base64", s.signature, "0.1.80", "the manifest's signature is not base64"},
        {"an empty signature", "", "0.1.80", "the signature is empty"},
    };
    for (const auto& c : cases) {
        const auto verified = verify_package(s.message, c.signature, s.key, c.version);
        ASSERT_FALSE(verified) << c.name;
        EXPECT_EQ(verified.error(), c.reason) << c.name;
    }
}

// Message and signature stay intact while the key changes, so each refusal is about the key. The
// short key decodes to at most 7 bytes, where a whole one has 42: 2 for the algorithm, 8 for the
// key id and 32 for the key. The last case keeps that layout and the real key id, so it passes the
// format and id checks and fails only at the verification.
TEST_F(SignatureTamperTest, TheVerifierRefusesKeysThatAreNotTheKey) {
    const Signed s = catalogue_signed();
    const struct {
        const char* name;
        std::string key;
        std::string reason;
    } cases[] = {
        {"a malformed key", "RWRf/jk0gR", "the public key is malformed"},
        {"an empty key", "", "the public key is malformed"},
        {"two key lines", s.key + "\n" + s.key, "the public key is malformed"},
        {"a key that is not on the curve",
         text::base64_encode("Ed" + text::base64_decode(s.key)->substr(2, 8) + std::string(32, '\xff')),
         "the signature does not verify"},
    };
    for (const auto& c : cases) {
        const auto verified = verify_minisign(s.message, s.signature, c.key);
        ASSERT_FALSE(verified) << c.name;
        // Looks for the reason inside the error and does not compare the whole text, so the
        // verifier may add detail around it.
        EXPECT_NE(verified.error().find(c.reason), std::string::npos) << c.name << ": " << verified.error();
    }
}

}  // namespace
}  // namespace korvane::testing::tamper
