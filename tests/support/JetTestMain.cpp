// The entry of the test programs that open Access files: the Access providers are installed before
// any test runs, as the program's entry does; with ORVANE_TEST_QAPPLICATION, one QApplication around
// all the tests as well, on the offscreen platform unless another is asked for.
#include "platform/jet/JetProvider.h"

#include <gtest/gtest.h>

#ifdef ORVANE_TEST_QAPPLICATION
#include <QApplication>
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    jet::InstallProviders();
#ifdef ORVANE_TEST_QAPPLICATION
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
