// No OS code: the bridge's end inside a shell.
#include "shell/bridge_host.h"

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "core/bridge/bounded_json.h"
#include "core/config/config.h"
#include "platform/app_restart.h"
#include "platform/url_opener.h"
#include "shell/selection_file.h"
#include "shell/url_check.h"

namespace korvane::shell {
namespace {

std::string dump(const Json& message) { return message.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string reply_text(const Json& id, const Reply& reply) {
    if (reply) return dump(Json{{"id", id}, {"ok", true}, {"value", reply.value()}});
    return dump(Json{{"id", id}, {"ok", false}, {"error", reply.error()}});
}

constexpr std::pair<std::string_view, void (WindowControls::*)()> kWindowOperations[] = {
    {"window_minimize", &WindowControls::minimize},
    {"window_toggle_maximize", &WindowControls::toggle_maximize},
    {"window_close", &WindowControls::close},
    {"window_start_drag", &WindowControls::start_drag},
};

struct Request {
    Json id;
    std::string cmd;
    Json args;
};

// The request, or the error text; `id` is filled as soon as it can be read.
Result<Request, std::string> read_request(std::string_view text, Json& id) {
    // The JSON reader ends its input at a NUL, so a whole message followed by a NUL and anything
    // else would be read as that message. JSON text never holds a raw NUL.
    if (text.find('\0') != std::string_view::npos) return fail(std::string("Malformed bridge message: not JSON."));
    auto read = bridge::read_bounded_json(text, bridge::kBridgeMessageLimits);
    if (!read && read.error().kind == bridge::JsonRefusal::NotJson) {
        return fail(std::string("Malformed bridge message: not JSON."));
    }
    if (!read) return fail("Malformed bridge message: the message " + read.error().reason + ".");
    Json message = std::move(read).value();
    if (!message.is_object()) return fail(std::string("Malformed bridge message: not a JSON object."));
    const auto found_id = message.find("id");
    if (found_id == message.end() || !found_id->is_number_integer()) {
        return fail(std::string("Malformed bridge message: \"id\" must be an integer."));
    }
    id = *found_id;
    const auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) {
        return fail(std::string("Malformed bridge message: \"cmd\" must be a string."));
    }
    Json args = Json::object();
    if (const auto found = message.find("args"); found != message.end() && !found->is_null()) {
        if (!found->is_object()) return fail(std::string("Malformed bridge message: \"args\" must be an object."));
        args = std::move(*found);
    }
    return Request{id, cmd->get<std::string>(), std::move(args)};
}

constexpr std::string_view kDefaultSelectionName = "korvane-selection.json";

// The file name offered in the save dialog: the last part of what the page suggested.
std::string offered_name(const Json& args) {
    const auto suggested = args.find("suggestedName");
    if (suggested == args.end() || !suggested->is_string()) return std::string(kDefaultSelectionName);
    std::string name = suggested->get<std::string>();
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    return name.empty() || name == "." || name == ".." ? std::string(kDefaultSelectionName) : name;
}

}  // namespace

DesktopActions platform_desktop_actions() {
    return {platform::open_with_default_handler, platform::start_new_instance};
}

std::string configured_website_url() { return app::load_settings().website_url; }

BridgeHost::BridgeHost(bridge::Dispatcher& dispatcher, WindowControls* controls, DesktopActions desktop,
                       std::string website_url)
    : dispatcher_(dispatcher), controls_(controls), desktop_(std::move(desktop)), website_url_(std::move(website_url)) {}

void BridgeHost::handle_message(std::string_view message_text, ReplyFn reply) {
    Json id = nullptr;
    auto request = read_request(message_text, id);
    if (!request) {
        reply(reply_text(id, fail(std::move(request).error())));
        return;
    }
    const std::string& cmd = request->cmd;
    const auto resolve_null = [&] { reply(reply_text(id, Reply(Json(nullptr)))); };

    // The window operations answer first: closing may take the page (and its reply) with it.
    for (const auto& [name, operation] : kWindowOperations) {
        if (cmd != name) continue;
        resolve_null();
        if (controls_ != nullptr) (controls_->*operation)();
        return;
    }
    if (cmd == "open_url") {
        const auto url = request->args.find("url");
        if (url == request->args.end() || !url->is_string()) {
            reply(reply_text(id, fail(std::string("invalid args `url` for command `open_url`: a string is required"))));
            return;
        }
        auto checked = openable_url(url->get<std::string>());
        if (!checked) {
            reply(reply_text(id, fail(std::move(checked).error())));
            return;
        }
        // The desktop may take seconds to answer (first start of a browser); the caller may be the
        // window's event loop, so the answer is waited for on a thread of its own.
        try {
            std::thread([open = desktop_.open_url, url = std::move(checked).value(), id, reply]() mutable {
                auto opened = open(url);
                if (!opened) return reply(reply_text(id, fail("The address could not be opened: " + opened.error().message)));
                reply(reply_text(id, Reply(Json(nullptr))));
            }).detach();
        } catch (const std::system_error& error) {
            reply(reply_text(id, fail(std::string("The address could not be opened: ") + error.what())));
        }
        return;
    }
    if (cmd == "website_url") {
        reply(reply_text(id, Reply(Json(website_url_))));
        return;
    }
    if (cmd == "save_selection_file" || cmd == "open_selection_file") {
        handle_selection_file(cmd, id, request->args, std::move(reply));
        return;
    }
    // After an update: the installer has started the new version, so this one only leaves.
    if (cmd == "app_quit") {
        if (controls_ == nullptr) {
            reply(reply_text(id, fail(std::string("Quitting is not available here."))));
            return;
        }
        resolve_null();
        controls_->quit();
        return;
    }
    if (cmd == "app_restart") {
        if (controls_ == nullptr) {
            reply(reply_text(id, fail(std::string("Restarting is not available here."))));
            return;
        }
        auto started = desktop_.start_new_instance();
        if (!started) {
            reply(reply_text(id, fail("Korvane could not be restarted: " + started.error().message)));
            return;
        }
        resolve_null();
        controls_->quit();
        return;
    }

    // The id travels with the reply; std::function needs a copyable callable.
    auto shared_reply = std::make_shared<ReplyFn>(std::move(reply));
    dispatcher_.dispatch(cmd, std::move(request->args), [id, shared_reply](Reply answer) {
        (*shared_reply)(reply_text(id, answer));
    });
}

void BridgeHost::handle_selection_file(const std::string& cmd, const Json& id, const Json& args, ReplyFn reply) {
    FileDialogs* dialogs = controls_ != nullptr ? controls_->file_dialogs() : nullptr;
    if (dialogs == nullptr) {
        reply(reply_text(id, fail(std::string("File dialogs are not available here."))));
        return;
    }
    // The dialog answers later; the reply travels with it.
    auto shared_reply = std::make_shared<ReplyFn>(std::move(reply));
    const auto answer = [id, shared_reply](Reply value) { (*shared_reply)(reply_text(id, value)); };
    if (cmd == "open_selection_file") {
        dialogs->choose_open_path([answer](Result<std::optional<std::filesystem::path>, std::string> chosen) {
            if (!chosen) return answer(fail("The file dialog could not be shown: " + chosen.error()));
            if (!chosen->has_value()) return answer(Reply(Json(nullptr)));
            auto text = read_selection_file(**chosen);
            if (!text) return answer(fail(std::move(text).error()));
            answer(Reply(Json{{"name", shown_file_name(**chosen)}, {"text", std::move(text).value()}}));
        });
        return;
    }
    const auto text = args.find("text");
    if (text == args.end() || !text->is_string()) {
        answer(fail(std::string("invalid args `text` for command `save_selection_file`: a string is required")));
        return;
    }
    // Refused before the dialog, so the user never picks a file for text that cannot be written.
    std::string content = text->get<std::string>();
    if (content.size() > kSelectionFileCap) {
        answer(fail(std::string("The selection is too large to save.")));
        return;
    }
    dialogs->choose_save_path(offered_name(args), [answer, content = std::move(content)](
                                                      Result<std::optional<std::filesystem::path>, std::string> chosen) {
        if (!chosen) return answer(fail("The file dialog could not be shown: " + chosen.error()));
        if (!chosen->has_value()) return answer(Reply(Json(nullptr)));
        auto written = write_selection_file(**chosen, content);
        if (!written) return answer(fail(std::move(written).error()));
        answer(Reply(Json(shown_file_name(**chosen))));
    });
}

}  // namespace korvane::shell
