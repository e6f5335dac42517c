#pragma once

#include <utility>

// The one way a seam is replaced for a while: every seam has an installer that takes the new value
// and returns the one it replaces. ScopedInstall calls it when it is made and gives the replaced
// value back to it when the scope ends, so that nested installations unwind in order.
template <class T> class ScopedInstall {
public:
    using Installer = T (*)(T);

    ScopedInstall(Installer install, T value) : install_(install), previous_(install(std::move(value))) {}
    ~ScopedInstall() { install_(std::move(previous_)); }

    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

    // The value that was installed before, and comes back at the end of the scope.
    const T& Previous() const { return previous_; }

private:
    Installer install_;
    T previous_;
};
