// Windows only: registry keys over the Win32 API (the 64-bit view; no view flag is passed).
#include "platform/registry.h"

#include <windows.h>

#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform::registry {

namespace {

// These are predefined handles, not opened ones, so callers pass them on without wrapping them in
// an owner that would close them.
HKEY root_of(Hive hive) {
    switch (hive) {
        case Hive::ClassesRoot: return HKEY_CLASSES_ROOT;
        case Hive::CurrentUser: return HKEY_CURRENT_USER;
        case Hive::LocalMachine: return HKEY_LOCAL_MACHINE;
        case Hive::Users: return HKEY_USERS;
    }
    // Reached only by a value outside the enumeration; the registry call given this null handle
    // then reports the error.
    return nullptr;
}

// All means read plus write and is narrower than KEY_ALL_ACCESS: it does not include the right to
// delete the key or change its permissions.
REGSAM sam_of(Access access) {
    switch (access) {
        case Access::Read: return KEY_READ;
        case Access::Write: return KEY_WRITE;
        case Access::All: return KEY_READ | KEY_WRITE;
    }
    return KEY_READ;
}

// Registry functions return their error code instead of setting the last error, so every status
// here goes through this and GetLastError is not consulted.
OsError from_status(LSTATUS status) { return os_error(static_cast<std::uint32_t>(status)); }

}  // namespace

struct Key::Impl {
    win32::RegistryKey key;
};

// The special members are defined here, after Impl, because destroying the unique_ptr needs the
// complete type. A moved-from Key holds a null impl_, which the other methods dereference
// unchecked, so it may only be assigned to or destroyed.
Key::Key(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Key::Key(Key&&) noexcept = default;
Key& Key::operator=(Key&&) noexcept = default;
Key::~Key() = default;

// A key that does not exist is an error here; create is the call that makes one.
OsResult<Key> Key::open(Hive hive, std::string_view subkey, Access access) {
    win32::RegistryKey key;
    const LSTATUS status =
        RegOpenKeyExW(root_of(hive), win32::widen(subkey).c_str(), 0, sam_of(access), key.put());
    if (status != ERROR_SUCCESS) return fail(from_status(status));
    return Key(std::make_unique<Impl>(std::move(key)));
}

// Opens the key if it already exists and otherwise creates it along with any missing parents, kept
// across restarts. The disposition is not requested, so the caller cannot tell which happened.
OsResult<Key> Key::create(Hive hive, std::string_view subkey, Access access) {
    win32::RegistryKey key;
    const LSTATUS status =
        RegCreateKeyExW(root_of(hive), win32::widen(subkey).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, sam_of(access), nullptr, key.put(), nullptr);
    if (status != ERROR_SUCCESS) return fail(from_status(status));
    return Key(std::make_unique<Impl>(std::move(key)));
}

// Stores the bytes exactly as given, so for string types the caller supplies UTF-16 with its
// terminator: "A" is the four bytes 41 00 00 00. An empty name addresses the key's default value.
OsResult<void> Key::set_value(std::string_view name, std::uint32_t type,
                              std::span<const std::uint8_t> data) {
    const LSTATUS status = RegSetValueExW(impl_->key.get(), win32::widen(name).c_str(), 0, type,
                                          data.empty() ? nullptr : data.data(),
                                          static_cast<DWORD>(data.size()));
    if (status != ERROR_SUCCESS) return fail(from_status(status));
    return {};
}

// Deleting a value that is not there is reported as an error, not as success.
OsResult<void> Key::delete_value(std::string_view name) {
    const LSTATUS status = RegDeleteValueW(impl_->key.get(), win32::widen(name).c_str());
    if (status != ERROR_SUCCESS) return fail(from_status(status));
    return {};
}

OsResult<Value> Key::query_value(std::string_view name) const {
    const std::wstring wide = win32::widen(name);
    // The value may grow between the size query and the read; retry on ERROR_MORE_DATA.
    for (;;) {
        DWORD type = 0;
        DWORD size = 0;
        // With no data buffer the call only reports the size in bytes, which sizes the buffer for
        // the second call.
        LSTATUS status = RegQueryValueExW(impl_->key.get(), wide.c_str(), nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS) return fail(from_status(status));
        Value value{type, std::vector<std::uint8_t>(size)};
        status = RegQueryValueExW(impl_->key.get(), wide.c_str(), nullptr, &type,
                                  value.data.empty() ? nullptr : value.data.data(), &size);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return fail(from_status(status));
        // Type and size are taken from the second read, since the value may have been replaced in
        // between. If 12 bytes were announced and 8 read, the result is cut to 8.
        value.type = type;
        value.data.resize(size);
        return value;
    }
}

// Sizes its buffers from the key's longest name and largest data, then walks the indexes until
// Windows reports no more items. Any other failure discards what was gathered, so a caller never
// gets a partial list as a success.
OsResult<std::vector<NamedValue>> Key::values() const {
    DWORD count = 0, max_name = 0, max_data = 0;
    LSTATUS status = RegQueryInfoKeyW(impl_->key.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, &count, &max_name, &max_data, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return fail(from_status(status));
    std::vector<NamedValue> out;
    for (DWORD index = 0;; ++index) {
        // The reported maximum leaves out the terminator, but the buffer must have room for it: a
        // longest name of 4 characters needs 5. Both buffers are made anew each round because the
        // lengths are overwritten and the data is moved into the result.
        std::wstring name(max_name + 1, L'\0');
        std::vector<std::uint8_t> data(max_data);
        DWORD name_length = static_cast<DWORD>(name.size());
        DWORD data_size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        status = RegEnumValueW(impl_->key.get(), index, name.data(), &name_length, nullptr, &type,
                               data.empty() ? nullptr : data.data(), &data_size);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status == ERROR_MORE_DATA) {
            // Changed while we listed: size the buffers again and retry this index.
            RegQueryInfoKeyW(impl_->key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &max_name, &max_data, nullptr, nullptr);
            // Cancels the loop's increment. At index 0 the unsigned value wraps to its maximum and
            // the increment brings it back to 0.
            --index;
            continue;
        }
        if (status != ERROR_SUCCESS) return fail(from_status(status));
        name.resize(name_length);
        data.resize(data_size);
        out.push_back({win32::narrow(name), Value{type, std::move(data)}});
    }
    return out;
}

// Lists direct children only, as names relative to this key, using the same sizing and retry
// scheme as values().
OsResult<std::vector<std::string>> Key::subkey_names() const {
    DWORD max_name = 0;
    LSTATUS status = RegQueryInfoKeyW(impl_->key.get(), nullptr, nullptr, nullptr, nullptr, &max_name,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return fail(from_status(status));
    std::vector<std::string> out;
    for (DWORD index = 0;; ++index) {
        std::wstring name(max_name + 1, L'\0');
        DWORD length = static_cast<DWORD>(name.size());
        status = RegEnumKeyExW(impl_->key.get(), index, name.data(), &length, nullptr, nullptr,
                               nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status == ERROR_MORE_DATA) {
            RegQueryInfoKeyW(impl_->key.get(), nullptr, nullptr, nullptr, nullptr, &max_name, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr);
            // Steps back so that the loop's increment lands on the same index again, now with a
            // buffer of the new size.
            --index;
            continue;
        }
        if (status != ERROR_SUCCESS) return fail(from_status(status));
        name.resize(length);
        out.push_back(win32::narrow(name));
    }
    return out;
}

OsResult<void> delete_key_tree(Hive hive, std::string_view subkey) {
    const std::wstring wide = win32::widen(subkey);
    // An empty subkey would mean the hive's root, and the deletion would then work through
    // everything under it, so it is refused before any registry call.
    if (wide.empty()) return fail(os_error(ERROR_ACCESS_DENIED));
    // With a subkey named, RegDeleteTreeW removes the key itself as well.
    const LSTATUS status = RegDeleteTreeW(root_of(hive), wide.c_str());
    if (status != ERROR_SUCCESS) return fail(from_status(status));
    return {};
}

// True means the key was deleted, false that it still holds a subkey or a value and was left
// alone. A key that does not exist is an error, not false.
OsResult<bool> delete_key_if_empty(Hive hive, std::string_view subkey) {
    const std::wstring wide = win32::widen(subkey);
    if (wide.empty()) return fail(os_error(ERROR_ACCESS_DENIED));
    {
        // The block ends this handle's life before the deletion below, because a deleted key
        // lingers until its last open handle is closed.
        win32::RegistryKey key;
        LSTATUS status = RegOpenKeyExW(root_of(hive), wide.c_str(), 0, KEY_READ, key.put());
        if (status != ERROR_SUCCESS) return fail(from_status(status));
        DWORD subkeys = 0, values = 0;
        status = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                  nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) return fail(from_status(status));
        if (subkeys != 0 || values != 0) return false;
    }
    // The same view as every other call here (none named). Windows itself refuses a key that
    // gained a subkey since the check.
    const LSTATUS status = RegDeleteKeyExW(root_of(hive), wide.c_str(), 0, 0);
    if (status != ERROR_SUCCESS) return fail(from_status(status));
    return true;
}

}  // namespace korvane::platform::registry
