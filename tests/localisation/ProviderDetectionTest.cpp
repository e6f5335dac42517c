// Which provider the program settles on, for each way the machine can be set up.
#include "settings/Settings.h"
#include "localisation/ProviderDetection.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <vector>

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
        {"Jet key fails, ACE works", {{JetClassKey, Other}}, {AceProviderName}, {Other, AceProviderName}, AceProviderName, false},
        {"Jet key, both fail", {{JetClassKey, Other}}, {}, {Other, AceProviderName}, JetProviderName, false},
        {"Jet key without default value", {{JetClassKey, ""}}, {AceProviderName}, {"", AceProviderName}, AceProviderName, false},
        {"both keys: the ACE key is not looked at", {{JetClassKey, JetProviderName}, {AceClassKey, Other}}, {Other},
         {JetProviderName, AceProviderName}, JetProviderName, false},
        {"only the ACE key, working", {{AceClassKey, Other}}, {Other}, {Other}, Other, false},
        {"only the ACE key fails, Jet works", {{AceClassKey, Other}}, {JetProviderName}, {Other, JetProviderName}, JetProviderName, false},
        {"no key, Jet works", {}, {JetProviderName}, {JetProviderName}, JetProviderName, false},
        {"no key, ACE works", {}, {AceProviderName}, {JetProviderName, AceProviderName}, AceProviderName, false},
        {"no key, nothing works", {}, {}, {JetProviderName, AceProviderName}, JetProviderName, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList probes;
        testsupport::MessageBoxRecorder recorder; // the warning box, shown through MessageDlg
        int terminated = 0;
        auto& p = ProviderDetection();
        const auto saved = p;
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
        const QString result = DetectOleDbProvider();
        p = saved;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(probes, c.probes);
        EXPECT_EQ(recorder.boxes, Boxes(c.warned));
        EXPECT_EQ(terminated, c.warned ? 1 : 0);
    }
}

} // namespace

#include "platform/jet/DatabaseWriter.h"

#include <unistd.h>

namespace {

TEST(TestOleDbProvider, PassesWhenTheDatabaseAnswersTheCount) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "orvane-probe-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    AppSettings.AppFolder = QString::fromStdString(folder.string()) + '/';
    EXPECT_FALSE(TestOleDbProvider(JetProviderName)); // no database yet
    {
        jet::DatabaseWriter w(folder / "languages.mdb");
        w.BeginTable(u"Languages", {{u"LanguageID", jet::ColumnType::LongInteger}}); // empty passes
        w.Commit();
    }
    EXPECT_TRUE(TestOleDbProvider(JetProviderName));
    EXPECT_TRUE(TestOleDbProvider(AceProviderName));
    EXPECT_FALSE(TestOleDbProvider(QStringLiteral("Microsoft.Jet.OLEDB.3.51")));
    EXPECT_FALSE(TestOleDbProvider(QString()));
    {
        jet::DatabaseWriter w(folder / "languages.mdb");
        w.BeginTable(u"Other", {{u"A", jet::ColumnType::LongInteger}});
        w.Commit();
    }
    EXPECT_FALSE(TestOleDbProvider(JetProviderName)); // no Languages table
    fs::remove_all(folder);
}

} // namespace

#include <fstream>

namespace {

// A class key whose default value is not text names no provider: its probe fails and the other
// well-known name is tried, instead of an error ending the start-up.
TEST(DetectOleDbProvider, ClassKeyWithANumberForItsDefaultValueNamesNoProvider) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "orvane-classkey-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    AppSettings.AppFolder = QString::fromStdString(folder.string()) + '/';
    {
        jet::DatabaseWriter w(folder / "languages.mdb");
        w.BeginTable(u"Languages", {{u"LanguageID", jet::ColumnType::LongInteger}});
        w.Commit();
    }
    std::ofstream(folder / "machine.reg") << "Windows Registry Editor Version 5.00\r\n\r\n"
                                             "[HKEY_CLASSES_ROOT\\CLSID\\{dee35070-506b-11cf-b1aa-00aa00b8de95}]\r\n"
                                             "@=dword:00000001\r\n";
    ::setenv("ORVANE_MACHINE_REG", (folder / "machine.reg").c_str(), 1);
    ::setenv("ORVANE_USER_REG", (folder / "user.reg").c_str(), 1);
    QStringList probes;
    auto& p = ProviderDetection();
    const auto saved = p;
    p.Probe = [&](const QString& name) {
        probes << name;
        return TestOleDbProvider(name);
    };
    p.ShowWarning = [](const QString&, const QString&) { ADD_FAILURE() << "warning shown"; };
    const QString result = DetectOleDbProvider();
    p = saved;
    ::unsetenv("ORVANE_MACHINE_REG");
    ::unsetenv("ORVANE_USER_REG");
    EXPECT_EQ(probes, (QStringList{QString(), AceProviderName}));
    EXPECT_EQ(result, AceProviderName);
    fs::remove_all(folder);
}

} // namespace

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// An export from 64-bit Windows holds the Jet provider's key, which is for 32-bit programs only, under
// WOW6432Node. This program is one: it finds the key there, and so does not ask for the database
// engine to be installed when languages.mdb is missing.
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
    QTemporaryDir folder; // holds no languages.mdb
    ASSERT_TRUE(folder.isValid());
    AppSettings.AppFolder = folder.path() + '/';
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
        auto& p = ProviderDetection();
        const auto saved = p;
        p.Probe = [&](const QString& name) {
            probes << name;
            return TestOleDbProvider(name);
        };
        p.Terminate = [&] { ++terminated; };
        const QString result = DetectOleDbProvider();
        p = saved;
        ::unsetenv("ORVANE_MACHINE_REG");
        ::unsetenv("ORVANE_USER_REG");
        EXPECT_EQ(result, JetProviderName);
        EXPECT_EQ(probes, c.probes);
        EXPECT_EQ(recorder.boxes, Boxes(c.warned));
        EXPECT_EQ(terminated, c.warned ? 1 : 0);
    }
}

} // namespace
