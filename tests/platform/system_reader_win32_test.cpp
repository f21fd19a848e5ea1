// The Windows version facts as the host's registry (Wine's here) gives them.
#include <gtest/gtest.h>

#include "platform/system_reader.h"

namespace korvane::platform {
namespace {

TEST(SystemReaderWin32Test, VersionTextCarriesTheRegistrysBuild) {
    const OsVersionFacts facts = read_os_version();
    ASSERT_TRUE(facts.version.has_value());
    ASSERT_TRUE(facts.build.has_value());
    EXPECT_TRUE(facts.version->ends_with(" (" + *facts.build + ")")) << *facts.version;
}

}  // namespace
}  // namespace korvane::platform
