// The in-memory data set: navigation, editing, typed fields, filter, search, and the table model
// that grids show it through.
#include "platform/vcl/DB.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDate>

#include <functional>
#include <memory>

using namespace vcl;

namespace {

// Customers: ID (numbered on posting), Name (at most 10 characters), Member, Born, Balance.
class DataSetTest : public ::testing::Test {
protected:
    // The fields are added before Open; the four records then get IDs 1 to 4 as they are posted.
    void SetUp() override {
        Customers = new TDataSet(&owner);
        Customers->SetName("Customers");
        AddField(new TAutoIncField(&owner), "ID");
        auto* name = new TStringField(&owner);
        // Longer values are cut to 10 characters: "Dora Marianne" is stored as "Dora Maria" below.
        name->SetSize(10);
        AddField(name, "Name");
        AddField(new TBooleanField(&owner), "Member");
        AddField(new TDateTimeField(&owner), "Born");
        AddField(new TCurrencyField(&owner), "Balance");
        Customers->Open();
        // The empty first value leaves ID to be numbered on posting; Carl's Member and Born stay
        // null.
        Customers->AppendRecord({{}, "Anna", true, QDate(1980, 5, 1), 12.5});
        Customers->AppendRecord({{}, "bob", false, QDate(1975, 1, 2), 0});
        Customers->AppendRecord({{}, "Bert", true, QDate(1990, 7, 3), -3});
        Customers->AppendRecord({{}, "Carl", {}, {}, 100});
        // Every test starts on Anna, record 1.
        Customers->First();
    }

    // Used only before Open; FieldsAreFoundByNameWithoutCase shows that an open set refuses a new
    // field.
    void AddField(TField* field, const QString& name) {
        field->SetFieldName(name);
        field->SetDataSet(Customers);
    }

    // AsString gives the shown text: "" for null, an ISO date for Born, two decimals for Balance.
    QString Current(const char* field = "Name") const { return Customers->FieldByName(field)->AsString(); }

    // The visible records' values of one field, walked as callers walk a data set.
    QStringList Column(const char* field = "Name") const {
        QStringList values;
        // The walk ends past the last visible record, with Eof true; tests that need a particular
        // current record afterwards move to it again.
        for (Customers->First(); !Customers->Eof(); Customers->Next())
            values << Current(field);
        return values;
    }

    // owner owns the set and every field, so they go with the fixture unless a test deletes them
    // first.
    struct TOwner : TComponent {
        TOwner() : TComponent(&object, nullptr) {}
        QObject object;
    } owner;
    TDataSet* Customers = nullptr;
};

TEST_F(DataSetTest, NavigationMovesAmongTheRecordsAndMarksBothEnds) {
    struct Step {
        const char* what;
        std::function<void()> move;
        int recNo;
        bool bof, eof;
    };
    TDataSet& d = *Customers;
    // Bof is true on the first record and Eof on the last; Next at the end and Prior at the start
    // keep both the record and the flag.
    const Step steps[] = {
        {"opened", [] {}, 1, true, false},
        {"next", [&] { d.Next(); }, 2, false, false},
        {"last", [&] { d.Last(); }, 4, false, true},
        {"next at the end", [&] { d.Next(); }, 4, false, true},
        {"prior", [&] { d.Prior(); }, 3, false, false},
        {"first", [&] { d.First(); }, 1, true, false},
        {"prior at the start", [&] { d.Prior(); }, 1, true, false},
        {"to record 3", [&] { d.SetRecNo(3); }, 3, false, false},
    };
    for (const Step& step : steps) {
        step.move();
        EXPECT_EQ(d.RecNo(), step.recNo) << step.what;
        EXPECT_EQ(d.Bof(), step.bof) << step.what;
        EXPECT_EQ(d.Eof(), step.eof) << step.what;
    }
    EXPECT_EQ(Current(), "Bert");
    EXPECT_EQ(Column(), QStringList({"Anna", "bob", "Bert", "Carl"}));
    EXPECT_EQ(Column("ID"), QStringList({"1", "2", "3", "4"}));
    // Visible records run from 1 to 4, so 0 and 5 are out of range.
    for (int recNo : {0, 5})
        EXPECT_THROW(d.SetRecNo(recNo), EComponentError) << recNo;

    // Closed, it shows nothing and refuses to move; its records wait for it to open again.
    d.Close();
    EXPECT_EQ(d.State(), dsInactive);
    // While closed the set reads 0 records and its fields read null; Open brings back all four,
    // with Anna current.
    EXPECT_EQ(d.RecordCount(), 0);
    EXPECT_TRUE(Customers->FieldByName("Name")->IsNull());
    // Moving, editing and appending all throw while the set is closed.
    const std::function<void()> refused[] = {[&] { d.First(); }, [&] { d.Next(); }, [&] { d.Edit(); },
                                             [&] { d.AppendRecord({}); }};
    for (const auto& move : refused)
        EXPECT_THROW(move(), EComponentError);
    d.Open();
    EXPECT_EQ(d.RecordCount(), 4);
    EXPECT_EQ(Current(), "Anna");

    // An empty set has RecNo 0 with Bof and Eof both true; Next keeps them, and Delete has nothing
    // to remove.
    d.EmptyDataSet();
    EXPECT_EQ(d.RecNo(), 0);
    EXPECT_TRUE(d.Bof() && d.Eof() && d.IsEmpty());
    d.Next();
    EXPECT_TRUE(d.Bof() && d.Eof());
    EXPECT_THROW(d.Delete(), EComponentError);
}

TEST_F(DataSetTest, FieldsAreFoundByNameWithoutCase) {
    EXPECT_EQ(Customers->FieldCount(), 5);
    // Lookup ignores case, and Fields counts from 0, so Name is field 1.
    EXPECT_EQ(Customers->FieldByName("name"), Customers->Fields(1));
    EXPECT_EQ(Customers->Fields(1)->Index(), 1);
    EXPECT_EQ(Customers->FindField("Missing"), nullptr);
    try {
        Customers->FieldByName("Missing");
        ADD_FAILURE() << "no error";
    } catch (const EComponentError& e) {
        // The message names the set, "Customers", then the missing field in quotes.
        EXPECT_STREQ(e.what(), "Customers: Field 'Missing' not found");
    }
    EXPECT_THROW(Customers->Fields(5), EComponentError);

    TField* name = Customers->FieldByName("Name");
    // Until it is set, the label is the field name.
    EXPECT_EQ(name->DisplayLabel(), "Name");
    name->SetDisplayLabel("Customer");
    EXPECT_EQ(name->DisplayLabel(), "Customer");
    name->SetDisplayLabel("");
    EXPECT_EQ(name->DisplayLabel(), ""); // once set, even empty, it is the label

    // "NAME" clashes with Name because names are compared without case.
    EXPECT_THROW(Customers->FieldByName("ID")->SetFieldName("NAME"), EComponentError);
    auto* extra = new TIntegerField(&owner);
    extra->SetFieldName("Extra");
    EXPECT_THROW(extra->SetDataSet(Customers), EComponentError); // the set is open
    Customers->Close();
    // Added while closed, the field has a null value in every existing record after Open, and
    // record 1 is current again.
    extra->SetDataSet(Customers);
    Customers->Open();
    EXPECT_EQ(Customers->FieldCount(), 6);
    EXPECT_TRUE(extra->IsNull()); // the records have room for it
    EXPECT_EQ(Current(), "Anna");

    // A field that goes leaves the set and takes its values with it.
    delete Customers->FieldByName("Member");
    // Born still reads Anna's date after Member goes, so the remaining fields keep their own
    // values.
    EXPECT_EQ(Customers->FieldCount(), 5);
    EXPECT_EQ(Current("Born"), "1980-05-01");
    // extra is still in the set; it refuses the value only because the set is browsing.
    EXPECT_THROW(extra->SetValue(1), EComponentError); // browsing, not editing
    // Deleting the set leaves extra with no data set and reading null.
    delete Customers;
    EXPECT_EQ(extra->DataSet(), nullptr);
    EXPECT_TRUE(extra->IsNull());
}

TEST_F(DataSetTest, EditingInsertingAndDeleting) {
    TDataSet& d = *Customers;
    QStringList events;
    // StateChanged carries no argument, so the handler reads State when the signal arrives;
    // RecordChanged carries the record number.
    QObject::connect(&d, &TDataSet::StateChanged, [&] { events << QString("state %1").arg(d.State()); });
    QObject::connect(&d, &TDataSet::RecordChanged,
                     [&](int recNo) { events << QString("record %1").arg(recNo); });

    EXPECT_THROW(d.Post(), EComponentError);
    d.SetRecNo(2);
    // The new record takes position 2, before bob, and RecordCount counts it at once.
    d.Insert();
    EXPECT_EQ(d.State(), dsInsert);
    EXPECT_EQ(d.RecNo(), 2);
    EXPECT_EQ(d.RecordCount(), 5);
    EXPECT_TRUE(Customers->FieldByName("ID")->IsNull());
    Customers->FieldByName("Name")->SetAsString("Dora Marianne");
    d.Post();
    EXPECT_EQ(d.State(), dsBrowse);
    EXPECT_EQ(Current(), "Dora Maria");
    EXPECT_EQ(Current("ID"), "5");
    // dsInsert prints as 3 and dsBrowse as 1; two RecordChanged signals for record 2 arrive
    // between entering dsInsert and returning to dsBrowse.
    EXPECT_EQ(events, QStringList({"state 3", "record 2", "record 2", "state 1"}));

    // A change is dropped by Cancel and kept by moving on.
    d.Edit();
    Customers->FieldByName("Name")->SetValue("Dot");
    d.Cancel();
    EXPECT_EQ(Current(), "Dora Maria");
    d.Edit();
    Customers->FieldByName("Name")->SetValue("Dot");
    // Moving on with Next posts the pending change and returns to dsBrowse.
    d.Next();
    EXPECT_EQ(d.State(), dsBrowse);
    EXPECT_EQ(Column(), QStringList({"Anna", "Dot", "bob", "Bert", "Carl"}));

    // Cancelling a new record goes back to the record that was current.
    d.SetRecNo(3);
    // Append goes to the end, record 6 after five records; Cancel returns to record 3, not to the
    // end.
    d.Append();
    EXPECT_EQ(d.RecNo(), 6);
    d.Cancel();
    EXPECT_EQ(d.RecNo(), 3);
    EXPECT_EQ(d.RecordCount(), 5);
    // Insert at record 3 followed by Delete removes only the new record, and bob, record 3, is
    // current again.
    d.Insert();
    d.Delete(); // drops the new record
    EXPECT_EQ(d.RecordCount(), 5);
    EXPECT_EQ(Current(), "bob");

    d.Delete();
    EXPECT_EQ(Current(), "Bert"); // the next record takes its place
    d.Last();
    // Delete also ends edit mode: the state is dsBrowse again and Bert, now the last record, is
    // current.
    d.Edit();
    d.Delete(); // the last record, edited or not
    EXPECT_EQ(d.State(), dsBrowse);
    EXPECT_EQ(Current(), "Bert");
    EXPECT_EQ(Column(), QStringList({"Anna", "Dot", "Bert"}));

    // A refused value adds nothing.
    EXPECT_THROW(d.AppendRecord({{}, "Eve", "perhaps"}), EComponentError);
    // Six values for five fields are refused like a bad value; neither failed append changes the
    // count or the state.
    EXPECT_THROW(d.AppendRecord({1, "a", true, {}, 1, "one too many"}), EComponentError);
    EXPECT_EQ(d.RecordCount(), 3);
    EXPECT_EQ(d.State(), dsBrowse);
    d.Edit();
    // A refused value throws but keeps dsEdit, so the caller can still Cancel.
    EXPECT_THROW(Customers->FieldByName("Balance")->SetValue("a lot"), EComponentError);
    EXPECT_EQ(d.State(), dsEdit);
    d.Cancel();

    // Editing an empty set appends.
    d.EmptyDataSet();
    // On an empty set Edit enters dsInsert, and posting numbers the ID from 1 again after
    // EmptyDataSet.
    d.Edit();
    EXPECT_EQ(d.State(), dsInsert);
    d.Post();
    EXPECT_EQ(Current("ID"), "1");
}

// Each kind of field takes what it can hold, as it holds it, and refuses the rest naming itself.
TEST(FieldTest, FieldsConvertTheirValues) {
    using Make = std::function<TField*(TComponent*)>;
    const Make integer = [](TComponent* o) { return new TIntegerField(o); };
    const Make smallint = [](TComponent* o) { return new TSmallintField(o); };
    const Make word = [](TComponent* o) { return new TWordField(o); };
    const Make largeint = [](TComponent* o) { return new TLargeIntField(o); };
    const Make floating = [](TComponent* o) { return new TFloatField(o); };
    const Make currency = [](TComponent* o) { return new TCurrencyField(o); };
    const Make bcd = [](TComponent* o) { return new TBCDField(o); };
    const Make boolean = [](TComponent* o) { return new TBooleanField(o); };
    const Make dateTime = [](TComponent* o) { return new TDateTimeField(o); };
    const Make string = [](TComponent* o) {
        auto* f = new TStringField(o);
        // A size of 5 makes truncation visible with a short value.
        f->SetSize(5);
        return f;
    };
    // With no size set, the wide string keeps 20 of 40 characters while the memo keeps all 300.
    const Make wide = [](TComponent* o) { return new TWideStringField(o); };
    const Make memo = [](TComponent* o) { return new TWideMemoField(o); };
    // Marks a case in which SetValue must throw and leave the field null.
    const QString refused = "(refused)";
    struct Case {
        Make make;
        QVariant value;
        QString shown;
    };
    // Integers trim spaces and take 3.0 but refuse 2.5 and 3000000000; smallint covers -32768 to
    // 32767 and word 0 to 65535; currency shows two decimals, BCD rounds to four (1.23456 to
    // 1.2346), and float drops trailing zeros and refuses a decimal comma; booleans take yes,
    // FALSE and 0; dates take a space or a T between date and time.
    const Case cases[] = {
        {integer, " 42 ", "42"},
        {integer, 3.0, "3"},
        {integer, "", ""},
        {integer, 2.5, refused},
        {integer, "4x", refused},
        {integer, 3000000000.0, refused},
        {smallint, -32768, "-32768"},
        {smallint, 40000, refused},
        {word, 65535, "65535"},
        {word, -1, refused},
        {largeint, "9000000000", "9000000000"},
        {largeint, QDate(2020, 1, 1), refused},
        {floating, "2.50", "2.5"},
        {floating, "2,5", refused},
        {currency, 1234.5, "1234.50"},
        {currency, "-0.1", "-0.10"},
        {bcd, 1.23456, "1.2346"},
        {bcd, "7.50", "7.5"},
        {boolean, "yes", "True"},
        {boolean, "FALSE", "False"},
        {boolean, 0, "False"},
        {boolean, "perhaps", refused},
        {dateTime, QDate(2020, 1, 2), "2020-01-02"},
        {dateTime, "2020-01-02 10:30:05", "2020-01-02 10:30:05"},
        {dateTime, "2020-01-02T10:30:05", "2020-01-02 10:30:05"},
        {dateTime, "2020-13-01", refused},
        {dateTime, 5, refused},
        {string, "abcdefgh", "abcde"},
        {string, 12, "12"},
        {wide, QString(40, QChar(0x416)), QString(20, QChar(0x416))},
        {memo, QString(300, 'm'), QString(300, 'm')},
    };
    for (const Case& c : cases) {
        // A fresh set for each case keeps a refused value in one case out of the next.
        TDataSet data(nullptr);
        // The field has no owner, so unique_ptr frees it; declared after data, it is destroyed
        // before the set.
        std::unique_ptr<TField> field(c.make(nullptr));
        field->SetFieldName("Amount");
        field->SetDataSet(&data);
        data.Open();
        // Appending puts the set in dsInsert, where SetValue is allowed.
        data.Append();
        const std::string what = field->ClassName().toStdString() + " " + c.value.toString().toStdString();
        if (c.shown == refused) {
            try {
                field->SetValue(c.value);
                ADD_FAILURE() << what << " taken as " << field->AsString().toStdString();
            } catch (const EComponentError& e) {
                // Whichever class refuses, the message must name the field as 'Amount'.
                EXPECT_NE(std::string(e.what()).find("'Amount'"), std::string::npos)
                    << what << ": " << e.what();
            }
            EXPECT_TRUE(field->IsNull()) << what;
            continue;
        }
        field->SetValue(c.value);
        // Posting first checks the value as stored, not only as pending.
        data.Post();
        EXPECT_EQ(field->AsString(), c.shown) << what;
        // An empty shown text means null: an empty string given to an integer field stores null.
        EXPECT_EQ(field->IsNull(), c.shown.isEmpty()) << what;
    }
}

TEST_F(DataSetTest, FilterShowsOnlyTheRecordsItAccepts) {
    TDataSet& d = *Customers;
    TField* member = d.FieldByName("Member");
    // The filter reads through member, which holds the record being tested; Carl's null Member
    // converts to false.
    d.SetFilter([member](TDataSet&) { return member->Value().toBool(); });
    EXPECT_EQ(d.RecordCount(), 4); // not yet filtered
    // Bert is record 3 unfiltered; filtering keeps him current but numbers him 2 among the visible
    // Anna and Bert.
    d.SetRecNo(3);
    d.SetFiltered(true);
    EXPECT_EQ(d.RecordCount(), 2);
    EXPECT_EQ(Current(), "Bert"); // still visible, still current
    EXPECT_EQ(d.RecNo(), 2);
    EXPECT_EQ(Column(), QStringList({"Anna", "Bert"}));

    // A new or edited record the filter refuses leaves the visible ones when posted.
    d.AppendRecord({{}, "Dora", false});
    // Dora is stored with Member false, so she is not counted.
    EXPECT_EQ(d.RecordCount(), 2);
    d.First();
    // Anna, edited to a non-member and posted, leaves the view.
    d.Edit();
    member->SetValue(false);
    d.Post();
    EXPECT_EQ(Column(), QStringList({"Bert"}));

    // A new filter that leaves the current record out goes to the first.
    d.SetFilter([](TDataSet& set) { return set.FieldByName("Name")->AsString().startsWith("B"); });
    // A new filter applies at once while filtered; startsWith here is case-sensitive, so bob stays
    // out.
    EXPECT_EQ(Column(), QStringList({"Bert"}));
    // Bert's balance of -3 fails the new filter, so the set leaves him and goes to the first
    // visible record, Anna.
    d.SetFilter([](TDataSet& set) { return set.FieldByName("Balance")->Value().toDouble() >= 0; });
    EXPECT_EQ(Current(), "Anna");
    EXPECT_TRUE(d.Bof());

    // A filter that fails leaves things as they were.
    d.SetFiltered(false);
    // The filter throws on the missing field; SetFiltered passes the error on and stays off, so
    // all five records show, Dora included.
    d.SetFilter([](TDataSet& set) { return set.FieldByName("Missing")->IsNull(); });
    EXPECT_THROW(d.SetFiltered(true), EComponentError);
    EXPECT_FALSE(d.Filtered());
    EXPECT_EQ(Column(), QStringList({"Anna", "bob", "Bert", "Carl", "Dora"}));
}

TEST_F(DataSetTest, LocateFindsTheFirstMatchAndStaysWhenNoneMatches) {
    struct Case {
        const char* field;
        QVariant value;
        TLocateOptions options;
        const char* found; // the Name then current; null: not found
    };
    // Exact and case-sensitive matching is the default, so "bert" and "Be" fail; loPartialKey
    // matches a prefix, so case-sensitive "b" finds bob; values convert to the field's type, so
    // "4" and the ISO date string match; a partial Balance key matches the shown "-3.00"; a null
    // value finds Carl.
    const Case cases[] = {
        {"Name", "Bert", {}, "Bert"},
        {"Name", "bert", {}, nullptr},
        {"Name", "bert", loCaseInsensitive, "Bert"},
        {"Name", "Be", {}, nullptr},
        {"Name", "B", loPartialKey, "Bert"},
        {"Name", "b", loPartialKey, "bob"},
        {"name", "a", {loPartialKey, loCaseInsensitive}, "Anna"},
        {"ID", 3, {}, "Bert"},
        {"ID", "4", {}, "Carl"},
        {"ID", "four", {}, nullptr},
        {"Born", QDate(1975, 1, 2), {}, "bob"},
        {"Born", "1975-01-02", {}, "bob"},
        {"Balance", "-3.00", loPartialKey, "Bert"},
        {"Member", QVariant(), {}, "Carl"},
        {"Member", false, {}, "bob"},
    };
    for (const Case& c : cases) {
        // Every case starts on Carl, where a failed Locate must leave the set; matches before the
        // current record are still found.
        Customers->Last();
        const std::string what = std::string(c.field) + " " + c.value.toString().toStdString();
        EXPECT_EQ(Customers->Locate(c.field, c.value, c.options), c.found != nullptr) << what;
        EXPECT_EQ(Current(), c.found ? c.found : "Carl") << what;
    }
    EXPECT_THROW(Customers->Locate("Missing", 1), EComponentError);

    // The next match after the current record, as a search onward finds it.
    const auto startsWithB = [](TDataSet& set) {
        return set.FieldByName("Name")->AsString().startsWith("b", Qt::CaseInsensitive);
    };
    // FindRecord takes a 1-based starting record and moves to the match, returning its number, or
    // 0 without moving, as Bert stays current after the third call.
    EXPECT_EQ(Customers->FindRecord(1, startsWithB), 2);
    EXPECT_EQ(Customers->FindRecord(Customers->RecNo() + 1, startsWithB), 3);
    EXPECT_EQ(Customers->FindRecord(Customers->RecNo() + 1, startsWithB), 0);
    EXPECT_EQ(Current(), "Bert");
}

TEST_F(DataSetTest, ModelShowsTheVisibleFieldsAndRecordsAndFollowsTheCurrentRecord) {
    TDataSource source(&owner);
    TDataSetModel model;
    std::vector<int> currentRows;
    QObject::connect(&model, &TDataSetModel::CurrentRowChanged, [&](int row) { currentRows.push_back(row); });
    // Bound before the source has a set, the model shows no columns until SetDataSet.
    model.SetDataSource(&source);
    EXPECT_EQ(model.columnCount(), 0);
    source.SetDataSet(Customers);
    Customers->FieldByName("Born")->SetVisible(false);
    Customers->FieldByName("Name")->SetDisplayLabel("Customer");

    ASSERT_EQ(model.columnCount(), 4);
    ASSERT_EQ(model.rowCount(), 4);
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"ID", "Customer", "Member", "Balance"}));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "Bert");
    // The display role gives the formatted "12.50", the edit role the raw 12.5.
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "12.50");
    EXPECT_EQ(model.data(model.index(0, 3), Qt::EditRole).toDouble(), 12.5);
    // Carl's null Member shows as an empty cell.
    EXPECT_EQ(model.data(model.index(3, 2)).toString(), "");

    currentRows.clear();
    Customers->Last();
    model.SetCurrentRow(1);
    EXPECT_EQ(Current(), "bob");
    EXPECT_EQ(model.CurrentRow(), 1);
    // Rows are RecNo minus 1: Last signals row 3, then SetCurrentRow(1) signals row 1.
    EXPECT_EQ(currentRows, std::vector<int>({3, 1}));

    // An edited cell is posted at once; a refused value leaves the cell as it was.
    int changedRow = -1;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& topLeft) { changedRow = topLeft.row(); });
    // setData posts the change itself, returns to dsBrowse and makes row 2 current; dataChanged
    // reports that row.
    EXPECT_TRUE(model.setData(model.index(2, 1), "Berta"));
    EXPECT_EQ(changedRow, 2);
    EXPECT_EQ(Customers->State(), dsBrowse);
    EXPECT_EQ(model.CurrentRow(), 2);
    // A refused value makes setData return false instead of throwing and leaves the set browsing.
    EXPECT_FALSE(model.setData(model.index(2, 3), "lots"));
    EXPECT_EQ(model.data(model.index(2, 3)).toString(), "-3.00");
    EXPECT_EQ(Customers->State(), dsBrowse);

    Customers->SetFilter([](TDataSet& set) { return set.FieldByName("Balance")->Value().toDouble() > 0; });
    // Only Anna (12.5) and Carl (100) pass; bob's 0 and Bert's -3 fail.
    Customers->SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "Carl");
    // Closing empties the rows and sets CurrentRow to -1 while the columns remain; deleting the
    // set clears the source and the columns.
    Customers->Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.CurrentRow(), -1);
    EXPECT_EQ(model.columnCount(), 4); // the titles stay
    delete Customers;
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_EQ(model.columnCount(), 0);
}

} // namespace
