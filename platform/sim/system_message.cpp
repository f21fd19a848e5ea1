// Simulated host only: the English Win32 message texts for the codes this host produces.
#include <cstdint>
#include <string>

#include "platform/os_error.h"

namespace korvane::platform {

// Maps a Win32 error code to fixed English text, without asking the host and without any state, so
// it can be called from any thread. Each text is one sentence ending in a full stop, with no line
// break after it. A code without a case still gives a usable message that carries its number.
std::string system_message_text(std::uint32_t code) {
    switch (code) {
        // Zero is the success code, so it gets a text of its own instead of falling to the unknown
        // ones.
        case 0: return "The operation completed successfully.";
        case 1: return "Incorrect function.";
        case 2: return "The system cannot find the file specified.";
        case 3: return "The system cannot find the path specified.";
        case 4: return "The system cannot open the file.";
        case 5: return "Access is denied.";
        case 6: return "The handle is invalid.";
        case 8: return "Not enough memory resources are available to process this command.";
        case 13: return "The data is invalid.";
        case 17: return "The system cannot move the file to a different disk drive.";
        // 18 ends a file listing as 259 ends other enumerations: both normally mean the end was
        // reached, not that something broke.
        case 18: return "There are no more files.";
        case 19: return "The media is write protected.";
        case 32: return "The process cannot access the file because it is being used by another process.";
        case 87: return "The parameter is incorrect.";
        case 109: return "The pipe has been ended.";
        case 112: return "There is not enough space on the disk.";
        case 123: return "The filename, directory name, or volume label syntax is incorrect.";
        case 145: return "The directory is not empty.";
        case 161: return "The specified path is invalid.";
        case 183: return "Cannot create a file when that file already exists.";
        case 206: return "The filename or extension is too long.";
        case 223: return "The file size exceeds the limit allowed and cannot be saved.";
        case 234: return "More data is available.";
        case 258: return "The wait operation timed out.";
        case 259: return "No more data is available.";
        case 1009: return "The configuration registry database is corrupt.";
        case 1018: return "Illegal operation attempted on a registry key that has been marked for deletion.";
        case 1117: return "The request could not be performed because of an I/O device error.";
        case 1921: return "The name of the file cannot be resolved by the system.";
        // The code is matched whole and printed as unsigned decimal: 0x80070005, an HRESULT that
        // wraps code 5, does not match case 5 and gives "Unknown error 2147942405.".
        default: return "Unknown error " + std::to_string(code) + ".";
    }
}

}  // namespace korvane::platform
