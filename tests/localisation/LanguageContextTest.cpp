// A tool's own language context: the program's code reads the tool's file and column with the
// tool's fonts, while the program's records and its shared language database stay as they were.
#include "FormFixture.h"
#include "LanguageFolder.h"
#include "localisation/FormTranslator.h"
#include "localisation/LanguageLocaliser.h"
#include "localisation/Messages.h"
#include "localisation/ResourceFiles.h"
#include "platform/vcl/StdCtrls.h"
#include "support/TempDir.h"

#include <QFile>

using namespace vcl;
using namespace settings;
using namespace localisation;

namespace {

using testsupport::Null;

// The form's own caption sits in the row whose ControlName equals its FormName. The button's
// caption sits in a row of its own. Each row carries an English and a French text.
const testsupport::FakeTable Strings{"FormStrings",
                                     {{"FormName", ado::DataType::Text},
                                      {"ControlName", ado::DataType::Text},
                                      {"PropertyName", ado::DataType::Text},
                                      {"ENGLISH_US", ado::DataType::LongText},
                                      {"FRENCH", ado::DataType::LongText}},
                                     {{"frmTest", "frmTest", "Caption", "Test", "Essai"},
                                      {"frmTest", "btClose", "Caption", "&Close", "&Fermer"}}};
// Row 2 has NULL for French. Index 5 is not English, so reading it through the context must give
// the English text.
const testsupport::FakeTable Messages{"MessageStrings",
                                      {{"StringID", ado::DataType::LongInteger},
                                       {"ENGLISH_US", ado::DataType::LongText},
                                       {"FRENCH", ado::DataType::LongText}},
                                      {{1, "Hello", "Bonjour"}, {2, "Only English", Null}}};
// There is one resource, "help", with one blob per language column. Extracting it through the
// FRENCH context must write exactly the bytes "french".
const testsupport::FakeTable Resources{"ResourceFiles",
                                       {{"ResourceName", ado::DataType::Text},
                                        {"ENGLISH_US", ado::DataType::LongBinary},
                                        {"FRENCH", ado::DataType::LongBinary}},
                                       {{"help", QByteArray("english"), QByteArray("french")}}};

// Compares only the four application fields that this test must find unchanged after the tool's
// context is gone.
bool SameRecords(const AppSettingsRecord& a, const AppSettingsRecord& b) {
    return a.AppFolder == b.AppFolder && a.AppTitle == b.AppTitle && a.ProductCode == b.ProductCode &&
           a.ProviderName == b.ProviderName;
}

// Compares the language fields that a context also carries: index, column and the three font
// values.
bool SameRecords(const LanguageSettingsRecord& a, const LanguageSettingsRecord& b) {
    return a.LanguageIndex == b.LanguageIndex && a.LanguageColumn == b.LanguageColumn &&
           a.FontCharset == b.FontCharset && a.FontName == b.FontName && a.FontSize == b.FontSize;
}

// The fake provider records every file it is asked to open. It serves these tables whichever file
// is named, so the tool's path elsewhere still finds them.
class LanguageContextTest : public FakeLanguageDatabaseTest {
protected:
    LanguageContextTest() {
        database.Add(Strings);
        database.Add(Messages);
        database.Add(Resources);
    }
};

TEST_F(LanguageContextTest, ToolsContextReachesTheProgramsCodeAndLeavesTheRecords) {
    // Copies are taken before the block, so that the records can be compared once the tool's
    // database has been destroyed.
    const AppSettingsRecord app = AppSettings;
    const LanguageSettingsRecord language = LanguageSettings;
    const QString file = QStringLiteral("/elsewhere/strings of a translator.mdb");
    {
        // The tool's database is built on its own file, with the fake's provider name passed
        // directly rather than read from AppSettings.
        LanguageDatabase tool(file, database.Name());
        // The column FRENCH and index 5 decide which texts are read. Tahoma at size 11 is the font
        // the form is checked for below.
        const LanguageContext context{&tool, QStringLiteral("FRENCH"), 5, 0, QStringLiteral("Tahoma"), 11};

        TfrmTest form(nullptr);
        TButton* button = Control<TButton>(&form, "btClose");
        // Translation reads the FormStrings rows of frmTest from the tool's database and applies
        // the context's font to the form.
        TranslateForm(context, &form, true);
        EXPECT_EQ(form.Caption(), "Essai");
        EXPECT_EQ(button->Caption(), "&Fermer");
        EXPECT_EQ(form.Font()->Name(), "Tahoma");
        EXPECT_EQ(form.Font()->Size(), 11);

        EXPECT_EQ(GetMessageString(context, 1), "Bonjour");
        EXPECT_EQ(GetMessageString(context, 2), "Only English"); // index 5 falls back to English
        // A localiser built on the context must give the same text as the free function given that
        // context.
        LanguageLocaliser localiser(context);
        EXPECT_EQ(localiser.MessageText(1), "Bonjour");

        const testsupport::TempDir out("orvane-context");
        const QString destination = QString::fromStdString((out.Path() / "help.chm").string());
        // The FRENCH blob of "help" is written to the destination file, which is then read back
        // byte for byte.
        ExtractResourceFile(context, "help", destination);
        QFile written(destination);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), "french");

        // Every read went to the tool's file, the shared objects of the program were never made.
        EXPECT_FALSE(database.Opens().isEmpty());
        // Every open names the tool's file. Together with the non-empty check above, this shows
        // that languages.mdb in the program's folder was never opened.
        for (const QString& opened : database.Opens())
            EXPECT_EQ(opened, file);
        // Absent means none of the reads above created the program's shared connection or query.
        EXPECT_EQ(CurrentLanguageDatabaseState(), LanguageDatabaseState::Absent);
    }
    // By now the tool's database has gone out of scope. The global records must still equal the
    // copies taken at the start.
    EXPECT_TRUE(SameRecords(AppSettings, app));
    EXPECT_TRUE(SameRecords(LanguageSettings, language));

    // The program's own reads still follow its records: languages.mdb in its folder, in English.
    const qsizetype before = database.Opens().size();
    // Without a context the read goes through the shared database. It adds exactly one open, made
    // from AppSettings.
    EXPECT_EQ(GetMessageString(1), "Hello");
    ASSERT_EQ(database.Opens().size(), before + 1);
    EXPECT_EQ(database.Opens().back(), AppSettings.AppFolder + "languages.mdb");
}

} // namespace
