#pragma once

#include <functional>
#include <utility>

// The one way a seam is replaced for a while: every seam has an installer that takes the new value
// and returns the one it replaces (a function, or a function object where the seam is one of a kind,
// such as a provider of one name). ScopedInstall calls it when it is made and gives the replaced
// value back to it when the scope ends, so that nested installations unwind in order.
template <class T> class ScopedInstall {
public:
    using Installer = std::function<T(T)>;

    ScopedInstall(Installer install, T value) : install_(std::move(install)), previous_(install_(std::move(value))) {}
    ~ScopedInstall() { install_(std::move(previous_)); }

    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

    // The value that was installed before, and comes back at the end of the scope.
    const T& Previous() const { return previous_; }

private:
    Installer install_;
    T previous_;
};
