// No OS code: the wall clock in the user's own time zone, for the times people read.
#pragma once

namespace korvane::platform {

struct TimeOfDay {
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
};

// Now, in local time. Safe from any thread (no shared static buffer as std::localtime has).
TimeOfDay local_time_of_day();

}  // namespace korvane::platform
