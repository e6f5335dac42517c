// Installing a seam for a while: the value given is installed, and whatever was installed before
// comes back when the scope ends, also when scopes nest and when one ends by an exception.
#include "base/ScopedInstall.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// This is the seam the first two tests replace. It starts as "default", and each test must leave
// it that way for the next.
std::string installedName = "default";
// Records every value handed to InstallName, in order, including the ones the destructors give
// back.
std::vector<std::string> calls;

// Has the installer shape ScopedInstall needs: the swap puts the new name in place and returns the
// one it replaced.
std::string InstallName(std::string name) {
    calls.push_back(name);
    std::swap(installedName, name);
    return name;
}

std::function<int()> installedHandler;

// Same shape for a std::function, so an empty handler can be both returned and installed again.
std::function<int()> InstallHandler(std::function<int()> handler) {
    std::swap(installedHandler, handler);
    return handler;
}

TEST(ScopedInstall, NestedScopesUnwindInOrder) {
    calls.clear();
    {
        const ScopedInstall<std::string> outer(InstallName, "outer");
        EXPECT_EQ(installedName, "outer");
        EXPECT_EQ(outer.Previous(), "default");
        {
            const ScopedInstall<std::string> inner(InstallName, "inner");
            EXPECT_EQ(installedName, "inner");
            EXPECT_EQ(inner.Previous(), "outer");
        }
        EXPECT_EQ(installedName, "outer");
    }
    EXPECT_EQ(installedName, "default");
    // There are four calls: the two constructors, then inner's destructor restoring "outer", then
    // outer's restoring "default".
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner", "outer", "default"}));
}

TEST(ScopedInstall, AnExceptionPutsThePreviousValueBack) {
    EXPECT_THROW(
        {
            const ScopedInstall<std::string> installed(InstallName, "failing");
            EXPECT_EQ(installedName, "failing");
            throw std::runtime_error("test");
        },
        std::runtime_error);
    // The destructor runs while the exception unwinds, so the value is back before EXPECT_THROW
    // returns.
    EXPECT_EQ(installedName, "default");
}

TEST(ScopedInstall, AnEmptyHandlerIsPutBackEmpty) {
    // Relies on no earlier test leaving a handler installed.
    ASSERT_FALSE(installedHandler);
    {
        const ScopedInstall<std::function<int()>> installed(InstallHandler, [] { return 7; });
        ASSERT_TRUE(installedHandler);
        EXPECT_EQ(installedHandler(), 7);
        EXPECT_FALSE(installed.Previous());
    }
    EXPECT_FALSE(installedHandler);
}

} // namespace
