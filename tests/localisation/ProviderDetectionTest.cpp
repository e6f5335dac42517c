// Which provider the program settles on, for each way the machine can be set up.
#include "localisation/ProviderDetection.h"
#include "localisation/Languages.h"
#include "base/ScopedInstall.h"
#include "settings/Settings.h"
#include "support/FakeProvider.h"
#include "support/FakeRegistry.h"
#include "support/MessageBoxRecorder.h"
#include "support/SettingsFixture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <vector>

using namespace vcl;
using namespace settings;

namespace {

const QString Other = QStringLiteral("Vendor.Provider.1");

// The boxes shown: the warning, if any, through MessageDlg under the program's title (not the
// application's display name).
std::vector<testsupport::ShownBox> Boxes(bool warned) {
    if (!warned) return {};
    return {{mtWarning, "Please Install AccessDatabaseEngine.", {mbOK}, "Orvane"}};
}

TEST(DetectOleDbProvider, TriesTheRegisteredProviderThenTheOtherName) {
    const struct {
        const char* name;
        std::map<QString, QString> classKeys; // key → default value
        QStringList working;                  // provider names whose probe passes
        QStringList probes;                   // names probed, in order
        QString result;
        bool warned;
    } cases[] = {
        {"Jet key, its provider works", {{JetClassKey, Other}}, {Other}, {Other}, Other, false},
        {"Jet key fails, ACE works",
         {{JetClassKey, Other}},
         {AceProviderName},
         {Other, AceProviderName},
         AceProviderName,
         false},
        {"Jet key, both fail", {{JetClassKey, Other}}, {}, {Other, AceProviderName}, JetProviderName, false},
        {"Jet key without default value",
         {{JetClassKey, ""}},
         {AceProviderName},
         {"", AceProviderName},
         AceProviderName,
         false},
        {"both keys: the ACE key is not looked at",
         {{JetClassKey, JetProviderName}, {AceClassKey, Other}},
         {Other},
         {JetProviderName, AceProviderName},
         JetProviderName,
         false},
        {"only the ACE key, working", {{AceClassKey, Other}}, {Other}, {Other}, Other, false},
        {"only the ACE key fails, Jet works",
         {{AceClassKey, Other}},
         {JetProviderName},
         {Other, JetProviderName},
         JetProviderName,
         false},
        {"no key, Jet works", {}, {JetProviderName}, {JetProviderName}, JetProviderName, false},
        {"no key, ACE works",
         {},
         {AceProviderName},
         {JetProviderName, AceProviderName},
         AceProviderName,
         false},
        {"no key, nothing works", {}, {}, {JetProviderName, AceProviderName}, JetProviderName, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList probes;
        testsupport::MessageBoxRecorder recorder; // the warning box, shown through MessageDlg
        int terminated = 0;
        auto p = ProviderDetection();
        AppSettings.AppTitle = QStringLiteral("Orvane");
        p.ReadClassKeyDefault = [&](const QString& key) -> std::optional<QString> {
            const auto it = c.classKeys.find(key);
            return it == c.classKeys.end() ? std::nullopt : std::optional(it->second);
        };
        p.Probe = [&](const QString& name) {
            probes << name;
            return c.working.contains(name);
        };
        p.Terminate = [&] { ++terminated; };
        const QString result = [&] {
            const ScopedInstall<ProviderDetectionPlatform> installed(InstallProviderDetection, p);
            return DetectOleDbProvider();
        }();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(probes, c.probes);
        EXPECT_EQ(recorder.boxes, Boxes(c.warned));
        EXPECT_EQ(terminated, c.warned ? 1 : 0);
    }
}

} // namespace

namespace {

using registry::RootKey;
using testsupport::FakeProvider;
using testsupport::FakeRegistry;

// The probe: one count on the Languages table of languages.mdb in the application folder, through
// the named provider; anything that fails makes it fail.
TEST(TestOleDbProvider, PassesWhenTheDatabaseAnswersTheCount) {
    testsupport::SettingsFixture settings;
    FakeProvider fake;
    fake.FailOpens("database file not found");
    EXPECT_FALSE(TestOleDbProvider(fake.Name())); // no database yet
    fake.FailOpens(std::nullopt);
    fake.Add({"Other", {{"A", ado::DataType::LongInteger}}, {}});
    EXPECT_FALSE(TestOleDbProvider(fake.Name()));                              // no Languages table
    fake.Add({"Languages", {{"LanguageID", ado::DataType::LongInteger}}, {}}); // empty passes
    EXPECT_TRUE(TestOleDbProvider(fake.Name()));
    fake.FailStatements("the disk is gone");
    EXPECT_FALSE(TestOleDbProvider(fake.Name()));
    EXPECT_EQ(fake.Opens(), QStringList(4, AppSettings.AppFolder + "languages.mdb"));
    EXPECT_EQ(fake.Statements(), QStringList(3, "select count(*) as aa from Languages"));

    EXPECT_FALSE(TestOleDbProvider(QStringLiteral("Microsoft.Jet.OLEDB.3.51")));
    EXPECT_FALSE(TestOleDbProvider(QString()));
    EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Absent); // the probes' own objects
}

// The class key's default value, as the program sees it: in the 32-bit view, and only when it is text.
TEST(DetectOleDbProvider, ReadsTheClassKeysDefaultValueInTheProgramsView) {
    const QString name = QStringLiteral("Vendor.Provider.1");
    const struct {
        const char* what;
        std::optional<registry::Value> value; // nullopt: the key without a default value
        FakeRegistry::Views views;
        std::optional<QString> read;
    } cases[] = {
        {"text", FakeRegistry::String(name), FakeRegistry::Views::Both, name},
        {"expandable text, unexpanded", FakeRegistry::ExpandString("%P%"), FakeRegistry::Views::Both, "%P%"},
        {"no default value", std::nullopt, FakeRegistry::Views::Both, ""},
        {"a number", FakeRegistry::DWord(1), FakeRegistry::Views::Both, ""},
        {"only in the 32-bit view", FakeRegistry::String(name), FakeRegistry::Views::Only32, name},
        {"only in the 64-bit view", FakeRegistry::String(name), FakeRegistry::Views::Only64, std::nullopt},
    };
    FakeRegistry registry;
    EXPECT_EQ(ProviderDetection().ReadClassKeyDefault(JetClassKey), std::nullopt); // no key
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        registry.Clear();
        auto key = registry.Key(RootKey::ClassesRoot, JetClassKey, c.views);
        if (c.value) key.Set("", *c.value);
        EXPECT_EQ(ProviderDetection().ReadClassKeyDefault(JetClassKey), c.read);
        EXPECT_EQ(ProviderDetection().ReadClassKeyDefault(AceClassKey), std::nullopt);
    }
}

// A class key whose default value is not text names no provider: its probe fails and the other
// well-known name is tried, instead of an error ending the start-up.
TEST(DetectOleDbProvider, ClassKeyWithANumberForItsDefaultValueNamesNoProvider) {
    testsupport::SettingsFixture settings;
    FakeRegistry registry;
    registry.Key(RootKey::ClassesRoot, JetClassKey).Set("@", FakeRegistry::DWord(1));
    QStringList probes;
    auto p = ProviderDetection();
    p.Probe = [&](const QString& name) {
        probes << name;
        return name == AceProviderName; // what TestOleDbProvider gives for "" is its own test's
    };
    p.ShowWarning = [](const QString&, const QString&) { ADD_FAILURE() << "warning shown"; };
    const QString result = [&] {
        const ScopedInstall<ProviderDetectionPlatform> installed(InstallProviderDetection, p);
        return DetectOleDbProvider();
    }();
    EXPECT_EQ(probes, (QStringList{QString(), AceProviderName}));
    EXPECT_EQ(result, AceProviderName);
}

} // namespace

#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace localisation;

namespace {

// An export from 64-bit Windows holds the Jet provider's key, which is for 32-bit programs only, under
// WOW6432Node. This program is one: it finds the key there, and so does not ask for the database
// engine to be installed when languages.mdb is missing. Read from .reg files through the whole chain.
TEST(DetectOleDbProvider, FindsTheThirtyTwoBitClassKeysOfAnExportFromSixtyFourBitWindows) {
    const QString jet =
        QStringLiteral("{dee35070-506b-11cf-b1aa-00aa00b8de95}]\n@=\"Microsoft.Jet.OLEDB.4.0\"\n");
    const QString ace =
        QStringLiteral("{3BE786A0-0366-4F5C-9434-25CF162E475E}]\n@=\"Microsoft.ACE.OLEDB.12.0\"\n");
    const QString suite =
        QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Varnholt\\Varnholt 2000]\n");
    const struct {
        const char* what;
        QString sections;
        QStringList probes;
        bool warned;
    } cases[] = {
        {"Jet under HKCR\\WOW6432Node",
         "[HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\" + jet,
         {JetProviderName, AceProviderName},
         false},
        {"Jet under HKLM\\SOFTWARE\\Classes\\WOW6432Node",
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\WOW6432Node\\CLSID\\" + jet,
         {JetProviderName, AceProviderName},
         false},
        {"Jet under HKLM\\SOFTWARE\\WOW6432Node\\Classes",
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Classes\\CLSID\\" + jet,
         {JetProviderName, AceProviderName},
         false},
        {"ACE under HKCR\\WOW6432Node",
         "[HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\" + ace,
         {AceProviderName, JetProviderName},
         false},
        // A 64-bit provider is of no use to a 32-bit program, which does not see its key.
        {"Jet in the 64-bit view only",
         suite + "[HKEY_CLASSES_ROOT\\CLSID\\" + jet,
         {JetProviderName, AceProviderName},
         true},
        {"ACE in the 64-bit view only",
         suite + "[HKEY_CLASSES_ROOT\\CLSID\\" + ace,
         {JetProviderName, AceProviderName},
         true},
    };
    const testsupport::SettingsFixture settings; // its folder holds no languages.mdb
    const QDir folder(AppSettings.AppFolder);
    AppSettings.AppTitle = QStringLiteral("Orvane");
    int version = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // UTF-16LE with its mark and CRLF, as regedit writes it.
        const QString text = QString("Windows Registry Editor Version 5.00\n\n" + c.sections)
                                 .replace(u'\n', QStringLiteral("\r\n"));
        QByteArray bytes("\xFF\xFE", 2);
        for (const QChar ch : text) {
            char unit[2];
            qToLittleEndian(ch.unicode(), unit);
            bytes.append(unit, 2);
        }
        const QString machine = folder.filePath(QStringLiteral("machine%1.reg").arg(++version));
        QFile file(machine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ::setenv("ORVANE_MACHINE_REG", QFile::encodeName(machine).constData(), 1);
        ::setenv("ORVANE_USER_REG", QFile::encodeName(folder.filePath("user.reg")).constData(), 1);

        QStringList probes;
        testsupport::MessageBoxRecorder recorder; // the warning box, shown through MessageDlg
        int terminated = 0;
        auto p = ProviderDetection();
        p.Probe = [&](const QString& name) {
            probes << name;
            return TestOleDbProvider(name);
        };
        p.Terminate = [&] { ++terminated; };
        const QString result = [&] {
            const ScopedInstall<ProviderDetectionPlatform> installed(InstallProviderDetection, p);
            return DetectOleDbProvider();
        }();
        ::unsetenv("ORVANE_MACHINE_REG");
        ::unsetenv("ORVANE_USER_REG");
        EXPECT_EQ(result, JetProviderName);
        EXPECT_EQ(probes, c.probes);
        EXPECT_EQ(recorder.boxes, Boxes(c.warned));
        EXPECT_EQ(terminated, c.warned ? 1 : 0);
    }
}

} // namespace
