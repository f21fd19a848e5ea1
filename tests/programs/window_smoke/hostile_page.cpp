// Linux only (WebKitGTK): hostile input against the real window.
#include "tests/programs/window_smoke/hostile_page.h"

#include <nlohmann/json.hpp>

#include "tests/programs/window_smoke/page_probe.h"

namespace korvane::window_smoke {

using namespace std::chrono_literals;

void check_hostile_messages(shell::gtk::AppWindow& window, const HostileCheck& check) {
    // Each answer as [id, ok, the start of the error]; then a plain command, which must still work.
    const auto answers = run_in_page(window.web_view(), R"JS(
        const handler = window.webkit.messageHandlers.korvane;
        const send = async (message) => {
          const reply = JSON.parse(await handler.postMessage(message));
          return [reply.id, reply.ok, String(reply.error).slice(0, 48)];
        };
        const answers = [];
        answers.push(await send('{"id": 1,'));
        answers.push(await send(JSON.stringify({ id: 2, cmd: 'save_log', args: [['line']] })));
        answers.push(await send('['.repeat(100000) + ']'.repeat(100000)));
        answers.push(await send('{"id": 3, "cmd": "save_log", "args": {"entries": ' + '['.repeat(100000) + ']'.repeat(100000) + '}}'));
        answers.push(await send(JSON.stringify({ id: 4, cmd: 'no_such_command', args: {} })));
        answers.push(await send(JSON.stringify({ id: 5, cmd: 'apply_tweak', args: { tweakId: 'a\u0000b', tweakDef: {} } })));
        answers.push(await send('{"id": 6, "cmd": "save_log", "args": {"entries": ["\\ud800"]}}'));
        answers.push(await send(JSON.stringify({ id: 7, cmd: 'save_log', args: { entries: ['x'.repeat(50e6), 7] } })));
        answers.push(await send({ id: 8, cmd: 'save_log', args: 'entries' }));
        answers.push(await send('{"id": 10, "cmd": "website_url", "args": {}}' + '\u0000' + 'junk'));
        const after = JSON.parse(await handler.postMessage(JSON.stringify({ id: 9, cmd: 'is_elevated', args: {} })));
        answers.push([after.id, after.ok, after.value]);
        return answers;)JS",
                                     60s);
    const nlohmann::json expected = nlohmann::json::parse(R"([
        [null, false, "Malformed bridge message: not JSON."],
        [2, false, "Malformed bridge message: \"args\" must be an obje"],
        [null, false, "Malformed bridge message: not a JSON object."],
        [3, false, "invalid args `entries` for command `save_log`: i"],
        [4, false, "command no_such_command not found"],
        [5, false, "invalid args `tweakId` for command `apply_tweak`"],
        [null, false, "Malformed bridge message: not JSON."],
        [7, false, "invalid args `entries` for command `save_log`: i"],
        [8, false, "Malformed bridge message: \"args\" must be an obje"],
        [null, false, "Malformed bridge message: not JSON."],
        [9, true, true]])");
    const auto got = answers.ok ? nlohmann::json::parse(answers.text, nullptr, false) : nlohmann::json();
    check("hostile messages through the message handler get one error each, and the core keeps answering",
          got == expected, answers.text.substr(0, 2000));
}

void check_script_policy(shell::gtk::AppWindow& window, const HostileCheck& check) {
    const auto outcome = run_in_page(window.web_view(), R"JS(
        window.__hostileRan = [];
        const load = (element) => new Promise((resolve) => {
          element.onload = () => resolve('loaded');
          element.onerror = () => resolve('refused');
          setTimeout(() => resolve('no answer'), 3000);
          document.head.append(element);
        });
        const inline = document.createElement('script');
        inline.textContent = "window.__hostileRan.push('inline')";
        document.head.append(inline);
        const data = document.createElement('script');
        data.src = "data:text/javascript,window.__hostileRan.push('data')";
        const fromData = await load(data);
        const blob = document.createElement('script');
        blob.src = URL.createObjectURL(new Blob(["window.__hostileRan.push('blob')"], { type: 'text/javascript' }));
        const fromBlob = await load(blob);
        const attribute = document.createElement('div');
        attribute.setAttribute('onclick', "window.__hostileRan.push('attribute')");
        document.body.append(attribute);
        attribute.click();
        attribute.remove();
        let made = 'blocked';
        try { new Function("window.__hostileRan.push('function')")(); made = 'allowed'; } catch (e) {}
        setTimeout("window.__hostileRan.push('timer')", 0);
        await new Promise((resolve) => setTimeout(resolve, 200));
        return { ran: window.__hostileRan, data: fromData, blob: fromBlob, function: made };)JS");
    const nlohmann::json expected = {{"ran", nlohmann::json::array()}, {"data", "refused"}, {"blob", "refused"},
                                     {"function", "blocked"}};
    const auto got = outcome.ok ? nlohmann::json::parse(outcome.text, nullptr, false) : nlohmann::json();
    check("the page's policy runs no inline, data:, blob:, attribute, Function or string-timer script",
          got == expected, outcome.text);
}

}  // namespace korvane::window_smoke
