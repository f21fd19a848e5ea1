// Windows only: the Desktop Window Manager's functions the window uses. dwmapi is not a KnownDLL,
// so it is loaded from the system directory on first use (system_library.h).
#pragma once

#include <windows.h>
#include <dwmapi.h>

#include "platform/win32/system_library.h"

namespace korvane::platform::win32::dwm {

inline const SystemFunction<decltype(::DwmExtendFrameIntoClientArea)> DwmExtendFrameIntoClientArea{
    L"dwmapi.dll", "DwmExtendFrameIntoClientArea", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)};

}  // namespace korvane::platform::win32::dwm
