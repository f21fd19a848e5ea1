#include "platform/http_url.h"

#include <gtest/gtest.h>

namespace korvane::platform {
namespace {

TEST(HttpUrlTest, ReadsHostPortAndTarget) {
    struct Case {
        const char* url;
        bool secure;
        const char* host;
        int port;
        const char* target;
    };
    const Case cases[] = {
        {"https://api.example.com", true, "api.example.com", 443, "/"},
        {"HTTPS://API.Example.com:8443/api/tweaks?x=1#top", true, "api.example.com", 8443, "/api/tweaks?x=1"},
        {"https://example.com?q", true, "example.com", 443, "/?q"},
        {"http://127.0.0.1:8790/api/tweaks.minisig", false, "127.0.0.1", 8790, "/api/tweaks.minisig"},
        {"http://127.45.6.7/", false, "127.45.6.7", 80, "/"},
        {"http://LOCALHOST:1/", false, "localhost", 1, "/"},
        {"http://[::1]:8080/x", false, "::1", 8080, "/x"},
        {"https://[2001:db8::1]/", true, "2001:db8::1", 443, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto url = parse_http_url(c.url);
        ASSERT_TRUE(url) << url.error();
        EXPECT_EQ(url->secure, c.secure);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->target, c.target);
    }
}

TEST(HttpUrlTest, AllowsPlainHttpOnlyToLoopbackAddresses) {
    for (const char* url : {
             "http://example.com/", "http://128.0.0.1/", "http://127.0.0.1.example.com/", "http://127.0.0/",
             "http://127.0.0.256/", "http://0127.0.0.1x/", "http://10.0.0.1/", "http://[::2]/", "http://localhost.evil/",
             "http://[::ffff:127.0.0.1]/",
         }) {
        const auto parsed = parse_http_url(url);
        ASSERT_FALSE(parsed) << url;
        EXPECT_NE(parsed.error().find("only https addresses are allowed"), std::string::npos) << parsed.error();
    }
}

TEST(HttpUrlTest, RefusesWhatIsNotAWebAddress) {
    for (const char* url : {"", "example.com/api", "ftp://example.com/", "file:///etc/passwd", "https://", "https:///x",
                            "https://user:pass@example.com/", "https://example.com:0/", "https://example.com:65536/",
                            "https://example.com:/", "https://example.com:8x/", "https://[::1/", "https://exa mple.com/",
                            "https://example.com/a b"}) {
        EXPECT_FALSE(parse_http_url(url)) << url;
    }
}

}  // namespace
}  // namespace korvane::platform
