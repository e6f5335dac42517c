#include "frame/StartupReadAhead.h"

#include "frame/MainForm.h"
#include "localisation/FormTranslator.h"
#include "localisation/Languages.h"
#include "localisation/ProviderDetection.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/SysUtils.h"
#include "settings/WellKnownNames.h"

#include <QThread>

namespace frame {

StartupReadAhead::MainThreadFirst::MainThreadFirst() {
    QThread::currentThread();
}

StartupReadAhead::StartupReadAhead()
    : keys_([] {
          try {
              registry::SystemRegistry().OpenKey(registry::RootKey::ClassesRoot, localisation::JetClassKey,
                                                 registry::ProgramView);
          } catch (...) {
              // looked for again, and answered, when the start-up asks
          }
      }),
      database_(localisation::LanguageDatabaseIn(vcl::ExecutableFolder()),
                localisation::FormStatement(QString::fromLatin1(settings::EnglishColumn),
                                            QString::fromLatin1(MainFormName))) {}

} // namespace frame
