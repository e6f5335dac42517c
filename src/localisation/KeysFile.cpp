/*
 * Turns keys into the keys file's bytes: a header of the column names joined by commas, and
 * five-field UTF-8 records with each field quoted only when needed, every line ending in LF.
 */
#include "localisation/KeysFile.h"

namespace localisation {

namespace {

QByteArray Field(const QString& text) {
    QByteArray field = text.toUtf8();
    // A field goes bare only when it is non-empty and holds no comma, quote, CR or LF, so an empty
    // text is written as "" and stays distinct from NULL.
    if (!field.isEmpty() && !field.contains(',') && !field.contains('"') && !field.contains('\r') &&
        !field.contains('\n'))
        return field;
    // Quotes are doubled before wrapping: a"b becomes "a""b".
    field.replace('"', "\"\"");
    return '"' + field + '"';
}

} // namespace

QByteArray KeysFileHeader() {
    QByteArray header;
    for (const std::string_view column : KeysFileColumns) {
        if (!header.isEmpty()) header += ',';
        header += QByteArray(column.data(), static_cast<qsizetype>(column.size()));
    }
    return header + '\n';
}

QByteArray KeysFileRecord(const QString& form, const QString& control, const QString& property,
                          const QString& className, const QString& text) {
    return Field(form) + ',' + Field(control) + ',' + Field(property) + ',' + Field(className) + ',' +
           Field(text) + '\n';
}

} // namespace localisation
