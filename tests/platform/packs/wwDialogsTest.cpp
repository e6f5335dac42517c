// The grid pack's locate and filter dialogs over a small data set, driven as a user would: what
// they find and filter, the notices they show, and the texts they take from the installed
// localiser (a table here).
#include "platform/packs/wwDialogs.h"
#include "platform/packs/wwFilterDlg.h"
#include "platform/packs/wwLocateDlg.h"

#include "support/FakeLocaliser.h"
#include "support/MessageBoxRecorder.h"
#include "support/QtPrinters.h"
#include "support/ShowModalFake.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace vcl;
using namespace packs;

// Formats criteria as gtest's PrintTo overloads do, so a failed comparison of TwwFieldInfo shows
// the field name, the quoted value and the match type number. It adds ", case sensitive" only when
// CaseSensitive is set.
[[maybe_unused]] static void PrintTo(const TwwFieldInfo& info, std::ostream* os) {
    *os << "{" << info.FieldName.toStdString() << ", \"" << info.SearchValue.toStdString() << "\", match "
        << info.MatchType << (info.CaseSensitive ? ", case sensitive}" : "}");
}

namespace {

using Box = testsupport::ShownBox;

// Under the application's title, as every MessageDlg box.
Box Information(const QString& text) {
    // Builds the expected record of an information notice with a single OK button. Tests compare
    // the recorder's whole list of boxes against lists of these, so an extra, missing or
    // differently typed box fails the comparison.
    return {mtInformation, text, {mbOK}, QGuiApplication::applicationDisplayName()};
}

// The localiser's texts for the three notice ids. Being French, they are told apart from the
// English designer texts the dialogs keep where the table has no row.
const QString NoSearchedFields = "Aucun critère de recherche";
const QString NoMatch = "Aucune correspondance";
const QString NoNextMatch = "Plus aucune correspondance";

// Each test gets a fresh fixture. SetUp installs the table localiser, builds a five-record
// Customers data set with ID, Name and City fields, and points Source at it. The dialog helpers
// bind new dialogs to Source.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Rows are form, component, property and text; "Items1" and "Items2" address the radio
        // group's buttons by index. Some texts deliberately have no row (the locate value label,
        // its second radio button, Close, the All tab), so TranslatedWhenCreated can check they
        // keep their designer texts.
        localiser.emplace(
            std::vector<testsupport::FormText>{
                {"wwLocateDlg", "wwLocateDlg", "Caption", "Rechercher une valeur"},
                {"wwLocateDlg", "FieldNameLabel", "Caption", "Nom du &champ :"},
                {"wwLocateDlg", "MatchTypeGroup", "Caption", "Type de correspondance"},
                {"wwLocateDlg", "MatchTypeGroup", "Items1", "Au début"},
                {"wwLocateDlg", "FirstButton", "Caption", "&Premier"},
                {"wwLocateDlg", "NextButton", "Caption", "&Suivant"},
                {"wwFilterDlg", "wwFilterDlg", "Caption", "Filtre"},
                {"wwFilterDlg", "tsSearched", "Caption", "&Recherchés"},
                {"wwFilterDlg", "ViewButton", "Caption", "Voir le ré&sumé"},
                {"wwFilterDlg", "MatchTypeGroup", "Items1", "Au début"},
                {"wwFilterDlg", "MatchTypeGroup", "Items2", "N'importe où"},
                {"wwFilterDlg", "CaseSensitiveCheckBox", "Caption", "Respecter la c&asse"},
            },
            std::map<std::uint32_t, QString>{{MessageNoSearchedFields, NoSearchedFields},
                                             {MessageNoMatch, NoMatch},
                                             {MessageNoNextMatch, NoNextMatch}});

        // The fields are created with Customers as their owner argument. The fixture keeps only
        // raw pointers and deletes none of them.
        ID = new TIntegerField(Customers.get());
        ID->SetFieldName("ID");
        ID->SetDataSet(Customers.get());
        Name = new TStringField(Customers.get());
        Name->SetFieldName("Name");
        // The dialogs list fields by display label, so Name appears as "Surname". Enter looks the
        // label up, and the filter summary prints "Surname".
        Name->SetDisplayLabel("Surname");
        Name->SetDataSet(Customers.get());
        City = new TStringField(Customers.get());
        City->SetFieldName("City");
        City->SetDataSet(Customers.get());
        // RecNo follows the order appended, 1 to 5. Names differ by case and position of "smith",
        // and three cities (Berlin, Bern, Bergen) start with "Ber", so each match type and the
        // case check give different record sets.
        Customers->Open();
        Customers->AppendRecord({1, "Smith", "Berlin"});
        Customers->AppendRecord({2, "smithers", "Paris"});
        Customers->AppendRecord({3, "Jones", "Bern"});
        Customers->AppendRecord({4, "SMITH", "Oslo"});
        Customers->AppendRecord({5, "Blacksmith", "Bergen"});
        // The cursor starts on record 1; the locate test moves it to 3 before searching.
        Customers->First();
        Source->SetDataSet(Customers.get());
    }

    // A parentless dialog bound to Source. The unique_ptr deletes it when the test or the trigger
    // lambda ends.
    std::unique_ptr<TwwLocateDlg> LocateDlg() {
        auto dialog = std::make_unique<TwwLocateDlg>(nullptr);
        dialog->SetDataSource(Source.get());
        return dialog;
    }
    std::unique_ptr<TwwFilterDlg> FilterDlg() {
        auto dialog = std::make_unique<TwwFilterDlg>(nullptr);
        dialog->SetDataSource(Source.get());
        return dialog;
    }

    // The user's criteria in the locate dialog.
    void Enter(TwwLocateDlg& dialog, const TwwFieldInfo& criteria) {
        // The combo box lists display labels, not field names, so the field's label is searched.
        // For example, "Name" is found as "Surname".
        dialog.FieldNameComboBox->SetItemIndex(
            dialog.FieldNameComboBox->findText(Customers->FieldByName(criteria.FieldName)->DisplayLabel()));
        dialog.FieldValueEdit->SetText(criteria.SearchValue);
        // click() rather than a direct index, so the group reacts as it would to the user.
        dialog.MatchTypeGroup->Buttons(criteria.MatchType)->click();
        dialog.CaseSensitiveCheckBox->SetChecked(criteria.CaseSensitive);
    }
    // The user's criteria for one field in the filter dialog: the field chosen on the page shown.
    void Enter(TwwFilterDlg& dialog, const TwwFieldInfo& criteria) {
        // The field is picked from the list on the page shown: the All page lists every field, the
        // searched page only those with criteria.
        TListBox* list = dialog.FieldTabSet->ActivePage() == dialog.tsAll ? dialog.AllFieldsListBox
                                                                          : dialog.SearchedFieldsListBox;
        const QString label = Customers->FieldByName(criteria.FieldName)->DisplayLabel();
        // QList::value(0) yields null when no row carries the label, instead of indexing out of
        // range.
        list->setCurrentItem(list->findItems(label, Qt::MatchExactly).value(0));
        dialog.SearchValueEdit->SetText(criteria.SearchValue);
        dialog.MatchTypeGroup->Buttons(criteria.MatchType)->click();
        dialog.CaseSensitiveCheckBox->SetChecked(criteria.CaseSensitive);
    }
    // A click on the tab of the other page.
    static void ClickTab(TwwFilterDlg& dialog, TTabSheet* page) {
        // The tab bar's index is set, not the page, so the dialog's own handling of a tab change
        // runs. That handling can refuse the change and put the tab back, as the tests without
        // criteria show.
        dialog.FieldTabSet->tabBar()->setCurrentIndex(page->PageIndex());
    }

    // Walks RecNo from 1 to RecordCount and reads Name from each. After a filter, only records
    // that pass are counted, in their order, so the list shows what the filter kept.
    QStringList VisibleNames() const {
        QStringList names;
        for (int recNo = 1; recNo <= Customers->RecordCount(); ++recNo)
            names << Customers->FieldValue(recNo, Name).toString();
        return names;
    }

    // Optional so that a test can reset it and run the dialogs with no localiser installed.
    std::optional<testsupport::FakeLocaliser> localiser;
    testsupport::MessageBoxRecorder recorder;
    // Refers into recorder, which must be declared, and so constructed, before this reference.
    std::vector<Box>& boxes = recorder.boxes;
    // Declared before Source, so Source is destroyed first, while the data set it points at still
    // exists.
    std::unique_ptr<TDataSet> Customers = std::make_unique<TDataSet>(nullptr);
    std::unique_ptr<TDataSource> Source = std::make_unique<TDataSource>(nullptr);
    TField* ID = nullptr;
    TField* Name = nullptr;
    TField* City = nullptr;
};

TEST_F(DialogsTest, TranslatedWhenCreated) {
    const auto locate = LocateDlg();
    const auto filter = FilterDlg();
    struct Case {
        const char* what;
        QString shown;
        QString expected;
    };
    // Rows "without a row" expect English texts: the table has nothing for them, so the designer's
    // text stays. "filter's own radio rows" checks that the filter form's Items2 row is applied,
    // while the locate form's Buttons(2) stays English.
    const Case cases[] = {
        {"locate title", locate->windowTitle(), "Rechercher une valeur"},
        {"label", locate->FieldNameLabel->text(), "Nom du &champ :"},
        {"label without a row", locate->FieldValueLabel->text(), "Field &value:"},
        {"radio group title", locate->MatchTypeGroup->title(), "Type de correspondance"},
        {"radio button with a row", locate->MatchTypeGroup->Buttons(1)->text(), "Au début"},
        {"radio button without a row", locate->MatchTypeGroup->Buttons(2)->text(), "Partial match anywhere"},
        {"first button", locate->FirstButton->text(), "&Premier"},
        {"next button", locate->NextButton->text(), "&Suivant"},
        {"close button without a row", locate->CloseButton->text(), "Close"},
        {"filter title", filter->windowTitle(), "Filtre"},
        {"tab without a row", filter->FieldTabSet->tabText(filter->tsAll->PageIndex()), "&All"},
        {"tab", filter->FieldTabSet->tabText(filter->tsSearched->PageIndex()), "&Recherchés"},
        {"view button", filter->ViewButton->text(), "Voir le ré&sumé"},
        {"filter's own radio rows", filter->MatchTypeGroup->Buttons(2)->text(), "N'importe où"},
        {"check box", filter->CaseSensitiveCheckBox->text(), "Respecter la c&asse"},
    };
    // Each mismatch names its row through c.what.
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, c.expected) << c.what;
    // Each once, when created; no notice is looked up.
    EXPECT_EQ(localiser->translatedForms, (std::vector<QString>{"wwLocateDlg", "wwFilterDlg"}));
    // Creating dialogs shows no notice, so no message id is asked for.
    EXPECT_TRUE(localiser->askedNotices.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogsTest, LocateDialogMovesToEachMatchAndSaysWhenThereIsNone) {
    struct Case {
        const char* what;
        TwwFieldInfo criteria;
        std::vector<int> found; // RecNo after "Fi&rst", then after each "&Next"; 0 for no match
    };
    // Traced from record 3. "beginning, any case": First finds 1 (Smith), Next 2 (smithers), Next
    // 4 (SMITH), and the next Next finds nothing. "anywhere, case counts" with "smith" finds 2
    // (smithers), then 5 (Blacksmith). "03" matches ID 3 because the value is compared as the
    // field holds it, while "three" matches no integer.
    const Case cases[] = {
        {"exact, any case", {"Name", "smith", mtExactMatch, false}, {1, 4, 0}},
        {"exact, case counts", {"Name", "smith", mtExactMatch, true}, {0}},
        {"exact, case as written", {"Name", "SMITH", mtExactMatch, true}, {4, 0}},
        {"beginning, any case", {"Name", "smith", mtPartialMatchStart, false}, {1, 2, 4, 0}},
        {"beginning, case counts", {"Name", "smith", mtPartialMatchStart, true}, {2, 0}},
        {"anywhere, any case", {"Name", "SMITH", mtPartialMatchAny, false}, {1, 2, 4, 5, 0}},
        {"anywhere, case counts", {"Name", "smith", mtPartialMatchAny, true}, {2, 5, 0}},
        {"another field", {"City", "ber", mtPartialMatchStart, false}, {1, 3, 5, 0}},
        {"a number as the field holds it", {"ID", "03", mtExactMatch, false}, {3, 0}},
        {"a value no number field holds", {"ID", "three", mtExactMatch, false}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dialog = LocateDlg();
        Enter(*dialog, c.criteria);
        EXPECT_EQ(dialog->Criteria(), c.criteria);
        // Starting on record 3 shows that First searches from the top. For "another field", Bern
        // is record 3, yet First lands on 1 (Berlin).
        Customers->SetRecNo(3);
        for (std::size_t step = 0; step < c.found.size(); ++step) {
            boxes.clear();
            // Kept so a failed search can be shown to leave the cursor where it was.
            const int before = Customers->RecNo();
            (step == 0 ? dialog->FirstButton : dialog->NextButton)->Click();
            if (c.found[step] > 0) {
                EXPECT_EQ(Customers->RecNo(), c.found[step]) << "step " << step;
                EXPECT_TRUE(boxes.empty()) << "step " << step;
            } else {
                EXPECT_EQ(Customers->RecNo(), before) << "step " << step;
                // A miss on First shows NoMatch; a miss on Next shows NoNextMatch.
                EXPECT_EQ(boxes, std::vector<Box>{Information(step == 0 ? NoMatch : NoNextMatch)})
                    << "step " << step;
            }
        }
    }
}

// The text as the localiser returns it. With none installed a notice's text is empty, as when the
// language database cannot be read: the box shows all the same, and the dialogs open with their
// designer's texts.
TEST_F(DialogsTest, NoticesShowTheLookedUpTextAsReturned) {
    struct Trigger {
        const char* what;
        std::function<void()> run;
        QString notice;
    };
    // Each trigger builds its own dialog, so nothing carries over between triggers or between the
    // two passes.
    const Trigger triggers[] = {
        {"locate: no first match",
         [&] {
             const auto dialog = LocateDlg();
             Enter(*dialog, {"Name", "Miller", mtExactMatch, false});
             // No name equals "Miller", so First finds nothing and shows a notice.
             dialog->FirstButton->Click();
         },
         NoMatch},
        {"locate: no next match",
         [&] {
             const auto dialog = LocateDlg();
             Enter(*dialog, {"Name", "Jones", mtExactMatch, false});
             dialog->FirstButton->Click();
             // "Jones" occurs once, so First finds record 3 and Next has nothing more.
             dialog->NextButton->Click();
         },
         NoNextMatch},
        {"filter: summary without criteria",
         [&] {
             const auto dialog = FilterDlg();
             // With no criteria entered, the summary is refused with a notice.
             dialog->ViewButton->Click();
         },
         NoSearchedFields},
        {"filter: to the searched page without criteria",
         [&] {
             const auto dialog = FilterDlg();
             ClickTab(*dialog, dialog->tsSearched);
             // The change is refused, and both the active page and the tab bar's index are back on
             // the All page.
             EXPECT_EQ(dialog->FieldTabSet->ActivePage(), dialog->tsAll);
             EXPECT_EQ(dialog->FieldTabSet->tabBar()->currentIndex(), dialog->tsAll->PageIndex());
         },
         NoSearchedFields},
    };
    // The first pass runs with the table, the second after it is removed. The reset lasts for the
    // rest of the test, which is what the last two checks rely on.
    for (const bool present : {true, false}) {
        if (!present) localiser.reset();
        for (const Trigger& t : triggers) {
            SCOPED_TRACE(std::string(t.what) + (present ? "" : ", no localiser"));
            boxes.clear();
            t.run();
            // Without a localiser the notice still shows, with empty text, as an information box.
            EXPECT_EQ(boxes, std::vector<Box>{Information(present ? t.notice : QString())});
        }
    }
    // Designer English, since no localiser translates the new dialogs.
    EXPECT_EQ(LocateDlg()->windowTitle(), "Locate Field Value");
    EXPECT_EQ(FilterDlg()->ViewButton->text(), "View Su&mmary");
}

TEST_F(DialogsTest, LocateComponentSearchesWithItsValue) {
    struct Case {
        const char* what;
        bool next;
        QString value;
        bool showMessages;
        int from;
        bool found;
        int recNo; // afterwards
    };
    const Case cases[] = {
        {"first, found", false, "Jones", true, 1, true, 3},
        {"first, from the top", false, "smith", true, 4, true, 1},
        {"first, none", false, "Miller", true, 2, false, 2},
        {"first, none, quietly", false, "Miller", false, 2, false, 2},
        {"next, found", true, "smith", true, 1, true, 4},
        {"next, none after this one", true, "smith", true, 4, false, 4},
        {"next, none, quietly", true, "smith", false, 4, false, 4},
    };
    // While this fake lives, a dialog shown modally runs the handler instead. Here any dialog at
    // all fails the test, because a set value must search without one.
    const testsupport::ShowModalFake modal([](TwwDialogForm&) { ADD_FAILURE() << "a dialog opened"; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        Customers->SetRecNo(c.from);
        // A component rather than a form. Set values go straight to the search, with no match type
        // given. The cases imply the default: "next, found" from record 1 skips smithers and lands
        // on 4, so "smith" is matched whole and regardless of case.
        TwwLocateDialog locate(nullptr);
        locate.SetDataSource(Source.get());
        locate.SetSearchField("Name");
        locate.SetFieldValue(c.value);
        locate.SetShowMessages(c.showMessages);
        // The result is true only when a match was found, and a miss leaves the cursor on its
        // starting record.
        EXPECT_EQ(c.next ? locate.FindNext() : locate.FindFirst(), c.found);
        EXPECT_EQ(Customers->RecNo(), c.recNo);
        // Both searches say that no further match was found.
        EXPECT_EQ(boxes, !c.found && c.showMessages ? std::vector<Box>{Information(NoNextMatch)}
                                                    : std::vector<Box>{});
    }
}

TEST_F(DialogsTest, LocateComponentWithoutValueOpensTheDialog) {
    struct Case {
        const char* what;
        std::function<bool(TwwLocateDialog&)> call;
        bool nextIsDefault;
    };
    // FindNext opens the dialog with Next as its default button; FindFirst and Execute make First
    // the default.
    const Case cases[] = {
        {"FindFirst", [](TwwLocateDialog& l) { return l.FindFirst(); }, false},
        {"FindNext", [](TwwLocateDialog& l) { return l.FindNext(); }, true},
        {"Execute", [](TwwLocateDialog& l) { return l.Execute(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        Customers->First();
        TwwLocateDialog locate(nullptr);
        locate.SetDataSource(Source.get());
        locate.SetSearchField("City");
        locate.SetMatchType(mtPartialMatchStart);
        int opened = 0;
        // The handler drives the dialog as the user would. It checks that the component's settings
        // arrive as criteria, types "Os", presses First (which reaches record 4, Oslo) and closes.
        const testsupport::ShowModalFake modal([&](TwwDialogForm& form) {
            ++opened;
            auto* dialog = qobject_cast<TwwLocateDlg*>(&form);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Rechercher une valeur");
            EXPECT_EQ(dialog->FirstButton->Default(), !c.nextIsDefault);
            EXPECT_EQ(dialog->NextButton->Default(), c.nextIsDefault);
            EXPECT_EQ(dialog->Criteria(), (TwwFieldInfo{"City", "", mtPartialMatchStart, false}));
            dialog->FieldValueEdit->SetText("Os");
            dialog->FirstButton->Click();
            dialog->CloseButton->Click();
        });
        // True because the search made inside the dialog found a record.
        EXPECT_TRUE(c.call(locate));
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Customers->RecNo(), 4);
        // What the user searched for is the component's next search.
        EXPECT_EQ(locate.FieldValue(), "Os");
    }
    // A caption set on the component becomes the dialog's title. The handler presses nothing, so
    // Execute returns false.
    TwwLocateDialog named(nullptr);
    named.SetDataSource(Source.get());
    named.SetCaption("Find a customer");
    const testsupport::ShowModalFake modal(
        [](TwwDialogForm& form) { EXPECT_EQ(form.windowTitle(), "Find a customer"); });
    EXPECT_FALSE(named.Execute());
}

TEST_F(DialogsTest, ComponentsWithoutAnActiveDataSetWarnInThePacksOwnWords) {
    // The pack's own English text: no localiser row is involved.
    const Box warning{mtWarning,
                      "DataSource does not refer to an active table!",
                      {mbOK},
                      QGuiApplication::applicationDisplayName()};
    TDataSource empty(nullptr);
    struct State {
        const char* what;
        TDataSource* source;
        bool open;
    };
    // Three ways of lacking an active data set: no source, a source without a data set, and the
    // data set closed.
    const State states[] = {
        {"no data source", nullptr, true}, {"no data set", &empty, true}, {"closed", Source.get(), false}};
    struct Operation {
        const char* what;
        std::function<bool(TDataSource*)> run;
    };
    const Operation operations[] = {
        {"FindFirst with a value",
         [](TDataSource* s) {
             TwwLocateDialog l(nullptr);
             l.SetDataSource(s);
             l.SetFieldValue("Smith");
             return l.FindFirst();
         }},
        {"FindNext without a value",
         [](TDataSource* s) {
             TwwLocateDialog l(nullptr);
             l.SetDataSource(s);
             return l.FindNext();
         }},
        {"locate Execute",
         [](TDataSource* s) {
             TwwLocateDialog l(nullptr);
             l.SetDataSource(s);
             return l.Execute();
         }},
        {"filter Execute",
         [](TDataSource* s) {
             TwwFilterDialog f(nullptr);
             f.SetDataSource(s);
             return f.Execute();
         }},
    };
    const testsupport::ShowModalFake modal([](TwwDialogForm&) { ADD_FAILURE() << "a dialog opened"; });
    for (const State& s : states) {
        // Re-applied for each state, so only "closed" runs with Customers inactive.
        Customers->SetActive(s.open);
        for (const Operation& o : operations) {
            SCOPED_TRACE(std::string(s.what) + ", " + o.what);
            boxes.clear();
            // Every operation returns false and shows exactly one warning, without opening a
            // dialog.
            EXPECT_FALSE(o.run(s.source));
            EXPECT_EQ(boxes, std::vector<Box>{warning});
        }
    }
}

TEST_F(DialogsTest, FilterDialogSummarisesCriteriaAndListsTheSearchedFields) {
    const auto dialog = FilterDlg();
    // The first field is current when the dialog opens.
    EXPECT_EQ(dialog->CurrentField(), "ID");
    Enter(*dialog, {"Name", "smith", mtPartialMatchStart, false});
    // Entering a second field moves the selection, and the first field's criteria are kept as
    // searched.
    Enter(*dialog, {"City", "er", mtPartialMatchAny, true}); // takes the surname's criteria over
    dialog->ViewButton->Click();
    // One line per searched field, in the order entered: the display label, the quoted value, then
    // the translated match type and, when set, the check box caption without its accelerator mark.
    EXPECT_EQ(boxes, std::vector<Box>{Information("Surname: \"smith\" (Au début)\n"
                                                  "City: \"er\" (N'importe où, Respecter la casse)")});
    // A doubled mark is a '&' of the text, and stays one.
    boxes.clear();
    // A single '&' marks an accelerator and is dropped from the summary; "&&" shows as one '&'.
    dialog->CaseSensitiveCheckBox->SetCaption("Match &&case && &width");
    dialog->ViewButton->Click();
    EXPECT_EQ(boxes, std::vector<Box>{Information("Surname: \"smith\" (Au début)\n"
                                                  "City: \"er\" (N'importe où, Match &case & width)")});

    boxes.clear();
    // With criteria kept, the searched page opens without a notice.
    ClickTab(*dialog, dialog->tsSearched);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialog->FieldTabSet->ActivePage(), dialog->tsSearched);
    ASSERT_EQ(dialog->SearchedFieldsListBox->Items()->Count(), 2);
    EXPECT_EQ(dialog->SearchedFieldsListBox->Items()->Strings(0), "Surname");
    EXPECT_EQ(dialog->SearchedFieldsListBox->Items()->Strings(1), "City");
    // The selection is on City, the field last entered.
    EXPECT_EQ(dialog->SearchedFieldsListBox->currentRow(), 1);

    // Choosing a field shows its criteria; emptying its value drops it from the searched ones.
    dialog->SearchedFieldsListBox->setCurrentRow(0);
    EXPECT_EQ(dialog->SearchValueEdit->Text(), "smith");
    EXPECT_EQ(dialog->MatchTypeGroup->ItemIndex(), mtPartialMatchStart);
    EXPECT_FALSE(dialog->CaseSensitiveCheckBox->Checked());
    // Emptying the value and leaving the page is what drops Surname; the check at 440 shows the
    // result.
    dialog->SearchValueEdit->SetText("");
    ClickTab(*dialog, dialog->tsAll);
    EXPECT_EQ(dialog->FieldTabSet->ActivePage(), dialog->tsAll);
    EXPECT_EQ(dialog->FieldInfo(), (std::vector<TwwFieldInfo>{{"City", "er", mtPartialMatchAny, true}}));
    EXPECT_EQ(dialog->SearchedFieldsListBox->Items()->Count(), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogsTest, FilterDialogKeepsAFieldWhoseValueItCannotHold) {
    const auto dialog = FilterDlg();
    // An integer field cannot hold "three" as an exact value.
    Enter(*dialog, {"ID", "three", mtExactMatch, false});
    ClickTab(*dialog, dialog->tsSearched);
    // The tab change is refused, and the page stays on All.
    EXPECT_EQ(dialog->FieldTabSet->ActivePage(), dialog->tsAll);
    dialog->ViewButton->Click();
    // Moving to another field is refused too: the selection returns to ID at row 0.
    dialog->AllFieldsListBox->setCurrentRow(1);
    EXPECT_EQ(dialog->CurrentField(), "ID");
    EXPECT_EQ(dialog->AllFieldsListBox->currentRow(), 0);
    dialog->OKButton->Click();
    // OK does not close the dialog: the modal result stays mrNone.
    EXPECT_EQ(dialog->ModalResult(), mrNone);
    // Refused without a notice: neither 207 nor a summary.
    EXPECT_TRUE(boxes.empty());
    // The refused criteria are not kept as searched.
    EXPECT_TRUE(dialog->FieldInfo().empty());

    dialog->MatchTypeGroup->Buttons(mtPartialMatchAny)->click(); // a text can be looked for anywhere
    ClickTab(*dialog, dialog->tsSearched);
    // Once the match type is "anywhere", the same value is accepted and the page changes.
    EXPECT_EQ(dialog->FieldTabSet->ActivePage(), dialog->tsSearched);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogsTest, FilterComponentFiltersOnOkOnly) {
    TwwFilterDialog filter(nullptr);
    filter.SetDataSource(Source.get());
    struct Case {
        const char* what;
        std::vector<TwwFieldInfo> entered;
        // A pointer to the button member, so each case can name OK or Cancel and the handler can
        // press it on whichever dialog is shown.
        TButton* TwwFilterDlg::*button;
        QStringList visible;
    };
    // "all criteria count": Name containing smith in any case gives records 1, 2, 4, 5; City
    // starting with "Ber" with case counting gives 1, 3, 5. Both must hold, leaving Smith and
    // Blacksmith. "cancelled again" leaves the "a number" filter in force, so only SMITH shows.
    const Case cases[] = {
        {"cancelled",
         {{"Name", "Jones", mtExactMatch, false}},
         &TwwFilterDlg::CancelButton,
         {"Smith", "smithers", "Jones", "SMITH", "Blacksmith"}},
        {"one field",
         {{"Name", "smith", mtPartialMatchStart, false}},
         &TwwFilterDlg::OKButton,
         {"Smith", "smithers", "SMITH"}},
        {"all criteria count",
         {{"Name", "smith", mtPartialMatchAny, false}, {"City", "Ber", mtPartialMatchStart, true}},
         &TwwFilterDlg::OKButton,
         {"Smith", "Blacksmith"}},
        {"a number", {{"ID", "4", mtExactMatch, false}}, &TwwFilterDlg::OKButton, {"SMITH"}},
        {"cancelled again", {{"ID", "1", mtExactMatch, false}}, &TwwFilterDlg::CancelButton, {"SMITH"}},
    };
    // The criteria applied by the last OK, which the next dialog should start from.
    std::vector<TwwFieldInfo> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::ShowModalFake modal([&](TwwDialogForm& form) {
            auto* dialog = qobject_cast<TwwFilterDlg*>(&form);
            ASSERT_NE(dialog, nullptr);
            // The dialog starts from the criteria applied last.
            EXPECT_EQ(dialog->FieldInfo(), kept);
            // Each kept field is emptied first, so the case's own entries are the only criteria
            // when its button is pressed.
            for (const TwwFieldInfo& info : kept)
                Enter(*dialog, {info.FieldName, "", mtExactMatch, false});
            for (const TwwFieldInfo& info : c.entered)
                Enter(*dialog, info);
            (dialog->*c.button)->Click();
        });
        // Execute is expected to return true only for OK.
        const bool ok = c.button == &TwwFilterDlg::OKButton;
        EXPECT_EQ(filter.Execute(), ok);
        if (ok) kept = c.entered;
        EXPECT_EQ(filter.FieldInfo(), kept);
        // The data set is filtered exactly when criteria are kept; after a Cancel, the previous
        // filter stays in force.
        EXPECT_EQ(Customers->Filtered(), !kept.empty());
        EXPECT_EQ(VisibleNames(), c.visible);
    }
    // An empty set of criteria applied directly, without a dialog, turns filtering off, and all
    // five records show again.
    filter.SetFieldInfo({});
    filter.ApplyFilter();
    EXPECT_FALSE(Customers->Filtered());
    EXPECT_EQ(VisibleNames().size(), 5);
    EXPECT_TRUE(boxes.empty());
}

// Without the handler the dialog runs its own modal loop until a button or the window ends it.
TEST_F(DialogsTest, ModalLoopEndsWithTheResultGiven) {
    struct Case {
        const char* what;
        std::function<void(TwwFilterDlg&)> act;
        int result;
    };
    // Closing the window and pressing Escape both end the loop with mrCancel, as the Cancel button
    // does.
    const Case cases[] = {
        {"OK", [](TwwFilterDlg& d) { d.OKButton->Click(); }, mrOk},
        {"Cancel", [](TwwFilterDlg& d) { d.CancelButton->Click(); }, mrCancel},
        {"window closed", [](TwwFilterDlg& d) { d.close(); }, mrCancel},
        {"Escape",
         [](TwwFilterDlg& d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         },
         mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dialog = FilterDlg();
        // A zero-delay timer fires once ShowModal's loop is running, so the action happens inside
        // the loop. Its context is the dialog, so the timer is dropped if the dialog is gone
        // first.
        QTimer::singleShot(0, dialog.get(), [&] { c.act(*dialog); });
        EXPECT_EQ(dialog->ShowModal(), c.result);
        // Ending the loop also hides the dialog.
        EXPECT_FALSE(dialog->isVisible());
    }
}

} // namespace
