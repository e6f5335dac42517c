// Reading one text value from the machine hive, then the user's, and the start-up step that takes the
// language from it while the command line has chosen none: against a registry held in memory, and
// once through .reg files as the program reads them.
#include "frame/RegistryLanguage.h"
#include "localisation/Languages.h"
#include "support/FakeRegistry.h"
#include "support/SettingsFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>

using namespace settings;
using namespace localisation;
using namespace frame;

namespace {

using registry::RootKey;
using registry::Value;
using registry::ValueType;
using testsupport::FakeRegistry;

// The machine path is written in capitals and the user path in mixed case, yet both are read
// through SuiteRegistryKey; the "names in another case" case expects a match whatever the case of
// the key and value names.
const QString SuiteKey = QStringLiteral("SOFTWARE\\Varnholt\\Varnholt 2000");
const QString UserSuiteKey = QStringLiteral("Software\\Varnholt\\Varnholt 2000");

// The registry in memory, in place of the program's, and the language put back afterwards.
class RegistryLanguage : public ::testing::Test {
protected:
    // The suite's LanguageID in the machine's and the user's key; nullopt leaves the key out.
    void UseValues(const std::optional<Value>& machine, const std::optional<Value>& user) {
        // Each call first deletes the key in both hives, so nothing a previous loop pass wrote
        // survives; a nullopt then leaves the key absent, which the tests treat differently from a
        // key holding an empty text.
        for (const auto& [root, path, value] :
             {std::tuple(RootKey::LocalMachine, SuiteKey, machine), std::tuple(RootKey::CurrentUser, UserSuiteKey, user)}) {
            Registry.Delete(root, path);
            if (value) Registry.Key(root, path).Set("LanguageID", *value);
        }
    }

    testsupport::SettingsFixture Settings;
    FakeRegistry Registry;
};

// Two different string values, so every expectation shows which hive, or which view, supplied the
// text.
const Value Five = FakeRegistry::String("5");
const Value Seven = FakeRegistry::String("7");

TEST_F(RegistryLanguage, ReadsTheMachineHiveThenTheUsers) {
    // Captures the fixture by reference, so each case's fill writes into the same Registry that
    // the loop clears just before it.
    const auto key = [&](RootKey root, const QString& path) { return Registry.Key(root, path); };
    // Each case fills the registry from scratch and names the key, the value name and the text
    // ReadRegistryString must return; an empty expected text stands for a value found in neither
    // hive.
    const struct {
        const char* what;
        std::function<void()> fill;
        QString key;
        QString name;
        QString expected;
    } cases[] = {
        {"no keys", [] {}, SuiteRegistryKey, "LanguageID", ""},
        {"the key in neither hive",
         [&] {
             key(RootKey::LocalMachine, "SOFTWARE\\Other").Set("LanguageID", Five);
             key(RootKey::CurrentUser, "Software\\Other").Set("LanguageID", Seven);
         },
         SuiteRegistryKey, "LanguageID", ""},
        {"only in the user hive", [&] { key(RootKey::CurrentUser, UserSuiteKey).Set("LanguageID", Seven); },
         SuiteRegistryKey, "LanguageID", "7"},
        {"in both hives",
         [&] {
             key(RootKey::LocalMachine, SuiteKey).Set("LanguageID", Five);
             key(RootKey::CurrentUser, UserSuiteKey).Set("LanguageID", Seven);
         },
         SuiteRegistryKey, "LanguageID", "5"},
        {"machine text empty",
         [&] {
             // An empty machine text counts as not found and the user's "7" is read instead;
             // StartUpTakesTheLanguageFromTheRegistry shows that a non-numeric machine text such
             // as "fr" still wins.
             key(RootKey::LocalMachine, SuiteKey).Set("LanguageID", "");
             key(RootKey::CurrentUser, UserSuiteKey).Set("LanguageID", Seven);
         },
         SuiteRegistryKey, "LanguageID", "7"},
        {"machine key without the value",
         [&] {
             key(RootKey::LocalMachine, SuiteKey).Set("Other", Five);
             key(RootKey::CurrentUser, UserSuiteKey).Set("LanguageID", Seven);
         },
         SuiteRegistryKey, "LanguageID", "7"},
        {"machine key deleted",
         [&] {
             key(RootKey::LocalMachine, SuiteKey).Set("LanguageID", Five);
             // Deleting the key one level above the suite's key is expected to take the suite key
             // and its value with it, leaving only the user's value.
             Registry.Delete(RootKey::LocalMachine, "SOFTWARE\\Varnholt");
             key(RootKey::CurrentUser, UserSuiteKey).Set("LanguageID", Seven);
         },
         SuiteRegistryKey, "LanguageID", "7"},
        {"machine value a number",
         [&] {
             // Only string types count: a DWORD, a multi-string or a string holding nothing but a
             // NUL in the machine hive are each passed over in favour of the user's text.
             key(RootKey::LocalMachine, SuiteKey).Set("LanguageID", FakeRegistry::DWord(5));
             key(RootKey::CurrentUser, UserSuiteKey).Set("LanguageID", Seven);
         },
         SuiteRegistryKey, "LanguageID", "7"},
        {"machine value a list of texts",
         [&] {
             key(RootKey::LocalMachine, SuiteKey).Set("LanguageID", FakeRegistry::MultiString({"5"}));
             key(RootKey::CurrentUser, UserSuiteKey).Set("LanguageID", Seven);
         },
         SuiteRegistryKey, "LanguageID", "7"},
        {"machine value only NUL",
         [&] {
             key(RootKey::LocalMachine, SuiteKey).Set("LanguageID", FakeRegistry::Raw(ValueType::String, QByteArray(2, 0)));
             key(RootKey::CurrentUser, UserSuiteKey).Set("LanguageID", Seven);
         },
         SuiteRegistryKey, "LanguageID", "7"},
        {"a number in both hives",
         [&] {
             // With no string-typed value in either hive the result is empty, even though the
             // binary data holds a digit.
             key(RootKey::LocalMachine, SuiteKey).Set("LanguageID", FakeRegistry::DWord(5));
             key(RootKey::CurrentUser, UserSuiteKey)
                 .Set("LanguageID", FakeRegistry::Raw(ValueType::Binary, QByteArray("7\0\0\0", 4)));
         },
         SuiteRegistryKey, "LanguageID", ""},
        {"an embedded NUL",
         [&] {
             // The text is cut at its first NUL, so only the part before it is returned.
             key(RootKey::LocalMachine, SuiteKey)
                 .Set("LanguageID", FakeRegistry::Raw(ValueType::String, QByteArray("1\0\0\0" "2\0\0\0", 8)));
         },
         SuiteRegistryKey, "LanguageID", "1"},
        {"expandable text unexpanded",
         [&] { key(RootKey::LocalMachine, SuiteKey).Set("Path", FakeRegistry::ExpandString("%TEMP%")); },
         SuiteRegistryKey, "Path", "%TEMP%"},
        {"without the leading backslash", [&] { key(RootKey::LocalMachine, SuiteKey).Set("LanguageID", Five); },
         "software\\Varnholt\\Varnholt 2000", "LanguageID", "5"},
        {"two leading backslashes", [&] { key(RootKey::LocalMachine, SuiteKey).Set("LanguageID", Five); },
         "\\\\software\\Varnholt\\Varnholt 2000", "LanguageID", ""},
        {"names in another case", [&] { key(RootKey::LocalMachine, SuiteKey).Set("LanguageID", Five); },
         "\\SOFTWARE\\VARNHOLT\\varnholt 2000", "languageid", "5"},
        {"the default value", [&] { key(RootKey::LocalMachine, SuiteKey).Set("", "default"); }, SuiteRegistryKey,
         "", "default"},
    };
    // Clear runs before each fill, so no case can leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Registry.Clear();
        c.fill();
        // The view number 0 reads the 32-bit view, as TheViewNumberChoosesTheKeysView below shows.
        EXPECT_EQ(ReadRegistryString(c.key, c.name, 0), c.expected);
    }
}

// View 1 and every number but 2 read the 32-bit view, as this 32-bit program does by default; 2 the
// 64-bit one.
TEST_F(RegistryLanguage, TheViewNumberChoosesTheKeysView) {
    // The same key path carries "7" in the 32-bit view and "5" in the 64-bit view, so each result
    // tells which view was read.
    Registry.Key(RootKey::LocalMachine, SuiteKey, FakeRegistry::Views::Only32).Set("LanguageID", Seven);
    Registry.Key(RootKey::LocalMachine, SuiteKey, FakeRegistry::Views::Only64).Set("LanguageID", Five);
    for (const RegistryView view : {0, 1, 3, 255}) {
        SCOPED_TRACE(int(view));
        EXPECT_EQ(ReadRegistryString(SuiteRegistryKey, "LanguageID", view), "7");
    }
    EXPECT_EQ(ReadRegistryString(SuiteRegistryKey, "LanguageID", 2), "5");
    // Index 0 makes start-up consult the registry, and it is expected to read the 32-bit view and
    // take 7.
    LanguageSettings.LanguageIndex = 0;
    ApplyRegistryLanguage();
    EXPECT_EQ(LanguageSettings.LanguageIndex, 7);
}

TEST_F(RegistryLanguage, StartUpTakesTheLanguageFromTheRegistry) {
    const auto text = [](const char* value) { return std::optional(FakeRegistry::String(value)); };
    // When neither hive yields a usable integer the index falls to 3, the same index the command
    // line gives a value that names nothing. Leading spaces are accepted but a trailing space or a
    // leading tab is not; "$" and "0x" mark hex and a minus may precede "$"; a value beyond the
    // int32 range fails instead of wrapping, while "$FFFFFFFF" gives -1.
    const struct {
        std::optional<Value> machine; // LanguageID in the machine's suite key
        std::optional<Value> user;
        std::int32_t index;
    } cases[] = {
        {std::nullopt, std::nullopt, 3},
        {Five, std::nullopt, 5},
        {Five, Seven, 5},
        {std::nullopt, Seven, 7},
        {text(""), Seven, 7},
        {FakeRegistry::DWord(5), Seven, 7},
        {FakeRegistry::DWord(5), std::nullopt, 3},
        {FakeRegistry::ExpandString("6"), std::nullopt, 6},
        // the machine's text wins even when it is no number
        {text("fr"), Seven, 3},
        // integer text
        {text("0"), std::nullopt, 0},
        {text("99"), std::nullopt, 99},
        {text("-2"), std::nullopt, -2},
        {text("+4"), std::nullopt, 4},
        {text("  12"), std::nullopt, 12},
        {text("$10"), std::nullopt, 16},
        {text("0x1F"), std::nullopt, 31},
        {text("-$A"), std::nullopt, -10},
        {text("$FFFFFFFF"), std::nullopt, -1},
        {text("-2147483648"), std::nullopt, -2147483647 - 1},
        {text("2147483648"), std::nullopt, 3},
        {text("12 "), std::nullopt, 3},
        {text("\t12"), std::nullopt, 3},
        {text("1.5"), std::nullopt, 3},
        {text("eng"), std::nullopt, 3},
        {text(" "), std::nullopt, 3},
        {FakeRegistry::Raw(ValueType::String, QByteArray("4\0\0\0" "5\0\0\0", 8)), std::nullopt, 4}, // up to the NUL
    };
    for (const auto& c : cases) {
        const auto describe = [](const std::optional<Value>& v) {
            // Prints the value's type number and its data in hex for the trace, since raw values
            // may hold bytes that would print badly as text.
            return v ? QString::number(int(v->Type)) + ':' + QString::fromLatin1(v->Data.toHex()) : QStringLiteral("-");
        };
        SCOPED_TRACE((describe(c.machine) + " / " + describe(c.user)).toStdString());
        // UseValues deletes both keys before writing, so each case sees only its own two values.
        UseValues(c.machine, c.user);
        // Resetting to 0 before each call is what lets ApplyRegistryLanguage read the registry;
        // AChosenLanguageLeavesTheRegistryUnread shows that a non-zero index is kept.
        LanguageSettings.LanguageIndex = 0;
        ApplyRegistryLanguage();
        EXPECT_EQ(LanguageSettings.LanguageIndex, c.index);
    }
}

TEST_F(RegistryLanguage, AChosenLanguageLeavesTheRegistryUnread) {
    // Both hives hold a usable value, so any change to the index would show that the registry had
    // been read.
    UseValues(Five, Seven);
    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // int, so negating it would not give an int constant.
    for (const std::int32_t chosen : {1, 3, 16, 99, -1, -2147483647 - 1}) {
        LanguageSettings.LanguageIndex = chosen;
        ApplyRegistryLanguage();
        EXPECT_EQ(LanguageSettings.LanguageIndex, chosen);
    }
    // OpenCount checks that the registry was never opened at all, not merely that its values went
    // unused.
    EXPECT_EQ(Registry.OpenCount(), 0);
}

// Section headers in .reg syntax, each ending in a newline so that value lines can follow
// directly.
const QString MachineKey = QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnholt\\Varnholt 2000]\n");
const QString UserKey = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Varnholt\\Varnholt 2000]\n");

// Points ORVANE_MACHINE_REG and ORVANE_USER_REG at files of the test's own, and puts back the
// environment and the settings afterwards: the .reg files read through the whole chain.
class RegistryLanguageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Only variables that are set are saved, so TearDown can tell an unset variable, which it
        // removes, from one set to an empty value, which it restores.
        for (auto& [name, value] : SavedEnvironment) {
            if (qEnvironmentVariableIsSet(name)) value = qgetenv(name);
        }
    }

    void TearDown() override {
        for (const auto& [name, value] : SavedEnvironment) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    // Hives holding these sections; nullopt for a missing file. The machine file is UTF-16, as regedit
    // writes it, the user file UTF-8. Each call makes new files, so no two versions look alike.
    void UseHives(const std::optional<QString>& machine, const std::optional<QString>& user) {
        ++Version;
        // For a nullopt hive the variable still points at a path, but one whose file was never
        // written.
        qputenv("ORVANE_MACHINE_REG", QFile::encodeName(Hive("machine", machine, true)));
        qputenv("ORVANE_USER_REG", QFile::encodeName(Hive("user", user, false)));
    }

    QString Hive(const char* name, const std::optional<QString>& sections, bool utf16) {
        // The file name joins the hive name and the version, e.g. machine3.reg on the third call,
        // inside the fixture's temporary directory.
        const QString path = Dir.filePath(QStringLiteral("%1%2.reg").arg(QLatin1String(name)).arg(Version));
        if (!sections) return path;
        const QString text = "Windows Registry Editor Version 5.00\n\n" + *sections;
        QByteArray bytes;
        if (utf16) {
            // "\xFF\xFE" is the UTF-16LE byte-order mark; line ends then become CRLF and each
            // UTF-16 unit is written low byte first, so "A" (0x0041) becomes the bytes 41 00.
            bytes = "\xFF\xFE";
            const QString crlf = QString(text).replace(u'\n', QStringLiteral("\r\n"));
            for (const QChar c : crlf) {
                char unit[2];
                qToLittleEndian(c.unicode(), unit);
                bytes.append(unit, 2);
            }
        } else {
            bytes = text.toUtf8();
        }
        QFile file(path);
        // EXPECT rather than ASSERT because the function returns a value; a failed open is still
        // reported, and the path is returned anyway.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // QTemporaryDir removes the directory and its .reg files when the fixture is destroyed.
    QTemporaryDir Dir;
    int Version = 0;
    // Each variable's name paired with its saved value; an empty optional means it was unset
    // before the test.
    std::pair<const char*, std::optional<QByteArray>> SavedEnvironment[2] = {{"ORVANE_MACHINE_REG", {}},
                                                                             {"ORVANE_USER_REG", {}}};
    testsupport::SettingsFixture Settings;
};

TEST_F(RegistryLanguageFiles, AnExportFromSixtyFourBitWindowsIsReadAsAThirtyTwoBitProgramDoes) {
    // The machine file is UTF-16LE with its mark, as regedit writes it.
    const QString suite64 = MachineKey + "\"LanguageID\"=\"5\"\n";
    // The suite key under SOFTWARE\WOW6432Node is where an export from 64-bit Windows keeps the
    // 32-bit view's values.
    const QString suite32 =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Varnholt\\Varnholt 2000]\n\"LanguageID\"=\"7\"\n";
    // A WOW6432Node section holding another key, so the export counts as one from 64-bit Windows
    // even when the suite has no 32-bit section.
    const QString otherNode = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Other]\n";
    // The user hive is shared by both views, so its "9" fills view 0 when the 32-bit machine view
    // is empty, while in the hand-written case the machine's "5" wins over it; a WOW6432Node
    // inside the suite's own path does not count as the 32-bit view.
    const struct {
        const char* what;
        QString machine;
        std::optional<QString> user;
        QString view0; // also views 1, 3 and 255: the 32-bit view
        QString view2; // the 64-bit view
        std::int32_t index;
    } cases[] = {
        {"a value in each view", suite64 + suite32, std::nullopt, "7", "5", 7},
        {"only in the 32-bit view", suite32, std::nullopt, "7", "", 7},
        {"only in the 64-bit view", suite64 + otherNode, std::nullopt, "", "5", 3},
        {"only in the 64-bit view, and in the user's shared key", suite64 + otherNode,
         UserKey + "\"LanguageID\"=\"9\"\n", "9", "5", 9},
        {"the 32-bit classes make it 64-bit Windows",
         suite64 + "[HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\{dee35070-506b-11cf-b1aa-00aa00b8de95}]\n",
         std::nullopt, "", "5", 3},
        // Without WOW6432Node where Windows keeps one, every view reads the file as it is.
        {"written by hand", suite64, UserKey + "\"LanguageID\"=\"9\"\n", "5", "5", 5},
        {"a WOW6432Node of the suite's own",
         suite64 +
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnholt\\WOW6432Node\\Varnholt 2000]\n\"LanguageID\"=\"7\"\n",
         std::nullopt, "5", "5", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New files for each case, with the environment pointing the reader at them.
        UseHives(c.machine, c.user);
        for (const RegistryView view : {0, 1, 3, 255}) {
            SCOPED_TRACE(int(view));
            EXPECT_EQ(ReadRegistryString(SuiteRegistryKey, "LanguageID", view), c.view0);
        }
        EXPECT_EQ(ReadRegistryString(SuiteRegistryKey, "LanguageID", 2), c.view2);
        LanguageSettings.LanguageIndex = 0;
        ApplyRegistryLanguage();
        EXPECT_EQ(LanguageSettings.LanguageIndex, c.index);
    }
}

} // namespace
