// No OS code: the web service's plain JSON resources (the game list, the user counts).
#pragma once

#include <chrono>
#include <string_view>

#include "core/bridge/json.h"
#include "platform/result.h"

namespace korvane::services::web_service {

inline constexpr std::string_view kGamesPath = "/api/games";
inline constexpr std::string_view kTweakStatsPath = "/api/stats/tweaks";
inline constexpr std::chrono::milliseconds kServiceDataTimeout{6000};
// Both are small objects; an answer anywhere near this is not one of them.
inline constexpr std::size_t kMaxServiceDataBytes = 1024 * 1024;
// Both are an object of objects at most.
inline constexpr std::size_t kMaxServiceDataDepth = 16;

// GETs `path` from `service_url` within `timeout` and answers the body when it is a JSON object.
// The refusal is the reason alone: "HTTP 503", the client's own text, or
// "the answer is not a JSON object", "the answer nests deeper than 16 levels".
Result<Json, std::string> fetch_service_object(std::string_view service_url, std::string_view path,
                                               std::chrono::milliseconds timeout);

}  // namespace korvane::services::web_service
