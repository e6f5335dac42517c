#pragma once

#include <QString>

namespace frame {

// Shows an error the way unhandled errors of event handlers are shown: a standard error box with
// the error's text under the program's title (AppSettings.AppTitle), through MessageDlg's path.
void ShowErrorBox(const QString& text);

} // namespace frame
