/*
 * Checks the PowerShell text that ping_script builds around an address and a JSON body, and
 * read_ping_script, which takes such a text apart again. The two must be exact inverses: quote
 * characters doubled on the way in are halved on the way out, and text that ping_script would not
 * produce is refused.
 */
#include "services/usage_ping/ping_script.h"

#include <gtest/gtest.h>

#include "services/inventory/scripts.h"

namespace korvane::services::usage_ping {
namespace {

TEST(PingScript, ApostrophesAreDoubledOnlyInsideTheScript) {
    EXPECT_EQ(ping_script("https://svc.korvane.example", R"({"applied_tweaks":["it's"]})"),
              "try { Invoke-RestMethod -Method POST -Uri 'https://svc.korvane.example/api/telemetry' "
              "-ContentType 'application/json' -Body '{\"applied_tweaks\":[\"it''s\"]}' -TimeoutSec 10 | Out-Null "
              "} catch { }");
}

// PowerShell also ends a single-quoted string at U+2018..U+201B: an outside text holding one of
// them must not be able to close the body and run the rest as commands.
TEST(PingScript, TypographicQuotesAreDoubledToo) {
    const std::string body = "[\"x\xE2\x80\x99; Remove-Item C:\\\\ -Recurse; \xE2\x80\x98\"]";
    const std::string script = ping_script("http://127.0.0.1:8790", body);
    EXPECT_NE(script.find("x\xE2\x80\x99\xE2\x80\x99; Remove-Item"), std::string::npos) << script;
    // The quote from the body is doubled, while the apostrophe after the bracket stays single
    // because it is the one that closes the string.
    EXPECT_NE(script.find("\xE2\x80\x98\xE2\x80\x98\"]'"), std::string::npos) << script;
}

TEST(PingScript, ReadsBackTheAddressAndBodyPowerShellWouldSee) {
    // The mixed body puts two different quote characters side by side. Each is doubled on its own,
    // and reading must give back one of each.
    const std::string bodies[] = {
        "{}",
        "'",
        "''",
        "it's",
        "ends with '",
        "\xE2\x80\x98quoted\xE2\x80\x99 and \xE2\x80\x9A\xE2\x80\x9B",
        "mixed '\xE2\x80\x99 pair",
        "{\"a\":\"line\\nbreak\",\"b\":\"\\\\\"}",
    };
    for (const std::string& body : bodies) {
        const auto request = read_ping_script(ping_script("http://127.0.0.1:8790", body));
        ASSERT_TRUE(request) << body;
        EXPECT_EQ(request->uri, "http://127.0.0.1:8790/api/telemetry");
        EXPECT_EQ(request->body, body);
    }
}

TEST(PingScript, OtherScriptsAreNotPings) {
    const std::string ping = ping_script("http://127.0.0.1:8790", "{}");
    // A missing last character or extra text after a whole ping is enough for refusal, so the
    // match has to cover the script from end to end.
    const std::string others[] = {
        std::string(inventory::kGpuNameScript),
        "",
        ping.substr(0, ping.size() - 1),
        ping + "; Remove-Item C:\\",
        // An unclosed body
        "try { Invoke-RestMethod -Method POST -Uri 'http://x/api/telemetry' -ContentType 'application/json' -Body '{}",
    };
    for (const std::string& script : others) EXPECT_FALSE(read_ping_script(script)) << script;
}

}  // namespace
}  // namespace korvane::services::usage_ping
