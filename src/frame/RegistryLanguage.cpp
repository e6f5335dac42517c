#include "frame/RegistryLanguage.h"

#include "platform/registry/Registry.h"
#include "base/IntegerText.h"
#include "settings/Settings.h"

using namespace settings;

namespace frame {

namespace {

QString ReadText(registry::RootKey root, const QString& keyPath, const QString& valueName,
                 registry::KeyView view) {
    try {
        const auto key = registry::SystemRegistry().OpenKey(root, keyPath, view);
        if (!key) return {};
        const auto value = key->ReadValue(valueName);
        if (!value) return {};
        return registry::ValueText(*value).value_or(QString());
    } catch (...) {
        return {}; // whatever fails ends this hive's attempt; the next hive is still tried
    }
}

} // namespace

QString ReadRegistryString(const QString& keyPath, const QString& valueName, RegistryView view) {
    // View 1 is the 32-bit view and 2 the 64-bit one; any other is the program's default, the 32-bit
    // view. Views differ only on a hive from 64-bit Windows, where this program runs under WOW64.
    const auto keyView = view == 1   ? registry::KeyView::Registry32
                         : view == 2 ? registry::KeyView::Registry64
                                     : registry::ProgramView;
    const QString path = keyPath.startsWith(u'\\') ? keyPath.mid(1) : keyPath;
    for (const auto root : {registry::RootKey::LocalMachine, registry::RootKey::CurrentUser}) {
        const QString text = ReadText(root, path, valueName, keyView);
        if (!text.isEmpty()) return text;
    }
    return {};
}

bool ApplyRegistryLanguage() {
    if (LanguageSettings.LanguageIndex != 0) return false; // a /L switch has chosen; the registry is not read
    const QString value = ReadRegistryString(SuiteRegistryKey, QStringLiteral("LanguageID"), 0);
    std::int32_t index = EnglishLanguageIndex;
    const bool chosen = TryStrToInt(value, index);
    LanguageSettings.LanguageIndex = chosen ? index : EnglishLanguageIndex;
    return chosen;
}

} // namespace frame
