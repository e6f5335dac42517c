// The baseline of the start-up benchmark: a bare Qt dialog of the main window's size.
#include "frame/MainForm.h"
#include "frame/ShownSignal.h"

#include <QApplication>
#include <QDialog>

namespace {

class BareDialog : public QDialog {
protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        frame::ReportShownForBenchmark();
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    BareDialog dialog;
    dialog.setFixedSize(frame::MainFormClientSize);
    dialog.setWindowTitle(QStringLiteral("Bare dialog"));
    dialog.show();
    return QApplication::exec();
}
