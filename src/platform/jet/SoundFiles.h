#pragma once

#include "settings/FileVersion.h"

#include <string>

namespace jet::detail {

// The versions of files found sound are remembered between runs, in the cache folder, so that a
// program started again on the same database does not pay for the check once more. Any change to
// a file changes its version (its change time at least, which no one can set back).

// One line of the list: the version and the path it is of.
std::string VersionLine(const std::string& path, const FileVersion& version);

// Whether the line is in the list.
bool RememberedSound(const std::string& line);

// Adds the line to the list, which keeps the newest few hundred.
void RememberSound(const std::string& line);

} // namespace jet::detail
