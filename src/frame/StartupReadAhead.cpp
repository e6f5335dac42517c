/*
 * Starts reading the Jet class key and the main form's language rows ahead of start-up.
 */
#include "frame/StartupReadAhead.h"

#include "frame/MainForm.h"
#include "localisation/FormTranslator.h"
#include "localisation/Languages.h"
#include "localisation/ProviderDetection.h"
#include "platform/vcl/SysUtils.h"
#include "settings/WellKnownNames.h"

#include <QThread>

namespace frame {

StartupReadAhead::MainThreadFirst::MainThreadFirst() {
    // The result is unused: the call alone claims Qt's main thread for this thread.
    QThread::currentThread();
}

// Members start in declaration order; with the English column as the language column,
// FormStatement selects that column once.
StartupReadAhead::StartupReadAhead()
    : keys_(registry::RootKey::ClassesRoot, localisation::JetClassKey, registry::ProgramView),
      database_(localisation::LanguageDatabaseIn(vcl::ExecutableFolder()),
                localisation::FormStatement(QString::fromLatin1(settings::EnglishColumn),
                                            QString::fromLatin1(MainFormName))) {}

} // namespace frame
