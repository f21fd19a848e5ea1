// No OS code: what the command line keeps beside the core's applied-state store, in the same
// part of the current user's registry:
//   HKCU\Software\Korvane\AppliedOption  <tweak id> = REG_SZ the option applied
//   HKCU\Software\Korvane                RestoreState = REG_SZ "created" once a restore point
//                                        was made before a batch, as the page keeps it
// Errors of these writes are dropped, as those of the applied marker are.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace korvane::app {

inline constexpr std::string_view kAppliedOptionKeyPath = "HKCU\\Software\\Korvane\\AppliedOption";
inline constexpr std::string_view kKorvaneKeyPath = "HKCU\\Software\\Korvane";
inline constexpr std::string_view kRestoreStateName = "RestoreState";

void record_option(const std::string& tweak_id, const std::string& option);
void forget_option(const std::string& tweak_id);
// Tweak id to option; REG_SZ values only.
std::map<std::string, std::string> recorded_options();

bool restore_point_recorded();
void record_restore_point();

}  // namespace korvane::app
