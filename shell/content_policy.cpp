// No OS code: the page's Content-Security-Policy.
#include "shell/content_policy.h"

namespace korvane::shell {

// Only connect-src varies: 'self' for SameOriginHttp, 'none' for any other channel, which leaves
// the page no address to fetch from.
std::string content_security_policy(IpcChannel channel) {
    const char* connect = channel == IpcChannel::SameOriginHttp ? "'self'" : "'none'";
    return std::string("default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; ") +
           "img-src 'self' data:; connect-src " + connect + "; font-src 'self'";
}

}  // namespace korvane::shell
