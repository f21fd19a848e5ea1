// Windows only: the one owner of system resources closes each resource exactly once.
#include <windows.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/win32/unique.h"

namespace korvane::platform::win32 {
namespace {

// Each value closed, in order; a value below zero stands for one the system refuses to close.
std::vector<int> closed_tokens;

bool close_token(int token) {
    closed_tokens.push_back(token);
    return token > 0;
}

using Token = Unique<int, close_token>;

class UniqueOwnership : public ::testing::Test {
protected:
    void SetUp() override { closed_tokens.clear(); }
};

TEST_F(UniqueOwnership, MovingHandsTheResourceOnAndItIsClosedOnceByItsLastOwner) {
    {
        Token first(7);
        Token second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), 7);
        Token third;
        third = std::move(second);
        EXPECT_FALSE(second);
        EXPECT_TRUE(closed_tokens.empty());
    }
    EXPECT_EQ(closed_tokens, std::vector<int>{7});
}

TEST_F(UniqueOwnership, AssigningOverAHeldResourceClosesTheOldOne) {
    Token kept(1);
    Token incoming(2);
    kept = std::move(incoming);
    EXPECT_EQ(closed_tokens, std::vector<int>{1});
    EXPECT_EQ(kept.get(), 2);
}

TEST_F(UniqueOwnership, ResetPutAndReleaseCloseOnlyWhatIsHeld) {
    Token token(3);
    EXPECT_TRUE(token.reset(4));
    EXPECT_TRUE(token.reset());
    EXPECT_TRUE(token.reset());  // nothing held: nothing closed, nothing refused
    EXPECT_EQ(closed_tokens, (std::vector<int>{3, 4}));

    Token filled(5);
    *filled.put() = 6;  // as a call's out parameter would
    EXPECT_EQ(filled.get(), 6);
    EXPECT_EQ(filled.release(), 6);
    EXPECT_FALSE(filled);
    EXPECT_EQ(closed_tokens, (std::vector<int>{3, 4, 5}));
}

TEST_F(UniqueOwnership, ResetReportsARefusedClose) {
    Token refused(-1);
    EXPECT_FALSE(refused.reset());
    EXPECT_FALSE(refused);
    EXPECT_EQ(closed_tokens, std::vector<int>{-1});
}

bool kernel_handle_is_open(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(KernelHandleOwnership, ClosesTheHandleAndTakesInvalidHandleValueForNone) {
    const HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(raw, nullptr);
    {
        KernelHandle event(raw);
        KernelHandle moved(std::move(event));
        ASSERT_TRUE(kernel_handle_is_open(raw));
    }
    EXPECT_FALSE(kernel_handle_is_open(raw));

    // A failed CreateFileW gives INVALID_HANDLE_VALUE: held as nothing, never closed.
    KernelHandle failed(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.get(), nullptr);
    EXPECT_TRUE(failed.reset());
}

}  // namespace
}  // namespace korvane::platform::win32
