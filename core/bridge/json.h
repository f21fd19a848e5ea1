// No OS code: the JSON type that crosses the bridge (keys keep their documented order).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/result.h"

namespace korvane {

using Json = nlohmann::ordered_json;

// A command's answer: the resolved value, or the rejection text shown to the user unchanged.
using Reply = Result<Json, std::string>;

}  // namespace korvane
