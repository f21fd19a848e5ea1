// No OS code: gathering the ping's facts and sending it.
#include "services/usage_ping/usage_ping.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "core/config/config.h"
#include "core/powershell/output_text.h"
#include "core/powershell/runner.h"
#include "platform/http_client.h"
#include "platform/power.h"
#include "platform/system_reader.h"
#include "services/inventory/hardware_names.h"
#include "services/inventory/scripts.h"
#include "services/usage_ping/host_name_hash.h"
#include "services/usage_ping/machine_id.h"
#include "services/usage_ping/ping_setting.h"
#include "tweaks/applied_state.h"

namespace korvane::services::usage_ping {
namespace {

constexpr std::chrono::seconds kPingTimeout{10};
constexpr std::string_view kTelemetryEndpoint = "/api/telemetry";

}  // namespace

std::string machine_id() { return get_or_create_machine_id(); }

PingFacts read_quick_facts(std::vector<std::string> applied_tweaks) {
    PingFacts facts;
    facts.app_version = std::string(app::version());
    facts.applied_tweaks = std::move(applied_tweaks);
    facts.machine_id = get_or_create_machine_id();
    const platform::ProcessorFacts processors = platform::read_processors();
    facts.cpu = std::string(powershell::trim_white_space(processors.brand.value_or("")));
    facts.cpu_cores = processors.logical_count;
    const auto memory = platform::read_memory_status();
    facts.ram_gb = memory ? whole_gibibytes(memory->total_bytes) : 0;
    facts.os_version = platform::read_os_version().version.value_or("");
    facts.is_laptop = platform::has_system_battery(platform::read_battery_flag());
    facts.hostname = hostname_for_ping(platform::read_host_name());
    return facts;
}

void finish_and_send(PingFacts facts, const std::string& service_url) {
    // The inventory's names and naming rules, read natively: no PowerShell start for them.
    facts.gpu = services::inventory::read_gpu_name();
    facts.motherboard = services::inventory::read_motherboard();
    // The core's own client (current TLS on every Windows 10, no PowerShell start); whatever
    // the network or the service answers is ignored.
    (void)platform::http_post(service_url + std::string(kTelemetryEndpoint), "application/json", ping_body(facts),
                              kPingTimeout);
}

bool send_ping_in_background() {
    if (!usage_ping_enabled()) return false;
    // The core's own records say what is applied; the page's list is not needed.
    PingFacts facts = read_quick_facts(tweaks::applied_tweak_ids());
    std::string service_url = app::load_settings().service_url;
    // A ping that cannot get a thread is simply not sent.
    try {
        std::thread([facts = std::move(facts), service_url = std::move(service_url)]() mutable {
            finish_and_send(std::move(facts), service_url);
        }).detach();
    } catch (const std::system_error&) {
    }
    return true;
}

}  // namespace korvane::services::usage_ping
