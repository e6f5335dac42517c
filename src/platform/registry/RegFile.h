#pragma once

// Reading keys and values out of a .reg file, for FileRegistry. One pass over the file indexes its
// section lines (SectionIndex); a key's values are read from its own sections when it is asked for,
// and nothing else of the file is decoded. A file with more sections than an index holds is streamed
// line by line for each lookup instead.

#include "platform/registry/Registry.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace registry {

// The roots a file holds: the machine file HKEY_LOCAL_MACHINE (with HKEY_CLASSES_ROOT standing for
// its SOFTWARE\Classes), the user file HKEY_CURRENT_USER. Sections of other roots are ignored.
enum class HiveKind : std::uint8_t { Machine, User };

struct RegFileFormat {
    bool Valid = false;    // starts with a header this reader knows
    bool Utf16 = false;    // UTF-16LE, else 8-bit: UTF-8 where a line is valid UTF-8, Latin-1 otherwise
    bool Unicode = false;  // "Windows Registry Editor Version 5.00": hex texts are UTF-16LE
    std::int64_t Body = 0; // offset of the line after the header
};

// Reads the byte-order mark and the header line of the open file.
RegFileFormat ReadRegFileFormat(int fd);

// Where a key's sections lie: the first and the last that still count once the file's deletions
// are applied. A key exists also when only keys below it are named (First is then -1).
struct KeyLocation {
    bool Exists = false;
    std::int64_t First = -1;
    std::int64_t Last = -1;
};

// Where the lines that start with '[' lie, found in one pass over the file, with what is needed to
// tell which of them may name a key: for each key section, a hash of each of its leading parts,
// compared as the registry compares names (without regard to letter case). Equal hashes are only a
// sign: a section is taken for a key once its line, read again, names it.
class SectionIndex {
public:
    // Reads the file from format.Body to its end. nullopt when its sections would take more than
    // MaxIndexBytes to hold.
    static std::optional<SectionIndex> Build(int fd, const RegFileFormat& format, HiveKind hive);

    struct Line {
        std::int64_t Offset = 0;
        std::uint32_t Hashes = 0; // where the hashes of its leading parts start in PartHashes
        std::uint16_t Depth = 0;  // parts below the hive's root
        enum class Kind : std::uint8_t { Other, Section, Deletion } Type = Kind::Other;
    };
    const std::vector<Line>& Lines() const { return Lines_; }
    // The hash of the line's first depth parts; the same for every line at depth 0.
    std::uint32_t HashAt(const Line& line, std::size_t depth) const;
    // Where the lines of the section that line starts end: at the next line that starts with '[',
    // -1 for the end of the file.
    std::int64_t EndOf(std::size_t line) const;

private:
    std::vector<Line> Lines_;
    std::vector<std::uint32_t> PartHashes;
};

// Several keys, in the order of paths: from the index when there is one, else in one pass over the
// file. path: the key's parts below the hive's root.
std::vector<KeyLocation> LocateKeys(int fd, const RegFileFormat& format, HiveKind hive,
                                    const std::vector<QStringList>& paths, const SectionIndex* index);

// The value as the file leaves it: its last assignment in the key's sections, nullopt when it is
// missing or deleted. name: the value's name, empty for the default value. With an index, only the
// key's own sections are read; else all from its first section to its last.
std::optional<Value> ReadKeyValue(int fd, const RegFileFormat& format, HiveKind hive, const QStringList& path,
                                  const KeyLocation& location, const QString& name,
                                  const SectionIndex* index);

// What an index may take before the file is streamed instead, so that memory stays bounded.
constexpr std::size_t MaxIndexBytes = std::size_t{32} << 20;

// A physical line may be this long and a value's data this large; a longer line is malformed and
// skipped whole. Both keep memory bounded whatever the file holds.
constexpr std::size_t MaxLineBytes = std::size_t{4} << 20;
constexpr qsizetype MaxValueBytes = qsizetype{4} << 20;

// Key names as the registry limits them; longer names are no keys.
constexpr qsizetype MaxKeyNameLength = 255;
constexpr qsizetype MaxKeyDepth = 512;

} // namespace registry
