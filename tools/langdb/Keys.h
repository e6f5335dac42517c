#pragma once

#include "platform/ado/Provider.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace langdb {

// One text the program's forms look up: FormStrings' key, the component's class and its
// design-time (English) text.
struct FormKey {
    QString form;
    QString control;
    QString property;
    QString className;
    QString text;
    std::size_t line = 0; // in the keys file
};

// Reads a keys file: UTF-8 CSV with the header FormName,ControlName,PropertyName,ClassName,Text.
// Throws SourceError naming the file, line and column of the first problem.
std::vector<FormKey> ReadKeysFile(const std::filesystem::path& file);

// FormName, ControlName and PropertyName as the program compares them: whole, without regard to
// letter case. Pieces are length-prefixed so that keys holding the separator cannot collide.
QString FoldedKey(const QString& form, const QString& control, const QString& property);

// The '&' markers of a text: "&&" shows one '&' and marks nothing; a '&' at the very end marks nothing.
struct Accelerators {
    std::size_t markers = 0;
    QString letter; // the first marked character, case-folded; empty without a marker
};
Accelerators FindAccelerators(const QString& text);

// CR LF, a lone LF and a lone CR each count as one line break.
std::size_t CountLineBreaks(const QString& text);

// Whether the property is shown with its '&' markers as accelerators for a component of that class
// (className empty when not known): captions and tab captions, except a form's title bar and the
// classes that draw their text as it is.
bool TakesAccelerators(const QString& form, const QString& control, const QString& property,
                       const QString& className);

// The findings of comparing a FormStrings table with the keys the program asks for.
// A key without text in one or more languages, listed once.
struct MissingText {
    enum class Why { NoRow, Null, Empty };
    struct Language {
        QString column;
        Why why = Why::NoRow;
    };
    std::size_t key = 0;             // index in KeysCheck::keys
    std::vector<Language> languages; // those that lack it, in table order; every one for NoRow
};

struct UnusedRow {
    std::size_t row = 0; // counted from 1 in table order
    QString form, control, property;
};

// Two or more controls of one form whose texts mark the same letter.
struct AcceleratorClash {
    QString form;
    QString column;
    QString letter;
    std::vector<std::size_t> keys; // indexes in KeysCheck::keys
};

// A text whose accelerator marker or line breaks differ from the ENGLISH_US text of its row.
struct StructureMismatch {
    std::size_t row = 0;
    QString form, control, property;
    QString column;
    bool accelerators = false; // one has a marker, the other none
    bool lineBreaks = false;
    std::size_t englishBreaks = 0, breaks = 0;
};

struct KeysCheck {
    std::string file;
    std::vector<FormKey> keys;
    std::vector<QString> languages;   // the language columns compared, in table order; none when
                                      // FormStrings could not be read by its keys
    std::vector<MissingText> missing; // in the order of the keys file
    std::vector<UnusedRow> unused;
    std::vector<AcceleratorClash> clashes;
    std::vector<StructureMismatch> mismatches;

    std::size_t WarningCount() const;
};

// rows: FormName, ControlName, PropertyName, then one column per name in languages (ENGLISH_US
// among them), as the table orders its rows. A key with a row lacks nothing in any language when
// both its design-time text and the row's ENGLISH_US text are empty (or NULL): there is nothing to
// translate, and the empty text is what the program shows.
KeysCheck CheckKeys(std::vector<FormKey> keys, const ado::Recordset& rows,
                    const std::vector<QString>& languages);

} // namespace langdb
