// Linux only (WebKitGTK): the core's events, handed to the page in order on the UI thread.
#include "shell/gtk/event_pump.h"

namespace korvane::shell::gtk {

std::string event_delivery_script(std::string_view message_text) {
    // The message is one line of JSON, which is also a JavaScript expression.
    std::string script = "window.__korvaneEvent && window.__korvaneEvent(";
    script.append(message_text);
    script += ");";
    return script;
}

EventPump::~EventPump() {
    std::lock_guard lock(mutex_);
    if (idle_source_ != 0) g_source_remove(idle_source_);
}

void EventPump::push(std::string message_text) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(message_text));
    if (idle_source_ == 0) idle_source_ = g_idle_add(drain, this);
}

gboolean EventPump::drain(gpointer self_pointer) {
    auto* self = static_cast<EventPump*>(self_pointer);
    std::deque<std::string> batch;
    {
        std::lock_guard lock(self->mutex_);
        batch.swap(self->queue_);
        self->idle_source_ = 0;
    }
    // The web view runs the scripts in the order they are handed over.
    for (const std::string& message : batch) {
        const std::string script = event_delivery_script(message);
        webkit_web_view_evaluate_javascript(self->web_view_, script.c_str(), gssize(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace korvane::shell::gtk
