#pragma once

#include "platform/jet/JetProvider.h"
#include "platform/registry/Registry.h"

namespace frame {

// What the start-up reads first, read on threads of their own while Qt starts: the registry files,
// where the provider's class key is looked for, and the language database beside the program, for
// the main window's rows. The start-up then finds them read, or waits for the rest. Nothing is
// written or reported from here: what could not be read ahead the start-up reads again, and reacts
// to as it always does. Destroying it waits for the threads.
class StartupReadAhead {
public:
    // Made first thing in main, before any other thread exists.
    StartupReadAhead();
    StartupReadAhead(const StartupReadAhead&) = delete;
    StartupReadAhead& operator=(const StartupReadAhead&) = delete;

private:
    // Qt's main thread is the first that touches Qt's thread data, whichever thread that is; the
    // caller's takes the part before the threads below start.
    struct MainThreadFirst {
        MainThreadFirst();
    } mainThreadFirst_;
    registry::KeyReadAhead keys_;
    jet::ReadAhead database_;
};

} // namespace frame
