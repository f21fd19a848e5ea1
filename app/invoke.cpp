// No OS code: the command-line transport of the bridge.
#include "app/invoke.h"

#include <future>
#include <mutex>
#include <ostream>

#include "app/core_services.h"
#include "core/bridge/bounded_json.h"

namespace korvane::app {
namespace {

// One JSON object per line; events from several threads never interleave within a line.
class JsonLinesEventSink : public bridge::EventSink {
public:
    explicit JsonLinesEventSink(std::ostream& out) : out_(out) {}
    void emit(std::string_view event, const Json& payload) override {
        // Dumping with indent -1 escapes line breaks inside strings, so an event stays on one
        // line, and invalid UTF-8 is replaced rather than thrown on. The text is built before the
        // lock, which covers only the write.
        const std::string line = Json{{"event", event}, {"payload", payload}}.dump(-1, ' ', false, Json::error_handler_t::replace);
        std::lock_guard lock(mutex_);
        out_ << line << "\n" << std::flush;
    }

private:
    std::mutex mutex_;
    std::ostream& out_;
};

constexpr const char* kUsage = "usage: korvane invoke <command> [<json args>]\n";

}  // namespace

int run_invoke(const std::vector<std::string>& args, Streams streams) {
    // Unquoted JSON that the shell splits at a space, such as {"a": 1}, arrives as three arguments
    // and ends here with 2.
    if (args.empty() || args.size() > 2) {
        streams.err << kUsage;
        return 2;
    }
    Json command_args = Json::object();
    if (args.size() == 2) {
        auto read = bridge::read_bounded_json(args[1], bridge::kBridgeMessageLimits);
        // Valid JSON of another type, such as [1], is turned into NotJson so that it gets the "one
        // JSON object" message below.
        if (read && !read->is_object()) read = fail(bridge::JsonReadError{bridge::JsonRefusal::NotJson, ""});
        if (!read && read.error().kind != bridge::JsonRefusal::NotJson) {
            streams.err << "korvane invoke: the arguments " << read.error().reason << "\n" << kUsage;
            return 2;
        }
        if (!read) {
            streams.err << "korvane invoke: the arguments must be one JSON object\n" << kUsage;
            return 2;
        }
        command_args = std::move(read).value();
    }

    // Declared outside the block because core refers to the sink and the reply callback to the
    // promise; both must outlive core.
    JsonLinesEventSink events(streams.err);
    std::promise<Reply> answered;
    auto answer = answered.get_future();
    {
        CoreServices core(events);
        core.dispatcher().dispatch(args[0], std::move(command_args), [&answered](Reply reply) {
            answered.set_value(std::move(reply));
        });
        // Keeps core alive until the callback has delivered the reply; core is then destroyed
        // before the reply is printed.
        answer.wait();
    }
    const Reply reply = answer.get();
    const auto dump = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
    streams.out << (reply ? dump(reply.value()) : dump(Json(reply.error()))) << "\n" << std::flush;
    return reply ? 0 : 1;
}

}  // namespace korvane::app
