/*
 * Builds the main window and runs start-up from its constructor. The public constructor first lays
 * out the designed form. FormCreate then fills AppSettings, picks the language from the command
 * line, else the registry, else English, and translates the form. Showing the window runs
 * FormShow, which signals the benchmark and loads the header picture. A failure in either is shown
 * in an error box instead of escaping.
 */
#include "frame/MainForm.h"

#include "frame/CommandLine.h"
#include "frame/RegistryLanguage.h"
#include "frame/ErrorBox.h"
#include "frame/ShownSignal.h"
#include "localisation/FormTranslator.h"
#include "localisation/Languages.h"
#include "localisation/ProviderDetection.h"
#include "platform/vcl/SysUtils.h"
#include "base/Logging.h"
#include "settings/Settings.h"

#include <QPalette>
#include <QScreen>

using namespace vcl;
using namespace settings;

namespace frame {

// The designed constructor runs first, so the controls exist under their designed names before
// FormCreate translates them by name.
TfrmMain::TfrmMain(TComponent* owner, const QStringList& parameters) : TfrmMain(owner, Designed{}) {
    FormCreate(parameters);
}

TfrmMain* TfrmMain::CreateDesigned(TComponent* owner) {
    return new TfrmMain(owner, Designed{});
}

TfrmMain::TfrmMain(TComponent* owner, Designed) : TForm(owner) {
    SetName(QString::fromLatin1(MainFormName));
    SetCaption(QStringLiteral("Orvane"));
    Font()->SetName(QString::fromLatin1(DesignFontName));
    Font()->SetSize(DesignFontSize);
    setFixedSize(MainFormClientSize);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    ProgramIcon = new TImage(this);
    ProgramIcon->SetName(QStringLiteral("ProgramIcon"));
    ProgramIcon->SetAlign(alTop);
    ProgramIcon->SetBounds(0, 0, MainFormClientSize.width(), 72);
    ProgramIcon->SetStretch(true);
    ProgramIcon->SetAutoSize(true);

    btClose = new TButton(this);
    btClose->SetName(QStringLiteral("btClose"));
    btClose->SetCaption(QStringLiteral("Close"));
    // Anchored bottom-right with an 8-pixel margin: in the 443 by 603 client area the 75 by 22
    // button lands at (360, 573).
    btClose->SetBounds(MainFormClientSize.width() - 75 - 8, MainFormClientSize.height() - 22 - 8, 75, 22);
    btClose->SetDefault(true);
    btClose->OnClick = [this](TComponent* sender) { btCloseClick(sender); };
    OnShow = [this](TComponent* sender) { FormShow(sender); };
}

void TfrmMain::FormCreate(const QStringList& parameters) {
    try {
        AppSettings.AppFolder = ExecutableFolder();
        qCDebug(lcStartup).noquote() << "application folder" << AppSettings.AppFolder;
        AppSettings.AppTitle = QStringLiteral("Orvane");
        AppSettings.ProductCode = QStringLiteral("QV");
        AppSettings.ProviderName = localisation::DetectOleDbProvider();
        qCDebug(lcStartup).noquote() << "provider" << AppSettings.ProviderName;
        // Zero means no choice yet, so that the registry step below can tell whether /L set an
        // index.
        LanguageSettings.LanguageIndex = 0;
        ParseCommandLine(parameters);
        const char* source = "command line";
        // A /L whose value reads as 0 also counts as no choice, so the registry still decides; a
        // missing or non-integer LanguageID gives English and is logged as default.
        if (LanguageSettings.LanguageIndex == 0) source = ApplyRegistryLanguage() ? "registry" : "default";
        qCDebug(lcStartup).nospace().noquote()
            << "LanguageIndex=" << LanguageSettings.LanguageIndex << " (" << source << ")";
        localisation::TranslateForm(LanguageSettings.LanguageIndex, this, true);
    } catch (const std::exception& e) {
        // What escapes a step ends the sequence there; the window is still created and shown.
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
}

void TfrmMain::FormShow(TComponent*) {
    qCDebug(lcStartup) << "window shown";
    // Runs before the picture loads, so the benchmark time leaves it out; the quit it may queue
    // runs only after this handler returns.
    ReportShownForBenchmark();
    // No separator is added between AppFolder and the rest, so the path is right only when
    // AppFolder ends with one.
    const QString picture = AppSettings.AppFolder + QStringLiteral("Pictures/Software Pictures/") +
                            AppSettings.ProductCode + QStringLiteral("_About.jpg");
    // Only a regular file counts (a link when its target is one): a folder there shows nothing.
    if (!FileExists(picture)) return;
    // A damaged or unreadable picture is reported, and the window stays up without it.
    try {
        ProgramIcon->Picture()->LoadFromFile(picture);
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
}

void TfrmMain::btCloseClick(TComponent*) {
    close();
}

} // namespace frame
