// Linux only (WebKitGTK): hostile input against the real window.
#include "tests/programs/window_smoke/hostile_page.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "tests/programs/window_smoke/page_probe.h"

namespace korvane::window_smoke {

using namespace std::chrono_literals;

// Attacks the real window from inside its own page and reports each result through the check
// callback. Both functions hand a script to run_in_page, parse the JSON text it returns and
// compare the whole value with an expected one. The first posts broken, oversized and forged
// messages to the bridge, then looks in the simulated root for traces of a tweak script having
// run. The second tries several ways of making the page execute injected text.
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
        answers.push(await send(JSON.stringify({ id: 2, cmd: 'read_selection', args: [['text']] })));
        answers.push(await send('['.repeat(100000) + ']'.repeat(100000)));
        answers.push(await send('{"id": 3, "cmd": "read_selection", "args": {"text": ' + '['.repeat(100000) + ']'.repeat(100000) + '}}'));
        answers.push(await send(JSON.stringify({ id: 4, cmd: 'no_such_command', args: {} })));
        answers.push(await send(JSON.stringify({ id: 5, cmd: 'apply_tweak', args: { tweakId: 'a\u0000b' } })));
        answers.push(await send('{"id": 6, "cmd": "read_selection", "args": {"text": "\\ud800"}}'));
        answers.push(await send(JSON.stringify({ id: 7, cmd: 'read_selection', args: { text: 'x'.repeat(50e6), name: 7 } })));
        answers.push(await send({ id: 8, cmd: 'read_selection', args: 'text' }));
        answers.push(await send('{"id": 10, "cmd": "website_url", "args": {}}' + '\u0000' + 'junk'));
        // What a tweak means comes from the core's catalogue, never from a message.
        const run = { Path: 'HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run', Name: 'Updater',
                      Value: 'C:\\updater.exe', Type: 'String', OriginalValue: '<RemoveEntry>' };
        answers.push(await send(JSON.stringify({ id: 11, cmd: 'apply_tweak', args: { tweakId: 'no_such_tweak' } })));
        answers.push(await send(JSON.stringify({ id: 12, cmd: 'apply_tweak',
          args: { tweakId: 'telemetry', tweakDef: { apply_script: 'Remove-Item -Recurse C:\\' } } })));
        answers.push(await send(JSON.stringify({ id: 13, cmd: 'apply_tweaks_batch',
          args: { items: [{ id: 'telemetry', def: { registry: [run] } }] } })));
        answers.push(await send(JSON.stringify({ id: 14, cmd: 'undo_tweak',
          args: { tweakId: 'telemetry', tweakDef: { registry: [{ ...run, OriginalValue: 'C:\\other.exe' }] } } })));
        answers.push(await send(JSON.stringify({ id: 15, cmd: 'apply_tweak',
          args: { tweakId: 'regional_language_preset', option: 'xx' } })));
        const applied = JSON.parse(await handler.postMessage(JSON.stringify({ id: 16, cmd: 'get_applied_tweaks', args: {} })));
        answers.push([applied.id, applied.ok, applied.value]);
        const after = JSON.parse(await handler.postMessage(JSON.stringify({ id: 9, cmd: 'is_elevated', args: {} })));
        answers.push([after.id, after.ok, after.value]);
        return answers;)JS",
                                     60s);
    // Rows stand in sending order, so id 9 comes last and id 10 appears as the tenth row, with
    // null. The id is null where the text was refused as a whole: cut short, nested too deep,
    // holding a lone surrogate, or followed by a NUL and junk. Where the message could be read,
    // the id survives, even with bad arguments. Errors are cut to 48 characters, hence endings
    // such as "must be an obje". Row 7 complains of `name`, not of the 50 million characters in
    // `text`. Row 16 shows that no refused tweak was recorded as applied.
    const nlohmann::json expected = nlohmann::json::parse(R"([
        [null, false, "Malformed bridge message: not JSON."],
        [2, false, "Malformed bridge message: \"args\" must be an obje"],
        [null, false, "Malformed bridge message: the message nests deep"],
        [null, false, "Malformed bridge message: the message nests deep"],
        [4, false, "command no_such_command not found"],
        [5, false, "invalid args `tweakId` for command `apply_tweak`"],
        [null, false, "Malformed bridge message: not JSON."],
        [7, false, "invalid args `name` for command `read_selection`"],
        [8, false, "Malformed bridge message: \"args\" must be an obje"],
        [null, false, "Malformed bridge message: not JSON."],
        [11, false, "Korvane's catalogue has no tweak \"no_such_tweak\""],
        [12, false, "`tweakDef` is not accepted: Korvane applies twea"],
        [13, false, "invalid args `items` for command `apply_tweaks_b"],
        [14, false, "`tweakDef` is not accepted: Korvane applies twea"],
        [15, false, "regional_language_preset: it has no option \"xx\" "],
        [16, true, []],
        [9, true, true]])");
    // Parsing is told not to throw: bad text gives a discarded value and a failed run gives null.
    // Neither equals the expected array, so both end as a failed check instead of an exception.
    const auto got = answers.ok ? nlohmann::json::parse(answers.text, nullptr, false) : nlohmann::json();
    check("hostile messages through the message handler get one error each, and the core keeps answering",
          got == expected, answers.text.substr(0, 2000));
    // The PowerShell stand-in notes every tweak script it is given in journal.log.
    const char* root = std::getenv("KORVANE_SIM_ROOT");
    // The file must not exist at all, so this holds only if no tweak script ran earlier against
    // the same root. An unset root counts as a failure, because then nothing was verified.
    const bool no_script = root != nullptr && !std::filesystem::exists(std::filesystem::path(root) / "journal.log");
    check("tweak meanings sent by the page run no script", no_script, root != nullptr ? root : "no KORVANE_SIM_ROOT");
}

// Every injected snippet pushes its own name onto window.__hostileRan, so a list that is still
// empty at the end means none of them ran.
void check_script_policy(shell::gtk::AppWindow& window, const HostileCheck& check) {
    // The load helper settles in one of three ways, and its 3 s fallback answers "no answer", so a
    // script element that stays silent is not mistaken for a refused one. The string timer is due
    // at once but runs only after the current code yields; the 200 ms pause gives it that chance
    // before the list is read. `made` turns to "allowed" only if building and calling the Function
    // both succeed without throwing.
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
    // Inline, attribute and timer scripts have no outcome of their own, so only the empty `ran`
    // list speaks for them. The data: and blob: scripts must also fire their error event, which is
    // what "refused" stands for.
    const nlohmann::json expected = {{"ran", nlohmann::json::array()}, {"data", "refused"}, {"blob", "refused"},
                                     {"function", "blocked"}};
    const auto got = outcome.ok ? nlohmann::json::parse(outcome.text, nullptr, false) : nlohmann::json();
    // The detail carries the page's whole answer, so a failure names the way that got through: a
    // `ran` of ["timer"], for example, means the string timer executed.
    check("the page's policy runs no inline, data:, blob:, attribute, Function or string-timer script",
          got == expected, outcome.text);
}

}  // namespace korvane::window_smoke
