// Linked into the test programs that open Access files: installs the Access providers before any
// test runs, as the program's entry does.
#include "platform/jet/JetProvider.h"

namespace {

const bool installed = (jet::InstallProviders(), true);

} // namespace
