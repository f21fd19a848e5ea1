// Linux only (WebKitGTK): the core's events, handed to the page in order on the UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <mutex>
#include <string>
#include <string_view>

namespace korvane::shell::gtk {

// push() is callable from any thread and never blocks on the page. The queued messages are
// delivered by one idle callback on the UI thread, in the order they were pushed, each as a call
// of the page's window.__korvaneEvent(message). Events that arrive before the page has installed
// that function are dropped: nothing on the page listens yet.
class EventPump {
public:
    explicit EventPump(WebKitWebView* web_view) : web_view_(web_view) {}
    // On the UI thread, once nothing pushes any more.
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    void push(std::string message_text);

private:
    static gboolean drain(gpointer self);

    WebKitWebView* web_view_;
    std::mutex mutex_;
    std::deque<std::string> queue_;
    guint idle_source_ = 0;
};

// The script that hands one event message to the page.
std::string event_delivery_script(std::string_view message_text);

}  // namespace korvane::shell::gtk
