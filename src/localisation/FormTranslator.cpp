#include "localisation/FormTranslator.h"

#include "localisation/Languages.h"
#include "platform/ado/Connection.h"
#include "platform/ado/DatabaseError.h"
#include "platform/packs/DBGridEh.h"
#include "platform/packs/MiscControls.h"
#include "platform/packs/cxControls.h"
#include "platform/packs/dxCore.h"
#include "platform/packs/frxClass.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "base/Logging.h"
#include "settings/WellKnownNames.h"

#include <vector>

using namespace vcl;
using namespace settings;
using namespace packs;

namespace localisation {

namespace {

qsizetype ColumnIndex(const ado::Recordset& rows, const QString& name) {
    for (qsizetype i = 0; i < rows.columns.size(); ++i)
        if (rows.columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    throw ado::DatabaseError(QStringLiteral("no field %1 in the result").arg(name));
}

QString CellText(const std::vector<ado::FieldValue>& row, qsizetype column) {
    return ado::Field(QString(), &row[static_cast<std::size_t>(column)]).AsString();
}

std::pair<QString, QString> FoldedKey(const QString& controlName, const QString& propertyName) {
    return {controlName.toCaseFolded(), propertyName.toCaseFolded()};
}

} // namespace

FormStrings::FormStrings(const ado::Recordset& rows, const QString& column, QString formName)
    : rows_(rows), formName_(std::move(formName)), textColumn_(ColumnIndex(rows, column)),
      englishColumn_(ColumnIndex(rows, QString::fromLatin1(EnglishColumn))) {
    const qsizetype controlColumn = ColumnIndex(rows, QStringLiteral("ControlName"));
    const qsizetype propertyColumn = ColumnIndex(rows, QStringLiteral("PropertyName"));
    firstRow_.reserve(static_cast<qsizetype>(rows.rows.size()));
    // Last row first: a later insert of the same key replaces the entry, so the first row stays.
    for (std::size_t i = rows.rows.size(); i-- > 0;) {
        const auto& row = rows.rows[i];
        firstRow_.insert(FoldedKey(CellText(row, controlColumn), CellText(row, propertyColumn)), i);
    }
}

const std::vector<ado::FieldValue>* FormStrings::FindRow(const QString& controlName,
                                                         const QString& propertyName) const {
    const auto it = firstRow_.constFind(FoldedKey(controlName, propertyName));
    if (it != firstRow_.cend()) return &rows_.rows[*it];
    qCDebug(lcTranslate).noquote().nospace() << formName_ << '.' << controlName << '.' << propertyName;
    return nullptr;
}

void FormStrings::GetFormString(const QString& controlName, const QString& propertyName, bool& found,
                                QString& text) const {
    const auto* row = FindRow(controlName, propertyName);
    found = row != nullptr;
    text.clear();
    if (!row) return;
    text = CellText(*row, textColumn_);
    if (text.isEmpty()) text = CellText(*row, englishColumn_);
}

void FormStrings::GetLanguageText(const QString& controlName, const QString& propertyName, bool& found,
                                  QString& text) const {
    const auto* row = FindRow(controlName, propertyName);
    found = row != nullptr;
    text = row ? CellText(*row, textColumn_) : QString();
}

namespace {

// Where the keys of one form go while they are collected instead of translated.
struct KeySink {
    QString FormName;
    std::vector<FormKey>& Keys;
};

// What the class rules work with while one form is translated, or while its keys are collected:
// the same rules walk the form either way, so that the keys listed are the keys looked up.
struct Translation {
    const FormStrings* Strings; // null while collecting
    bool ApplyFonts;
    TStringList& Scratch;                     // the list-by-name rule's copy of a component's entries
    KeySink* Keys = nullptr;                  // set while collecting: no row is read and nothing is changed
    const LanguageContext* Context = nullptr; // the fonts and language while translating

    // Looks the key up; when found, hands the text to apply. While collecting, records the key
    // with the text current() reads from the component instead.
    template <class Current, class Apply>
    void IfFound(const TComponent& component, const QString& property, Current current, Apply apply) const {
        if (Keys) {
            Record(component.Name(), property, component.ClassName(), current());
            return;
        }
        bool found = false;
        QString text;
        Strings->GetFormString(component.Name(), property, found, text);
        if (found) apply(text);
    }

    void Record(const QString& control, const QString& property, const QString& className,
                const QString& text) const {
        Keys->Keys.push_back({Keys->FormName, control, property, className, text});
    }
};

// A published text property as it stands, for the rules that write one by name.
QString PublishedText(const TComponent& component, const QString& property) {
    return component.Object()->property(property.toLatin1().constData()).toString();
}

void FormFontRule(const LanguageContext& context, TFont& font, bool applyFonts) {
    font.SetCharset(context.FontCharset);
    if (!applyFonts) return;
    font.SetName(context.FontName);
    font.SetSize(context.FontSize);
}

// Face and minimum size: a size above the language's is kept.
void RaiseFont(const LanguageContext& context, TFont& font) {
    font.SetName(context.FontName);
    if (font.Size() < context.FontSize) font.SetSize(context.FontSize);
}

void ControlFontRule(const LanguageContext& context, TControl& control, bool applyFonts) {
    // A new character set makes the font the control's own; one its parent already gave it leaves
    // the control following the parent's font, and so the form's.
    control.Font()->SetCharset(context.FontCharset);
    if (!applyFonts || control.ParentFont()) return;
    RaiseFont(context, *control.Font());
}

void GridFontRule(const LanguageContext& context, TFont& font, TFont& titleFont, bool applyFonts) {
    font.SetCharset(context.FontCharset);
    titleFont.SetCharset(context.FontCharset);
    if (!applyFonts) return;
    RaiseFont(context, font);
    RaiseFont(context, titleFont);
}

// The Chinese languages get a face that has their characters whatever the language's own face is.
void ManagerFontRule(const LanguageContext& context, TFont& font, bool applyFonts) {
    font.SetCharset(context.FontCharset);
    if (!applyFonts) return;
    const int index = context.LanguageIndex;
    font.SetName(index == 1 || index == 2 ? QStringLiteral("微软雅黑") : context.FontName);
    font.SetSize(context.FontSize);
}

// A component that claims a class name but is not of that class fails like a missing property.
template <class T> T& As(TComponent& component, const char* what) {
    auto* object = dynamic_cast<T*>(&component);
    if (!object)
        throw EComponentError(QStringLiteral("%1 of class %2 is no %3")
                                  .arg(component.Name(), component.ClassName(), QLatin1String(what)));
    return *object;
}

// The keys list + 0, list + 1, ... up to the length read once beforehand; rows for entries beyond
// it are never read.
template <class Current, class Put>
void IndexedKeys(const Translation& t, const TComponent& c, const QString& list, int count, Current current,
                 Put put) {
    for (int k = 0; k < count; ++k)
        t.IfFound(
            c, list + QString::number(k), [&] { return current(k); },
            [&](const QString& text) { put(k, text); });
}

void ReplaceLines(const Translation& t, const TComponent& c, const QString& list, TStrings& lines) {
    IndexedKeys(
        t, c, list, lines.Count(), [&](int k) { return lines.Strings(k); },
        [&](int k, const QString& text) { lines.SetStrings(k, text); });
}

void TextByName(TComponent& c, const Translation& t, const QString& property) {
    t.IfFound(
        c, property, [&] { return PublishedText(c, property); },
        [&](const QString& text) { SetStrProp(&c, property, text); });
}

void CaptionByName(TComponent& c, const Translation& t) {
    TextByName(c, t, QStringLiteral("Caption"));
}

void HintByName(TComponent& c, const Translation& t) {
    TextByName(c, t, QStringLiteral("Hint"));
}

void HintOf(TControl& control, const Translation& t) {
    t.IfFound(
        control, QStringLiteral("Hint"), [&] { return control.Hint(); },
        [&](const QString& text) { control.SetHint(text); });
}

void CaptionAndHintOf(TControl& control, const Translation& t) {
    t.IfFound(
        control, QStringLiteral("Caption"), [&] { return control.Caption(); },
        [&](const QString& text) { control.SetCaption(text); });
    HintOf(control, t);
}

// The entries of the published "Items" go through a copy, which is written back once, and only
// when some entry had a row. The read comes first, so a component without the list fails even when
// it has no rows.
void ItemsByName(TComponent& c, const Translation& t) {
    TStringList& scratch = t.Scratch;
    scratch.Clear();
    bool changed = false;
    scratch.Assign(*GetStringsProp(&c, QStringLiteral("Items")));
    IndexedKeys(
        t, c, QStringLiteral("Items"), scratch.Count(), [&](int k) { return scratch.Strings(k); },
        [&](int k, const QString& text) {
            scratch.SetStrings(k, text);
            changed = true;
        });
    if (changed) SetStringsProp(&c, QStringLiteral("Items"), &scratch);
}

using ClassRule = void (*)(TComponent& component, const Translation& translation);

void ManagerFont(TComponent& c, const Translation& t) {
    // The bar and docking managers are no controls; the navigation bar is one.
    // Fonts are no keys: a collecting walk only checks the class, as the translation would.
    auto* manager = dynamic_cast<TdxManager*>(&c);
    TFont& font = manager ? *manager->Font() : *As<TControl>(c, "control").Font();
    if (!t.Keys) ManagerFontRule(*t.Context, font, t.ApplyFonts);
}

void ControlFont(TComponent& c, const Translation& t) {
    TControl& control = As<TControl>(c, "control");
    if (!t.Keys) ControlFontRule(*t.Context, control, t.ApplyFonts);
}

void GridFont(TComponent& c, const Translation& t) {
    auto& grid = As<TDBGridEh>(c, "grid");
    if (!t.Keys) GridFontRule(*t.Context, *grid.Font(), *grid.TitleFont(), t.ApplyFonts);
}

void CaptionAndHintByName(TComponent& c, const Translation& t) {
    CaptionByName(c, t);
    HintByName(c, t);
}

void ControlCaptionAndHint(TComponent& c, const Translation& t) {
    TControl& control = As<TControl>(c, "control");
    if (!t.Keys) ControlFontRule(*t.Context, control, t.ApplyFonts);
    CaptionAndHintOf(control, t);
}

void DisplayLabelByName(TComponent& c, const Translation& t) {
    TextByName(c, t, QStringLiteral("DisplayLabel"));
}

void CaptionHintAndItemsByName(TComponent& c, const Translation& t) {
    CaptionByName(c, t);
    HintByName(c, t);
    ItemsByName(c, t);
}

void HintAndItemsByName(TComponent& c, const Translation& t) {
    HintByName(c, t);
    ItemsByName(c, t);
}

void TabControl(TComponent& c, const Translation& t) {
    auto& tabs = As<TTabControl>(c, "tab control");
    HintOf(tabs, t);
    ReplaceLines(t, tabs, QStringLiteral("Tabs"), *tabs.Tabs());
}

void ListView(TComponent& c, const Translation& t) {
    auto& view = As<TListView>(c, "list view");
    HintOf(view, t);
    TListColumns& columns = *view.Columns();
    IndexedKeys(
        t, view, QStringLiteral("Columns"), columns.Count(),
        [&](int k) { return columns.Items(k)->Caption(); },
        [&](int k, const QString& text) { columns.Items(k)->SetCaption(text); });
}

void FileDialogFilter(TComponent& c, const Translation& t) {
    auto& dialog = As<TOpenDialog>(c, "file dialog");
    t.IfFound(
        dialog, QStringLiteral("Filter"), [&] { return dialog.Filter(); },
        [&](const QString& text) { dialog.SetFilter(text); });
}

// A link names a place, not a phrase: a language without its own address gets none, not the
// English one.
void BrowseUrl(TComponent& c, const Translation& t) {
    auto& link = As<TBrowseURL>(c, "link");
    if (t.Keys) {
        t.Record(link.Name(), QStringLiteral("URL"), link.ClassName(), link.URL());
    } else {
        bool found = false;
        QString text;
        t.Strings->GetLanguageText(link.Name(), QStringLiteral("URL"), found, text);
        if (found) link.SetURL(text);
    }
    HintOf(link, t);
}

template <class T> void TextHintOf(T& control, const Translation& t) {
    t.IfFound(
        control, QStringLiteral("TextHint"), [&] { return control.TextHint(); },
        [&](const QString& text) { control.SetTextHint(text); });
}

void Edit(TComponent& c, const Translation& t) {
    TextHintOf(As<TEdit>(c, "edit"), t);
}

void ComboBox(TComponent& c, const Translation& t) {
    auto& combo = As<TComboBox>(c, "combo box");
    TextHintOf(combo, t);
    HintOf(combo, t);
    ReplaceLines(t, combo, QStringLiteral("Items"), *combo.Items());
}

void HintMemo(TComponent& c, const Translation& t) {
    auto& memo = As<THintMemo>(c, "memo");
    TextHintOf(memo, t);
    ReplaceLines(t, memo, QStringLiteral("Lines"), *memo.Lines());
}

void Memo(TComponent& c, const Translation& t) {
    auto& memo = As<TMemo>(c, "memo");
    ReplaceLines(t, memo, QStringLiteral("Lines"), *memo.Lines());
}

void GroupOfItems(TComponent& c, const Translation& t) {
    auto& group = As<TcxCustomGroupBox>(c, "group box");
    CaptionAndHintOf(group, t);
    TcxGroupItems& items = *group.Properties()->Items();
    IndexedKeys(
        t, group, QStringLiteral("Items"), items.Count(), [&](int k) { return items.Items(k)->Caption(); },
        [&](int k, const QString& text) { items.Items(k)->SetCaption(text); });
}

void CheckComboBox(TComponent& c, const Translation& t) {
    auto& combo = As<TcxCheckComboBox>(c, "check combo box");
    HintOf(combo, t);
    TcxCheckComboBoxItems& items = *combo.Properties()->Items();
    IndexedKeys(
        t, combo, QStringLiteral("Items"), items.Count(),
        [&](int k) { return items.Items(k)->Description(); },
        [&](int k, const QString& text) { items.Items(k)->SetDescription(text); });
}

// Every object of the report is looked up under the report's name; only memo views of exactly
// that class take a text, and they take the character set even without one. Only their keys are
// collected: the other objects' rows are read but never shown.
void Report(TComponent& report, const Translation& t) {
    const int count = report.ComponentCount();
    for (int k = 0; k < count; ++k) {
        TComponent& object = *report.Components(k);
        if (t.Keys) {
            if (object.ClassName() != QLatin1String("TfrxMemoView")) continue;
            QString lines = As<TfrxMemoView>(object, "memo view").Memo()->Text();
            lines.chop(1); // Text() closes the last line; the row's text does not
            t.Record(report.Name(), object.Name(), object.ClassName(), lines);
            continue;
        }
        bool found = false;
        QString text;
        t.Strings->GetFormString(report.Name(), object.Name(), found, text);
        if (object.ClassName() != QLatin1String("TfrxMemoView")) continue;
        auto& memo = As<TfrxMemoView>(object, "memo view");
        memo.Font()->SetCharset(t.Context->FontCharset);
        if (found) memo.Memo()->SetText(text);
    }
}

struct RuleRow {
    ClassRule Rule;
    std::vector<const char*> ClassNames;
};

// Which classes get which rule, in one place. Each class name stands in one row. Names are
// compared exactly and with case, so a class derived from a listed one under a name of its own
// falls under no rule; a class under no rule is left untouched.
const RuleRow RuleRows[] = {
    {ManagerFont, {"TdxBarManager", "TdxDockingManager", "TdxNavBar"}},
    {ControlFont, {"TDBText"}},
    {GridFont, {"TDBGridEh"}},
    {CaptionAndHintByName,
     {"TAction",
      "TMenuItem",
      "TToolButton",
      "TSpeedButton",
      "TGroupBox",
      "TTabSheet",
      "TBitBtn",
      "TStaticText",
      "TRadioButton",
      "TDBCheckBox",
      "TDataSetInsert",
      "TDataSetDelete",
      "TDataSetEdit",
      "TDataSetPost",
      "TDataSetCancel",
      "TdxDockPanel",
      "TdxBarSubItem",
      "TdxBarLargeButton",
      "TdxBarEdit",
      "TColorButton",
      "TcxLabel",
      "TcxButton",
      "TdxNavBarGroup",
      "TdxNavBarItem",
      "TcxBarEditItem",
      "TcxTabSheet",
      "TdxRibbonBackstageViewGalleryItem",
      "TdxRibbonBackstageViewTabSheet",
      "TwwCheckBox",
      "TwwRadioButton",
      "TdxBarButton",
      "TdxBarStatic",
      "TdxBarDateCombo",
      "TdxBarSpinEdit"}},
    {ControlCaptionAndHint, {"TLabel", "TButton", "TCheckBox", "TPanel"}},
    {CaptionByName, {"TwwFilterDialog", "TwwLocateDialog", "TdxRibbonTab", "TdxBar"}},
    {DisplayLabelByName,
     {"TIntegerField", "TLargeIntField", "TWordField", "TSmallintField", "TWideStringField", "TDateTimeField",
      "TStringField", "TAutoIncField", "TBooleanField", "TBCDField", "TCurrencyField", "TFloatField",
      "TWideMemoField"}},
    {CaptionHintAndItemsByName, {"TRadioGroup", "TDBRadioGroup", "TwwRadioGroup"}},
    {HintAndItemsByName, {"TDBComboBox", "TDBComboBoxEh", "TListBox", "TCheckListBox"}},
    {TabControl, {"TTabControl"}},
    {ListView, {"TListView"}},
    {FileDialogFilter, {"TOpenDialog", "TSaveDialog"}},
    {BrowseUrl, {"TBrowseURL"}},
    {Edit, {"TEdit"}},
    {ComboBox, {"TComboBox"}},
    {HintMemo, {"THintMemo"}},
    {Memo, {"TMemo"}},
    {GroupOfItems, {"TcxRadioGroup", "TcxCheckGroup"}},
    {CheckComboBox, {"TcxCheckComboBox"}},
    {Report, {"TfrxReport"}},
};

ClassRule RuleFor(const QString& className) {
    static const QHash<QString, ClassRule> rules = [] {
        QHash<QString, ClassRule> byName;
        for (const RuleRow& row : RuleRows) {
            for (const char* name : row.ClassNames) {
                if (byName.contains(QLatin1String(name))) qFatal("class %s stands in two rule rows", name);
                byName.insert(QLatin1String(name), row.Rule);
            }
        }
        return byName;
    }();
    return rules.value(className, nullptr);
}

// Only the form's own components: those owned by its components are their business.
void ApplyClassRules(TForm& form, const Translation& translation) {
    const int count = form.ComponentCount();
    for (int i = 0; i < count; ++i) {
        TComponent* component = form.Components(i);
        if (const ClassRule rule = RuleFor(component->ClassName())) rule(*component, translation);
    }
}

void CollectInto(TForm& form, std::vector<FormKey>& keys) {
    TStringList scratch;
    KeySink sink{form.Name(), keys};
    const Translation collecting{nullptr, false, scratch, &sink};
    collecting.Record(sink.FormName, QStringLiteral("Caption"), form.ClassName(), form.Caption());
    collecting.Record(sink.FormName, QStringLiteral("Hint"), form.ClassName(), form.Hint());
    ApplyClassRules(form, collecting);
    const int children = form.MDIChildCount();
    for (int i = 0; i < children; ++i)
        CollectInto(*form.MDIChildren(i), keys);
}

} // namespace

QString FormStatement(const QString& column, const QString& formName) {
    // When the texts are ENGLISH_US themselves, the fallback reads the same column again.
    const QLatin1StringView english(EnglishColumn);
    const QString columns = column == english ? column : english + QStringLiteral(", ") + column;
    return QStringLiteral("select ControlName, PropertyName, ") + columns +
           QStringLiteral(" from FormStrings where FormName=") + TextLiteral(formName);
}

void TranslateForm(int languageIndex, TForm* form, bool applyFonts) {
    // The number given is passed on to the MDI children; the rules read the records' own.
    static_cast<void>(languageIndex);
    TranslateForm(ProgramLanguageContext(), form, applyFonts);
}

void TranslateForm(const LanguageContext& context, TForm* form, bool applyFonts) {
    LanguageDatabase& database = *context.Database;
    const QString column = context.LanguageColumn;
    // Before anything is read, so that the form has its font even when nothing can be.
    FormFontRule(context, *form->Font(), applyFonts);
    database.Ensure();
    TStringList scratch;
    try {
        const QString name = form->Name();
        database.Run(FormStatement(column, name));
        {
            const FormStrings strings(database.Query()->Result(), column, name);
            const Translation translation{&strings, applyFonts, scratch, nullptr, &context};
            bool found = false;
            QString text;
            strings.GetFormString(name, QStringLiteral("Caption"), found, text);
            if (found) form->SetCaption(text);
            strings.GetFormString(name, QStringLiteral("Hint"), found, text);
            if (found) form->SetHint(text);
            ApplyClassRules(*form, translation);
        }
        // Closed before the children's calls, which run queries of their own on it.
        database.Query()->Close();
        const int children = form->MDIChildCount();
        for (int i = 0; i < children; ++i)
            TranslateForm(context, form->MDIChildren(i), true);
    } catch (...) {
        database.Drop();
    }
}

std::vector<FormKey> CollectFormKeys(TForm* form) {
    std::vector<FormKey> keys;
    CollectInto(*form, keys);
    return keys;
}

} // namespace localisation
