#include "settings/Logging.h"

// Warnings and above only, unless a rule asks for more.
Q_LOGGING_CATEGORY(lcStartup, "orvane.startup", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSql, "orvane.sql", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTranslate, "orvane.translate", QtWarningMsg)
