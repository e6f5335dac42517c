#include "platform/jet/SoundFiles.h"

#include "platform/jet/CacheFolder.h"

#include <algorithm>
#include <vector>

namespace jet::detail {
namespace {

// The newest few hundred versions are plenty; older ones are checked again if they come back.
constexpr std::size_t SoundVersionsKept = 200;
// Lines hold a path, at most PATH_MAX bytes: a larger list is not one this program wrote.
constexpr std::size_t SoundListLimit = SoundVersionsKept * 4200;

std::string SoundFilesList() {
    const std::string folder = CacheFolder();
    return folder.empty() ? folder : folder + "/sound-databases";
}

std::vector<std::string> SoundVersions() {
    std::vector<std::string> lines;
    const std::string list = SoundFilesList();
    if (list.empty()) return lines;
    // Anything can stand where the list should be: only a regular file of a sane size is read.
    const auto bytes = RegularFile(list).ReadAll(SoundListLimit);
    if (!bytes) return lines;
    for (std::size_t start = 0; start < bytes->size();) {
        const std::size_t end = bytes->find('\n', start);
        if (end == std::string::npos) break; // a line cut short is no line
        lines.push_back(bytes->substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

std::string VersionLine(const std::string& path, const FileVersion& version) {
    return std::to_string(version.Device) + ' ' + std::to_string(version.Inode) + ' ' +
           std::to_string(version.Size) + ' ' + std::to_string(version.Modified) + ' ' +
           std::to_string(version.Changed) + ' ' + path;
}

bool RememberedSound(const std::string& line) {
    const auto lines = SoundVersions();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void RememberSound(const std::string& line) {
    // A path with a line break in it would be two lines, the second one passing for any version
    // its name spells out.
    const std::string list = SoundFilesList();
    if (list.empty() || line.find('\n') != std::string::npos) return;
    std::vector<std::string> lines = SoundVersions();
    if (lines.size() >= SoundVersionsKept) lines.erase(lines.begin(), lines.end() - (SoundVersionsKept - 1));
    lines.push_back(line);
    std::string bytes;
    for (const auto& l : lines)
        bytes += l + '\n';
    WriteKeptFile(list, {bytes});
}

} // namespace jet::detail
