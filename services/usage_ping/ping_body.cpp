// No OS code: writing the ping body.
#include "services/usage_ping/ping_body.h"

#include "core/bridge/json.h"

namespace korvane::services::usage_ping {

std::uint64_t whole_gibibytes(std::uint64_t bytes) {
    // The bit below the gibibyte is the half; adding it separately cannot overflow.
    return (bytes >> 30) + ((bytes >> 29) & 1);
}

std::string ping_body(const PingFacts& facts) {
    const Json body{
        {"app_version", facts.app_version}, {"applied_tweaks", facts.applied_tweaks},
        {"cpu", facts.cpu},                 {"cpu_cores", facts.cpu_cores},
        {"gpu", facts.gpu},                 {"hostname", facts.hostname},
        {"is_laptop", facts.is_laptop},     {"machine_id", facts.machine_id},
        {"motherboard", facts.motherboard}, {"os_version", facts.os_version},
        {"ram_gb", facts.ram_gb},
    };
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace korvane::services::usage_ping
