/*
 * Chooses the OLE DB provider used for the language database. TestOleDbProvider probes a provider
 * by opening a throwaway connection and counting the Languages rows. DetectOleDbProvider reads the
 * registered Jet and ACE class keys and probes them through a replaceable platform of three
 * functions: registry read, warning and termination. InstallProviderDetection swaps that platform.
 * When nothing passes, it warns, asks the application to quit, and still returns the Jet name.
 */
#include "localisation/ProviderDetection.h"

#include "localisation/Languages.h"
#include "platform/ado/Connection.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/Dialogs.h"
#include "base/Logging.h"
#include "settings/Settings.h"

#include <QCoreApplication>

#include <utility>

using namespace vcl;
using namespace settings;

namespace localisation {

bool TestOleDbProvider(const QString& providerName) {
    // It uses its own connection and query rather than the shared ones, so a failed probe leaves
    // the shared language database untouched.
    auto connection = std::make_unique<ado::Connection>();
    ConfigureLanguageConnection(*connection, providerName);
    auto query = std::make_unique<ado::Query>();
    ConfigureLanguageQuery(*query, connection.get());
    bool passed = false;
    try {
        // Any exception counts as failure; the count itself is never read.
        RunStatement(*query, QStringLiteral("select count(*) as aa from Languages"));
        passed = true;
        query->Close();
    } catch (...) {
    }
    qCDebug(lcStartup).noquote() << "probe" << providerName << (passed ? "passed" : "failed");
    // The query is freed before the connection it is bound to is closed.
    query.reset();
    connection->Close();
    return passed;
}

namespace {

ProviderDetectionPlatform& InstalledPlatform() {
    static ProviderDetectionPlatform platform{
        [](const QString& key) -> std::optional<QString> {
            // In the program's own view: under WOW64 only the 32-bit registration is seen.
            const auto opened = registry::SystemRegistry().OpenKey(registry::RootKey::ClassesRoot, key,
                                                                   registry::ProgramView);
            // A missing key yields nullopt, which sends DetectOleDbProvider on to the next class
            // key.
            if (!opened) return std::nullopt;
            // A missing default value, or one that is not text, names no provider: its probe fails
            // and the other well-known name is tried.
            const auto value = opened->ReadValue(QString());
            return value ? registry::ValueText(*value).value_or(QString()) : QString();
        },
        [](const QString& caption, const QString& text) {
            qCDebug(lcStartup).noquote() << "warning" << text;
            MessageDlgWithCaption(caption, text, mtWarning, {mbOK});
        },
        [] {
            // Because the call is queued, quit runs only once control returns to the event loop,
            // so DetectOleDbProvider still returns its result first.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        },
    };
    return platform;
}

} // namespace

const ProviderDetectionPlatform& ProviderDetection() {
    return InstalledPlatform();
}

ProviderDetectionPlatform InstallProviderDetection(ProviderDetectionPlatform platform) {
    // Returns the previous platform so the caller can reinstall it.
    return std::exchange(InstalledPlatform(), std::move(platform));
}

QString DetectOleDbProvider() {
    // A copy: what it calls may install another platform meanwhile.
    const ProviderDetectionPlatform p = ProviderDetection();
    // Jet is the default result, even after the warning-and-terminate branch.
    QString result = JetProviderName;
    if (const auto jet = p.ReadClassKeyDefault(JetClassKey)) {
        // When a registered Jet fails its probe, the well-known ACE name is tried, not the ACE
        // key's value.
        if (p.Probe(*jet))
            result = *jet;
        else if (p.Probe(AceProviderName))
            result = AceProviderName;
    } else if (const auto ace = p.ReadClassKeyDefault(AceClassKey)) {
        if (p.Probe(*ace))
            result = *ace;
        else if (p.Probe(JetProviderName))
            result = JetProviderName;
    } else if (p.Probe(JetProviderName)) {
        result = JetProviderName;
    } else if (p.Probe(AceProviderName)) {
        result = AceProviderName;
    } else {
        p.ShowWarning(AppSettings.AppTitle, QStringLiteral("Please Install AccessDatabaseEngine."));
        p.Terminate();
    }
    return result;
}

} // namespace localisation
