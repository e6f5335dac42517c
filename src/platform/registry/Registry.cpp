#include "platform/registry/Registry.h"

#include "platform/registry/RegFile.h"
#include "base/FileVersion.h"
#include "base/Logging.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace registry {

std::optional<QString> ValueText(const Value& value) {
    if (value.Type != ValueType::String && value.Type != ValueType::ExpandString) return std::nullopt;
    QString text;
    const char* data = value.Data.constData();
    for (qsizetype i = 0; i + 1 < value.Data.size(); i += 2) {
        const char16_t c = qFromLittleEndian<char16_t>(data + i);
        if (c == 0) break;
        text += QChar(c);
    }
    return text;
}

namespace {

const QString Wow64Node = QStringLiteral("WOW6432Node");

bool PartIs(const QStringList& parts, qsizetype index, QStringView name) {
    return index < parts.size() && parts[index].compare(name, Qt::CaseInsensitive) == 0;
}

// How 64-bit Windows (7 and later) shows its SOFTWARE keys to a 32-bit program, after Microsoft's list
// of the registry keys affected by WOW64 (reflection, gone since Windows 7, is not modelled). A key follows
// the deepest row at or above it; a key below no row is shared. In the 32-bit view a redirected key is read
// from the WOW6432Node of the deepest row above it that holds one: HKLM\SOFTWARE\Vendor from
// HKLM\SOFTWARE\WOW6432Node\Vendor, HKLM\SOFTWARE\Classes\CLSID\{x} from
// HKLM\SOFTWARE\Classes\WOW6432Node\CLSID\{x}. A hive holding any of these WOW6432Node keys comes
// from 64-bit Windows. HKEY_CLASSES_ROOT follows the rows of the Classes keys it is made of.
struct Wow64Row {
    HiveKind Hive;
    QStringView Path;
    bool Redirected;
    bool HoldsNode; // the 32-bit keys below it are kept in its WOW6432Node
};

constexpr Wow64Row Wow64Rows[] = {
    {HiveKind::Machine, u"SOFTWARE", true, true},
    // Classes is shared but for the keys of COM registration.
    {HiveKind::Machine, u"SOFTWARE\\Classes", false, true},
    {HiveKind::Machine, u"SOFTWARE\\Classes\\CLSID", true, false},
    {HiveKind::Machine, u"SOFTWARE\\Classes\\DirectShow", true, false},
    {HiveKind::Machine, u"SOFTWARE\\Classes\\Interface", true, false},
    {HiveKind::Machine, u"SOFTWARE\\Classes\\Media Type", true, false},
    {HiveKind::Machine, u"SOFTWARE\\Classes\\MediaFoundation", true, false},
    {HiveKind::Machine, u"SOFTWARE\\Clients", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Policies", false, false},
    {HiveKind::Machine, u"SOFTWARE\\RegisteredApplications", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\COM3", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Cryptography\\Calais\\Current", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Cryptography\\Calais\\Readers", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Cryptography\\Services", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\CTF\\SystemShared", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\CTF\\TIP", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\DFS", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Driver Signing", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\EnterpriseCertificates", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\EventSystem", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\MSMQ", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Non-Driver Signing", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Notepad\\DefaultFonts", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\OLE", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\RAS", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\RPC", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Shared Tools\\MSInfo", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\SystemCertificates", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\TermServLicensing", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Transaction Server", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cursors\\Schemes",
     false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers", false,
     false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DriveIcons", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\KindMap", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Group Policy", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\PreviewHandlers", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Telephony", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Console", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontDpi", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontMapper", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Gre_Initialize", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\LanguagePack", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", false, false},
    {HiveKind::Machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones", false, false},
    // The user's Software is shared, its Classes as the machine's.
    {HiveKind::User, u"Software\\Classes", false, true},
    {HiveKind::User, u"Software\\Classes\\CLSID", true, false},
    {HiveKind::User, u"Software\\Classes\\DirectShow", true, false},
    {HiveKind::User, u"Software\\Classes\\Interface", true, false},
    {HiveKind::User, u"Software\\Classes\\Media Type", true, false},
    {HiveKind::User, u"Software\\Classes\\MediaFoundation", true, false},
};

struct Wow64Key {
    HiveKind Hive;
    QStringList Path;
    bool Redirected;
    bool HoldsNode;
};

const std::vector<Wow64Key>& Wow64Keys() {
    static const std::vector<Wow64Key> keys = [] {
        std::vector<Wow64Key> split;
        for (const Wow64Row& row : Wow64Rows)
            split.push_back({row.Hive, row.Path.toString().split(u'\\'), row.Redirected, row.HoldsNode});
        return split;
    }();
    return keys;
}

bool StartsWith(const QStringList& parts, const QStringList& prefix) {
    if (parts.size() < prefix.size()) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (!PartIs(parts, i, prefix[i])) return false;
    }
    return true;
}

// The WOW6432Node keys whose presence tells a hive from 64-bit Windows.
std::vector<QStringList> Wow64Nodes(HiveKind hive) {
    std::vector<QStringList> nodes;
    for (const Wow64Key& key : Wow64Keys()) {
        if (key.Hive == hive && key.HoldsNode) nodes.push_back(key.Path + QStringList{Wow64Node});
    }
    return nodes;
}

// The key a 32-bit program reads for the path on 64-bit Windows. A path that already names a
// WOW6432Node where Windows keeps one is read as it is, as Windows does. A redirected key that is
// missing from WOW6432Node does not open: there is no falling back to the 64-bit key.
QStringList In32BitView(HiveKind hive, QStringList parts) {
    const Wow64Key* rule = nullptr;
    qsizetype node = -1;
    for (const Wow64Key& key : Wow64Keys()) {
        if (key.Hive != hive || !StartsWith(parts, key.Path)) continue;
        if (key.HoldsNode) {
            if (PartIs(parts, key.Path.size(), Wow64Node)) return parts;
            node = std::max(node, key.Path.size());
        }
        if (!rule || key.Path.size() > rule->Path.size()) rule = &key;
    }
    if (rule && rule->Redirected && node > 0) parts.insert(node, Wow64Node);
    return parts;
}

// Windows links HKLM\SOFTWARE\WOW6432Node\Classes to HKLM\SOFTWARE\Classes\WOW6432Node, and exports
// write the 32-bit classes under either name: a key below one is also looked for below the other.
std::optional<QStringList> LinkedKey(HiveKind hive, const QStringList& parts) {
    if (hive != HiveKind::Machine || !PartIs(parts, 0, u"SOFTWARE")) return std::nullopt;
    const bool classesFirst = PartIs(parts, 1, u"Classes") && PartIs(parts, 2, Wow64Node);
    const bool nodeFirst = PartIs(parts, 1, Wow64Node) && PartIs(parts, 2, u"Classes");
    if (!classesFirst && !nodeFirst) return std::nullopt;
    QStringList linked = parts;
    linked.swapItemsAt(1, 2);
    return linked;
}

} // namespace

// One .reg file. What was found in it (its format, the index of its sections, where the keys looked
// for are, whether it comes from 64-bit Windows) is kept until the file changes: each use opens the
// file once and compares what fstat says of it (device, inode, size, change and modification times)
// with the last time. That tells every change only once the times have settled (see Settled): until
// then the same version may hide other bytes, and each use reads the file again.
class FileRegistry::Hive {
public:
    Hive(HiveKind kind, std::function<QString()> fileName) : Kind(kind), FileName(std::move(fileName)) {}

    // The keys the path names in this hive for the view: two where Windows links two names to one
    // key. Views differ only in a file from 64-bit Windows; any other is read as it is in every view,
    // as 32-bit Windows, which has one view, does. With exists (false on entry), also whether any of
    // the keys exists.
    // Whether the file comes from 64-bit Windows (it holds a WOW6432Node key where Windows keeps one)
    // is learnt in the same pass over the file as the keys, and known until the file changes.
    std::vector<QStringList> KeysInView(const QStringList& parts, KeyView view, bool* exists) {
        return WithCurrentFile([&](int fd) {
            const bool redirects = view == KeyView::Registry32 && Format.Valid;
            if (redirects && !Wow64) {
                std::vector<QStringList> paths = Wow64Nodes(Kind);
                const auto nodes = static_cast<std::ptrdiff_t>(paths.size());
                if (exists) {
                    // The keys of either reading, found while the file is read anyway.
                    for (const bool wow64 : {false, true}) {
                        for (QStringList& key : KeysFor(parts, wow64))
                            paths.push_back(std::move(key));
                    }
                }
                const std::vector<KeyLocation> found = LocateAll(fd, paths);
                Wow64 = std::any_of(found.begin(), found.begin() + nodes, Exists);
            }
            std::vector<QStringList> keys = KeysFor(parts, redirects && *Wow64);
            if (exists && Format.Valid) {
                const std::vector<KeyLocation> found = LocateAll(fd, keys);
                *exists = std::any_of(found.begin(), found.end(), Exists);
            }
            return keys;
        });
    }

    std::optional<Value> ReadValue(const QStringList& path, const QString& name) {
        return WithCurrentFile([&](int fd) -> std::optional<Value> {
            if (!Format.Valid) return std::nullopt;
            const KeyLocation location = Locate(fd, path);
            if (!location.Exists) return std::nullopt;
            return ReadKeyValue(fd, Format, Kind, path, location, name, IndexOrNull());
        });
    }

private:
    template <typename Use> std::invoke_result_t<Use, int> WithCurrentFile(Use use) {
        const std::lock_guard lock(Mutex);
        const QString name = FileName();
        const std::int64_t openedAt = FileClockNow();
        // Non-blocking, so that a FIFO named as the file cannot hold the program up; only regular
        // files are read, never devices.
        std::optional<RegularFile> file;
        if (!name.isEmpty()) file.emplace(QFile::encodeName(name).toStdString());
        // No file (nullopt) is a state of its own, kept like a version.
        std::optional<FileVersion> version;
        if (file && file->IsOpen()) version = file->Version();
        if (name != CurrentName || version != KnownVersion || !KnownSettled) {
            CurrentName = name;
            KnownVersion = version;
            KnownSettled = !version || Settled(*version, openedAt);
            Locations.clear();
            Wow64.reset();
            Format = version ? ReadRegFileFormat(file->Descriptor()) : RegFileFormat{};
            Index = Format.Valid ? SectionIndex::Build(file->Descriptor(), Format, Kind) : std::nullopt;
            if (!version)
                qCDebug(lcRegistry).noquote() << "read" << name << "no regular file";
            else if (!Format.Valid)
                qCDebug(lcRegistry).noquote() << "read" << name << version->Size << "bytes, no registry file";
            else if (!Index)
                qCDebug(lcRegistry).noquote()
                    << "read" << name << version->Size
                    << "bytes, too many sections to index: each key is looked for in a pass";
            else
                qCDebug(lcRegistry).noquote()
                    << "read" << name << version->Size << "bytes," << Index->Lines().size()
                    << (KnownSettled
                            ? "section lines indexed"
                            : "section lines indexed; its times are recent, so it is read again at each use");
        }
        return use(version ? file->Descriptor() : -1);
    }

    static QString Id(const QStringList& path) { return path.join(u'\\').toCaseFolded(); }

    const SectionIndex* IndexOrNull() const { return Index ? &*Index : nullptr; }

    static bool Exists(const KeyLocation& location) { return location.Exists; }

    // The key the path names in the view the file gives it, and the key Windows links to it.
    std::vector<QStringList> KeysFor(const QStringList& parts, bool wow64) const {
        const QStringList key = wow64 ? In32BitView(Kind, parts) : parts;
        std::vector<QStringList> keys{key};
        if (auto linked = LinkedKey(Kind, key)) keys.push_back(*std::move(linked));
        return keys;
    }

    KeyLocation Locate(int fd, const QStringList& path) { return LocateAll(fd, {path}).front(); }

    // The keys' locations, in the order of paths; those not yet looked for are found in one pass.
    std::vector<KeyLocation> LocateAll(int fd, const std::vector<QStringList>& paths) {
        std::vector<KeyLocation> locations(paths.size());
        std::vector<QStringList> missing;
        std::vector<std::size_t> missingAt;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (const auto found = Locations.constFind(Id(paths[i])); found != Locations.cend()) {
                locations[i] = *found;
            } else {
                missing.push_back(paths[i]);
                missingAt.push_back(i);
            }
        }
        if (missing.empty()) return locations;
        const std::vector<KeyLocation> found = LocateKeys(fd, Format, Kind, missing, IndexOrNull());
        if (Locations.size() + qsizetype(missing.size()) > MaxLocations) Locations.clear();
        for (std::size_t i = 0; i < missing.size(); ++i) {
            locations[missingAt[i]] = found[i];
            Locations.insert(Id(missing[i]), found[i]);
        }
        return locations;
    }

    // Each new key looked for costs a look through the index, or a pass over a file too large to
    // index; a few hundred answers are plenty to keep.
    static constexpr qsizetype MaxLocations = 256;

    const HiveKind Kind;
    const std::function<QString()> FileName;
    std::mutex Mutex;
    QString CurrentName;
    std::optional<FileVersion> KnownVersion;
    bool KnownSettled = false;
    RegFileFormat Format;
    std::optional<SectionIndex> Index;     // none for a file too large to index: lookups stream it
    QHash<QString, KeyLocation> Locations; // by the key's path, case folded
    std::optional<bool> Wow64;
};

namespace {

class FileKey final : public Key {
public:
    struct Source {
        std::shared_ptr<FileRegistry::Hive> Hive;
        QStringList Path;
    };

    explicit FileKey(std::vector<Source> sources) : Sources(std::move(sources)) {}

    std::optional<Value> ReadValue(const QString& name) const override {
        const QString valueName = name == u"@" ? QString() : name;
        for (const Source& source : Sources) {
            if (auto value = source.Hive->ReadValue(source.Path, valueName)) return value;
        }
        return std::nullopt;
    }

private:
    std::vector<Source> Sources; // read in this order, the first that has the value wins
};

std::optional<QStringList> SplitKeyPath(const QString& path) {
    QStringView rest(path);
    if (rest.endsWith(u'\\')) rest.chop(1);
    if (rest.isEmpty()) return QStringList();
    QStringList parts = rest.toString().split(u'\\');
    if (parts.size() > MaxKeyDepth) return std::nullopt;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > MaxKeyNameLength) return std::nullopt;
    }
    return parts;
}

QStringList InClasses(const QString& software, const QStringList& parts) {
    return QStringList{software, QStringLiteral("Classes")} + parts;
}

} // namespace

FileRegistry::FileRegistry()
    : Machine(std::make_shared<Hive>(HiveKind::Machine, MachineHiveFile)),
      User(std::make_shared<Hive>(HiveKind::User, UserHiveFile)) {}

FileRegistry::FileRegistry(const QString& machineFile, const QString& userFile)
    : Machine(std::make_shared<Hive>(HiveKind::Machine, [machineFile] { return machineFile; })),
      User(std::make_shared<Hive>(HiveKind::User, [userFile] { return userFile; })) {}

FileRegistry::~FileRegistry() = default;

std::unique_ptr<Key> FileRegistry::OpenKey(RootKey root, const QString& path, KeyView view) const {
    const auto parts = SplitKeyPath(path);
    if (!parts) return nullptr;

    std::vector<FileKey::Source> sources;
    bool opens = parts->isEmpty(); // a root key always opens, even on an empty hive
    const auto add = [&](const std::shared_ptr<Hive>& hive, const QStringList& logical) {
        bool exists = false;
        // Once the key opens, the other hive's part of it is looked for only when a value is read.
        const std::vector<QStringList> keys = hive->KeysInView(logical, view, opens ? nullptr : &exists);
        opens = opens || exists;
        for (const QStringList& key : keys)
            sources.push_back({hive, key});
    };
    switch (root) {
    case RootKey::LocalMachine:
        add(Machine, *parts);
        break;
    case RootKey::CurrentUser:
        add(User, *parts);
        break;
    case RootKey::ClassesRoot:
        // The user's classes come first, as on Windows; a value missing there is read from the machine's.
        add(User, InClasses(QStringLiteral("Software"), *parts));
        add(Machine, InClasses(QStringLiteral("SOFTWARE"), *parts));
        break;
    }
    if (!opens) return nullptr;
    return std::make_unique<FileKey>(std::move(sources));
}

QString MachineHiveFile() {
    const QString file = QFile::decodeName(qgetenv("ORVANE_MACHINE_REG"));
    return file.isEmpty() ? QStringLiteral("/etc/orvane/machine.reg") : file;
}

QString UserHiveFile() {
    const QString file = QFile::decodeName(qgetenv("ORVANE_USER_REG"));
    if (!file.isEmpty()) return file;
    // A relative XDG_CONFIG_HOME is not valid, and is ignored as an empty one is.
    QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/orvane/user.reg");
}

namespace {

std::atomic<const Registry*> installedRegistry{nullptr};

} // namespace

const Registry& SystemRegistry() {
    if (const Registry* installed = installedRegistry.load(std::memory_order_acquire)) return *installed;
    static const FileRegistry registry;
    return registry;
}

const Registry* SetSystemRegistry(const Registry* registry) {
    return installedRegistry.exchange(registry, std::memory_order_acq_rel);
}

KeyReadAhead::KeyReadAhead(RootKey root, const QString& path, KeyView view)
    : thread_([root, path, view] {
          try {
              SystemRegistry().OpenKey(root, path, view);
          } catch (...) {
              // looked for again, and answered, when the key is asked for
          }
      }) {}

} // namespace registry
