// The keys a form looks up, collected by the translator's own rules: what a translator is given.
#include "FormFixture.h"
#include "platform/packs/frxClass.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>

using namespace vcl;
using namespace packs;

namespace {

// One line per key: "control.property class: text".
QStringList Lines(TForm& form) {
    QStringList lines;
    for (const FormKey& key : CollectFormKeys(&form)) {
        EXPECT_EQ(key.FormName, form.Name());
        lines << key.ControlName + '.' + key.PropertyName + ' ' + key.ClassName + ": " + key.Text;
    }
    return lines;
}

const QStringList FormOwnKeys = {"frmTest.Caption TfrmTest: Designer caption",
                                 "frmTest.Hint TfrmTest: Designer hint"};

} // namespace

// A component put on a form brings its keys along, with nothing else to change; the walk leaves
// the form as it was, fonts included.
TEST(FormKeysTest, AComponentAddedBringsItsKeys) {
    TfrmTest form(nullptr);
    EXPECT_EQ(Lines(form), FormOwnKeys);

    auto* button = Control<TButton>(&form, "btGo");
    button->Font()->SetSize(9);
    EXPECT_EQ(Lines(form), FormOwnKeys + QStringList({"btGo.Caption TButton: Designer btGo",
                                                      "btGo.Hint TButton: Designer hint of btGo"}));
    EXPECT_EQ(form.Caption(), "Designer caption");
    EXPECT_EQ(form.Font()->Name(), "Arial");
    EXPECT_EQ(form.Font()->Charset(), 0);
    EXPECT_EQ(button->Font()->Size(), 9);
}

// Entries by index, a report's memo views under the report's name and nothing for its other
// objects, a class under no rule left out.
TEST(FormKeysTest, KeysByClassRule) {
    struct Case {
        const char* what;
        std::function<void(TForm&)> put;
        QStringList keys; // after the form's own
    };
    const Case cases[] = {
        {"list entries",
         [](TForm& form) {
             auto* list = Named(new TListBox(&form), "lbList");
             list->SetHint("Pick one");
             list->Items()->Add("first");
             list->Items()->Add("second, with \"quotes\"");
         },
         {"lbList.Hint TListBox: Pick one", "lbList.Items0 TListBox: first",
          "lbList.Items1 TListBox: second, with \"quotes\""}},
        {"report objects",
         [](TForm& form) {
             auto* report = Named(new TfrxReport(&form), "rpSummary");
             Named(new TfrxMemoView(report), "mvTitle")->Memo()->SetText("Summary");
             Named(new TfrxPictureView(report), "pvLogo");
             Named(new TfrxMemoView(report), "mvBody")->Memo()->SetText("Zones: 3\nEvents: 12");
         },
         {"rpSummary.mvTitle TfrxMemoView: Summary", "rpSummary.mvBody TfrxMemoView: Zones: 3\nEvents: 12"}},
        {"a class under no rule", [](TForm& form) { Named(new TStandIn(&form, "TTimer"), "tmTick"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmTest form(nullptr);
        c.put(form);
        EXPECT_EQ(Lines(form), FormOwnKeys + c.keys);
    }
}

// The MDI children follow their parent, each under its own form name, as they are translated.
TEST(FormKeysTest, MdiChildrenFollowTheirParent) {
    TfrmTest form(nullptr);
    form.SetFormStyle(fsMDIForm);
    auto* child = new TfrmTest(&form, "frmChild");
    child->SetFormStyle(fsMDIChild);
    QStringList keys;
    for (const FormKey& key : CollectFormKeys(&form))
        keys << key.FormName + ':' + key.ControlName + '.' + key.PropertyName;
    EXPECT_EQ(keys, QStringList({"frmTest:frmTest.Caption", "frmTest:frmTest.Hint",
                                 "frmChild:frmChild.Caption", "frmChild:frmChild.Hint"}));
}
