#include "support/FakeRegistry.h"

#include <QtEndian>

#include <iterator>
#include <stdexcept>
#include <vector>

namespace testsupport {

using registry::KeyView;
using registry::RootKey;
using registry::Value;
using registry::ValueType;

namespace {

QByteArray Utf16Le(const QString& text) {
    QByteArray bytes(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian(text[i].unicode(), bytes.data() + 2 * i);
    return bytes;
}

// nullopt for a path no key can have: an empty part, or more than one trailing backslash.
std::optional<QStringList> Split(const QString& path) {
    QString rest = path;
    if (rest.endsWith(u'\\')) rest.chop(1);
    if (rest.isEmpty()) return QStringList();
    const QStringList parts = rest.split(u'\\');
    for (const QString& part : parts)
        if (part.isEmpty()) return std::nullopt;
    return parts;
}

QString Folded(const QStringList& parts) {
    return parts.join(u'\\').toCaseFolded();
}

QString ValueName(const QString& name) {
    return name == u"@" ? QString() : name.toCaseFolded();
}

// The stores a key goes into: false the 64-bit view, true the 32-bit one.
std::vector<bool> ViewsOf(FakeRegistry::Views views) {
    switch (views) {
    case FakeRegistry::Views::Only32:
        return {true};
    case FakeRegistry::Views::Only64:
        return {false};
    case FakeRegistry::Views::Both:
        break;
    }
    return {false, true};
}

} // namespace

Value FakeRegistry::String(const QString& text) {
    return {ValueType::String, Utf16Le(text) + QByteArray(2, '\0')};
}

Value FakeRegistry::ExpandString(const QString& text) {
    return {ValueType::ExpandString, Utf16Le(text) + QByteArray(2, '\0')};
}

Value FakeRegistry::MultiString(const QStringList& texts) {
    QByteArray data;
    for (const QString& text : texts)
        data += Utf16Le(text) + QByteArray(2, '\0');
    return {ValueType::MultiString, data + QByteArray(2, '\0')};
}

Value FakeRegistry::DWord(std::uint32_t number) {
    QByteArray data(4, '\0');
    qToLittleEndian(number, data.data());
    return {ValueType::DWord, data};
}

Value FakeRegistry::Raw(ValueType type, const QByteArray& data) {
    return {type, data};
}

FakeRegistry::KeyFiller& FakeRegistry::KeyFiller::Set(const QString& name, const Value& value) {
    for (const bool view32 : ViewsOf(In))
        Owner.Keys[{Root, view32, Folded(Path)}].Values[ValueName(name)] = value;
    return *this;
}

FakeRegistry::FakeRegistry() = default;

FakeRegistry::~FakeRegistry() = default;

FakeRegistry::KeyFiller FakeRegistry::Key(RootKey root, const QString& path, Views views) {
    const auto parts = Split(path);
    if (!parts || parts->isEmpty())
        throw std::invalid_argument("not a key below a root: " + path.toStdString());
    for (const bool view32 : ViewsOf(views))
        for (qsizetype depth = 1; depth <= parts->size(); ++depth)
            Keys.try_emplace({root, view32, Folded(parts->first(depth))});
    return KeyFiller(*this, root, *parts, views);
}

void FakeRegistry::Delete(RootKey root, const QString& path, Views views) {
    const auto parts = Split(path);
    if (!parts || parts->isEmpty()) return;
    const QString key = Folded(*parts);
    for (const bool view32 : ViewsOf(views)) {
        for (auto it = Keys.begin(); it != Keys.end();) {
            const auto& [itRoot, itView, itPath] = it->first;
            const bool below = itPath == key || itPath.startsWith(key + u'\\');
            it = itRoot == root && itView == view32 && below ? Keys.erase(it) : std::next(it);
        }
    }
}

// Reads through the registry at each use, so that a key opened before a change sees it.
class FakeRegistry::OpenedKey final : public registry::Key {
public:
    OpenedKey(const FakeRegistry& owner, Address address) : Owner(owner), At(std::move(address)) {}
    std::optional<Value> ReadValue(const QString& name) const override { return Owner.Read(At, name); }

private:
    const FakeRegistry& Owner;
    Address At;
};

std::optional<Value> FakeRegistry::Read(const Address& key, const QString& name) const {
    const auto node = Keys.find(key);
    if (node == Keys.end()) return std::nullopt;
    const auto value = node->second.Values.find(ValueName(name));
    return value == node->second.Values.end() ? std::nullopt : std::optional(value->second);
}

std::unique_ptr<registry::Key> FakeRegistry::OpenKey(RootKey root, const QString& path, KeyView view) const {
    ++Opens;
    const auto parts = Split(path);
    if (!parts) return nullptr;
    Address address{root, view == KeyView::Registry32, Folded(*parts)};
    if (!parts->isEmpty() && !Keys.contains(address)) return nullptr;
    return std::make_unique<OpenedKey>(*this, std::move(address));
}

} // namespace testsupport
