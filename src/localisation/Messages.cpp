#include "localisation/Messages.h"

#include "localisation/Languages.h"

#include <charconv>

using namespace settings;

namespace localisation {

QString MessageStatement(std::uint32_t stringId) {
    return MessageStatement(ProgramLanguageContext(), stringId);
}

QString MessageStatement(const LanguageContext& context, std::uint32_t stringId) {
    // The language index, not the column, decides whether English is read as well: with the column
    // at ENGLISH_US the statement for any index but 3 names it twice.
    // Made in one piece: a notice issues one of these each time.
    QString statement;
    statement.reserve(72 + 2 * context.LanguageColumn.size());
    statement += u"select ";
    statement += context.LanguageColumn;
    if (context.LanguageIndex != EnglishLanguageIndex) {
        statement += u", ";
        statement += QLatin1StringView(EnglishColumn);
    }
    statement += u" from MessageStrings where StringID=";
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, stringId).ptr;
    statement += QLatin1StringView(digits, end);
    return statement;
}

QString GetMessageString(std::uint32_t stringId) {
    return GetMessageString(ProgramLanguageContext(), stringId);
}

QString GetMessageString(const LanguageContext& context, std::uint32_t stringId) {
    const QString column = context.LanguageColumn;
    const bool english = context.LanguageIndex == EnglishLanguageIndex;
    // Nothing is kept between notices: each one reads the file as it is now, so a database deleted
    // or replaced under the running program is what the very next notice sees.
    QString text;
    context.Database->Read(MessageStatement(context, stringId), [&](ado::Query& query) {
        if (query.RecordCount() <= 0) return;
        // Of two columns of the same name, the first is read.
        text = query.FieldByName(column).AsString();
        if (!english && text.isEmpty())
            text = query.FieldByName(QString::fromLatin1(EnglishColumn)).AsString();
    });
    // A failed read returns what was held when it failed.
    return text;
}

} // namespace localisation
