// The check a refreshed or kept catalogue passes before it is used, on both hosts: the comment it
// reads is the signed one, and a catalogue whose signature verifies but names no catalogue
// version, or that another key signed, is refused without touching the catalogue in use. Which
// signatures the check refuses: tests/tamper/signature_tamper_test.cpp; versions and registry
// keys: tests/catalogue/catalogue_store_sim_test.cpp.
#include "services/web_service/catalogue_store.h"

#include <gtest/gtest.h>

#include "services/web_service/catalogue_refresh.h"
#include "tests/support/fixture_catalogue.h"
#include "tests/support/signature_fixtures.h"
#include "tweaks/catalogue_in_use.h"

namespace korvane::services::web_service {
namespace {

using testing::signature_fixture;

TEST(SignedCatalogueTest, TheCommentReadIsTheSignedOneNotTheUntrustedOne) {
    const std::string key = testing::catalogue_public_key();
    const auto comment = verified_comment(signature_fixture("message.json"), signature_fixture("message.json.minisig"), key);
    ASSERT_TRUE(comment) << comment.error();
    EXPECT_EQ(*comment, "version:0.1.80");
    const auto big = verified_comment(testing::big_signed_message(), signature_fixture("big.minisig"), key);
    ASSERT_TRUE(big) << big.error();
    EXPECT_EQ(*big, "lines:20000");
}

TEST(SignedCatalogueTest, ASignatureWithoutACatalogueVersionOrByAnotherKeyChangesNothing) {
    testing::install_catalogue(Json{{"kept", Json{{"name", "Kept"}}}}, 3);
    const auto before = tweaks::catalogue_in_use();
    const std::string catalogue = signature_fixture("message.json");
    const struct {
        const char* name;
        std::string signature;
        std::string refusal;
    } cases[] = {
        // "version:0.1.80" is a program version, not a catalogue's whole number.
        {"a verified signature naming no catalogue version", signature_fixture("message.json.minisig"),
         "its signature names no catalogue version"},
        {"the update key's signature", signature_fixture("message.json.update-key.minisig"),
         "the signature was made with another key (key id FC527DBE952A8E81, expected CCF51F813439FE5F)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto accepted = accept_signed_catalogue(catalogue, c.signature, testing::catalogue_public_key());
        ASSERT_FALSE(accepted);
        EXPECT_EQ(accepted.error(), c.refusal);
        EXPECT_EQ(tweaks::catalogue_in_use(), before);
    }
}

}  // namespace
}  // namespace korvane::services::web_service
