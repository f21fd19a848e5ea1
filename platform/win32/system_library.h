// Windows only: a function of a system DLL that is not a KnownDLL, loaded from the system folder
// alone when first needed, so that a copy planted beside the program is never the one that runs.
#pragma once

#include <windows.h>

namespace korvane::platform::win32 {

// The function `name` of `dll` (e.g. L"userenv.dll") from System32, or null when it is missing.
// The DLL stays loaded for the rest of the process.
template <class Function>
Function system_function(const wchar_t* dll, const char* name) {
    HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace korvane::platform::win32
