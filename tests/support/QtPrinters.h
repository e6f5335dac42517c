// How GoogleTest shows Qt values in its messages: a QString as its text in quotes, not as bytes.
#pragma once

#include <QString>

#include <ostream>

// Found by GoogleTest through QString's namespace, the global one.
[[maybe_unused]] inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
