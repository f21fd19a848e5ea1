// Windows only: a security descriptor that ConvertStringSecurityDescriptorToSecurityDescriptorW
// allocated, freed with LocalFree when it goes.
#pragma once

#include <windows.h>

namespace korvane::platform::win32 {

class LocalSecurityDescriptor {
public:
    LocalSecurityDescriptor() = default;
    LocalSecurityDescriptor(const LocalSecurityDescriptor&) = delete;
    LocalSecurityDescriptor& operator=(const LocalSecurityDescriptor&) = delete;
    ~LocalSecurityDescriptor() {
        if (descriptor != nullptr) LocalFree(descriptor);
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
};

}  // namespace korvane::platform::win32
