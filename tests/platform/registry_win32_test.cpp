// Windows only: keys whose access list grants reading and writing but not the rights to change
// their security, owner or existence (as many policy keys grant administrators) are still read
// and written.
#include "platform/registry.h"

#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "platform/win32/wide.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::platform::registry {
namespace {

using Bytes = std::vector<std::uint8_t>;
class RegistryWin32Test : public testing::RegistrySandbox {};

// Protected from inheritance; everyone may read, write and delete the key (the sandbox is
// removed afterwards), nothing more. Set after creation: Wine ignores the access list passed to
// RegCreateKeyExW.
constexpr wchar_t kReadWriteOnly[] = L"D:P(A;;KRKWSD;;;WD)";

TEST_F(RegistryWin32Test, KeysThatGrantOnlyReadAndWriteAreOpenedForEachUse) {
    const std::string subkey = base() + "\\Guarded";
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, win32::widen(subkey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(kReadWriteOnly, SDDL_REVISION_1, &descriptor,
                                                                     nullptr));
    const LSTATUS secured =
        RegSetKeySecurity(made, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    RegCloseKey(made);
    ASSERT_EQ(secured, ERROR_SUCCESS);

    // The key's access list is applied: asking for everything is refused.
    HKEY everything = nullptr;
    const LSTATUS all_access =
        RegOpenKeyExW(HKEY_CURRENT_USER, win32::widen(subkey).c_str(), 0, KEY_ALL_ACCESS, &everything);
    if (all_access == ERROR_SUCCESS) RegCloseKey(everything);
    ASSERT_EQ(all_access, ERROR_ACCESS_DENIED) << "the key's access list is not applied here";

    for (const Access access : {Access::Read, Access::Write, Access::All}) {
        EXPECT_TRUE(Key::open(Hive::CurrentUser, subkey, access)) << static_cast<int>(access);
        EXPECT_TRUE(Key::create(Hive::CurrentUser, subkey, access)) << static_cast<int>(access);
    }
    auto key = Key::create(Hive::CurrentUser, subkey, Access::All);
    ASSERT_TRUE(key) << key.error().message;
    ASSERT_TRUE(key->set_value("Tuned", type::kDword, Bytes{1, 0, 0, 0}));
    EXPECT_EQ(key->query_value("Tuned").value(), (Value{type::kDword, {1, 0, 0, 0}}));
    ASSERT_TRUE(key->delete_value("Tuned"));
    EXPECT_TRUE(Key::create(Hive::CurrentUser, subkey + "\\Child", Access::Write));
    EXPECT_EQ(key->subkey_names().value(), std::vector<std::string>{"Child"});
}

}  // namespace
}  // namespace korvane::platform::registry
