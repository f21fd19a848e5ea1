// The verify_catalogue command, which the page runs on its cached catalogue at start.
#include <gtest/gtest.h>

#include "core/config/config.h"
#include "tests/support/command_call.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/signature_fixtures.h"

namespace korvane::services::web_service {
namespace {

class VerifyCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef KORVANE_SIMULATED_HOST
        testing::set_environment("KORVANE_CATALOGUE_PUBKEY", testing::catalogue_public_key());
#endif
        // The Windows build reads no environment: it checks with the key it was built with.
        if (app::load_settings().catalogue_pubkey != testing::catalogue_public_key()) {
            GTEST_SKIP() << "built with a catalogue key other than the development key";
        }
    }
    void TearDown() override {
#ifdef KORVANE_SIMULATED_HOST
        testing::unset_environment("KORVANE_CATALOGUE_PUBKEY");
#endif
    }

    // The resolved value as JSON text, or the rejection.
    std::string verify(const std::string& catalogue, const std::string& signature) {
        const Reply reply = testing::CommandCaller().call("verify_catalogue", {{"catalogue", catalogue}, {"signature", signature}});
        return reply ? reply->dump() : "rejected: " + reply.error();
    }
};

// Which signatures it accepts and refuses: tests/tamper/signature_tamper_test.cpp.

TEST_F(VerifyCatalogueTest, RefusesArgumentsThatAreNotTexts) {
    const Reply reply = testing::CommandCaller().call("verify_catalogue", {{"catalogue", Json::object()}, {"signature", ""}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "invalid args `catalogue` for command `verify_catalogue`: invalid type: map, expected a string");
}

}  // namespace
}  // namespace korvane::services::web_service
