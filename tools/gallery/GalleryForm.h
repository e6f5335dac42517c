#pragma once

#include "platform/vcl/Forms.h"

#include <QStringList>

namespace vcl {
class TDataSet;
class TPageControl;
class TDataSource;
class TTabSheet;
class TOpenDialog;
} // namespace vcl
namespace packs {
class TfrxReport;
class TwwFilterDialog;
class TwwLocateDialog;
} // namespace packs

namespace gallery {

// A window owning a component of every class the translator has a rule for, laid out on three
// pages, with an MDI child below them. It is translated while it is being created, as the
// program's own windows are; translate false leaves it as designed, for listing its keys.
class TfrmGallery : public vcl::TForm {
    Q_OBJECT
public:
    explicit TfrmGallery(vcl::TComponent* owner, bool translate = true);

    // What each component shows, as it describes its texts (DescribeTexts), one line each:
    // "<class> <name> <what>: <text>", line breaks in a text written as \n. <what> names the place:
    // text, caption (also a bar's or panel's title), title (a window's or MDI child's frame), tab,
    // header (a navigation group's), entry n, column n, line n, placeholder, label, filter, memo;
    // a tooltip is "tooltip", or the place it shows on followed by "tooltip" ("tab tooltip").
    QStringList VisibleTexts();
    // Brings page 0 (standard controls), 1 (data) or 2 (component packs) to the front.
    void ShowPage(int index);

private:
    void CreateStandardPage(vcl::TTabSheet* page);
    void CreateDataPage(vcl::TTabSheet* page);
    void CreatePacksPage(vcl::TTabSheet* page);
    void FormCreate();

    vcl::TPageControl* pcPages = nullptr;
    vcl::TDataSet* tblEvents = nullptr;
    vcl::TDataSource* dsEvents = nullptr;
    vcl::TOpenDialog* odOpen = nullptr;
    packs::TfrxReport* rptSummary = nullptr;
    packs::TwwLocateDialog* wwLocate = nullptr;
    packs::TwwFilterDialog* wwFilter = nullptr;
};

// The same for any form: its components and MDI children.
QStringList VisibleTexts(vcl::TForm& form);

// The gallery's MDI child: a window of its own inside the gallery, translated after it.
class TfrmGalleryChild : public vcl::TForm {
    Q_OBJECT
public:
    explicit TfrmGalleryChild(vcl::TComponent* owner);
};

} // namespace gallery
