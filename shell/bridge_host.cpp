// No OS code: the bridge's end inside a shell.
#include "shell/bridge_host.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "core/bridge/bounded_json.h"
#include "core/bridge/command.h"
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

// --- The shell's operations: one plain function each, and one row in kShellOperations -------

void resolve_null(ShellContext& context) { context.reply(Reply(Json(nullptr))); }

// The shell's arguments keep one refusal whether absent or of another type: "invalid args `url`
// for command `open_url`: a string is required" (the core's readers name the type they found).
bridge::ReadResult<std::string> read_required_string(const Json& value) {
    if (!value.is_string()) return fail(std::string("a string is required"));
    return value.get<std::string>();
}

Result<std::string, std::string> string_arg(const ShellContext& context, std::string_view key) {
    // An absent argument is read as null, so that it is refused with the same text.
    if (bridge::find_member(context.args, key) == nullptr) {
        return bridge::read_arg(Json{{std::string(key), nullptr}}, key, context.name, read_required_string);
    }
    return bridge::read_arg(context.args, key, context.name, read_required_string);
}

// Answered before acting: closing may take the page (and its reply) with it.
template <void (WindowControls::*Operation)()>
void window_operation(ShellContext& context) {
    resolve_null(context);
    if (context.window != nullptr) (context.window->*Operation)();
}

void open_url(ShellContext& context) {
    auto url = string_arg(context, "url");
    if (!url) return context.reply(fail(std::move(url).error()));
    auto checked = openable_url(*url);
    if (!checked) return context.reply(fail(std::move(checked).error()));
    // The desktop may take seconds to answer (first start of a browser); the caller may be the
    // window's event loop, so the answer is waited for on a thread of its own.
    try {
        std::thread([open = context.desktop.open_url, url = std::move(checked).value(), reply = context.reply] {
            auto opened = open(url);
            if (!opened) return reply(fail("The address could not be opened: " + opened.error().message));
            reply(Reply(Json(nullptr)));
        }).detach();
    } catch (const std::system_error& error) {
        context.reply(fail(std::string("The address could not be opened: ") + error.what()));
    }
}

void website_url(ShellContext& context) { context.reply(Reply(Json(context.website_url))); }

// After an update: the installer has started the new version, so this one only leaves.
void app_quit(ShellContext& context) {
    if (context.window == nullptr) return context.reply(fail(std::string("Quitting is not available here.")));
    resolve_null(context);
    context.window->quit();
}

void app_restart(ShellContext& context) {
    if (context.window == nullptr) return context.reply(fail(std::string("Restarting is not available here.")));
    auto started = context.desktop.start_new_instance();
    if (!started) return context.reply(fail("Korvane could not be restarted: " + started.error().message));
    resolve_null(context);
    context.window->quit();
}

FileDialogs* dialogs_or_refusal(ShellContext& context) {
    FileDialogs* dialogs = context.window != nullptr ? context.window->file_dialogs() : nullptr;
    if (dialogs == nullptr) context.reply(fail(std::string("File dialogs are not available here.")));
    return dialogs;
}

using ChosenPath = Result<std::optional<std::filesystem::path>, std::string>;

constexpr std::string_view kDefaultSelectionName = "korvane-selection.json";

// The file name offered in the save dialog: the last part of what the page suggested.
std::string offered_name(const Json* suggested) {
    if (suggested == nullptr || !suggested->is_string()) return std::string(kDefaultSelectionName);
    std::string name = suggested->get<std::string>();
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    return name.empty() || name == "." || name == ".." ? std::string(kDefaultSelectionName) : name;
}

void save_selection_file(ShellContext& context) {
    FileDialogs* dialogs = dialogs_or_refusal(context);
    if (dialogs == nullptr) return;
    auto text = string_arg(context, "text");
    if (!text) return context.reply(fail(std::move(text).error()));
    // Refused before the dialog, so the user never picks a file for text that cannot be written.
    if (text->size() > kSelectionFileCap) return context.reply(fail(std::string("The selection is too large to save.")));
    dialogs->choose_save_path(
        offered_name(bridge::find_member(context.args, "suggestedName")),
        [reply = context.reply, content = std::move(text).value()](ChosenPath chosen) {
            if (!chosen) return reply(fail("The file dialog could not be shown: " + chosen.error()));
            if (!chosen->has_value()) return reply(Reply(Json(nullptr)));
            auto written = write_selection_file(**chosen, content);
            if (!written) return reply(fail(std::move(written).error()));
            reply(Reply(Json(shown_file_name(**chosen))));
        });
}

void open_selection_file(ShellContext& context) {
    FileDialogs* dialogs = dialogs_or_refusal(context);
    if (dialogs == nullptr) return;
    dialogs->choose_open_path([reply = context.reply](ChosenPath chosen) {
        if (!chosen) return reply(fail("The file dialog could not be shown: " + chosen.error()));
        if (!chosen->has_value()) return reply(Reply(Json(nullptr)));
        auto text = read_selection_file(**chosen);
        if (!text) return reply(fail(std::move(text).error()));
        reply(Reply(Json{{"name", shown_file_name(**chosen)}, {"text", std::move(text).value()}}));
    });
}

constexpr ShellOperation kShellOperations[] = {
    {"window_minimize", window_operation<&WindowControls::minimize>},
    {"window_toggle_maximize", window_operation<&WindowControls::toggle_maximize>},
    {"window_close", window_operation<&WindowControls::close>},
    {"window_start_drag", window_operation<&WindowControls::start_drag>},
    {"open_url", open_url},
    {"app_restart", app_restart},
    {"app_quit", app_quit},
    {"website_url", website_url},
    {"save_selection_file", save_selection_file},
    {"open_selection_file", open_selection_file},
};

}  // namespace

std::span<const ShellOperation> shell_operations() { return kShellOperations; }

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
    // The id travels with the reply; std::function needs a copyable callable.
    auto shared_reply = std::make_shared<ReplyFn>(std::move(reply));
    auto answer = [id, shared_reply](const Reply& value) { (*shared_reply)(reply_text(id, value)); };

    const auto operations = shell_operations();
    const auto operation = std::ranges::find(operations, request->cmd, &ShellOperation::name);
    if (operation != operations.end()) {
        ShellContext context{controls_, desktop_, website_url_, operation->name, request->args, std::move(answer)};
        operation->run(context);
        return;
    }
    dispatcher_.dispatch(request->cmd, std::move(request->args), std::move(answer));
}

}  // namespace korvane::shell
