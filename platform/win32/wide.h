// Windows only: UTF-8 <-> UTF-16 for Win32 "W" calls.
#pragma once

#include <string>
#include <string_view>

#include "platform/utf16.h"

namespace korvane::platform::win32 {

inline std::wstring widen(std::string_view text) {
    const std::u16string wide = utf8_to_utf16(text);
    return std::wstring(wide.begin(), wide.end());
}

inline std::string narrow(std::wstring_view text) {
    return utf16_to_utf8(std::u16string(text.begin(), text.end()));
}

}  // namespace korvane::platform::win32
