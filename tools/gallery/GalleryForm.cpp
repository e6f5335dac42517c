/*
 * Builds a form that carries one control of each kind the platform and its packs offer, each with
 * designer texts, so that translation and the text checks have something to work on. The
 * constructor makes the main menu, a page control with three tab sheets filled by
 * CreateStandardPage, CreateDataPage and CreatePacksPage, and one MDI child, and translates only
 * when asked. Nearly every component is owned by the form itself. The report's objects belong to
 * the report and the child's label to the child, so a walk down owners from the form still reaches
 * them. VisibleTexts lists, for each component reached that way and for each MDI child owned
 * elsewhere, its owner and every text it marks as listed.
 */
#include "gallery/GalleryForm.h"

#include "localisation/FormTranslator.h"
#include "localisation/Languages.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DB.h"
#include "platform/vcl/DBActns.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ShownText.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/packs/DBGridEh.h"
#include "platform/packs/MiscControls.h"
#include "platform/packs/cxControls.h"
#include "platform/packs/dxBar.h"
#include "platform/packs/dxDocking.h"
#include "platform/packs/dxNavBar.h"
#include "platform/packs/dxRibbon.h"
#include "platform/packs/frxClass.h"
#include "platform/packs/wwControls.h"
#include "platform/packs/wwDialogs.h"

#include <QDateTime>

using namespace vcl;
using namespace settings;
using namespace packs;
using namespace localisation;

namespace gallery {

namespace {

// Creates a T owned by owner and names it at once. The name is what the text lists and fit
// findings identify the component by.
template <class T> T* Make(TComponent* owner, const QString& name) {
    auto* component = new T(owner);
    component->SetName(name);
    return component;
}

// A control as the designer placed it: on its parent, at its place, with its designer texts.
template <class T>
T* Place(TComponent* owner, TControl* parent, const QString& name, QRect bounds, const QString& caption = {},
         const QString& hint = {}) {
    T* control = Make<T>(owner, name);
    control->SetParent(parent);
    control->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    // An empty caption or hint skips the setter, so the control keeps whatever text it starts with
    // rather than being blanked.
    if (!caption.isEmpty()) control->SetCaption(caption);
    if (!hint.isEmpty()) control->SetHint(hint);
    return control;
}

// Appends in order, so an entry's index is its position in entries. The radio groups below select
// and store by those indexes.
void Fill(TStrings* list, const QStringList& entries) {
    for (const QString& entry : entries)
        list->Add(entry);
}

} // namespace

// With translate false the form keeps the designer's texts until FormCreate is called.
TfrmGallery::TfrmGallery(TComponent* owner, bool translate) : TForm(owner) {
    SetName(QStringLiteral("frmGallery"));
    SetCaption(QStringLiteral("Orvane Gallery"));
    resize(1000, 760);

    auto* mmMain = Make<TMainMenu>(this, QStringLiteral("mmMain"));
    auto* miFile = Make<TMenuItem>(this, QStringLiteral("miFile"));
    miFile->SetCaption(QStringLiteral("&File"));
    auto* miExit = Make<TMenuItem>(this, QStringLiteral("miExit"));
    miExit->SetCaption(QStringLiteral("E&xit"));
    // The handler closes the form itself, the same as closing its window.
    miExit->OnClick = [this](TComponent*) { close(); };
    // File goes on the menu bar and Exit under File, but both stay owned by the form, not by the
    // menu.
    mmMain->Items()->Add(miFile);
    miFile->Add(miExit);

    // The form is made an MDI parent here, before the child at the end of the constructor declares
    // itself an MDI child.
    SetFormStyle(fsMDIForm);
    pcPages = Make<TPageControl>(this, QStringLiteral("pcPages"));
    // The page control takes the form's full width of 1000 and 500 of its 760 height. alTop then
    // holds it along the top at that height.
    pcPages->SetBounds(0, 0, 1000, 500);
    pcPages->SetAlign(alTop);
    const std::pair<const char*, const char*> pages[] = {
        {"tsStandard", "Standard"}, {"tsData", "Data"}, {"tsPacks", "Packs"}};
    // Sheets keep the order of pages, so sheets[0] is Standard, sheets[1] Data and sheets[2]
    // Packs, which the three calls below rely on.
    std::vector<TTabSheet*> sheets;
    for (const auto& [name, caption] : pages) {
        auto* sheet = Make<TTabSheet>(this, QLatin1String(name));
        sheet->SetPageControl(pcPages);
        sheet->SetCaption(QLatin1String(caption));
        sheets.push_back(sheet);
    }
    // The Create methods place controls on the sheet passed but own them by the form, so the
    // form's component list holds all of them, whatever their page.
    CreateStandardPage(sheets[0]);
    CreateDataPage(sheets[1]);
    CreatePacksPage(sheets[2]);

    // The child is owned by the form, so the text lists and the fit check reach it through the
    // form's components. The walk over MDI children then skips it, since it takes only children
    // owned elsewhere.
    auto* child = new TfrmGalleryChild(this);
    child->SetFormStyle(fsMDIChild);
    // Translation comes last, once every component with a text exists. A component made after this
    // call would keep its designer text.
    if (translate) FormCreate();
}

void TfrmGallery::FormCreate() {
    // The language comes from the shared language settings, read at the time of the call.
    TranslateForm(LanguageSettings.LanguageIndex, this, true);
}

void TfrmGallery::CreateStandardPage(TTabSheet* page) {
    // The first column, at x 10 and 220 wide, stacks one standard control under another with a gap
    // between. For example, the label ends at 10 + 20 = 30 and the OK button starts at 38.
    Place<TLabel>(this, page, QStringLiteral("lbWelcome"), {10, 10, 220, 20}, QStringLiteral("Welcome"));
    Place<TButton>(this, page, QStringLiteral("btOk"), {10, 38, 100, 26}, QStringLiteral("OK"));
    Place<TCheckBox>(this, page, QStringLiteral("cbRemember"), {10, 72, 220, 22}, QStringLiteral("Remember"));
    Place<TPanel>(this, page, QStringLiteral("pnStatus"), {10, 100, 220, 30}, QStringLiteral("Status"));
    auto* edName = Place<TEdit>(this, page, QStringLiteral("edName"), {10, 140, 220, 24});
    // The edit carries two texts to translate: the text hint shown while it is empty and the
    // pop-up hint set next.
    edName->SetTextHint(QStringLiteral("Name"));
    edName->SetHint(QStringLiteral("The hint the designer gave the edit box"));
    auto* coColour = Place<TComboBox>(this, page, QStringLiteral("coColour"), {10, 172, 220, 24});
    Fill(coColour->Items(), {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
    auto* meNotes = Place<TMemo>(this, page, QStringLiteral("meNotes"), {10, 204, 220, 60});
    Fill(meNotes->Lines(), {QStringLiteral("Notes, line 1"), QStringLiteral("Notes, line 2")});
    Place<TStaticText>(this, page, QStringLiteral("stVersion"), {10, 272, 220, 20}, QStringLiteral("Version"));
    Place<TBitBtn>(this, page, QStringLiteral("bbSave"), {10, 300, 100, 28}, QStringLiteral("Save"));
    Place<TSpeedButton>(this, page, QStringLiteral("sbBold"), {120, 300, 80, 28}, QStringLiteral("B"));
    auto* btOpen = Place<TButton>(this, page, QStringLiteral("btOpen"), {10, 340, 220, 28}, QStringLiteral("Open"));

    // The second column leaves room for the welcome line in the longest of its translations.
    auto* lbxDays = Place<TListBox>(this, page, QStringLiteral("lbxDays"), {270, 10, 200, 84});
    Fill(lbxDays->Items(),
         {QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"), QStringLiteral("Thursday")});
    auto* clbOptions = Place<TCheckListBox>(this, page, QStringLiteral("clbOptions"), {270, 102, 200, 50});
    Fill(clbOptions->Items(), {QStringLiteral("Send reports"), QStringLiteral("Keep a log")});
    auto* rgSize = Place<TRadioGroup>(this, page, QStringLiteral("rgSize"), {270, 160, 200, 100},
                                      QStringLiteral("Size"));
    Fill(rgSize->Items(), {QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")});
    // Index 1 selects Medium, the second entry Fill added.
    rgSize->SetItemIndex(1);
    auto* gbAddress = Place<TGroupBox>(this, page, QStringLiteral("gbAddress"), {270, 268, 200, 60},
                                       QStringLiteral("Address"));
    // The radio button's bounds are relative to the group box, its parent. It sits 12 in from the
    // left and 26 down, below the group's caption, and at 176 wide it ends 12 short of the box's
    // 200.
    Place<TRadioButton>(this, gbAddress, QStringLiteral("rbHome"), {12, 26, 176, 22}, QStringLiteral("Home"));

    auto* tcViews = Place<TTabControl>(this, page, QStringLiteral("tcViews"), {490, 10, 300, 28});
    Fill(tcViews->Tabs(), {QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month")});
    auto* lvEvents = Place<TListView>(this, page, QStringLiteral("lvEvents"), {490, 46, 480, 150});
    // The column widths add up to 140 + 120 + 200 = 460 of the view's 480 pixels.
    for (const auto& [caption, width] : {std::pair{"Time", 140}, {"Zone", 120}, {"Event", 200}}) {
        TListColumn* column = lvEvents->Columns()->Add();
        column->SetCaption(QLatin1String(caption));
        column->SetWidth(width);
    }
    // Each row gives the first column's caption and, through mid(1), the rest as sub-items. In the
    // first row, 08:02 is the caption and Entrance and Door opened are sub-items.
    const QStringList events[] = {{"08:02", "Entrance", "Door opened"},
                                  {"08:15", "Office", "Armed"},
                                  {"12:40", "Store room", "Motion detected"}};
    for (const QStringList& event : events) {
        TListItem* item = lvEvents->Items()->Add();
        item->SetCaption(event[0]);
        Fill(item->SubItems(), event.mid(1));
    }

    auto* alMain = Make<TActionList>(this, QStringLiteral("alMain"));
    auto* acRefresh = Make<TAction>(this, QStringLiteral("acRefresh"));
    // SetActionList only enrols the action in the list; ownership stays with the form.
    acRefresh->SetActionList(alMain);
    acRefresh->SetCaption(QStringLiteral("Refresh"));
    auto* tbMain = Place<TToolBar>(this, page, QStringLiteral("tbMain"), {490, 206, 480, 32});
    Place<TToolButton>(this, tbMain, QStringLiteral("tbnNew"), {0, 0, 80, 28}, QStringLiteral("New"));
    // This tool button gets no caption of its own. Its text comes from the action, so translating
    // the action's caption changes the button.
    Place<TToolButton>(this, tbMain, QStringLiteral("tbnRefresh"), {0, 0, 80, 28})->SetAction(acRefresh);

    // odOpen is a member so the Open button's handler can reach it after this method returns. The
    // save dialog is only made, with no handler.
    odOpen = Make<TOpenDialog>(this, QStringLiteral("odOpen"));
    odOpen->SetFilter(QStringLiteral("All files (*.*)|*.*"));
    auto* sdSave = Make<TSaveDialog>(this, QStringLiteral("sdSave"));
    sdSave->SetFilter(QStringLiteral("All files (*.*)|*.*"));
    // The handler captures this and reads the member when clicked, not a local copy of the
    // pointer.
    btOpen->OnClick = [this](TComponent*) { odOpen->Execute(); };
}

void TfrmGallery::CreateDataPage(TTabSheet* page) {
    tblEvents = Make<TDataSet>(this, QStringLiteral("tblEvents"));
    // Each entry pairs a maker for one field class with the component name and the field name that
    // the controls below bind to, such as Zone or Armed.
    struct FieldOf {
        TField* (*make)(TComponent*);
        const char* name;
        const char* fieldName;
    };
    const FieldOf fields[] = {
        {[](TComponent* o) -> TField* { return new TAutoIncField(o); }, "fldNumber", "Number"},
        {[](TComponent* o) -> TField* { return new TWideStringField(o); }, "fldZone", "Zone"},
        {[](TComponent* o) -> TField* { return new TDateTimeField(o); }, "fldTime", "Time"},
        {[](TComponent* o) -> TField* { return new TBooleanField(o); }, "fldArmed", "Armed"},
        {[](TComponent* o) -> TField* { return new TIntegerField(o); }, "fldCount", "Count"},
        {[](TComponent* o) -> TField* { return new TLargeIntField(o); }, "fldSerial", "Serial"},
        {[](TComponent* o) -> TField* { return new TWordField(o); }, "fldPort", "Port"},
        {[](TComponent* o) -> TField* { return new TSmallintField(o); }, "fldLevel", "Level"},
        {[](TComponent* o) -> TField* { return new TStringField(o); }, "fldCode", "Code"},
        {[](TComponent* o) -> TField* { return new TBCDField(o); }, "fldRate", "Rate"},
        {[](TComponent* o) -> TField* { return new TCurrencyField(o); }, "fldCost", "Cost"},
        {[](TComponent* o) -> TField* { return new TFloatField(o); }, "fldTemperature", "Temperature"},
        {[](TComponent* o) -> TField* { return new TWideMemoField(o); }, "fldNotes", "Notes"},
    };
    // Fields are attached in table order, which is also the order of the values in each appended
    // record. The data set is opened only after all of them are attached.
    for (const FieldOf& f : fields) {
        TField* field = f.make(this);
        field->SetName(QLatin1String(f.name));
        field->SetFieldName(QLatin1String(f.fieldName));
        field->SetDataSet(tblEvents);
    }
    tblEvents->Open();
    const QDateTime day(QDate(2026, 12, 11), QTime(8, 0));
    // Each row gives a zone, minutes after eight in the morning, the armed flag and a note. The
    // other columns are derived from the running number.
    const std::tuple<const char*, int, bool, const char*> rows[] = {
        {"Entrance", 2, true, "Door opened"},  {"Office", 15, true, "Armed by the night shift"},
        {"Store room", 160, false, "Motion"}, {"Entrance", 290, true, "Door closed"},
        {"Office", 400, false, "Disarmed"},    {"Store room", 545, true, "Window contact"},
    };
    int number = 1;
    for (const auto& [zone, minutes, armed, notes] : rows) {
        // For the second row, with number 2, the record is: 2, Office, 08:15, true, Count 6,
        // Serial 9000000002, Port 8002, Level 2, Code Z2, Rate 2.5, Cost 25, Temperature 19.0 and
        // the note. The serial's base exceeds the 32-bit range, hence qint64.
        tblEvents->AppendRecord({number, QLatin1String(zone), day.addSecs(minutes * 60), armed, number * 3,
                                 qint64(9'000'000'000) + number, 8000 + number, number % 3,
                                 QStringLiteral("Z%1").arg(number), 1.25 * number, 12.5 * number,
                                 18.0 + number / 2.0, QLatin1String(notes)});
        ++number;
    }
    // Moves back to the first record after the appends, so the data controls start on row 1 rather
    // than on the last one appended.
    tblEvents->First();
    dsEvents = Make<TDataSource>(this, QStringLiteral("dsEvents"));
    dsEvents->SetDataSet(tblEvents);

    auto* grid = Place<TDBGridEh>(this, page, QStringLiteral("gridEvents"), {10, 10, 960, 190});
    grid->SetDataSource(dsEvents);
    // Data controls name their field by its field name, Zone, not by its component name, fldZone.
    auto* dbtZone = Place<TDBText>(this, page, QStringLiteral("dbtZone"), {10, 210, 200, 20});
    dbtZone->SetDataSource(dsEvents);
    dbtZone->SetDataField(QStringLiteral("Zone"));
    auto* dbcArmed = Place<TDBCheckBox>(this, page, QStringLiteral("dbcArmed"), {10, 236, 200, 22}, QStringLiteral("Armed"));
    dbcArmed->SetDataSource(dsEvents);
    dbcArmed->SetDataField(QStringLiteral("Armed"));
    auto* dbcbZone = Place<TDBComboBox>(this, page, QStringLiteral("dbcbZone"), {10, 264, 200, 24});
    Fill(dbcbZone->Items(), {QStringLiteral("Entrance"), QStringLiteral("Office"), QStringLiteral("Store room")});
    dbcbZone->SetDataSource(dsEvents);
    dbcbZone->SetDataField(QStringLiteral("Zone"));
    auto* dbcbeZone = Place<TDBComboBoxEh>(this, page, QStringLiteral("dbcbeZone"), {10, 296, 200, 24});
    Fill(dbcbeZone->Items(), {QStringLiteral("Entrance"), QStringLiteral("Office"), QStringLiteral("Store room")});
    dbcbeZone->SetDataSource(dsEvents);
    dbcbeZone->SetDataField(QStringLiteral("Zone"));
    auto* dbrgLevel =
        Place<TDBRadioGroup>(this, page, QStringLiteral("dbrgLevel"), {230, 210, 200, 110}, QStringLiteral("Level"));
    Fill(dbrgLevel->Items(), {QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High")});
    // Values pair with Items by position: Low stores 0, Normal 1 and High 2 in Level, the values
    // number % 3 fills in.
    Fill(dbrgLevel->Values(), {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    dbrgLevel->SetDataSource(dsEvents);
    dbrgLevel->SetDataField(QStringLiteral("Level"));

    // The data set's commands, each on a button of its own, in a row below the groups above.
    const std::pair<TDataSetAction*, const char*> actions[] = {
        {Make<TDataSetInsert>(this, QStringLiteral("acInsert")), "Insert"},
        {Make<TDataSetDelete>(this, QStringLiteral("acDelete")), "Delete"},
        {Make<TDataSetEdit>(this, QStringLiteral("acEdit")), "Edit"},
        {Make<TDataSetPost>(this, QStringLiteral("acPost")), "Post"},
        {Make<TDataSetCancel>(this, QStringLiteral("acCancel")), "Cancel"},
    };
    // Buttons are 88 wide with 6 between them, so left runs 10, 104, 198, 292 and 386, and the
    // last button ends at 474.
    int left = 10;
    for (const auto& [action, caption] : actions) {
        action->SetCaption(QLatin1String(caption));
        action->SetDataSource(dsEvents);
        // The button's name is the action's with its first two characters replaced by bt, so
        // acInsert gives btInsert. The button has no caption of its own and takes its text from
        // the action.
        Place<TButton>(this, page, action->Name().replace(0, 2, QStringLiteral("bt")), {left, 356, 88, 28})
            ->SetAction(action);
        left += 94;
    }

    Place<TwwCheckBox>(this, page, QStringLiteral("wwcbActive"), {450, 210, 200, 22}, QStringLiteral("Active"));
    Place<TwwRadioButton>(this, page, QStringLiteral("wwrbAll"), {450, 236, 200, 22}, QStringLiteral("All"));
    auto* wwrgOrder =
        Place<TwwRadioGroup>(this, page, QStringLiteral("wwrgOrder"), {450, 264, 200, 80}, QStringLiteral("Order"));
    Fill(wwrgOrder->Items(), {QStringLiteral("By time"), QStringLiteral("By zone")});

    // The locate and filter dialogs are members so that the button handlers below can open them.
    // Both work on the same data source as the grid.
    wwLocate = Make<TwwLocateDialog>(this, QStringLiteral("wwLocate"));
    wwLocate->SetCaption(QStringLiteral("Locate"));
    wwLocate->SetDataSource(dsEvents);
    wwFilter = Make<TwwFilterDialog>(this, QStringLiteral("wwFilter"));
    wwFilter->SetCaption(QStringLiteral("Filter"));
    wwFilter->SetDataSource(dsEvents);
    auto* btLocate = Place<TButton>(this, page, QStringLiteral("btLocate"), {680, 210, 140, 28}, QStringLiteral("Locate"));
    auto* btFilter = Place<TButton>(this, page, QStringLiteral("btFilter"), {680, 244, 140, 28}, QStringLiteral("Filter"));
    btLocate->OnClick = [this](TComponent*) { wwLocate->Execute(); };
    btFilter->OnClick = [this](TComponent*) { wwFilter->Execute(); };
}

void TfrmGallery::CreatePacksPage(TTabSheet* page) {
    // A tool bar of every kind of bar item.
    auto* bmMain = Make<TdxBarManager>(this, QStringLiteral("bmMain"));
    auto* barMain = Place<TdxBar>(this, page, QStringLiteral("barMain"), {0, 0, 980, 34}, QStringLiteral("Bar"));
    barMain->SetBarManager(bmMain);
    // Names the item, sets its caption and appends it to barMain. It returns the item as
    // TdxBarItem, so a caller that needs the concrete type must cast it back.
    auto item = [&](TdxBarItem* bar, const char* name, const char* caption) {
        bar->SetName(QLatin1String(name));
        bar->SetCaption(QLatin1String(caption));
        barMain->AddItem(bar);
        return bar;
    };
    item(new TdxBarButton(this), "bbtnRefresh", "Refresh");
    item(new TdxBarLargeButton(this), "blbtnPrint", "Print");
    // The cast undoes the lambda's widening; the object was made as a TdxBarSubItem on this same
    // line.
    auto* bsiView = static_cast<TdxBarSubItem*>(item(new TdxBarSubItem(this), "bsiView", "View"));
    // Zoom in is made with Make, not item, so it sits only under View and never on the bar itself.
    auto* bbtnZoomIn = Make<TdxBarButton>(this, QStringLiteral("bbtnZoomIn"));
    bbtnZoomIn->SetCaption(QStringLiteral("Zoom in"));
    bsiView->AddItem(bbtnZoomIn);
    item(new TdxBarStatic(this), "bstStatus", "Ready");
    item(new TdxBarEdit(this), "beSearch", "Search");
    item(new TdxBarDateCombo(this), "bdcDate", "Date");
    item(new TdxBarSpinEdit(this), "bseCopies", "Copies");
    item(new TcxBarEditItem(this), "beiZoom", "Zoom");

    // Below the bar, which is as high as its large button.
    auto* dmMain = Make<TdxDockingManager>(this, QStringLiteral("dmMain"));
    // The tops at 72 leave room under the 34-high bar for its large button.
    auto* dpTools = Place<TdxDockPanel>(this, page, QStringLiteral("dpTools"), {10, 72, 200, 140},
                                        QStringLiteral("Tools"));
    dpTools->SetManager(dmMain);

    auto* nbMain = Place<TdxNavBar>(this, page, QStringLiteral("nbMain"), {220, 72, 200, 140});
    auto* nbgGeneral = Make<TdxNavBarGroup>(this, QStringLiteral("nbgGeneral"));
    nbgGeneral->SetCaption(QStringLiteral("General"));
    nbMain->AddGroup(nbgGeneral);
    auto* nbiOverview = Make<TdxNavBarItem>(this, QStringLiteral("nbiOverview"));
    nbiOverview->SetCaption(QStringLiteral("Overview"));
    nbgGeneral->AddItem(nbiOverview);

    // A ribbon lies along the top of its parent unless placed otherwise.
    auto* rbMain = Place<TdxRibbon>(this, page, QStringLiteral("rbMain"), {430, 72, 260, 140});
    // Alignment is cleared first and the bounds are given again, because the bounds Place set were
    // applied while the ribbon was still aligned.
    rbMain->SetAlign(alNone);
    rbMain->SetBounds(430, 72, 260, 140);
    auto* rtHome = Make<TdxRibbonTab>(this, QStringLiteral("rtHome"));
    rtHome->SetRibbon(rbMain);
    rtHome->SetCaption(QStringLiteral("Home"));
    auto* bvMain = Place<TdxRibbonBackstageView>(this, page, QStringLiteral("bvMain"), {700, 72, 270, 140});
    auto* bvtsInfo = Make<TdxRibbonBackstageViewTabSheet>(this, QStringLiteral("bvtsInfo"));
    bvtsInfo->SetBackstageView(bvMain);
    bvtsInfo->SetCaption(QStringLiteral("Info"));
    auto* bvgRecent =
        Place<TdxRibbonBackstageViewGalleryControl>(this, bvtsInfo, QStringLiteral("bvgRecent"), {4, 4, 240, 90});
    auto* bvgiRecent = Make<TdxRibbonBackstageViewGalleryItem>(this, QStringLiteral("bvgiRecent"));
    bvgiRecent->SetCaption(QStringLiteral("Recent"));
    bvgRecent->AddItem(bvgiRecent);

    Place<TcxLabel>(this, page, QStringLiteral("cxlTitle"), {10, 226, 200, 20}, QStringLiteral("Title"));
    Place<TcxButton>(this, page, QStringLiteral("cxbApply"), {10, 252, 100, 28}, QStringLiteral("Apply"));
    auto* cxpcSettings =
        Place<TcxPageControl>(this, page, QStringLiteral("cxpcSettings"), {430, 226, 260, 110});
    auto* cxtsGeneral = Make<TcxTabSheet>(this, QStringLiteral("cxtsGeneral"));
    cxtsGeneral->SetPageControl(cxpcSettings);
    cxtsGeneral->SetCaption(QStringLiteral("General"));
    auto* cxccbZones = Place<TcxCheckComboBox>(this, cxtsGeneral, QStringLiteral("cxccbZones"), {8, 8, 220, 24});
    for (const char* zone : {"Entrance", "Office"})
        cxccbZones->Properties()->Items()->Add()->SetDescription(QLatin1String(zone));
    // Items(0) is Entrance, the first entry added, and it starts checked.
    cxccbZones->Properties()->Items()->Items(0)->SetChecked(true);
    auto* cxrgMode = Place<TcxRadioGroup>(this, page, QStringLiteral("cxrgMode"), {220, 226, 200, 80},
                                          QStringLiteral("Mode"));
    for (const char* mode : {"Automatic", "Manual"})
        cxrgMode->Properties()->Items()->Add()->SetCaption(QLatin1String(mode));
    auto* cxcgDays = Place<TcxCheckGroup>(this, page, QStringLiteral("cxcgDays"), {10, 290, 200, 80},
                                          QStringLiteral("Days"));
    for (const char* days : {"Weekdays", "Weekends"})
        cxcgDays->Properties()->Items()->Add()->SetCaption(QLatin1String(days));

    auto* hmComment = Place<THintMemo>(this, page, QStringLiteral("hmComment"), {700, 226, 270, 60});
    // As with the edit on the first page, the memo has both a text hint and a pop-up hint to
    // translate.
    hmComment->SetTextHint(QStringLiteral("Comment"));
    hmComment->SetHint(QStringLiteral("The hint the designer gave the memo"));
    auto* buHelp =
        Place<TBrowseURL>(this, page, QStringLiteral("buHelp"), {700, 294, 270, 20}, QStringLiteral("Help"));
    buHelp->SetURL(QStringLiteral("https://example.com/orvane/help"));
    Place<TColorButton>(this, page, QStringLiteral("cbtnColour"), {700, 322, 130, 28},
                        QStringLiteral("Colour"));

    // The report's objects where its designer put them on the page: the logo in the top left
    // corner, the title in large print beside it, the body below the title with room for its lines.
    rptSummary = Make<TfrxReport>(this, QStringLiteral("rptSummary"));
    // The report's objects are owned by rptSummary, not by the form, so the walk reaches them
    // through the report. The title at x 150 clears the logo, which ends at 38 + 96 = 134.
    Make<TfrxPictureView>(rptSummary, QStringLiteral("pvLogo"))->SetBounds(38, 38, 96, 96);
    auto* mvTitle = Make<TfrxMemoView>(rptSummary, QStringLiteral("mvTitle"));
    mvTitle->SetBounds(150, 38, 606, 40);
    mvTitle->Font()->SetSize(18);
    mvTitle->Memo()->SetText(QStringLiteral("Summary"));
    auto* mvBody = Make<TfrxMemoView>(rptSummary, QStringLiteral("mvBody"));
    // The body starts at 86, 8 below the title's bottom at 38 + 40 = 78, and is 120 high for its
    // lines.
    mvBody->SetBounds(150, 86, 606, 120);
    // The newline splits the body into two lines, Zones and Events.
    mvBody->Memo()->SetText(QStringLiteral("Zones\nEvents"));
    auto* btPreview = Place<TButton>(this, page, QStringLiteral("btPreview"), {840, 322, 130, 28},
                                     QStringLiteral("Preview"));
    btPreview->OnClick = [this](TComponent*) { rptSummary->ShowReport(); };
}

// index counts sheets in the order they were made: 0 Standard, 1 Data, 2 Packs.
void TfrmGallery::ShowPage(int index) {
    pcPages->SetActivePageIndex(index);
}

QStringList TfrmGallery::VisibleTexts() {
    return gallery::VisibleTexts(*this);
}

QStringList VisibleTexts(TForm& form) {
    QStringList lines;
    // Skips empty texts and writes each newline as backslash n, so every text stays on one report
    // line of class, name, place and text.
    auto add = [&](const TComponent* c, const QString& what, const QString& text) {
        if (text.isEmpty()) return;
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        lines << QStringLiteral("%1 %2 %3: %4").arg(c->ClassName(), c->Name(), what, shown);
    };
    std::function<void(TComponent*)> visit = [&](TComponent* c) {
        // Every component gets an owner line even when it has no texts, naming nobody when it has
        // no owner. The child's label, for one, ends with owned by: frmGalleryChild.
        add(c, QStringLiteral("owned by"), c->Owner() ? c->Owner()->Name() : QStringLiteral("nobody"));
        QList<DisplayedText> texts;
        c->DescribeTexts(texts);
        // Only texts marked Listed are written, whether or not they have room. The fit check
        // instead picks texts by their room.
        for (const DisplayedText& text : texts)
            if (text.Listed) add(c, text.Place, text.Text);
        // The walk is depth first, so each component's lines come before those of the components
        // it owns, in ownership order.
        for (int i = 0; i < c->ComponentCount(); ++i)
            visit(c->Components(i));
    };
    visit(&form);
    // MDI children owned by the form were already walked above. Only those owned elsewhere are
    // walked here, so none is listed twice.
    for (int i = 0; i < form.MDIChildCount(); ++i)
        if (form.MDIChildren(i)->Owner() != &form) visit(form.MDIChildren(i));
    return lines;
}

TfrmGalleryChild::TfrmGalleryChild(TComponent* owner) : TForm(owner) {
    SetName(QStringLiteral("frmGalleryChild"));
    SetCaption(QStringLiteral("Child"));
    resize(460, 120);
    // The label is owned by the child, so in the text lists it appears among the child's
    // components.
    auto* label = Make<TLabel>(this, QStringLiteral("lbChild"));
    label->SetBounds(12, 12, 420, 20);
    label->SetCaption(QStringLiteral("An MDI child"));
}

} // namespace gallery
