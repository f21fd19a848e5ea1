// No OS code: what the command line keeps beside the core's applied-state store, in the same
// part of the current user's registry:
//   HKCU\Software\Korvane  RestoreState = REG_SZ "created" once a restore point was made before a
//                          batch, as the page keeps it
// Errors of these writes are dropped, as those of the applied marker are.
#pragma once

#include <string>
#include <string_view>

namespace korvane::app {

inline constexpr std::string_view kKorvaneKeyPath = "HKCU\\Software\\Korvane";
inline constexpr std::string_view kRestoreStateName = "RestoreState";

bool restore_point_recorded();
void record_restore_point();

}  // namespace korvane::app
