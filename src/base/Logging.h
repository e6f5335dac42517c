#pragma once

#include <QLoggingCategory>

// Diagnostics, off by default; switched on with QT_LOGGING_RULES, for instance
// QT_LOGGING_RULES="orvane.*=true" or "orvane.sql.debug=true".
//   orvane.startup    the application folder, provider probes and the one chosen, the language and
//                     where it came from, notices and error boxes, the window shown
//   orvane.sql        each statement on the language database as issued, then its rows or its error
//   orvane.translate  each key the form translator finds no row for, as Form.Control.Property
//   orvane.registry   each read of a registry hive file: its size and how many section lines it has
Q_DECLARE_LOGGING_CATEGORY(lcStartup)
Q_DECLARE_LOGGING_CATEGORY(lcSql)
Q_DECLARE_LOGGING_CATEGORY(lcTranslate)
Q_DECLARE_LOGGING_CATEGORY(lcRegistry)

// Qt's own warnings about the files a program reads (a damaged picture: "qt.gui.imageio.jpeg:
// Corrupt JPEG data") stay off like ours, unless QT_LOGGING_RULES asks for them, for instance
// QT_LOGGING_RULES="qt.gui.imageio*=true". Called once at start-up.
void QuietenQtFileWarnings();
