// No OS code: the error value that crosses the platform boundary.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace korvane::platform {

// A failed operating-system call: the Win32 error code and the system's text for it,
// already formatted as "<text> (os error <code>)".
struct OsError {
    std::uint32_t code = 0;
    std::string message;

    bool operator==(const OsError&) const = default;
};

// The system's message for a Win32 error code, trailing white space removed.
// The simulated host answers with the same English texts as Windows.
std::string system_message_text(std::uint32_t code);

// "<system text> (os error <code>)".
std::string system_error_text(std::uint32_t code);

inline OsError os_error(std::uint32_t code) { return OsError{code, system_error_text(code)}; }

template <class T>
using OsResult = Result<T, OsError>;

// Win32 error codes the core names.
namespace win32_error {
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kInvalidData = 13;
inline constexpr std::uint32_t kNoMoreFiles = 18;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kBadPathname = 161;
inline constexpr std::uint32_t kMoreData = 234;
inline constexpr std::uint32_t kNoMoreItems = 259;
inline constexpr std::uint32_t kBadDatabase = 1009;
inline constexpr std::uint32_t kKeyDeleted = 1018;
}  // namespace win32_error

}  // namespace korvane::platform
