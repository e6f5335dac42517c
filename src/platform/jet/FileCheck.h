#pragma once

#include "settings/FileVersion.h"

#include <string>

namespace jet::detail {

enum class CheckResult { Sound, Damaged };

// Whether libmdb can read the file whole, catalog, table definitions, usage maps and every row,
// without crashing or hanging: found out by a child process that reads it so, since a damaged file
// can do either to libmdb. Each version of each file is checked once: per process, and across runs
// once found sound. Throws DatabaseError when the child cannot be started.
CheckResult CheckOnce(const std::string& path, const FileVersion& version);

} // namespace jet::detail
