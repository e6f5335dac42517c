// The localiser the program installs, end to end: a grid pack dialog takes its texts and its
// notice from the language database, with the statements the translator and the lookup issue.
#include "localisation/LanguageLocaliser.h"
#include "LanguageFolder.h"
#include "platform/packs/wwLocateDlg.h"
#include "support/LogCapture.h"
#include "support/MessageBoxRecorder.h"

#include "base/ScopedInstall.h"
#include <QGuiApplication>

#include <QRegularExpression>

using namespace vcl;
using namespace settings;
using namespace packs;
using namespace localisation;

namespace {

using jet::ColumnType;

// The member installed is declared after localiser, so it is constructed after it and destroyed
// before it; it never holds a localiser that no longer exists.
class LanguageLocaliserTest : public LanguageFolderTest {
protected:
    LanguageLocaliser localiser;
    const ScopedInstall<TLocaliser*> installed{InstallLocaliser, &localiser};
};

TEST_F(LanguageLocaliserTest, LocateDialogTakesItsTextsAndNoticeFromTheDatabase) {
    const jet::ColumnDef english{u"ENGLISH_US", ColumnType::LongText};
    const jet::ColumnDef french{u"FRENCH", ColumnType::LongText};
    // The file is really written. NextButton's French text and notice 209's French text are empty,
    // and CloseButton has no row at all, so the three ways a text can be missing are all covered.
    WriteDatabase(
        {{u"FormStrings",
          {{u"FormName", ColumnType::Text},
           {u"ControlName", ColumnType::Text},
           {u"PropertyName", ColumnType::Text},
           english,
           french},
          {{u"wwLocateDlg", u"wwLocateDlg", u"Caption", u"Locate Field Value", u"Rechercher une valeur"},
           {u"wwLocateDlg", u"FirstButton", u"Caption", u"Fi&rst", u"&Premier"},
           {u"wwLocateDlg", u"MatchTypeGroup", u"Items1", u"Partial match at beginning", u"Au début"},
           {u"wwLocateDlg", u"NextButton", u"Caption", u"&Next", u""}}},
         {u"MessageStrings",
          {{u"StringID", ColumnType::LongInteger}, english, french},
          {{208, u"No match", u"Aucune correspondance"}, {209, u"No more matches", u""}}}});
    // Index 5 is not English, so an empty French text falls back to the English one, as the checks
    // on NextButton and the second notice show.
    LanguageSettings.LanguageIndex = 5;
    LanguageSettings.LanguageColumn = "FRENCH";
    // The dataset holds one record, Smith, in Name. Searching for Miller finds nothing, so both
    // First and Next end in a notice.
    TDataSet customers(nullptr);
    auto* name = new TStringField(&customers);
    name->SetFieldName("Name");
    name->SetDataSet(&customers);
    customers.Open();
    customers.AppendRecord({"Smith"});
    TDataSource source(nullptr);
    source.SetDataSet(&customers);

    // SQL debug output is captured so that the statements issued can be compared exactly at the
    // end.
    testsupport::LogCapture log("orvane.sql.debug=true");
    testsupport::MessageBoxRecorder recorder;
    TwwLocateDlg dialog(nullptr);
    dialog.SetDataSource(&source);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Rechercher une valeur");
    EXPECT_EQ(dialog.FirstButton->text().toStdString(), "&Premier");
    // The row keyed Items1 supplies the text of the group's button at index 1.
    EXPECT_EQ(dialog.MatchTypeGroup->Buttons(1)->text().toStdString(), "Au début");
    EXPECT_EQ(dialog.NextButton->text().toStdString(), "&Next");  // the English text for an empty one
    EXPECT_EQ(dialog.CloseButton->text().toStdString(), "Close"); // no row: the designer's

    dialog.FieldValueEdit->SetText("Miller");
    // First finds no match and shows notice 208. Next then shows 209, as the logged statements
    // confirm.
    dialog.FirstButton->Click();
    dialog.NextButton->Click();
    ASSERT_EQ(recorder.boxes.size(), 2u);
    // The first box is an information box with only OK, carrying the French text and titled with
    // the application's display name.
    EXPECT_EQ(
        recorder.boxes[0],
        (testsupport::ShownBox{
            mtInformation, "Aucune correspondance", {mbOK}, QGuiApplication::applicationDisplayName()}));
    EXPECT_EQ(recorder.boxes[1].Text.toStdString(), "No more matches");
    // Exactly three selects are issued: one FormStrings read fetching every row of the form at
    // once, then one read per notice, naming the language column before ENGLISH_US.
    EXPECT_EQ(log.Of("orvane.sql").filter(QRegularExpression("^select")),
              (QStringList{"select ControlName, PropertyName, ENGLISH_US, FRENCH from FormStrings where "
                           "FormName='wwLocateDlg'",
                           "select FRENCH, ENGLISH_US from MessageStrings where StringID=208",
                           "select FRENCH, ENGLISH_US from MessageStrings where StringID=209"}));
}

} // namespace
