#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <string_view>

namespace localisation {

// The keys file: every key the program's forms look up, one CSV record each under a header that
// names the columns; UTF-8, LF after every record, no BOM. orvane-gallery writes it and
// orvane-langdb check reads it, both through these.

inline constexpr std::array<std::string_view, 5> KeysFileColumns = {"FormName", "ControlName", "PropertyName",
                                                                    "ClassName", "Text"};

// The first line: the column names, LF included.
QByteArray KeysFileHeader();

// One record, LF included. A field is quoted as the language sources quote theirs: when it is empty
// (an empty text, which a source tells from NULL) or holds a comma, quote, CR or LF.
QByteArray KeysFileRecord(const QString& form, const QString& control, const QString& property,
                          const QString& className, const QString& text);

} // namespace localisation
