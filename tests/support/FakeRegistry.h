// A registry held in memory, standing in for the program's registry while it lives, so that tests of
// the layers above the registry say what the machine holds without writing .reg files.
#pragma once

#include "platform/registry/Registry.h"
#include "base/ScopedInstall.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace testsupport {

class FakeRegistry final : public registry::Registry {
public:
    // Where a key is put: in both views, as 32-bit Windows or a hand-written file has it, or in one
    // view of 64-bit Windows only. KeyView::Default reads the 64-bit view, as FileRegistry does.
    enum class Views : std::uint8_t { Both, Only32, Only64 };

    // Values as the registry holds them.
    static registry::Value String(const QString& text);
    static registry::Value ExpandString(const QString& text);
    static registry::Value MultiString(const QStringList& texts);
    static registry::Value DWord(std::uint32_t number);
    static registry::Value Raw(registry::ValueType type, const QByteArray& data);

    // One key to fill: Set() chains.
    class KeyFiller {
    public:
        // An empty name or "@" is the default value.
        KeyFiller& Set(const QString& name, const registry::Value& value);
        KeyFiller& Set(const QString& name, const QString& text) { return Set(name, String(text)); }
        KeyFiller& Set(const QString& name, const char* text) {
            return Set(name, String(QString::fromUtf8(text)));
        }

    private:
        friend class FakeRegistry;
        KeyFiller(FakeRegistry& owner, registry::RootKey root, QStringList path, Views views)
            : Owner(owner), Root(root), Path(std::move(path)), In(views) {}
        FakeRegistry& Owner;
        registry::RootKey Root;
        QStringList Path;
        Views In;
    };

    // Installs itself as the program's registry; the one before comes back when it goes.
    FakeRegistry();
    ~FakeRegistry() override;
    FakeRegistry(const FakeRegistry&) = delete;
    FakeRegistry& operator=(const FakeRegistry&) = delete;

    // Makes the key and its parents, as creating a key on Windows does. path: backslash-separated
    // below the root, in any letter case.
    KeyFiller Key(registry::RootKey root, const QString& path, Views views = Views::Both);
    // Removes every key.
    void Clear() { Keys.clear(); }
    // Removes the key and all below it.
    void Delete(registry::RootKey root, const QString& path, Views views = Views::Both);

    // As the Registry interface asks: names without regard to letter case, one trailing backslash
    // allowed, an empty path the root, which always opens. HKEY_CLASSES_ROOT is a root of its own
    // here; the merging of the user's and the machine's classes is FileRegistry's.
    std::unique_ptr<registry::Key>
    OpenKey(registry::RootKey root, const QString& path,
            registry::KeyView view = registry::KeyView::Default) const override;

    // How many keys were asked for, opened or not.
    int OpenCount() const { return Opens; }

private:
    struct Node {
        std::map<QString, registry::Value> Values; // by case-folded name
    };
    using Address = std::tuple<registry::RootKey, bool /* 32-bit view */, QString /* case-folded path */>;
    class OpenedKey;

    std::optional<registry::Value> Read(const Address& key, const QString& name) const;

    std::map<Address, Node> Keys;
    mutable int Opens = 0;
    const ScopedInstall<const registry::Registry*> installed_{registry::SetSystemRegistry, this};
};

} // namespace testsupport
