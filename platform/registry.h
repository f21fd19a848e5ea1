// No OS code: the registry interface; platform/win32 and platform/sim implement it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.h"

namespace korvane::platform::registry {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine, Users };

// The access a key handle is opened with, no more than its use needs: Read (KEY_READ: values
// and subkeys), Write (KEY_WRITE: set and delete values, create subkeys) or All (both). Never
// the rights to change a key's security or owner or to delete it (KEY_ALL_ACCESS), which keys
// that grant administrators only read and write refuse.
enum class Access { Read, Write, All };

// Registry value type codes (REG_*).
namespace type {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kSz = 1;
inline constexpr std::uint32_t kExpandSz = 2;
inline constexpr std::uint32_t kBinary = 3;
inline constexpr std::uint32_t kDword = 4;
inline constexpr std::uint32_t kMultiSz = 7;
inline constexpr std::uint32_t kQword = 11;
}  // namespace type

struct Value {
    std::uint32_t type = type::kNone;
    std::vector<std::uint8_t> data;

    bool operator==(const Value&) const = default;
};

struct NamedValue {
    std::string name;
    Value value;
};

// "HKEY_LOCAL_MACHINE" and so on.
std::string_view hive_full_name(Hive hive);

// An open registry key. Names are UTF-8; subkey paths use "\" between key names and may be
// empty (the hive's root). Moving transfers the handle; the key closes when destroyed.
class Key {
public:
    // RegOpenKeyExW: the key must exist.
    static OsResult<Key> open(Hive hive, std::string_view subkey, Access access);
    // RegCreateKeyExW: opens the key, creating it and every missing parent.
    static OsResult<Key> create(Hive hive, std::string_view subkey, Access access);

    Key(Key&&) noexcept;
    Key& operator=(Key&&) noexcept;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key();

    // RegSetValueExW; an empty name is the key's default value.
    OsResult<void> set_value(std::string_view name, std::uint32_t type,
                             std::span<const std::uint8_t> data);
    // RegDeleteValueW.
    OsResult<void> delete_value(std::string_view name);
    // RegQueryValueExW.
    OsResult<Value> query_value(std::string_view name) const;
    // RegEnumValueW over every value, in the registry's order.
    OsResult<std::vector<NamedValue>> values() const;
    // RegEnumKeyExW over the direct subkeys, in the registry's order.
    OsResult<std::vector<std::string>> subkey_names() const;

    struct Impl;

private:
    explicit Key(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Deletes a key with all its subkeys and values (RegDeleteTreeW, then RegDeleteKeyW).
// The root of a hive cannot be deleted.
OsResult<void> delete_key_tree(Hive hive, std::string_view subkey);

// Deletes the key only while it holds nothing: true when it was deleted, false when it holds a
// value (the default value counts) or a subkey and was left as it is. A key that is not there
// fails with ERROR_FILE_NOT_FOUND; the root of a hive is never deleted (ERROR_ACCESS_DENIED).
// On Windows a value written between the check and the deletion goes with the key.
OsResult<bool> delete_key_if_empty(Hive hive, std::string_view subkey);

}  // namespace korvane::platform::registry
