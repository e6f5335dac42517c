#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QSize>
#include <QStringList>

namespace frame {

// The main window's client area as designed; it keeps this size.
inline constexpr QSize MainFormClientSize(443, 603);

// The main window: the header picture across the top and the Close button. Creating it runs the
// start-up sequence; showing it loads the header picture.
class TfrmMain : public vcl::TForm {
    Q_OBJECT
public:
    // parameters: the command line without the program path, as Qt leaves it.
    TfrmMain(vcl::TComponent* owner, const QStringList& parameters);
    // The window as its designer left it, without the start-up sequence: nothing is read and
    // nothing translated. For tools that list or show the program's forms.
    static TfrmMain* CreateDesigned(vcl::TComponent* owner);

    vcl::TImage* ProgramIcon;
    vcl::TButton* btClose;

private:
    struct Designed {};
    TfrmMain(vcl::TComponent* owner, Designed);
    void FormCreate(const QStringList& parameters);
    void FormShow(vcl::TComponent* sender);
    void btCloseClick(vcl::TComponent* sender);
};

// The window the program shows; set while it exists.
inline TfrmMain* frmMain = nullptr;
// The main window's name, which its texts in the language database are filed under.
inline constexpr char MainFormName[] = "frmMain";

} // namespace frame
