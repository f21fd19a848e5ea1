// Fetching the signed catalogue from a web service on 127.0.0.1.
#include "services/web_service/catalogue_refresh.h"

#include <gtest/gtest.h>

#include "tests/support/fake_powershell.h"
#include "tests/support/loopback_service.h"
#include "tests/support/signature_fixtures.h"

namespace korvane::services::web_service {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackService;
using testing::signature_fixture;

// Runs fetch_catalogue against a small HTTP server on the loopback address and checks both
// outcomes: the texts and signed comment of a catalogue that verifies, and the exact error text of
// each refusal. CatalogueService answers the catalogue and its signature on two routes, with a
// status for each and an optional delay on the catalogue alone. The failing fetches use this short
// timeout, so the slow case gives up after about 300 ms instead of waiting out the handler's 30 s.
constexpr auto kShortTimeout = 300ms;

// Serves `catalogue` and `signature` the way the web service does, with `status` for both.
class CatalogueService {
public:
    CatalogueService(std::string catalogue, std::string signature, int catalogue_status = 200, int signature_status = 200,
                     bool slow = false)
        : service_([=](httplib::Server& server, LoopbackService& service) {
              // The texts and statuses are copied into the handler, because the constructor's
              // parameters are gone by the time a request arrives; only the service itself is
              // taken by reference.
              server.Get("/api/tweaks", [=, &service](const httplib::Request&, httplib::Response& response) {
                  if (slow) service.wait_for_end(30s);
                  response.status = catalogue_status;
                  response.set_content(catalogue, "application/json");
              });
              server.Get("/api/tweaks.minisig", [=](const httplib::Request&, httplib::Response& response) {
                  response.status = signature_status;
                  response.set_content(signature, "text/plain");
              });
          }) {}

    std::string url() const { return service_.url(); }

private:
    LoopbackService service_;
};

TEST(CatalogueRefreshTest, FetchCatalogueAnswersTheExactTextsAndTheSignedCommentWhenTheyVerify) {
    const std::string catalogue = signature_fixture("message.json");
    const std::string signature = signature_fixture("message.json.minisig");
    CatalogueService service(catalogue, signature);
    // The added slash checks that a base address ending in one still reaches the routes, which are
    // registered without a doubled slash.
    const auto fetched = fetch_catalogue(service.url() + "/", testing::catalogue_public_key(), kCatalogueRefreshTimeout);
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_EQ(fetched->catalogue, catalogue);
    EXPECT_EQ(fetched->signature, signature);
    // The fixture was signed with the trusted comment "version:0.1.80".
    EXPECT_EQ(fetched->trusted_comment, "version:0.1.80");
}

TEST(CatalogueRefreshTest, RejectsEveryCatalogueThatIsNotServedAndSignedByTheKey) {
    const std::string catalogue = signature_fixture("message.json");
    const std::string signature = signature_fixture("message.json.minisig");
    struct Case {
        const char* name;
        std::unique_ptr<CatalogueService> service;
        std::string reason;
    };
    // Each row breaks one thing, so the reason can be pinned to it. A signature failure carries
    // the prefix "signature: " and a catalogue failure does not: status 404 on the signature gives
    // "Catalogue refresh failed: signature: HTTP 404".
    Case cases[] = {
        // Tampered catalogues and signatures: tests/tamper/service_tamper_sim_test.cpp.
        {"a signed catalogue that is not UTF-8",
         std::make_unique<CatalogueService>(signature_fixture("latin1.json"), signature_fixture("latin1.json.minisig")),
         "the catalogue is not UTF-8 text"},
        {"a server error", std::make_unique<CatalogueService>(catalogue, signature, 500), "HTTP 500"},
        {"a missing signature", std::make_unique<CatalogueService>(catalogue, signature, 200, 404), "signature: HTTP 404"},
        {"a slow service", std::make_unique<CatalogueService>(catalogue, signature, 200, 200, true),
         "The operation timed out (os error 12002)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fetched = fetch_catalogue(c.service->url(), testing::catalogue_public_key(), kShortTimeout);
        ASSERT_FALSE(fetched);
        EXPECT_EQ(fetched.error(), "Catalogue refresh failed: " + c.reason);
    }

    // Nothing accepts this connection, so the expected code is 12029, not the slow case's 12002.
    const auto unreachable = fetch_catalogue(testing::closed_loopback_url(), testing::catalogue_public_key(), kShortTimeout);
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error(),
              "Catalogue refresh failed: A connection with the server could not be established (os error 12029)");
}

}  // namespace
}  // namespace korvane::services::web_service
