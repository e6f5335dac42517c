// XLIFF 1.2 files, read and written through Qt's XML stream classes.

#include "langdb/Csv.h"
#include "langdb/SourceFile.h"
#include "langdb/TranslationFormats.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace langdb {

namespace fs = std::filesystem;

namespace {

constexpr QStringView Namespace = u"urn:oasis:names:tc:xliff:document:1.2";
// The group an update keeps the units whose key the sources no longer have in, untranslated.
constexpr QStringView ObsoleteGroup = u"x-orvane-obsolete";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// XML readers turn a CR in text into a line feed; written as a character reference it stays.
void WriteText(QXmlStreamWriter& xml, const std::string& text) {
    const QString s = Q(text);
    qsizetype start = 0;
    // The loop splits the text at each CR. For "a\r\nb" it writes "a", then the reference, then
    // "\nb"; start moves past the CR so the next search begins after it.
    for (qsizetype cr = s.indexOf(u'\r'); cr >= 0; cr = s.indexOf(u'\r', start)) {
        xml.writeCharacters(s.mid(start, cr - start));
        xml.writeEntityReference(QStringLiteral("#13"));
        start = cr + 1;
    }
    xml.writeCharacters(s.mid(start));
}

void WriteTextElement(QXmlStreamWriter& xml, const QString& name, const std::string& text) {
    xml.writeStartElement(name);
    WriteText(xml, text);
    xml.writeEndElement();
}

void WriteReference(QXmlStreamWriter& xml, const std::string& reference) {
    // As translate-toolkit writes a PO reference, but without its name: names of context groups are
    // unique in a valid file.
    xml.writeStartElement(QStringLiteral("context-group"));
    xml.writeAttribute(QStringLiteral("purpose"), QStringLiteral("location"));
    // A trailing ":digits" is split into file and line. "src/main.cpp:42" becomes sourcefile
    // "src/main.cpp" and linenumber "42". "C:\dir\f" and "file:" are written whole, because their
    // suffix is not all digits or is empty. ReadReference joins the two parts back into
    // "file:line".
    const auto colon = reference.rfind(':');
    const bool numbered = colon != std::string::npos && colon + 1 < reference.size() &&
                          reference.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    xml.writeStartElement(QStringLiteral("context"));
    xml.writeAttribute(QStringLiteral("context-type"), QStringLiteral("sourcefile"));
    WriteText(xml, numbered ? reference.substr(0, colon) : reference);
    xml.writeEndElement();
    if (numbered) {
        xml.writeStartElement(QStringLiteral("context"));
        xml.writeAttribute(QStringLiteral("context-type"), QStringLiteral("linenumber"));
        WriteText(xml, reference.substr(colon + 1));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Goes through QString, so the result is UTF-8.
std::string Text(QStringView s) {
    return s.toString().toStdString();
}

// The reader holds the whole input and parses it in Read. Every ReadUnit call appends one Extras
// record, including for units in the obsolete group, so UnitExtras()[i] belongs to units[i].
// WriteXliff indexes both vectors with the same i. A gettext header unit adds to neither vector.
class XliffReader {
public:
    // The input is read once, whole: a pipe or standard input is read as a file is.
    explicit XliffReader(const fs::path& input)
        : path_(input.string()), bytes_(ToBytes(ReadWholeFile(input))) {}
    XliffReader(std::string path, const std::string& bytes)
        : path_(std::move(path)), bytes_(ToBytes(bytes)) {}

    // Per unit read, in order: the notes a translator or a tool added (from, text), which an update
    // of the file keeps, and the target's state.
    struct Extras {
        std::vector<std::pair<std::string, std::string>> notes;
        std::string state;
    };
    const std::vector<Extras>& UnitExtras() const { return extras_; }

    TranslationFile Read() {
        xml_.addData(bytes_);
        TranslationFile result;
        result.path = path_;
        // False here means there is no root element or the XML is broken; Fail with no message
        // then reports the reader's own error text.
        if (!xml_.readNextStartElement()) Fail();
        if (xml_.name() != u"xliff")
            Fail("not an XLIFF file: the root element is <" + Text(xml_.name()) + ">");
        // A missing version attribute gives an empty value, which matches none of the three and
        // fails.
        const QStringView version = xml_.attributes().value(QLatin1StringView("version"));
        if (version != u"1.2" && version != u"1.1" && version != u"1.0")
            Fail("XLIFF " + Text(version) + " is not read here; write XLIFF 1.2");
        bool languageSeen = false;
        std::string headerLanguage; // lconvert's: it leaves target-language empty
        std::size_t headerLanguageLine = 0;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"po-header-language") {
                headerLanguageLine = static_cast<std::size_t>(xml_.lineNumber());
                headerLanguage = GettextTag(ElementText());
                continue;
            }
            if (xml_.name() != u"file") {
                xml_.skipCurrentElement();
                continue;
            }
            const std::string language =
                GettextTag(Text(xml_.attributes().value(QLatin1StringView("target-language"))));
            if (languageSeen && language != result.language)
                Fail("a second <file> for language " + language + "; the first is for " + result.language);
            if (!languageSeen) {
                result.language = language;
                result.languageLine = static_cast<std::size_t>(xml_.lineNumber());
                languageSeen = true;
            }
            ReadBody(result);
        }
        if (xml_.hasError()) Fail();
        // The header language is used only when neither a target-language nor a gettext header
        // unit named one.
        if (result.language.empty() && !headerLanguage.empty()) {
            result.language = headerLanguage;
            result.languageLine = headerLanguageLine;
        }
        return result;
    }

private:
    // The line is where the reader stands when the error is raised; the column is always 0.
    [[noreturn]] void Fail(const std::string& message = {}) {
        throw SourceError(path_, static_cast<std::size_t>(xml_.lineNumber()), 0,
                          message.empty() ? "not well-formed XML: " + xml_.errorString().toStdString()
                                          : message);
    }

    // <file>'s children: <header>, <body>, and in <body> trans-units, possibly inside groups.
    void ReadBody(TranslationFile& result) {
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"group" &&
                xml_.attributes().value(QLatin1StringView("restype")) == ObsoleteGroup) {
                // The units the nested call appends are those from index first onward. With 3
                // units already read and 2 in the group, units[3] and units[4] become Obsolete.
                const std::size_t first = result.units.size();
                ReadBody(result);
                for (std::size_t i = first; i < result.units.size(); ++i)
                    result.units[i].state = langdb::ReadUnit::State::Obsolete;
            } else if (xml_.name() == u"body" || xml_.name() == u"group")
                ReadBody(result);
            else if (xml_.name() == u"trans-unit" &&
                     xml_.attributes().value(QLatin1StringView("restype")) == u"x-gettext-domain-header")
                ReadGettextHeader(result);
            else if (xml_.name() == u"trans-unit")
                result.units.push_back(ReadUnit());
            else
                xml_.skipCurrentElement();
        }
        // readNextStartElement also returns false at the closing tag, so only hasError tells a
        // parse error apart from the end of the element.
        if (xml_.hasError()) Fail();
    }

    // translate-toolkit's po2xliff keeps a PO header as a unit of its own and names no
    // target-language: the header's Language field then says it.
    void ReadGettextHeader(TranslationFile& result) {
        const std::size_t line = static_cast<std::size_t>(xml_.lineNumber());
        std::string header;
        while (xml_.readNextStartElement())
            if (xml_.name() == u"source")
                header = ElementText();
            else
                xml_.skipCurrentElement();
        if (xml_.hasError()) Fail();
        // A target-language already read wins over the header. When the header has several
        // "Language:" lines, the last one is used.
        if (!result.language.empty()) return;
        for (const QString& field : QString::fromStdString(header).split(u'\n'))
            if (field.startsWith(u"Language:")) {
                // mid(9) drops the 9 characters of "Language:", so "Language: fr" gives "fr".
                result.language = field.mid(9).trimmed().toStdString();
                result.languageLine = line;
            }
    }

    std::string ElementText() {
        // The text of inline child elements is kept and their tags are dropped. The reader is left
        // on the element's end tag.
        const QString text = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
        if (xml_.hasError()) Fail();
        return text.toStdString();
    }

    langdb::ReadUnit ReadUnit() {
        langdb::ReadUnit unit;
        unit.line = static_cast<std::size_t>(xml_.lineNumber());
        const QXmlStreamAttributes attributes = xml_.attributes();
        // The writer puts the key in both resname and id. Other tools may set only one of them,
        // and resname is preferred.
        unit.context = Text(attributes.hasAttribute(QStringLiteral("resname"))
                                ? attributes.value(QLatin1StringView("resname"))
                                : attributes.value(QLatin1StringView("id")));
        std::optional<std::string> target;
        std::string state;
        bool emptyMark = false;
        Extras extras;
        while (xml_.readNextStartElement()) {
            const QStringView name = xml_.name();
            if (name == u"source") {
                unit.source = ElementText();
            } else if (name == u"target") {
                state = Text(xml_.attributes().value(QLatin1StringView("state")));
                target = ElementText();
            } else if (name == u"note") {
                // Our marks may share a note with other lines (translate-toolkit joins a PO entry's
                // comment lines into one note); the other lines are the translator's.
                const std::string from = Text(xml_.attributes().value(QLatin1StringView("from")));
                std::string rest;
                for (const QString& line : QString::fromStdString(ElementText()).split(u'\n')) {
                    const std::string text = line.toStdString();
                    if (auto base = BaseOfLine(text))
                        unit.base = std::move(base);
                    else if (auto key = KeyOfLine(text))
                        unit.keyNote = std::move(*key);
                    else if (line.trimmed() == Q(std::string(EmptyTranslationMark)))
                        emptyMark = true;
                    else
                        rest += (rest.empty() ? "" : "\n") + text;
                }
                // Developer notes are left out because WriteUnit writes the catalogue's comment as
                // the developer note, and keeping the old one would repeat it.
                if (!rest.empty() && from != "developer") extras.notes.emplace_back(from, rest);
            } else if (name == u"alt-trans") {
                ReadAltTrans(unit);
            } else if (name == u"context-group") {
                ReadReference(unit);
            } else {
                xml_.skipCurrentElement(); // seg-source and the like hold no row's text
            }
        }
        if (xml_.hasError()) Fail();
        // An Extras record is pushed even for a unit with no notes and no state, to keep its index
        // in line with units.
        extras.state = state;
        extras_.push_back(std::move(extras));

        const bool untranslatedState = state == "new" || state == "needs-translation";
        // signed-off is the most approved state there is
        const bool finalState =
            state.empty() || state == "translated" || state == "final" || state == "signed-off";
        // This decides what the target means. With no target, the unit is untranslated. An empty
        // target with state new or needs-translation, or with no state and no mark, is also
        // untranslated. With no state but the mark, "" is a translation. A final state, or no
        // state, keeps any target. Any other state, e.g. needs-review-translation with "Bonjour",
        // makes a NotFinal unit whose draft is "Bonjour"; an empty target there gives no draft.
        if (!target) {
            // untranslated
        } else if (target->empty() && (untranslatedState || (state.empty() && !emptyMark))) {
            // an empty target a tool keeps for an untranslated unit
        } else if (finalState) {
            unit.target = std::move(target);
        } else {
            unit.state = langdb::ReadUnit::State::NotFinal;
            unit.stateName = state;
            if (!target->empty()) unit.draft = std::move(target);
        }
        return unit;
    }

    // The English a translation was made from, kept beside it while it waits for review.
    void ReadAltTrans(langdb::ReadUnit& unit) {
        while (xml_.readNextStartElement())
            if (xml_.name() == u"source" && !unit.previousSource)
                unit.previousSource = ElementText();
            else
                xml_.skipCurrentElement();
        if (xml_.hasError()) Fail();
    }

    // A reference is added only for a location group that names a sourcefile; "a.cpp" with line
    // "7" gives "a.cpp:7". An x-gettext-msgctxt context replaces the unit's key whatever the
    // group's purpose.
    void ReadReference(langdb::ReadUnit& unit) {
        const bool location = xml_.attributes().value(QLatin1StringView("purpose")) == u"location";
        std::string file, line;
        while (xml_.readNextStartElement()) {
            if (xml_.name() != u"context") {
                xml_.skipCurrentElement();
                continue;
            }
            const QString type = xml_.attributes().value(QLatin1StringView("context-type")).toString();
            const std::string text = ElementText();
            if (type == u"sourcefile") file = text;
            if (type == u"linenumber") line = text;
            if (type == u"x-gettext-msgctxt") unit.context = text; // lconvert's context
        }
        if (xml_.hasError()) Fail();
        if (location && !file.empty()) unit.references.push_back(line.empty() ? file : file + ":" + line);
    }

    static QByteArray ToBytes(const std::string& s) {
        // The size is given explicitly, so bytes after an embedded NUL are kept.
        return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
    }

    std::string path_;
    QByteArray bytes_;
    QXmlStreamReader xml_;
    std::vector<Extras> extras_;
};

const std::vector<std::pair<std::string, std::string>>& NoNotes() {
    // An empty list that lives as long as the program, so the call at the end of WriteXliff can
    // pass a reference for a unit that has no old notes.
    static const std::vector<std::pair<std::string, std::string>> none;
    return none;
}

void WriteNote(QXmlStreamWriter& xml, const std::string& from, const std::string& text) {
    xml.writeStartElement(QStringLiteral("note"));
    // The from attribute is left out when from is empty.
    if (!from.empty()) xml.writeAttribute(QStringLiteral("from"), Q(from));
    WriteText(xml, text);
    xml.writeEndElement();
}

void WriteUnit(QXmlStreamWriter& xml, const std::string& context, const std::string& source,
               const std::optional<std::string>& target, const QString& state,
               const std::optional<std::string>& previousSource, const std::string& reference,
               const std::string& comment, const std::vector<std::pair<std::string, std::string>>& notes,
               const std::string& base) {
    xml.writeStartElement(QStringLiteral("trans-unit"));
    // The key goes in both id and resname, so ReadUnit finds it whichever attribute it reads.
    xml.writeAttribute(QStringLiteral("id"), Q(context));
    xml.writeAttribute(QStringLiteral("resname"), Q(context));
    // A text in the database is the shipped translation; tools that go by approved (xliff2po)
    // would otherwise take every unit for fuzzy.
    const bool final = state == u"translated" || state == u"final" || state == u"signed-off";
    if (target && final) xml.writeAttribute(QStringLiteral("approved"), QStringLiteral("yes"));
    // This keeps leading, trailing and repeated spaces of the texts as they are.
    xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    WriteTextElement(xml, QStringLiteral("source"), source);
    if (target) {
        xml.writeStartElement(QStringLiteral("target"));
        if (!state.isEmpty()) xml.writeAttribute(QStringLiteral("state"), state);
        WriteText(xml, *target);
        xml.writeEndElement();
    }
    if (previousSource) {
        // The English the translation was made from, with that translation, as an alternative.
        xml.writeStartElement(QStringLiteral("alt-trans"));
        WriteTextElement(xml, QStringLiteral("source"), *previousSource);
        // The alternative's target is the current target, or empty when there is none.
        WriteTextElement(xml, QStringLiteral("target"), target.value_or(std::string()));
        xml.writeEndElement();
    }
    if (!reference.empty()) WriteReference(xml, reference);
    if (!comment.empty()) WriteNote(xml, "developer", comment);
    for (const auto& [from, text] : notes)
        WriteNote(xml, from, text);
    // The translator note with the key line is always written, and the base line is added when
    // there is one. ReadUnit strips both lines back out of the note.
    WriteNote(xml, "translator", (base.empty() ? std::string() : BaseLine(base) + "\n") + KeyLine(context));
    // ReadUnit takes an empty target with no state and no mark for untranslated; the mark keeps it
    // as a translation.
    if (target && target->empty()) WriteNote(xml, "translator", std::string(EmptyTranslationMark));
    xml.writeEndElement();
}

} // namespace

// Without existing, the file is written from the catalogue alone. old then has no units, nothing
// is matched and no obsolete group is written.
void WriteXliff(const TranslationCatalogue& catalogue, const fs::path& output, const std::string* existing,
                ExportMerge& merge) {
    // The file being updated: its units by key, with what a translator or a tool added to them.
    TranslationFile old;
    std::vector<XliffReader::Extras> oldExtras;
    std::unordered_map<std::string, std::size_t> byContext;
    if (existing) {
        XliffReader reader(output.string(), *existing);
        old = reader.Read();
        oldExtras = reader.UnitExtras();
        // The check applies only when both languages are known, so a template catalogue with no
        // language skips it.
        if (!old.language.empty() && !catalogue.language.empty() &&
            !SameLanguage(old.language, catalogue.language))
            throw SourceError(output.string(), "the file there is for language " + old.language + ", not " +
                                                   catalogue.language +
                                                   "; export to another file, or give --replace");
        // Obsolete units and units with no key are never matched. On a duplicate key, emplace
        // keeps the first unit; later ones stay unused and move to the obsolete group. A key that
        // comes back from the obsolete group gets a new unit, and the old one stays in the group.
        for (std::size_t i = 0; i < old.units.size(); ++i)
            if (old.units[i].state != ReadUnit::State::Obsolete && !old.units[i].context.empty())
                byContext.emplace(old.units[i].context, i);
    }
    // This marks which old units a catalogue unit took, so the rest go to the obsolete group.
    std::vector<bool> used(old.units.size(), false);

    // Written in memory; the bytes go to the output as every other file of ours does.
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    // The namespace is declared on the next element written, the xliff root.
    xml.writeDefaultNamespace(Namespace.toString());
    xml.writeStartElement(QStringLiteral("xliff"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(QStringLiteral("file"));
    xml.writeAttribute(QStringLiteral("original"), QStringLiteral("languages.mdb"));
    xml.writeAttribute(QStringLiteral("datatype"), QStringLiteral("plaintext"));
    xml.writeAttribute(QStringLiteral("source-language"), QStringLiteral("en-US"));
    // A template names no target language, and no "Language column" note is written for it below.
    if (!catalogue.isTemplate)
        xml.writeAttribute(QStringLiteral("target-language"), Q(Bcp47Tag(catalogue.language)));
    xml.writeStartElement(QStringLiteral("header"));
    xml.writeStartElement(QStringLiteral("tool"));
    xml.writeAttribute(QStringLiteral("tool-id"), QStringLiteral("orvane-langdb"));
    xml.writeAttribute(QStringLiteral("tool-name"), QStringLiteral("orvane-langdb"));
    xml.writeAttribute(QStringLiteral("tool-version"), Q(ToolVersion()));
    xml.writeEndElement();
    if (!catalogue.isTemplate) {
        xml.writeStartElement(QStringLiteral("note"));
        xml.writeCharacters(QStringLiteral("Language column: ") + Q(catalogue.column));
        xml.writeEndElement();
    }
    xml.writeEndElement(); // header
    xml.writeStartElement(QStringLiteral("body"));
    // No gettext header unit: translate-toolkit's xliff2po would then take the file for one made
    // from PO, and look for each unit's location in context groups that all have the same name,
    // which a valid file cannot have. Without it, xliff2po takes the unit's id for its location.
    for (const TranslationUnit& unit : catalogue.units) {
        const ReadUnit* before = nullptr;
        const XliffReader::Extras* extras = nullptr;
        ExistingEntry entry;
        // The old unit's target is its draft when it was NotFinal, and its accepted target
        // otherwise. This is the state MergeEntry compares against the catalogue.
        if (const auto found = byContext.find(unit.context); found != byContext.end()) {
            used[found->second] = true;
            before = &old.units[found->second];
            extras = &oldExtras[found->second];
            entry.source = before->source;
            entry.draft = before->state == ReadUnit::State::NotFinal;
            entry.target = entry.draft ? before->draft : before->target;
            entry.base = before->base;
            entry.previousSource = before->previousSource;
            entry.line = before->line;
        }
        const MergedEntry merged = MergeEntry(unit, before ? &entry : nullptr, output.string(), merge);
        // For a draft, a previous source gives needs-review-translation. Otherwise the old file's
        // own state is kept, e.g. needs-adaptation, and needs-review-translation is used when
        // there was none.
        QString state = QStringLiteral("translated");
        if (merged.previousSource)
            state = QStringLiteral("needs-review-translation");
        else if (merged.draft)
            state = extras && !extras->state.empty() ? Q(extras->state)
                                                     : QStringLiteral("needs-review-translation");
        // Only a draft is written with the state chosen above. Any other target is written as
        // translated, which also makes WriteUnit mark it approved.
        WriteUnit(xml, unit.context, unit.source, merged.target,
                  merged.draft ? state : QStringLiteral("translated"), merged.previousSource, unit.reference,
                  unit.comment, extras ? extras->notes : NoNotes(), merged.base);
    }
    // What the sources no longer have stays, in a group of its own that is not translated.
    bool groupOpen = false;
    // Unmatched old units are written in their file order. The group is opened at the first one,
    // so a file where every unit is used gets no empty group.
    for (std::size_t i = 0; i < old.units.size(); ++i) {
        if (used[i]) continue;
        const ReadUnit& u = old.units[i];
        if (!groupOpen) {
            xml.writeStartElement(QStringLiteral("group"));
            xml.writeAttribute(QStringLiteral("id"), QStringLiteral("orvane-obsolete"));
            xml.writeAttribute(QStringLiteral("restype"), ObsoleteGroup.toString());
            xml.writeAttribute(QStringLiteral("translate"), QStringLiteral("no"));
            groupOpen = true;
        }
        // Only units that became obsolete in this export are counted; those already in the group
        // are not.
        if (u.state != ReadUnit::State::Obsolete) ++merge.obsolete;
        const bool draft = u.state == ReadUnit::State::NotFinal;
        // Only the first reference is kept, and no developer comment is written, because there is
        // no catalogue unit to take one from.
        WriteUnit(xml, u.context, u.source, draft ? u.draft : u.target,
                  draft ? Q(oldExtras[i].state) : QStringLiteral("translated"), u.previousSource,
                  u.references.empty() ? std::string() : u.references.front(), std::string(),
                  oldExtras[i].notes, u.base.value_or(std::string()));
    }
    if (groupOpen) xml.writeEndElement();
    xml.writeEndDocument();
    // The check comes before WriteAtomically, so a failed write leaves the output file as it was.
    if (xml.hasError()) throw SourceError(output.string(), "cannot write: the XML could not be written");
    WriteAtomically(output, bytes.toStdString());
}

TranslationFile ReadXliff(const fs::path& input) {
    return XliffReader(input).Read();
}

// Reads bytes already in memory; path is used only as the name in error messages.
TranslationFile ReadXliff(const std::string& path, const std::string& bytes) {
    return XliffReader(path, bytes).Read();
}

} // namespace langdb
