// The registry kept in .reg files: the format in its encodings and value types, what a file's own
// lines do to each other, the merged classes, the views of an export from 64-bit Windows, and files
// that are missing, damaged, huge or changed while the program runs.
#include "platform/registry/Registry.h"

#include "platform/registry/RegFile.h"
#include "base/ScopedInstall.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace registry {
// In the registry namespace, so gtest finds it through argument lookup for Value. It prints the
// type number and the data bytes in hex.
void PrintTo(const Value& value, std::ostream* out) {
    *out << "type " << std::uint32_t(value.Type) << " data " << value.Data.toHex(' ').toStdString();
}
} // namespace registry

namespace {

using registry::FileRegistry;
using registry::KeyView;
using registry::RootKey;
using registry::Value;
using registry::ValueType;

// The four ways the tests encode a file's text; Encode applies them and Name labels them in
// traces.
enum class Encoding { Utf16, Utf8Bom, Utf8, Latin1 };

// Text for SCOPED_TRACE, naming the encoding of a failing case.
const char* Name(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf16:
        return "UTF-16LE with BOM, CRLF";
    case Encoding::Utf8Bom:
        return "UTF-8 with BOM";
    case Encoding::Utf8:
        return "UTF-8";
    case Encoding::Latin1:
        return "Latin-1";
    }
    return "";
}

// Two bytes per UTF-16 unit, low byte first, with no mark and no terminator. For example, u"ab"
// gives 61 00 62 00; a character beyond the BMP gives the four bytes of its surrogate pair.
QByteArray Utf16Le(QStringView text) {
    QByteArray bytes(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian(text[i].unicode(), bytes.data() + 2 * i);
    return bytes;
}

// The file as regedit writes it in UTF-16 (with CRLF), or as a hand-made file in 8 bits (with LF).
QByteArray Encode(const QString& text, Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf16:
        // The FF FE mark, then each '\n' widened to "\r\n". The copy is needed because replace
        // changes the string it is called on.
        return QByteArray("\xFF\xFE", 2) + Utf16Le(QString(text).replace(u'\n', QStringLiteral("\r\n")));
    case Encoding::Utf8Bom:
        // The three-byte UTF-8 mark ahead of the text.
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Latin1:
        // Characters outside Latin-1 cannot be held here, which the fuzzing test relies on.
        return text.toLatin1();
    }
    return {};
}

// The Unicode header and the older 8-bit one. The files built from them differ in how text types
// stored as hex are read; each ends with its blank line.
const QString V5 = QStringLiteral("Windows Registry Editor Version 5.00\n\n");
const QString V4 = QStringLiteral("REGEDIT4\n\n");

// A text value as the registry holds it: UTF-16LE plus a two-byte NUL. For example, Text(u"ab") is
// 61 00 62 00 00 00, and Text(u"") is 00 00.
Value Text(QStringView text, ValueType type = ValueType::String) {
    return {type, Utf16Le(text) + QByteArray(2, '\0')};
}

// Each int is cut to one byte, so 0xff gives FF.
Value Bytes(ValueType type, std::initializer_list<int> bytes) {
    QByteArray data;
    for (const int b : bytes)
        data.append(char(b));
    return {type, data};
}

class RegistryFiles : public ::testing::Test {
protected:
    // A new file each time, so that no two versions of a file can look alike to the registry.
    QString Write(const QByteArray& bytes) {
        // Numbered hive1.reg, hive2.reg and so on, so each call is a new path in the temporary
        // directory.
        const QString path = Dir.filePath(QStringLiteral("hive%1.reg").arg(++Files));
        QFile file(path);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Truncating keeps the same path and inode, so the registry sees the same file with new
    // contents.
    void Overwrite(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // nullopt both when the key does not open and when it lacks the value.
    static std::optional<Value> Read(const registry::Registry& registry, RootKey root, const QString& path,
                                     const QString& name, KeyView view = KeyView::Default) {
        const auto key = registry.OpenKey(root, path, view);
        if (!key) return std::nullopt;
        return key->ReadValue(name);
    }

    static bool Opens(const registry::Registry& registry, RootKey root, const QString& path,
                      KeyView view = KeyView::Default) {
        return registry.OpenKey(root, path, view) != nullptr;
    }

    // Removed with its contents when the fixture ends. Declared before Missing, whose initialiser
    // uses it.
    QTemporaryDir Dir;
    // A path inside Dir that no test creates, passed as the hive that has no file.
    QString Missing = Dir.filePath(QStringLiteral("missing.reg"));
    int Files = 0;
};

// Only String and ExpandString give text, read up to the first NUL unit. An odd trailing byte is
// dropped ("ab" plus "c" gives "ab"), empty data gives a null string, and other types give nullopt
// even when their bytes would read as text.
TEST(ValueText, GivesStringTypesUpToTheFirstNul) {
    EXPECT_EQ(registry::ValueText(Text(u"abc")), QStringLiteral("abc"));
    EXPECT_EQ(registry::ValueText(Text(u"%TEMP%\\x", ValueType::ExpandString)), QStringLiteral("%TEMP%\\x"));
    EXPECT_EQ(registry::ValueText({ValueType::String, Utf16Le(u"ab") + QByteArray(2, '\0') + Utf16Le(u"cd")}),
              QStringLiteral("ab"));
    EXPECT_EQ(registry::ValueText({ValueType::String, Utf16Le(u"ab")}),
              QStringLiteral("ab")); // no NUL at all
    EXPECT_EQ(registry::ValueText({ValueType::String, Utf16Le(u"ab") + "c"}), QStringLiteral("ab"));
    EXPECT_EQ(registry::ValueText({ValueType::String, {}}), QString());
    EXPECT_EQ(registry::ValueText(Text(u"x", ValueType::MultiString)), std::nullopt);
    EXPECT_EQ(registry::ValueText(Bytes(ValueType::DWord, {0x31, 0, 0, 0})), std::nullopt);
    EXPECT_EQ(registry::ValueText(Text(u"x", ValueType::Binary)), std::nullopt);
}

TEST_F(RegistryFiles, ReadsEveryValueTypeInEveryUnicodeEncoding) {
    const struct {
        QString line;
        QString name;
        Value value;
    } cases[] = {
        {R"(@="default")", "", Text(u"default")},
        {R"("s"="")", "s", Text(u"")},
        {R"("s"="a \"quoted\" \\ back\slash")", "s", Text(u"a \"quoted\" \\ back\\slash")},
        {R"("s"="C:\\Program Files\\x\n")", "s", Text(u"C:\\Program Files\\x\\n")},
        {R"("s"="semi;colon" ; a comment)", "s", Text(u"semi;colon")},
        // 0x0A bytes that are halves of UTF-16 units, and a pair of surrogates
        {QStringLiteral("\"s\"=\"\u00FCn\u00EFc\u00F8d\u00E9 \u0A0A\u4E00\u010A \U0001F600\""), "s",
         Text(u"\u00FCn\u00EFc\u00F8d\u00E9 \u0A0A\u4E00\u010A \U0001F600")},
        {R"("Quoted \"name\" \\ too"="x")", "quoted \"NAME\" \\ too", Text(u"x")},
        {"\t\"s\" = \"spaced\"  ", "s", Text(u"spaced")},
        {R"("d"=dword:0000002a)", "d", Bytes(ValueType::DWord, {0x2a, 0, 0, 0})},
        {R"("d"=DWORD:FFFFfffe)", "d", Bytes(ValueType::DWord, {0xfe, 0xff, 0xff, 0xff})},
        {R"("d"=dword:1)", "d", Bytes(ValueType::DWord, {1, 0, 0, 0})},
        {R"("q"=hex(b):01,00,00,00,00,00,00,80)", "q", Bytes(ValueType::QWord, {1, 0, 0, 0, 0, 0, 0, 0x80})},
        {R"("b"=hex:00,ff,1A)", "b", Bytes(ValueType::Binary, {0, 0xff, 0x1a})},
        {R"("b"=hex:)", "b", Bytes(ValueType::Binary, {})},
        {R"("b"=hex: 0 , f ,)", "b", Bytes(ValueType::Binary, {0, 0xf})},
        {R"("n"=hex(0):)", "n", Bytes(ValueType::None, {})},
        {R"("n"=hex(0):01,02)", "n", Bytes(ValueType::None, {1, 2})},
        {R"("r"=hex(1):41,00,00,00,42,00,00,00)", "r",
         Bytes(ValueType::String, {0x41, 0, 0, 0, 0x42, 0, 0, 0})},
        {R"("e"=hex(2):25,00,54,00,4d,00,50,00,25,00,00,00)", "e", Text(u"%TMP%", ValueType::ExpandString)},
        {R"("m"=hex(7):61,00,00,00,62,00,00,00,00,00)", "m",
         Bytes(ValueType::MultiString, {0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0})},
        {R"("x"=hex(4d2):01)", "x", Bytes(ValueType(0x4d2), {1})},
        {R"("x"=HEX(A):0a)", "x", Bytes(ValueType::ResourceRequirementsList, {0x0a})},
        {R"("x"=hex(ffffffff):)", "x", Bytes(ValueType(0xffffffff), {})},
        {"\"c\"=hex:01,02,\\\n  03,04,\\\n  05", "c", Bytes(ValueType::Binary, {1, 2, 3, 4, 5})},
        {"\"c\"=hex(2):41,00,\\\n\t42,00, \\  \n00,00", "c", Text(u"AB", ValueType::ExpandString)},
    };
    // No Latin-1 pass, since several rows hold characters it cannot encode.
    for (const Encoding encoding : {Encoding::Utf16, Encoding::Utf8Bom, Encoding::Utf8}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(encoding)) + ": " + c.line.toStdString());
            const QString text =
                V5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n" + c.line + "\n\"after\"=\"after\"\n";
            // The user hive has no file, so LocalMachine reads only this file.
            const FileRegistry registry(Write(Encode(text, encoding)), Missing);
            EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Test", c.name), c.value);
            EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Test", "after"), Text(u"after"));
        }
    }
}

TEST_F(RegistryFiles, OldFilesGiveTextsInEightBitsUtf8OrLatin1) {
    // REGEDIT4 holds the data of text types in 8 bits; the registry holds them in UTF-16.
    const struct {
        QString line;
        Encoding encoding;
        Value value;
    } cases[] = {
        {QStringLiteral("\"v\"=\"caf\u00E9\""), Encoding::Latin1, Text(u"caf\u00E9")},
        {QStringLiteral("\"v\"=\"caf\u00E9 \u4E2D\""), Encoding::Utf8, Text(u"caf\u00E9 \u4E2D")},
        {QStringLiteral("\"v\"=\"caf\u00E9\""), Encoding::Utf8Bom, Text(u"caf\u00E9")},
        {"\"v\"=hex(2):25,54,4d,50,25,00", Encoding::Latin1, Text(u"%TMP%", ValueType::ExpandString)},
        {"\"v\"=hex(2):63,61,66,e9,00", Encoding::Latin1, Text(u"caf\u00E9", ValueType::ExpandString)},
        {"\"v\"=hex(2):e4,b8,ad,00", Encoding::Utf8, Text(u"\u4E2D", ValueType::ExpandString)},
        {"\"v\"=hex(7):61,00,62,00,00", Encoding::Latin1,
         Bytes(ValueType::MultiString, {0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0})},
        {"\"v\"=hex(1):41,00,42", Encoding::Latin1, Bytes(ValueType::String, {0x41, 0, 0, 0, 0x42, 0})},
        {"\"v\"=hex:e9,00", Encoding::Latin1, Bytes(ValueType::Binary, {0xe9, 0})}, // bytes stay bytes
        {"\"v\"=dword:00000010", Encoding::Latin1, Bytes(ValueType::DWord, {0x10, 0, 0, 0})},
        // the header decides, not the encoding: UTF-16 with REGEDIT4 still has 8-bit hex texts
        {"\"v\"=hex(2):41,00", Encoding::Utf16, Text(u"A", ValueType::ExpandString)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.encoding)) + ": " + c.line.toStdString());
        // No trailing line after the value, unlike the Unicode test.
        const QString text = V4 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n" + c.line + "\n";
        const FileRegistry registry(Write(Encode(text, c.encoding)), Missing);
        EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Test", "v"), c.value);
    }
}

TEST_F(RegistryFiles, CommentsBlankLinesCaseAndLaterLines) {
    // Later lines of the same key add to it or replace its values. The key is named in different
    // letter case, with the HKLM short form, and with a root whose Kelvin sign folds to K, and all
    // of them reach one key. "Name" ends as "third".
    const FileRegistry registry(Write(Encode(V5 + R"(; a comment, and a value before any key belongs to none
"orphan"="x"

   ; indented comment
[HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\App]
@="default"
"Name"="first"
"Kept"="kept"
	
  [hkey_local_machine\software\VENDOR\app]
  "NAME"="second"
"Added"=dword:00000001
[HKLM\SOFTWARE\Vendor\App]
"name"="third"
)" + QStringLiteral("[H\u212AEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\n\"Kelvin\"=\"folds to k\"\n"),
                                             Encoding::Utf8)),
                                Missing);
    const QString key = "SOFTWARE\\Vendor\\App";
    // Names compare as the registry compares them: the Kelvin sign is a k.
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, key, "kelvin"), Text(u"folds to k"));
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, key, ""), Text(u"default"));
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, key, "@"), Text(u"default"));
    // Path parts and value names both compare regardless of case.
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, "software\\vendor\\APP", "nAmE"), Text(u"third"));
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, key, "Kept"), Text(u"kept"));
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, key, "Added"), Bytes(ValueType::DWord, {1, 0, 0, 0}));
    // A value before any section belongs to no key.
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, key, "orphan"), std::nullopt);
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, key, "Missing"), std::nullopt);
    // The parent opens because its child was written, though no section names it.
    EXPECT_TRUE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\Vendor")); // a parent exists with its child
    EXPECT_TRUE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\Vendor\\App\\")); // one trailing backslash
    // A leading backslash, an empty part, a missing child, a shorter prefix of a name and a part
    // of 256 characters all fail to open.
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "\\SOFTWARE\\Vendor"));
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\\\Vendor"));
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\Vendor\\App\\Sub"));
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\Vend"));
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\" + QString(256, u'x')));
    EXPECT_FALSE(Opens(registry, RootKey::CurrentUser, "SOFTWARE\\Vendor")); // the user file is missing
}

TEST_F(RegistryFiles, MalformedValueLinesAreSkipped) {
    // Each line must be dropped without harming its neighbours. Among them: nine dword digits, a
    // space after "dword:", three hex digits in one byte, an empty byte between commas, a type
    // with no digits or no closing parenthesis, and continuations that end badly.
    const QString bad[] = {
        R"("v"="unterminated)",
        R"("v"="two" "strings")",
        R"("v"=dword:123456789)",
        R"("v"=dword:)",
        R"("v"=dword:xyz)",
        R"("v"=dword: 1)",
        R"("v"=hex:0g)",
        R"("v"=hex:001)",
        R"("v"=hex:01,,02)",
        R"("v"=hex:,01)",
        R"("v"=hex(zz):01)",
        R"("v"=hex():01)",
        R"("v"=hex(123456789):01)",
        R"("v"=hex(1:01)",
        R"("v"=hex(1) :01)",
        R"("v"=hexa:01)",
        R"("v"=str(2):"x")",
        R"("v"=)",
        R"("v")",
        R"("v"=-x)",
        R"("v"=bogus)",
        R"(v="unquoted name")",
        R"(@x="x")",
        R"("v=")",
        "\"v\"=hex:01,\\",          // the data goes on, but the next line is no hex data
        "\"v\"=hex:01,\\\n",        // ...or blank
        "\"v\"=hex:01,\\\n  zz,02", // ...or no hex data after all
        "\"v\"=hex:01,0\\\n  1",    // a byte never spans two lines
        QStringLiteral("\x01\x02 garbage"),
        "= \"no name\"",
    };
    for (const QString& line : bad) {
        SCOPED_TRACE(line.toStdString());
        // The bad line sits between two good values of the same key, with another key after it. So
        // a skipped line must neither end the section nor take the next line with it.
        const QString text = V5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"v\"=\"before\"\n" + line +
                             "\n\"after\"=\"after\"\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Next]\n\"n\"=\"next\"\n";
        const FileRegistry registry(Write(Encode(text, Encoding::Utf8)), Missing);
        EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Test", "v"), Text(u"before"));
        EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Test", "after"), Text(u"after"));
        EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Next", "n"), Text(u"next"));
    }
}

TEST_F(RegistryFiles, ValuesAfterAMalformedOrForeignSectionBelongToNoKey) {
    const QString sections[] = {
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test",
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Test]",
        "[\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]",
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test] trailing",
        "[ HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]",
        "[HKEY_BOGUS\\SOFTWARE\\Test]",
        "[HKEY_CURRENT_USER\\SOFTWARE\\Test]", // the machine file holds no user keys
        "[HKEY_USERS\\.DEFAULT\\SOFTWARE\\Test]",
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\" + QString(256, u'x') + "]",
        "[-HKEY_LOCAL_MACHINE]", // a root is never deleted
        "[]",
        "[-]",
        "\"v\"=hex:01,\\\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]", // a section cuts hex data short
    };
    for (const QString& section : sections) {
        SCOPED_TRACE(section.toStdString());
        const QString text =
            V5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"v\"=\"before\"\n" + section + "\n\"v\"=\"wrong\"\n";
        // UTF-16, unlike the malformed-line test, so both encodings meet these failures.
        const FileRegistry registry(Write(Encode(text, Encoding::Utf16)), Missing);
        EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Test", "v"), Text(u"before"));
        // The keys made before the bad section stay.
        EXPECT_TRUE(Opens(registry, RootKey::LocalMachine, "SOFTWARE"));
    }
}

TEST_F(RegistryFiles, DeletionsUndoWhatCameBeforeThemInTheFile) {
    // Trace: A gets x and y, and A\B gets z. Deleting "a" removes A with its subkey, case
    // regardless. "ignored" follows a deletion and belongs to no key. A is made again with only
    // y=2. "GONE"=- removes "gone", "back" ends as 2, and @=- removes the default value.
    const FileRegistry registry(Write(Encode(V5 + R"([HKEY_LOCAL_MACHINE\SOFTWARE\A]
"x"="1"
"y"="1"
[HKEY_LOCAL_MACHINE\SOFTWARE\A\B]
"z"="1"
[-HKEY_LOCAL_MACHINE\SOFTWARE\a]
"ignored"="1"
[HKEY_LOCAL_MACHINE\SOFTWARE\A]
"y"="2"
[HKEY_LOCAL_MACHINE\SOFTWARE\C\D\E]
[-HKEY_LOCAL_MACHINE\SOFTWARE\C\D]
[HKEY_LOCAL_MACHINE\SOFTWARE\F]
"gone"="1"
"GONE"=-
"back"="1"
"back"=-
"back"="2"
@="default"
@=-
[-HKEY_LOCAL_MACHINE\SOFTWARE\Never]
[HKEY_LOCAL_MACHINE\SOFTWARE\G\H]
"h"="1"
[-HKEY_LOCAL_MACHINE\SOFTWARE\G]
[HKEY_LOCAL_MACHINE\SOFTWARE\G\H\I]
)",
                                             Encoding::Utf16)),
                                Missing);
    const auto read = [&](const QString& key, const QString& name) {
        return Read(registry, RootKey::LocalMachine, key, name);
    };
    EXPECT_EQ(read("SOFTWARE\\A", "x"), std::nullopt);
    EXPECT_EQ(read("SOFTWARE\\A", "y"), Text(u"2"));
    EXPECT_EQ(read("SOFTWARE\\A", "ignored"), std::nullopt);
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\A\\B"));
    // Deleting C\D takes its subkey E with it but leaves C.
    EXPECT_TRUE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\C")); // made as the parent of C\D\E
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\C\\D"));
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\C\\D\\E"));
    EXPECT_EQ(read("SOFTWARE\\F", "gone"), std::nullopt);
    EXPECT_EQ(read("SOFTWARE\\F", "back"), Text(u"2"));
    EXPECT_EQ(read("SOFTWARE\\F", ""), std::nullopt);
    // Deleting a key the file never had does not create it.
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\Never"));
    EXPECT_TRUE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\G\\H")); // made again as the parent of I
    EXPECT_EQ(read("SOFTWARE\\G\\H", "h"), std::nullopt);
}

TEST_F(RegistryFiles, ClassesRootReadsTheUsersClassesBeforeTheMachines) {
    // In the machine file, HKEY_CLASSES_ROOT sections go to LocalMachine's SOFTWARE\Classes, as
    // the LocalMachine rows read back. A user key written here is ignored.
    const QString machine = Write(Encode(V5 + R"([HKEY_CLASSES_ROOT\CLSID\{1}]
@="machine one"
"Only"="machine"
[HKEY_LOCAL_MACHINE\SOFTWARE\Classes\CLSID\{2}]
@="machine two"
[HKEY_CURRENT_USER\Software\Classes\CLSID\{4}]
@="a user key in the machine file"
)",
                                         Encoding::Utf16));
    // In the user file, only its own CurrentUser keys count: the classes and machine sections here
    // reach nothing.
    const QString user = Write(Encode(V5 + R"([HKEY_CURRENT_USER\Software\Classes\CLSID\{1}]
@="user one"
"Only"=-
[HKCU\Software\Classes\CLSID\{3}]
@="user three"
[HKEY_CLASSES_ROOT\CLSID\{5}]
@="a classes key in the user file"
[HKEY_LOCAL_MACHINE\SOFTWARE\Classes\CLSID\{5}]
@="a machine key in the user file"
)",
                                      Encoding::Utf8));
    // The first file is the machine hive, the second the user's.
    const FileRegistry registry(machine, user);
    const struct {
        RootKey root;
        QString key;
        QString name;
        std::optional<Value> value;
    } cases[] = {
        {RootKey::ClassesRoot, "CLSID\\{1}", "", Text(u"user one")},
        {RootKey::ClassesRoot, "clsid\\{1}", "Only", Text(u"machine")}, // deleted only in the user's own key
        {RootKey::ClassesRoot, "CLSID\\{2}", "", Text(u"machine two")},
        {RootKey::ClassesRoot, "CLSID\\{3}", "", Text(u"user three")},
        {RootKey::ClassesRoot, "CLSID\\{4}", "", std::nullopt},
        {RootKey::ClassesRoot, "CLSID\\{5}", "", std::nullopt},
        {RootKey::LocalMachine, "Software\\Classes\\CLSID\\{1}", "", Text(u"machine one")},
        {RootKey::LocalMachine, "SOFTWARE\\Classes\\CLSID\\{2}", "", Text(u"machine two")},
        {RootKey::CurrentUser, "Software\\Classes\\CLSID\\{1}", "", Text(u"user one")},
        {RootKey::CurrentUser, "Software\\Classes\\CLSID\\{1}", "Only", std::nullopt},
        {RootKey::CurrentUser, "Software\\Classes\\CLSID\\{2}", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " " + c.name.toStdString());
        EXPECT_EQ(Read(registry, c.root, c.key, c.name), c.value);
    }
    EXPECT_TRUE(Opens(registry, RootKey::ClassesRoot, "CLSID\\{3}"));
    EXPECT_FALSE(Opens(registry, RootKey::ClassesRoot, "CLSID\\{4}"));
    EXPECT_FALSE(Opens(registry, RootKey::ClassesRoot, "CLSID\\{5}"));
    // The root of the merged classes opens with an empty path.
    EXPECT_TRUE(Opens(registry, RootKey::ClassesRoot, ""));
}

TEST_F(RegistryFiles, TheThirtyTwoBitViewSeesWow6432Node) {
    // The machine file has WOW6432Node keys under SOFTWARE and under the classes, so its 32-bit
    // view reads SOFTWARE\Vendor from its WOW6432Node copy.
    const QString machine = Write(Encode(V5 + R"([HKEY_LOCAL_MACHINE\SOFTWARE\Vendor]
"Bits"="64"
[HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Vendor]
"Bits"="32"
[HKEY_LOCAL_MACHINE\SOFTWARE\Only64]
"Bits"="64"
[HKEY_CLASSES_ROOT\CLSID\{1}]
"Bits"="64"
[HKEY_CLASSES_ROOT\WOW6432Node\CLSID\{1}]
"Bits"="32"
[HKEY_CLASSES_ROOT\.txt]
"Bits"="shared"
[HKEY_LOCAL_MACHINE\SYSTEM\Setup]
"Bits"="shared"
)",
                                         Encoding::Utf16));
    const QString user = Write(Encode(V5 + R"([HKEY_CURRENT_USER\Software\Vendor]
"Bits"="shared"
[HKEY_CURRENT_USER\Software\Classes\CLSID\{2}]
"Bits"="64"
[HKEY_CURRENT_USER\Software\Classes\WOW6432Node\CLSID\{2}]
"Bits"="32"
)",
                                      Encoding::Utf8));
    const FileRegistry registry(machine, user);
    const struct {
        RootKey root;
        QString key;
        KeyView view;
        // SOFTWARE\Only64 does not open in the 32-bit view, since it has no copy there. SYSTEM
        // keys and the user's Software keys read the same in both views, and the user's 32-bit
        // classes come from the user's own WOW6432Node.
        std::optional<QString> bits; // nullopt: the key does not open
    } cases[] = {
        {RootKey::LocalMachine, "SOFTWARE\\Vendor", KeyView::Default, "64"},
        {RootKey::LocalMachine, "SOFTWARE\\Vendor", KeyView::Registry64, "64"},
        {RootKey::LocalMachine, "software\\vendor", KeyView::Registry32, "32"},
        {RootKey::LocalMachine, "SOFTWARE\\WOW6432Node\\Vendor", KeyView::Registry32, "32"},
        {RootKey::LocalMachine, "SOFTWARE\\Only64", KeyView::Registry32, std::nullopt}, // no falling back
        {RootKey::LocalMachine, "SOFTWARE\\Only64", KeyView::Default, "64"},
        {RootKey::LocalMachine, "SYSTEM\\Setup", KeyView::Registry32, "shared"},
        {RootKey::CurrentUser, "Software\\Vendor", KeyView::Registry32, "shared"},
        {RootKey::ClassesRoot, "CLSID\\{1}", KeyView::Default, "64"},
        {RootKey::ClassesRoot, "CLSID\\{1}", KeyView::Registry32, "32"},
        {RootKey::LocalMachine, "SOFTWARE\\Classes\\CLSID\\{1}", KeyView::Registry32, "32"},
        {RootKey::ClassesRoot, ".txt", KeyView::Registry32, "shared"},
        {RootKey::ClassesRoot, "CLSID\\{2}", KeyView::Registry32, "32"},
        {RootKey::CurrentUser, "Software\\Classes\\CLSID\\{2}", KeyView::Registry32, "32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " view " + std::to_string(int(c.view)));
        const auto key = registry.OpenKey(c.root, c.key, c.view);
        // A key that opens or not against the expectation stops the test; a key expected not to
        // open is then skipped.
        ASSERT_EQ(key != nullptr, c.bits.has_value());
        if (!key) continue;
        const auto value = key->ReadValue("Bits");
        ASSERT_TRUE(value);
        EXPECT_EQ(registry::ValueText(*value), *c.bits);
    }
    // SOFTWARE itself opens in the 32-bit view.
    EXPECT_TRUE(Opens(registry, RootKey::LocalMachine, "SOFTWARE", KeyView::Registry32));
}

TEST_F(RegistryFiles, AnExportFromSixtyFourBitWindowsHasTwoViews) {
    // As regedit writes it there: UTF-16LE, CRLF, the 32-bit classes under any of their three names.
    const QString machine = Write(Encode(V5 + R"([HKEY_LOCAL_MACHINE\SOFTWARE\Varnholt\Varnholt 2000]
"LanguageID"="5"
[HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Varnholt\Varnholt 2000]
"LanguageID"="7"
[HKEY_LOCAL_MACHINE\SOFTWARE\Only64]
"Bits"="64"
[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Only32]
"Bits"="32"
[HKEY_LOCAL_MACHINE\SOFTWARE\Clients\Mail]
"Bits"="shared"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\OLE]
"Bits"="shared"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Other]
"Bits"="64"
[HKEY_CLASSES_ROOT\WOW6432Node\CLSID\{A}]
"Bits"="32"
[HKEY_LOCAL_MACHINE\SOFTWARE\Classes\WOW6432Node\CLSID\{B}]
"Bits"="32"
[HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Classes\CLSID\{C}]
"Bits"="32"
[HKEY_CLASSES_ROOT\CLSID\{D}]
"Bits"="64"
[HKEY_CLASSES_ROOT\Interface\{E}]
"Bits"="64"
[HKEY_CLASSES_ROOT\WOW6432Node\Interface\{E}]
"Bits"="32"
[HKEY_CLASSES_ROOT\TypeLib\{F}]
"Bits"="shared"
[HKEY_CLASSES_ROOT\.txt]
"Bits"="shared"
)",
                                         Encoding::Utf16));
    // Written by hand: no WOW6432Node, so read as it is whatever the machine's file is.
    const QString user = Write(Encode(V5 + R"([HKEY_CURRENT_USER\Software\Classes\CLSID\{G}]
"Bits"="user"
)",
                                      Encoding::Utf8));
    const FileRegistry registry(machine, user);
    const auto LM = RootKey::LocalMachine;
    const auto CR = RootKey::ClassesRoot;
    const auto R32 = KeyView::Registry32;
    const auto R64 = KeyView::Registry64;
    const struct {
        RootKey root;
        QString key;
        KeyView view;
        std::optional<QString> bits; // nullopt: the key does not open
    } cases[] = {
        {LM, "SOFTWARE\\Varnholt\\Varnholt 2000", R32, "7"},
        {LM, "SOFTWARE\\Varnholt\\Varnholt 2000", R64, "5"},
        {LM, "SOFTWARE\\Varnholt\\Varnholt 2000", KeyView::Default, "5"},
        {LM, "SOFTWARE\\WOW6432Node\\Varnholt\\Varnholt 2000", R32, "7"}, // named, it is not doubled
        {LM, "SOFTWARE\\WOW6432Node\\Varnholt\\Varnholt 2000", R64, "7"},
        {LM, "SOFTWARE\\Only64", R32, std::nullopt},
        {LM, "SOFTWARE\\Only32", R32, "32"},
        {LM, "SOFTWARE\\Only32", R64, std::nullopt},
        {LM, "SOFTWARE\\Clients\\Mail", R32, "shared"},
        {LM, "SOFTWARE\\Microsoft\\OLE", R32, "shared"},
        {LM, "SOFTWARE\\Microsoft\\Other", R32, std::nullopt},
        {CR, "CLSID\\{A}", R32, "32"},
        {CR, "CLSID\\{B}", R32, "32"},
        {CR, "clsid\\{c}", R32, "32"},
        {CR, "CLSID\\{A}", R64, std::nullopt},
        {CR, "CLSID\\{C}", KeyView::Default, std::nullopt},
        {LM, "SOFTWARE\\Classes\\CLSID\\{C}", R32, "32"},
        {LM, "SOFTWARE\\WOW6432Node\\Classes\\CLSID\\{A}", R64, "32"}, // the two names are one key
        {LM, "SOFTWARE\\Classes\\WOW6432Node\\CLSID\\{C}", R64, "32"},
        {CR, "WOW6432Node\\CLSID\\{B}", R32, "32"},
        {CR, "CLSID\\{D}", R32, std::nullopt},
        {CR, "CLSID\\{D}", R64, "64"},
        {CR, "Interface\\{E}", R32, "32"},
        {CR, "Interface\\{E}", R64, "64"},
        {CR, "TypeLib\\{F}", R32, "shared"},
        {CR, ".txt", R32, "shared"},
        {CR, "CLSID\\{G}", R32, "user"},
        {RootKey::CurrentUser, "Software\\Classes\\CLSID\\{G}", R32, "user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " view " + std::to_string(int(c.view)));
        const auto key = registry.OpenKey(c.root, c.key, c.view);
        ASSERT_EQ(key != nullptr, c.bits.has_value());
        if (!key) continue;
        // The vendor keys hold LanguageID, every other key holds Bits.
        const auto value = key->ReadValue(c.key.contains("Varnholt") ? "LanguageID" : "Bits");
        ASSERT_TRUE(value);
        EXPECT_EQ(registry::ValueText(*value), *c.bits);
    }
}

TEST_F(RegistryFiles, OnlyAWow6432NodeWhereWindowsKeepsOneMakesTwoViews) {
    const QString vendor = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\n\"Bits\"=\"as it is\"\n";
    const struct {
        const char* what;
        QString sections;
        std::optional<QString> bits; // what the 32-bit view reads in SOFTWARE\Vendor
    } cases[] = {
        {"no WOW6432Node", vendor, "as it is"},
        {"HKLM\\SOFTWARE\\WOW6432Node", vendor + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node]\n",
         std::nullopt},
        {"its 32-bit key", vendor + "[HKLM\\SOFTWARE\\wow6432node\\Vendor]\n\"Bits\"=\"32\"\n", "32"},
        {"HKCR\\WOW6432Node", vendor + "[HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\{A}]\n", std::nullopt},
        {"HKLM\\SOFTWARE\\Classes\\WOW6432Node",
         vendor + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\WOW6432Node]\n", std::nullopt},
        {"a WOW6432Node elsewhere", vendor + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\WOW6432Node]\n",
         "as it is"},
        {"a WOW6432Node outside SOFTWARE", vendor + "[HKEY_LOCAL_MACHINE\\WOW6432Node]\n", "as it is"},
        {"WOW6432Node deleted again",
         vendor + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Vendor]\n[-HKEY_LOCAL_"
                  "MACHINE\\SOFTWARE\\WOW6432Node]\n",
         "as it is"},
        {"a user key in the machine file", vendor + "[HKEY_CURRENT_USER\\Software\\Classes\\WOW6432Node]\n",
         "as it is"},
    };
    for (const Encoding encoding : {Encoding::Utf16, Encoding::Utf8}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(encoding)) + ": " + c.what);
            const FileRegistry registry(Write(Encode(V5 + c.sections, encoding)), Missing);
            const auto value =
                Read(registry, RootKey::LocalMachine, "SOFTWARE\\Vendor", "Bits", KeyView::Registry32);
            // Once two views are made, SOFTWARE\Vendor in the 32-bit view opens only when
            // WOW6432Node holds its own Vendor key.
            EXPECT_EQ(value ? registry::ValueText(*value) : std::nullopt, c.bits);
            // The 64-bit view and the default one always read the key as it is.
            for (const KeyView view : {KeyView::Default, KeyView::Registry64})
                EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Vendor", "Bits", view),
                          Text(u"as it is"));
        }
    }

    // The user's file is judged by its own classes.
    const FileRegistry user(Missing, Write(Encode(V5 + R"([HKEY_CURRENT_USER\Software\Classes\CLSID\{1}]
"Bits"="64"
[HKEY_CURRENT_USER\Software\Classes\WOW6432Node]
)",
                                                  Encoding::Utf16)));
    // The user's classes have a WOW6432Node of their own, so CLSID\{1} does not open in their
    // 32-bit view.
    EXPECT_FALSE(Opens(user, RootKey::ClassesRoot, "CLSID\\{1}", KeyView::Registry32));
    EXPECT_TRUE(Opens(user, RootKey::ClassesRoot, "CLSID\\{1}", KeyView::Registry64));

    // A file that becomes an export from 64-bit Windows is judged again.
    const QString path = Write(Encode(V5 + vendor, Encoding::Utf16));
    const FileRegistry changing(path, Missing);
    // Before the change, SOFTWARE\Vendor opens in the 32-bit view as it is.
    EXPECT_TRUE(Opens(changing, RootKey::LocalMachine, "SOFTWARE\\Vendor", KeyView::Registry32));
    Overwrite(path,
              Encode(V5 + vendor + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Other]\n", Encoding::Utf16));
    // After the rewrite, the file has a SOFTWARE\WOW6432Node without Vendor, so the same key no
    // longer opens in that view.
    EXPECT_FALSE(Opens(changing, RootKey::LocalMachine, "SOFTWARE\\Vendor", KeyView::Registry32));
}

TEST_F(RegistryFiles, MissingUnreadableAndHeaderlessFilesAreEmptyHives) {
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.reg"));
    const QString fifo = Dir.filePath("fifo.reg");
    // A pipe with no writer, to check that reading the hive does not wait on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sections = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"v\"=\"x\"\n";
    // Every one of these gives an empty hive. The list includes an empty path, a directory, an
    // empty file, sections without a header, a blank line before the header, other header texts
    // including the lowercase old one, and five million characters with no line end.
    const QString files[] = {
        Missing,
        QString(),
        Dir.filePath("folder.reg"),
        fifo, // must not wait for a writer
        Write({}),
        Write(Encode(sections, Encoding::Utf8)),
        Write(Encode("\n" + V5 + sections, Encoding::Utf8)),
        Write(Encode("Windows Registry Editor Version 4.00\n" + sections, Encoding::Utf8)),
        Write(Encode("regedit4\n" + sections, Encoding::Utf8)),
        Write(Encode(QString(5'000'000, u'x'), Encoding::Utf8)),
    };
    // System makes the listing include the fifo, so the comparison at the end covers every entry.
    const QStringList before =
        QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // The same file as both the machine and the user hive.
        const FileRegistry registry(file, file);
        for (const RootKey root : {RootKey::LocalMachine, RootKey::CurrentUser, RootKey::ClassesRoot}) {
            EXPECT_FALSE(Opens(registry, root, "SOFTWARE\\Test"));
            EXPECT_FALSE(Opens(registry, root, "SOFTWARE"));
            // A root opens even when its hive is empty or unreadable, and it holds no default
            // value.
            const auto rootKey = registry.OpenKey(root, ""); // a root always opens
            ASSERT_TRUE(rootKey);
            EXPECT_EQ(rootKey->ReadValue(""), std::nullopt);
        }
    }
    // Nothing is created, not even the missing file.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
}

TEST_F(RegistryFiles, ByteOrderMarksThatAreMissingOrWrong) {
    // What a damaged mark leaves behind: the header's own bytes tell UTF-16LE from 8 bits.
    const QString text = V5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"v\"=\"ok\"\n";
    const QByteArray utf16 = Utf16Le(text);
    const QByteArray utf8 = text.toUtf8();
    const struct {
        const char* what;
        QByteArray bytes;
        bool reads;
    } cases[] = {
        {"UTF-16LE with its mark", "\xFF\xFE" + utf16, true},
        {"UTF-16LE without a mark", utf16, true},
        {"UTF-16LE behind a big-endian mark", "\xFE\xFF" + utf16, true},
        {"UTF-16LE behind a UTF-8 mark", "\xEF\xBB\xBF" + utf16, true},
        {"UTF-8 behind a UTF-16 mark", "\xFF\xFE" + utf8, true},
        {"UTF-16LE with an odd byte at the end", "\xFF\xFE" + utf16 + "\x41", true},
        {"UTF-16LE behind half a mark", "\xFF" + utf16, false},
        {"UTF-16LE behind a doubled mark", "\xFF\xFE\xFF\xFE" + utf16, false},
        {"UTF-16BE", "\xFE\xFF" + QByteArray(utf16).insert(0, '\0').chopped(1), false},
        {"only a mark", "\xFF\xFE", false},
        {"half a mark", "\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileRegistry registry(Write(c.bytes), Missing);
        EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Test", "v"),
                  c.reads ? std::optional(Text(u"ok")) : std::nullopt);
    }

    // A UTF-16 file cut in the middle of a character keeps what came before.
    const QByteArray cut = "\xFF\xFE" + Utf16Le(text + "\"w\"=\"lost\"");
    // Three bytes off the end remove the closing quote and half of the 't' before it. The "w" line
    // is left unfinished and is not read.
    const FileRegistry registry(Write(cut.chopped(3)), Missing);
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Test", "v"), Text(u"ok"));
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Test", "w"), std::nullopt);
}

// Random files of section lines in the order exports write them (each a step from the line
// before), with names that differ in letter case, in characters that fold to ASCII, in surrogates
// whole and broken, and lines damaged in the ways real files are.
class SectionFile {
public:
    explicit SectionFile(unsigned seed) : Random(seed) {}

    // One header, then 40 sections, each after a Step and followed by zero to three value lines.
    QString Text() {
        QString text = Pick({V5, V4});
        for (int i = 0; i < 40; ++i) {
            Step();
            text += Section() + '\n';
            for (int v = Below(4); v > 0; --v)
                text += ValueLine() + '\n';
        }
        return text;
    }

    // The keys of the file's sections, their parents and the same in other letters, as parts below
    // the root of either hive.
    const std::vector<QStringList>& Keys() const { return Lookups; }

private:
    // A number from 0 to n-1.
    int Below(int n) { return int(Random() % unsigned(n)); }
    QString Pick(std::initializer_list<QString> choices) {
        return choices.begin()[Below(int(choices.size()))];
    }

    // The names include letters that fold to ASCII, a letter with its other case, surrogate pairs
    // and lone halves, WOW6432Node in two cases, the Classes and CLSID parts, and parts of 255 and
    // 256 characters.
    QString Name() {
        return Pick({"A",
                     "a",
                     "B",
                     "K",
                     "k",
                     QStringLiteral("\u212A"),
                     "s",
                     QStringLiteral("\u017F"),
                     QStringLiteral("\u00C4"),
                     QStringLiteral("\u00E4"),
                     QStringLiteral("\U0001F600"),
                     QStringLiteral("\U00010400"),
                     QStringLiteral("\U00010428"), // a letter in two cases
                     QString(QChar(0xD83D)),
                     QString(QChar(0xDE00)),
                     "x y",
                     "WOW6432Node",
                     "wow6432node",
                     "Classes",
                     "CLSID",
                     QString(255, u'n'),
                     QString(256, u'n')});
    }

    // The next path: a subkey of the last, a sibling, or a key further up, as an export goes on.
    void Step() {
        // Two chances in five to go down one level (depth stops at five parts), one to rename the
        // last part, one to go up, and one to switch the root among full names, short forms and a
        // name with a foreign letter.
        switch (Below(5)) {
        case 0:
        case 1:
            if (Path.size() < 5) Path.push_back(Name());
            break;
        case 2:
            if (!Path.isEmpty()) Path.back() = Name();
            break;
        case 3:
            if (!Path.isEmpty()) Path.removeLast();
            break;
        default:
            Root = Pick({"HKEY_LOCAL_MACHINE", "HKLM", "hklm", "HKEY_CLASSES_ROOT", "HKCR",
                         "HKEY_CURRENT_USER", "HKCU", "HKEY_USERS", QStringLiteral("H\u212AEY_LOCAL_MACHINE"),
                         QStringLiteral("HKEY_LOCAL_MACHIN\u0190")});
        }
        QStringList key = Path;
        // Lookups are parts below a hive's root, and a classes section lands in SOFTWARE\Classes
        // there, so the same parts are looked up with that prefix.
        if (Root.startsWith("HKEY_CLASSES") || Root == "HKCR") key = QStringList{"SOFTWARE", "Classes"} + key;
        // Every prefix of the key, from the empty root list to the whole, is added, along with a
        // copy whose parts are upper- or lower-cased at random. Duplicates are left out, so
        // Lookups grows by at most two lists per prefix.
        for (qsizetype n = 0; n <= key.size(); ++n) {
            QStringList other = key.first(n);
            for (QString& part : other)
                part = Below(2) ? part.toUpper() : part.toLower();
            for (const QStringList& lookup : {key.first(n), other}) {
                if (std::find(Lookups.begin(), Lookups.end(), lookup) == Lookups.end())
                    Lookups.push_back(lookup);
            }
        }
    }

    QString Section() {
        QString path = Root;
        for (const QString& part : Path)
            path += '\\' + part;
        // Ten of the sixteen choices damage the line: a deletion, blanks around it, trailing or
        // doubled backslashes, trailing text, no closing bracket, a carriage return on either
        // side, or the root deleted. The other six give a plain section.
        switch (Below(16)) {
        case 0:
            return "[-" + path + "]";
        case 1:
            return " \t[" + path + "]  ";
        case 2:
            return "[" + path + "\\]";
        case 3:
            return "[" + path + "\\\\]";
        case 4:
            return "[" + path + "\\\\" + Name() + "]";
        case 5:
            return "[" + path + "] x";
        case 6:
            return "[" + path;
        case 7:
            return "\r[" + path + "]";
        case 8:
            return "[" + path + "]\r";
        case 9:
            return "[-" + Root + "]";
        default:
            return "[" + path + "]";
        }
    }

    QString ValueLine() {
        // Choices 0 to 4 are, in order: a deletion, a default value, hex continued onto the next
        // line, a quoted value that reads like a section line, and hex whose continuation is never
        // given. The other three write a plain text value under v, V or w.
        switch (Below(8)) {
        case 0:
            return "\"v\"=-";
        case 1:
            return "@=\"default " + Name() + "\"";
        case 2:
            return "\"v\"=hex:01,02,\\\n  03";
        case 3:
            return "\"w\"=\"[HKEY_LOCAL_MACHINE\\" + Name() + "]\"";
        case 4:
            return "\"v\"=hex:01,\\";
        default:
            return "\"" + Pick({"v", "V", "w"}) + "\"=\"" + Name() + "\"";
        }
    }

    std::mt19937 Random;
    QString Root = "HKEY_LOCAL_MACHINE";
    // The parts below Root for the current section; Step changes it before each section is
    // written.
    QStringList Path;
    std::vector<QStringList> Lookups;
};

// The one pass that indexes a file's section lines gives the answers a pass over the whole file for
// each lookup gives: where a key's sections are, whether it exists, and each of its values.
TEST_F(RegistryFiles, TheIndexAnswersAsAPassOverTheFileDoes) {
    int compared = 0;
    // Opens the file as a raw descriptor and reads its format once. For both hive kinds it builds
    // the index and locates every key with it and without it, then compares existence, first and
    // last section positions, and four value names.
    const auto compare = [&](const QString& path, const std::vector<QStringList>& keys) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const registry::RegFileFormat format = registry::ReadRegFileFormat(fd);
        for (const registry::HiveKind hive : {registry::HiveKind::Machine, registry::HiveKind::User}) {
            const auto index = registry::SectionIndex::Build(fd, format, hive);
            ASSERT_TRUE(index);
            const auto indexed = registry::LocateKeys(fd, format, hive, keys, &*index);
            const auto streamed = registry::LocateKeys(fd, format, hive, keys, nullptr);
            for (std::size_t k = 0; k < keys.size(); ++k) {
                SCOPED_TRACE(keys[k].join('\\').toStdString());
                EXPECT_EQ(indexed[k].Exists, streamed[k].Exists);
                EXPECT_EQ(indexed[k].First, streamed[k].First);
                EXPECT_EQ(indexed[k].Last, streamed[k].Last);
                for (const QString name : {"", "v", "V", "w"}) {
                    EXPECT_EQ(registry::ReadKeyValue(fd, format, hive, keys[k], indexed[k], name, &*index),
                              registry::ReadKeyValue(fd, format, hive, keys[k], streamed[k], name, nullptr));
                    // Counts only comparisons on keys that exist; keys that do not exist prove
                    // little.
                    compared += streamed[k].Exists;
                }
            }
        }
        ::close(fd);
    };
    for (unsigned seed = 0; seed < 300; ++seed) {
        SectionFile file(seed);
        const QString text = file.Text();
        // The encodings rotate with the seed, so each one meets a hundred files.
        const Encoding encoding = std::array{Encoding::Utf16, Encoding::Utf8, Encoding::Latin1}[seed % 3];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + Name(encoding));
        // Latin-1 holds what it can; the rest of the text, in UTF-8 bytes, makes those lines Latin-1.
        compare(
            Write(encoding == Encoding::Latin1 ? text.toUtf8() + text.toLatin1() : Encode(text, encoding)),
            file.Keys());
        // Stops at the first failing seed, whose trace names it.
        if (HasFailure()) return;
    }
    EXPECT_GT(compared, 10000) << "too few keys exist to tell anything";

    // Lines too long to be read: a section line, and blanks up to the limit before a '['.
    const std::vector<QStringList> keys = {{"SOFTWARE"}, {"SOFTWARE", "Long"}, {"SOFTWARE", "After"}};
    // MaxLineBytes characters make a line longer than the limit in UTF-8 and in UTF-16 alike. One
    // run of blanks puts a '[' beyond the limit; the other, half the limit less eight characters,
    // comes before the After section.
    const QString longName = QString(qsizetype(registry::MaxLineBytes), u'x');
    const QString blanks = QString(qsizetype(registry::MaxLineBytes), u' ');
    for (const Encoding encoding : {Encoding::Utf16, Encoding::Utf8}) {
        SCOPED_TRACE(Name(encoding));
        compare(
            Write(Encode(V5 + "[HKLM\\SOFTWARE\\Long]\n\"v\"=\"1\"\n[HKLM\\SOFTWARE\\" + longName +
                             "]\n\"v\"=\"2\"\n" + blanks + "[HKLM\\SOFTWARE\\Long]\n\"v\"=\"3\"\n" +
                             blanks.first(blanks.size() / 2 - 8) + "[HKLM\\SOFTWARE\\After]\n\"v\"=\"4\"\n",
                         encoding)),
            keys);
    }
}

// ru_maxrss is the process's peak resident size, in KiB on Linux. It never falls, so a difference
// between two readings measures how much the peak rose.
long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(RegistryFiles, HugeFileIsStreamedInBoundedMemory) {
    // About 50 MB of UTF-16, as regedit exports a large hive: the key looked for at both ends, a
    // value of 1 MiB, and a line too long to be anything but malformed.
    const QString path = Dir.filePath("huge.reg");
    // Taken before writing, since building the file also uses memory.
    const long peakBefore = PeakMemoryKiB();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xFF\xFE");
        // Text is gathered up to 2^18 characters, then written as UTF-16 with CRLF. file.pos()
        // advances only at these writes.
        QString chunk;
        // Written a little at a time, so that the test's own memory stays small next to a copy of the file.
        const auto put = [&](const QString& text) {
            chunk += text;
            if (chunk.size() > (1 << 18)) {
                file.write(Utf16Le(chunk.replace(u'\n', QStringLiteral("\r\n"))));
                chunk.clear();
            }
        };
        // Two-digit lowercase hex for each byte value, built once and reused for all the lines.
        QString bytes[256];
        for (int b = 0; b < 256; ++b)
            bytes[b] = QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
        QString hex;
        // 27 bytes with trailing commas. The line then continues with "1b,1c", so each Data value
        // has 29 bytes.
        for (int b = 0; b < 27; ++b)
            hex += bytes[b] + ',';

        put(V5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Target]\n\"v\"=\"first\"\n\"w\"=\"from the start\"\n");
        // Runs until about 50 MB are written. Every key is distinct, and its default value is its
        // number: key 123 is written as 0000007b and read as 7b 00 00 00.
        for (int i = 0; file.pos() < 50'000'000; ++i) {
            put(QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bulk\\Key%1]\n"
                               "\"Name\"=\"Some text for key %1\"\n"
                               "\"Data\"=hex:%2\\\n  1b,1c\n"
                               "@=dword:%3\n\n")
                    .arg(i)
                    .arg(hex)
                    .arg(i, 8, 16, QLatin1Char('0')));
            // Target reappears once, after key 1000, with its overlong line and the 1 MiB blob.
            if (i == 1000) {
                // Too long a line is skipped whole: what lies beyond the buffer is not a line of its own.
                const QString head = "\"long\"=\"";
                put("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Target]\n" + head);
                // Half of MaxLineBytes characters, less the head, on top of the head itself. In
                // UTF-16 that fills the limit, and the line continues with "tail" without a line
                // break, so "tail" belongs to the skipped line.
                put(QString(qsizetype(registry::MaxLineBytes / 2) - head.size(), u'x'));
                put("\"tail\"=\"wrong\"\n\"after long\"=\"read\"\n\"blob\"=hex:");
                for (int b = 0; b < (1 << 20); ++b)
                    put(bytes[b & 0xff] + (b + 1 == (1 << 20) ? "\n" : b % 25 == 24 ? ",\\\n  " : ","));
            }
        }
        // The last section holding v, so v is read from the far end of the file.
        put("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Target]\n\"v\"=\"last\"\n");
        // The remainder, however short, is written before the file closes.
        file.write(Utf16Le(chunk.replace(u'\n', QStringLiteral("\r\n"))));
    }
    ASSERT_GE(QFileInfo(path).size(), 50'000'000);

    const long peakWritten = PeakMemoryKiB();
    const auto start = std::chrono::steady_clock::now();
    const FileRegistry registry(path, Missing);
    const auto key = registry.OpenKey(RootKey::LocalMachine, "SOFTWARE\\Target");
    ASSERT_TRUE(key);
    // Both far ends of the file count: v from the last section, w from the first.
    EXPECT_EQ(key->ReadValue("v"), Text(u"last"));
    EXPECT_EQ(key->ReadValue("w"), Text(u"from the start"));
    EXPECT_EQ(key->ReadValue("long"), std::nullopt);
    EXPECT_EQ(key->ReadValue("tail"), std::nullopt);
    EXPECT_EQ(key->ReadValue("after long"), Text(u"read"));
    const auto blob = key->ReadValue("blob");
    ASSERT_TRUE(blob);
    ASSERT_EQ(blob->Data.size(), 1 << 20);
    // Samples every 4099th byte, a step not a multiple of 256, so the samples cover many byte
    // values.
    for (int b = 0; b < (1 << 20); b += 4099)
        ASSERT_EQ(std::uint8_t(blob->Data[b]), std::uint8_t(b & 0xff)) << b;
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Bulk\\Key123", "Name"),
              Text(u"Some text for key 123"));
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Bulk\\Key123", ""),
              Bytes(ValueType::DWord, {123, 0, 0, 0}));
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\Bulk\\Key999999999"));
    const auto took = std::chrono::steady_clock::now() - start;
    // Information only; nothing is checked from the times.
    std::printf(
        "%d ms for the reads; peak memory %ld MiB before writing, %ld MiB after, %ld MiB after reading\n",
        int(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()), peakBefore / 1024,
        peakWritten / 1024, PeakMemoryKiB() / 1024);
    // Reading a 50 MB file takes a handful of line buffers, not a copy of it. AddressSanitizer holds
    // freed buffers back in quarantine, so there the figure is its and not the reader's.
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(PeakMemoryKiB() - peakWritten, 40 * 1024);
#endif
}

TEST_F(RegistryFiles, ChangedFilesAreReadAgain) {
    const auto hive = [](const char* value) {
        return Encode(V5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"v\"=\"" + value + "\"\n",
                      Encoding::Utf16);
    };
    // "one" and "three" differ in length, while "three" and "seven" have the same, which the
    // replacement below needs.
    const QString path = Write(hive("one"));
    const FileRegistry registry(path, Missing);
    const auto key = registry.OpenKey(RootKey::LocalMachine, "SOFTWARE\\Test");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadValue("v"), Text(u"one"));

    // Rewritten in place with another size: an open key reads what the file holds now.
    Overwrite(path, hive("three"));
    // A key opened before the change reads the new contents.
    EXPECT_EQ(key->ReadValue("v"), Text(u"three"));

    // Replaced by another file of the same size and modification time, as an editor saves.
    struct stat old {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &old), 0);
    const QString replacement = Write(hive("seven"));
    // The replacement gets the old file's access and modification times. After the rename, only
    // the inode tells the files apart.
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(replacement).constData(), times, 0), 0);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(replacement, path));
    EXPECT_EQ(key->ReadValue("v"), Text(u"seven"));

    // The key deleted: it no longer opens, and an open handle finds nothing.
    Overwrite(path, Encode(V5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n", Encoding::Utf16));
    // The key's section is gone, so the held key finds no value.
    EXPECT_EQ(key->ReadValue("v"), std::nullopt);
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\Test"));

    // The file gone, then back.
    ASSERT_TRUE(QFile::remove(path));
    // With the file gone the hive is empty, and nothing under the root opens.
    EXPECT_FALSE(Opens(registry, RootKey::LocalMachine, "SOFTWARE\\Other"));
    Overwrite(path, hive("back"));
    // The same held key reads the file again once it is back.
    EXPECT_EQ(key->ReadValue("v"), Text(u"back"));
    EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Test", "v"), Text(u"back"));
}

// A file whose bytes are replaced through a shared mapping: the first write to the page sets the
// file's times, the second lands in the page already written and moves none of them. So it goes on
// any file system when two writes of the same size come closer together than its timestamps tell
// apart: inode, size and times are all as they were, and only the bytes differ.
class MappedFile {
public:
    // Maps Size bytes of an existing file. The file must already be that long, which Write sees
    // to. If open or mmap fails, IsOpen reports false.
    MappedFile(const QString& path, const QByteArray& bytes) : Size(std::size_t(bytes.size())) {
        Fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (Fd < 0) return;
        void* mapped = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
        if (mapped != MAP_FAILED) Data = static_cast<char*>(mapped);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (Data) ::munmap(Data, Size);
        if (Fd >= 0) ::close(Fd);
    }
    bool IsOpen() const { return Data != nullptr; }
    // Copies at most Size bytes, so a longer text is cut to the mapping.
    void Put(const QByteArray& bytes) {
        std::memcpy(Data, bytes.constData(), std::min(Size, std::size_t(bytes.size())));
    }

private:
    int Fd = -1;
    std::size_t Size = 0;
    char* Data = nullptr;
};

struct FileTimes {
    dev_t Device;
    ino_t Inode;
    off_t Size;
    timespec Modified, Changed;
};

FileTimes TimesOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

// All five fields must match, times to the nanosecond.
bool SameTimes(const FileTimes& a, const FileTimes& b) {
    const auto same = [](const timespec& x, const timespec& y) {
        return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
    };
    return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size && same(a.Modified, b.Modified) &&
           same(a.Changed, b.Changed);
}

TEST_F(RegistryFiles, ARewriteThatLeavesInodeSizeAndTimesAsTheyWereIsReadAgain) {
    const QString test = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n";
    const QString vendor = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\n\"v\"=\"vendor\"\n";
    const struct {
        const char* what;
        QString before, after; // of the same length
        QString key;
        KeyView view;
        std::optional<QString> was, now; // the text of "v"; nullopt: the key does not open
    } cases[] = {
        {"a value rewritten", test + "\"v\"=\"one\"\n", test + "\"v\"=\"two\"\n", "SOFTWARE\\Test",
         KeyView::Default, "one", "two"},
        {"the key renamed", test + "\"v\"=\"one\"\n", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tesx]\n\"v\"=\"one\"\n",
         "SOFTWARE\\Test", KeyView::Default, "one", std::nullopt},
        {"another key in its place",
         test + "\"v\"=\"one\"\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Last]\n\"v\"=\"two\"\n",
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Last]\n\"v\"=\"two\"\n" + test + "\"v\"=\"one\"\n", "SOFTWARE\\Last",
         KeyView::Default, "two", "two"},
        {"the file becomes an export from 64-bit Windows",
         vendor + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Nodf]\n",
         vendor + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node]\n", "SOFTWARE\\Vendor", KeyView::Registry32,
         "vendor", std::nullopt},
    };
    int unmoved = 0;
    for (const Encoding encoding : {Encoding::Utf16, Encoding::Utf8}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(encoding)) + ": " + c.what);
            const QByteArray before = Encode(V5 + c.before, encoding), after = Encode(V5 + c.after, encoding);
            // The rewrite must keep the size, or the size alone would show the change.
            ASSERT_EQ(before.size(), after.size());
            const QString path = Write(before);
            MappedFile mapped(path, before);
            ASSERT_TRUE(mapped.IsOpen());
            // Writes the unchanged bytes through the mapping before the registry first reads the
            // file.
            mapped.Put(before); // the first write through the mapping sets the times

            const FileRegistry registry(path, Missing);
            const auto text = [&]() -> std::optional<QString> {
                const auto key = registry.OpenKey(RootKey::LocalMachine, c.key, c.view);
                if (!key) return std::nullopt;
                const auto value = key->ReadValue("v");
                return value ? registry::ValueText(*value) : QString();
            };
            EXPECT_EQ(text(), c.was);
            // The status as the registry saw it when it read, for comparing after the rewrite.
            const FileTimes read = TimesOf(path);
            mapped.Put(after);
            // Should the system have written the page back in between, the row still checks an ordinary
            // rewrite; it is counted only when nothing of the file's status moved.
            unmoved += SameTimes(read, TimesOf(path)) ? 1 : 0;
            EXPECT_EQ(text(), c.now);
        }
    }
    // The rows have run their checks either way; the skip reports that no rewrite left the status
    // unmoved here.
    if (unmoved == 0) GTEST_SKIP() << "every rewrite moved the file's times here";
}

// Sets or clears environment variables for one scope.
class ScopedEnvironment {
public:
    // Undone newest first, so a name Set twice ends with the value it had before the first Set.
    ~ScopedEnvironment() {
        for (auto it = Saved.rbegin(); it != Saved.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }
    void Set(const char* name, const std::optional<QByteArray>& value) {
        // Records whether the name was set, and its old value.
        Saved.emplace_back(name,
                           qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

private:
    // Holds the name pointers as given, so names must outlive the scope; the tests pass literals.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> Saved;
};

TEST_F(RegistryFiles, HiveFilesComeFromTheEnvironment) {
    ScopedEnvironment environment;
    // A fixed home, so the default user file can be predicted.
    environment.Set("HOME", "/home/someone");
    const struct {
        std::optional<QByteArray> machine, user, config;
        QString machineFile, userFile;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "/etc/orvane/machine.reg",
         "/home/someone/.config/orvane/user.reg"},
        {"", "", "", "/etc/orvane/machine.reg", "/home/someone/.config/orvane/user.reg"},
        {"/m.reg", "/u.reg", "/config", "/m.reg", "/u.reg"},
        {std::nullopt, std::nullopt, "/config", "/etc/orvane/machine.reg", "/config/orvane/user.reg"},
        {std::nullopt, std::nullopt, "relative", "/etc/orvane/machine.reg",
         "/home/someone/.config/orvane/user.reg"},
    };
    for (const auto& c : cases) {
        // A scope per case restores the three variables before the next case.
        ScopedEnvironment scope;
        scope.Set("ORVANE_MACHINE_REG", c.machine);
        scope.Set("ORVANE_USER_REG", c.user);
        scope.Set("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(registry::MachineHiveFile(), c.machineFile);
        EXPECT_EQ(registry::UserHiveFile(), c.userFile);
    }

    // The default registry looks the names up at each use.
    const FileRegistry registry;
    for (const char* value : {"first", "second"}) {
        const QString machine = Write(
            Encode(V5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"v\"=\"" + value + "\"\n", Encoding::Utf8));
        const QString user = Write(
            Encode(V5 + "[HKEY_CURRENT_USER\\Software\\Test]\n\"v\"=\"" + value + "\"\n", Encoding::Utf8));
        environment.Set("ORVANE_MACHINE_REG", QFile::encodeName(machine));
        environment.Set("ORVANE_USER_REG", QFile::encodeName(user));
        EXPECT_EQ(Read(registry, RootKey::LocalMachine, "SOFTWARE\\Test", "v"),
                  Text(QString::fromLatin1(value)));
        EXPECT_EQ(Read(registry, RootKey::CurrentUser, "Software\\Test", "v"),
                  Text(QString::fromLatin1(value)));
    }
}

} // namespace

namespace {

// A registry with one value in one key, to stand in for the files.
class OneValue final : public registry::Registry {
public:
    explicit OneValue(QString text) : Value_(Text(text)) {}
    // Only LocalMachine's SOFTWARE\Test opens, whatever the view, and the key holds a copy of the
    // value under "v" only.
    std::unique_ptr<registry::Key> OpenKey(RootKey root, const QString& path, KeyView) const override {
        struct Opened final : registry::Key {
            explicit Opened(Value value) : Held(std::move(value)) {}
            std::optional<Value> ReadValue(const QString& name) const override {
                return name == u"v" ? std::optional(Held) : std::nullopt;
            }
            Value Held;
        };
        if (root != RootKey::LocalMachine || path != u"SOFTWARE\\Test") return nullptr;
        return std::make_unique<Opened>(Value_);
    }

private:
    Value Value_;
};

// The program's registry can be replaced, and put back to the files, whose reading is unchanged.
TEST_F(RegistryFiles, AnInstalledRegistryStandsInForTheFilesUntilRemoved) {
    ScopedEnvironment environment;
    // The default registry reads this file through the variable, and the user hive has no file.
    environment.Set("ORVANE_MACHINE_REG",
                    QFile::encodeName(Write(Encode(V5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"v\"=\"file\"\n",
                                                   Encoding::Utf8))));
    environment.Set("ORVANE_USER_REG", QFile::encodeName(Missing));
    const auto systemValue = [] {
        return Read(registry::SystemRegistry(), RootKey::LocalMachine, "SOFTWARE\\Test", "v");
    };
    // The default file registry, kept to check that removing an installed one brings back the same
    // object.
    const registry::Registry* const files = &registry::SystemRegistry();
    EXPECT_EQ(systemValue(), Text(u"file"));

    const OneValue first(QStringLiteral("first")), second(QStringLiteral("second"));
    // Returns the registry installed before; nullptr means the files were in use.
    EXPECT_EQ(registry::SetSystemRegistry(&first), nullptr);
    EXPECT_EQ(&registry::SystemRegistry(), &first);
    EXPECT_EQ(systemValue(), Text(u"first"));
    EXPECT_EQ(registry::SetSystemRegistry(&second), &first);
    EXPECT_EQ(systemValue(), Text(u"second"));
    EXPECT_EQ(registry::SetSystemRegistry(&first), &second);
    EXPECT_EQ(systemValue(), Text(u"first"));

    // Installing nullptr removes first and returns it; SystemRegistry gives the files again.
    EXPECT_EQ(registry::SetSystemRegistry(nullptr), &first);
    EXPECT_EQ(&registry::SystemRegistry(), files);
    EXPECT_EQ(systemValue(), Text(u"file"));
}

// The start-up looks for the provider's class key on a thread of its own while the program starts:
// lookups made meanwhile, and after, give what they give on one thread.
TEST_F(RegistryFiles, KeysLookedForOnAnotherThreadMeanwhileGiveTheSameAnswers) {
    // 3000 class keys come before the 32-bit class key, so that key lies near the end of a long
    // machine file.
    QString text = V5;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{%1}]\n@=\"class %1\"\n\n").arg(i);
    text += QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\WOW6432Node\\CLSID\\{jet}]\n@=\"Jet\"\n\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\n\"Language\"=dword:00000004\n");
    const QString machine = Write(Encode(text, Encoding::Utf16));
    const QString user = Write(Encode(V5 + "[HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{7}]\n@=\"mine\"\n",
                                      Encoding::Utf8));
    const struct {
        RootKey root;
        QString key;
        KeyView view;
    } cases[] = {
        {RootKey::ClassesRoot, "CLSID\\{jet}", KeyView::Registry32},
        {RootKey::ClassesRoot, "CLSID\\{jet}", KeyView::Registry64},
        {RootKey::ClassesRoot, "CLSID\\{7}", KeyView::Registry32},
        {RootKey::ClassesRoot, "CLSID\\{2999}", KeyView::Registry64},
        {RootKey::LocalMachine, "SOFTWARE\\Vendor", KeyView::Registry32},
    };
    // Answers from a registry that no other thread touches, for comparing against.
    std::vector<std::optional<Value>> expected;
    {
        const FileRegistry alone(machine, user);
        for (const auto& c : cases)
            expected.push_back(Read(alone, c.root, c.key, c.key.contains(u"Vendor") ? "Language" : "", c.view));
    }
    // The 32-bit lookup finds the key read ahead, so the comparison covers it.
    ASSERT_EQ(expected[0], Text(u"Jet"));
    for (int round = 0; round < 10; ++round) {
        const FileRegistry registry(machine, user);
        // Installs this round's registry as the system one and puts the previous one back at the
        // end of the round.
        const ScopedInstall<const registry::Registry*> installed(registry::SetSystemRegistry, &registry);
        std::optional<registry::KeyReadAhead> ahead(std::in_place, RootKey::ClassesRoot, "CLSID\\{jet}",
                                                    KeyView::Registry32);
        // Odd rounds end the read-ahead before the lookups; even rounds keep it alive through
        // them.
        if (round % 2) ahead.reset();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            EXPECT_EQ(Read(registry, c.root, c.key, c.key.contains(u"Vendor") ? "Language" : "", c.view), expected[i])
                << round << " " << c.key.toStdString();
        }
    }
}

} // namespace
