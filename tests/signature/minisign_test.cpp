// The minisign verifier against signatures made by the minisign tool with the development keys.
#include "services/signature/minisign.h"

#include <gtest/gtest.h>

#include "core/text/base64.h"
#include "core/text/replace_all.h"
#include "tests/support/signature_fixtures.h"

namespace korvane::services::signature {
namespace {

using testing::catalogue_public_key;
using testing::signature_fixture;

// The signature file with its second (signature) line re-encoded after `edit` changed the bytes.
template <class Edit>
std::string with_signature_bytes(const std::string& file, Edit edit) {
    const std::size_t start = file.find('\n') + 1;
    const std::size_t end = file.find('\n', start);
    std::string bytes = *text::base64_decode(file.substr(start, end - start));
    edit(bytes);
    return file.substr(0, start) + text::base64_encode(bytes) + file.substr(end);
}

TEST(MinisignTest, AcceptsPrehashedSignaturesAndGivesTheTrustedComment) {
    const std::string message = signature_fixture("message.json");
    const std::string signature = signature_fixture("message.json.minisig");
    const std::string key_file = signature_fixture("catalogue.pub");

    for (const std::string& key : {catalogue_public_key(), key_file, "\n  " + catalogue_public_key() + "  \r\n"}) {
        SCOPED_TRACE(key);
        const auto verified = verify_minisign(message, signature, key);
        ASSERT_TRUE(verified) << verified.error();
        EXPECT_EQ(verified->trusted_comment, "version:0.1.80");
    }
}

TEST(MinisignTest, AcceptsMessagesFarLargerThanEd25519IsFedDirectly) {
    const auto verified = verify_minisign(testing::big_signed_message(), signature_fixture("big.minisig"),
                                          catalogue_public_key());
    ASSERT_TRUE(verified) << verified.error();
    EXPECT_EQ(verified->trusted_comment, "lines:20000");
}

TEST(MinisignTest, AcceptsWindowsLineBreaks) {
    const std::string signature = text::replace_all(signature_fixture("message.json.minisig"), "\n", "\r\n");
    EXPECT_TRUE(verify_minisign(signature_fixture("message.json"), signature, catalogue_public_key()));
}

struct Refusal {
    const char* name;
    std::string message;
    std::string signature;
    std::string key;
    std::string reason;  // the refusal must contain this
};

std::vector<Refusal> refusals() {
    const std::string message = signature_fixture("message.json");
    const std::string good = signature_fixture("message.json.minisig");
    const std::string by_update_key = signature_fixture("message.json.update-key.minisig");
    const std::string key = catalogue_public_key();

    std::string changed_byte = message;
    changed_byte[10] ^= 0x01;
    // The update key's signature labelled with the catalogue key's id.
    const std::string relabelled = with_signature_bytes(by_update_key, [&](std::string& bytes) {
        const std::string catalogue_id = text::base64_decode(key)->substr(2, 8);
        bytes.replace(2, 8, catalogue_id);
    });
    const std::string good_global = good.substr(good.rfind('\n', good.size() - 2) + 1);

    return {
        {"one changed byte of the message", changed_byte, good, key, "the signature does not verify"},
        {"one byte more", message + " ", good, key, "the signature does not verify"},
        {"an edited trusted comment", message, text::replace_all(good, "version:0.1.80", "version:9.9.99"), key,
         "the trusted comment does not verify"},
        {"another signature's global signature", message,
         good.substr(0, good.rfind('\n', good.size() - 2) + 1) +
             by_update_key.substr(by_update_key.rfind('\n', by_update_key.size() - 2) + 1),
         key, "the trusted comment does not verify"},
        {"another key", message, by_update_key, key,
         "the signature was made with another key (key id FC527DBE952A8E81, expected CCF51F813439FE5F)"},
        {"another key's signature under this key's id", message, relabelled, key, "the signature does not verify"},
        {"the legacy format", message, signature_fixture("message.json.legacy.minisig"), key, "legacy format"},
        // Handing this one to libgcrypt would abort the process.
        {"the legacy format over a large message", testing::big_signed_message(),
         signature_fixture("big.legacy.minisig"), key, "legacy format"},
        {"a truncated signature", message, good.substr(0, good.size() / 2), key, "the signature is malformed"},
        {"a signature missing its global signature", message, good.substr(0, good.size() - good_global.size()), key,
         "the signature is malformed"},
        {"garbage", message, "definitely not a signature\n", key, "the signature is malformed"},
        {"binary garbage", message, std::string("\x00\xff\x10\n\n\n\n", 7), key, "the signature is malformed"},
        {"an empty signature", message, "", key, "the signature is empty"},
        {"a signature line that is not base64", message, text::replace_all(good, "RURf", "RU!f"), key,
         "the signature is malformed"},
        {"an unknown algorithm", message,
         with_signature_bytes(good, [](std::string& bytes) { bytes[1] = 'X'; }), key, "unknown signature algorithm"},
        {"a trusted comment longer than minisign allows", message,
         text::replace_all(good, "version:0.1.80", std::string(2000, 'v')), key, "too long"},
        {"text after the signature", message, good + "untrusted comment: more\n", key, "the signature is malformed"},
        {"a malformed key", message, good, "RWRf/jk0gR", "the public key is malformed"},
        {"an empty key", message, good, "", "the public key is malformed"},
        {"two key lines", message, good, key + "\n" + key, "the public key is malformed"},
        {"a key that is not on the curve", message, good,
         text::base64_encode("Ed" + text::base64_decode(key)->substr(2, 8) + std::string(32, '\xff')),
         "the signature does not verify"},
    };
}

TEST(MinisignTest, RefusesEverythingButAnIntactSignatureByTheKey) {
    for (const Refusal& refusal : refusals()) {
        SCOPED_TRACE(refusal.name);
        const auto verified = verify_minisign(refusal.message, refusal.signature, refusal.key);
        ASSERT_FALSE(verified);
        EXPECT_NE(verified.error().find(refusal.reason), std::string::npos) << verified.error();
    }
}

}  // namespace
}  // namespace korvane::services::signature
