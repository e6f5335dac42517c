/*
 * Global counterparts of frame's ShowErrorBox and ReportShownForBenchmark, with the same bodies:
 * one logs and shows an error box under AppSettings.AppTitle, the other appends a microsecond
 * timestamp to the file named by ORVANE_EXIT_WHEN_SHOWN.
 */
#include "frame/Startup.h"

#include "settings/Logging.h"
#include "settings/Settings.h"
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <chrono>

void ShowErrorBox(const QString& text) {
    qCDebug(lcStartup).noquote() << "error" << text;
    MessageDlgWithCaption(AppSettings.AppTitle, text, mtError, {mbOK});
}

void ReportShownForBenchmark() {
    const QByteArray file = qgetenv("ORVANE_EXIT_WHEN_SHOWN");
    if (file.isEmpty()) return;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    QFile out(QString::fromLocal8Bit(file));
    // When the file cannot be opened nothing is written, yet the quit below is still queued.
    if (out.open(QIODevice::Append | QIODevice::Text)) out.write(QByteArray::number(static_cast<qint64>(now)) + '\n');
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
