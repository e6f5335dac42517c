/*
 * Logs the error under orvane.startup, then shows it in an error box with one OK button, titled
 * AppSettings.AppTitle.
 */
#include "frame/ErrorBox.h"

#include "platform/vcl/Dialogs.h"
#include "base/Logging.h"
#include "settings/Settings.h"

using namespace vcl;
using namespace settings;

namespace frame {

void ShowErrorBox(const QString& text) {
    qCDebug(lcStartup).noquote() << "error" << text;
    MessageDlgWithCaption(AppSettings.AppTitle, text, mtError, {mbOK});
}

} // namespace frame
