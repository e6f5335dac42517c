#include "base/Logging.h"

// Warnings and above only, unless a rule asks for more.
Q_LOGGING_CATEGORY(lcStartup, "orvane.startup", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSql, "orvane.sql", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTranslate, "orvane.translate", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRegistry, "orvane.registry", QtWarningMsg)

void QuietenQtFileWarnings() {
    // Rules set here rank below QT_LOGGING_RULES, so a rule there still switches them on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
}
