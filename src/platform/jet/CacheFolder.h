#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace jet::detail {

// The folder where the providers keep, between runs, what saves them work: the versions of files
// found sound and the tables of large files. Empty when there is no home to put it in.
std::string CacheFolder();

// Puts a kept file in place whole or not at all: written beside it under a name no other process
// or thread uses, then renamed over it, so that readers and other writers see the old file or the
// new one, never a mix. A full or read-only disk leaves the old file as it was. Creates its folder.
bool WriteKeptFile(const std::string& file, std::initializer_list<std::string_view> parts);

} // namespace jet::detail
