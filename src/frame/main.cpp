// Orvane: starts the application, creates the main window and runs until it is closed.
#include "frame/MainForm.h"
#include "frame/StartupReadAhead.h"
#include "localisation/LanguageLocaliser.h"
#include "platform/jet/JetProvider.h"
#include "base/FileSizeLimit.h"
#include "base/Logging.h"
#include "base/ScopedInstall.h"

#include <QApplication>
#include <QScreen>

#include <optional>

using namespace vcl;

int main(int argc, char* argv[]) {
    // A file written past the size limit fails like any other write, and the program goes on.
    IgnoreFileSizeSignal();
    // Waited for once the window is shown.
    std::optional<frame::StartupReadAhead> readAhead(std::in_place);
    QApplication app(argc, argv);
    QuietenQtFileWarnings();
    jet::InstallProviders();
    // Before the first form: forms that translate themselves ask the installed localiser.
    localisation::LanguageLocaliser localiser;
    std::optional<ScopedInstall<TLocaliser*>> installed(std::in_place, InstallLocaliser, &localiser);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    // Closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(true);

    const QStringList parameters = QApplication::arguments().mid(1);
    frame::TfrmMain window(nullptr, parameters);
    frame::frmMain = &window;
    // Centred on the screen: the window has no owner to centre on.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    // A request to end made during start-up is queued: it takes effect at the first turn of the
    // event loop, after the window has been shown once.
    window.show();
    readAhead.reset();
    const int status = QApplication::exec();
    frame::frmMain = nullptr;
    installed.reset();
    return status;
}
