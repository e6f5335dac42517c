/*
 * Appends the system time in microseconds as one text line to the file named by
 * ORVANE_EXIT_WHEN_SHOWN, then queues the application's quit.
 */
#include "frame/ShownSignal.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <chrono>

namespace frame {

void ReportShownForBenchmark() {
    const QByteArray file = qgetenv("ORVANE_EXIT_WHEN_SHOWN");
    if (file.isEmpty()) return;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    QFile out(QString::fromLocal8Bit(file));
    if (out.open(QIODevice::Append | QIODevice::Text)) out.write(QByteArray::number(static_cast<qint64>(now)) + '\n');
    // A zero timer defers the quit until control returns to the event loop.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace frame
