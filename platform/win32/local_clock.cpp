// Windows only: local time from GetLocalTime.
#include "platform/local_clock.h"

#include <windows.h>

namespace korvane::platform {

TimeOfDay local_time_of_day() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond};
}

}  // namespace korvane::platform
