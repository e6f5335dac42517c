// Acts for the user in every modal dialog of the packs opened while it lives: each dialog, shown
// and ready, goes to the handler given instead of a modal loop. The handler installed before comes
// back when it ends.
#pragma once

#include "platform/packs/wwDialogs.h"
#include "base/ScopedInstall.h"

#include <utility>

using namespace packs;

namespace testsupport {

class ShowModalFake {
public:
    explicit ShowModalFake(TwwDialogForm::TShowModalHandler act)
        : installed_(&TwwDialogForm::InstallShowModalHandler, std::move(act)) {}

private:
    ScopedInstall<TwwDialogForm::TShowModalHandler> installed_;
};

} // namespace testsupport
