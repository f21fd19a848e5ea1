// Linux only (WebKitGTK): the korvane://app/ scheme that serves the embedded page.
#include "shell/gtk/page_scheme.h"

#include <string>

#include "shell/assets.h"
#include "shell/content_policy.h"
#include "shell/gtk/glib_ref.h"
#include "shell/page_origin.h"

namespace korvane::shell::gtk {
namespace {

void finish(WebKitURISchemeRequest* request, std::string_view body, const char* content_type, guint status,
            const char* reason) {
    // The body lives in the program image for the whole process: no copy is needed.
    GObjectRef<GInputStream> stream(g_memory_input_stream_new_from_data(body.data(), gssize(body.size()), nullptr));
    GObjectRef<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), gint64(body.size())));
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    // WebKit reads the type twice: the bare media type decides whether the web view shows the
    // document, and the Content-Type header is what style sheets and scripts are checked against.
    const std::string media_type(std::string_view(content_type).substr(0, std::string_view(content_type).find(';')));
    webkit_uri_scheme_response_set_content_type(response.get(), media_type.c_str());

    static const std::string policy = content_security_policy(IpcChannel::WebViewMessages);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers over

    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void answer(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // Only the one host is ours: korvane://elsewhere/ is as unknown as a missing file.
    const auto asset = uri != nullptr && path != nullptr && is_on_origin(uri, kWebKitPageOrigin)
                           ? find_asset(path)
                           : std::nullopt;
    if (!asset) {
        finish(request, "Not Found", "text/plain; charset=utf-8", 404, "Not Found");
        return;
    }
    const std::string content_type(asset->mime_type);
    finish(request, asset->body, content_type.c_str(), 200, "OK");
}

}  // namespace

void register_page_scheme(WebKitWebContext* context) {
    const std::string scheme(kWebKitPageScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace korvane::shell::gtk
