// The start-up sequence's error box: the standard error box under the program's title, shown
// through MessageDlg like every other box.
#include "frame/ErrorBox.h"
#include "settings/Settings.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vcl;
using namespace settings;
using namespace frame;

namespace {

TEST(ShowErrorBox, ShowsTheTextUnderTheProgramsTitleWithOneOkButton) {
    const QString savedTitle = AppSettings.AppTitle;
    AppSettings.AppTitle = QStringLiteral("Orvane");
    testsupport::MessageBoxRecorder recorder;
    ShowErrorBox(QStringLiteral("The picture could not be read."));
    AppSettings.AppTitle = savedTitle;
    EXPECT_EQ(recorder.boxes, (std::vector<testsupport::ShownBox>{
                                  {mtError, "The picture could not be read.", {mbOK}, "Orvane"}}));
}

} // namespace
