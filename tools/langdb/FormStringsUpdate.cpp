/*
 * Reads the form strings CSV into records, collects the keys of its data rows and where each
 * form's rows end, then works out which given keys need new rows and which rows no key asks for.
 * Each new row is anchored to the record it follows. The file is then rebuilt by copying the
 * original bytes around each record, leaving out pruned records and inserting new rows after their
 * anchor. Nothing is written when there is neither a row to add nor one to prune.
 */
#include "langdb/FormStringsUpdate.h"

#include "langdb/Csv.h"
#include "langdb/LanguageSource.h"
#include "langdb/SourceFile.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace langdb {

namespace fs = std::filesystem;

UpdateResult UpdateFormStrings(const fs::path& folder, const std::vector<FormKey>& keys, bool prune) {
    const LanguageTable& layout = LanguageTables()[2];
    SourceFile file(folder / layout.file);
    file.CheckKeys(layout);
    const std::size_t english = file.English();

    // Each form's last row, and whether each form's rows lie together.
    std::unordered_set<QString> rowKeys;
    std::unordered_map<QString, std::size_t> lastOfForm;
    bool grouped = true;
    QString previousForm;
    UpdateResult result;
    std::unordered_set<QString> keySet;
    for (const FormKey& k : keys)
        keySet.insert(FoldedKey(k.form, k.control, k.property));
    std::vector<bool> drop(file.records.size(), false);
    // Record 0 is the header, so data rows start at 1 and r is already the 1-based row number
    // reported for unused rows; columns 0 to 2 hold form, control and property.
    for (std::size_t r = 1; r < file.records.size(); ++r) {
        const auto& f = file.records[r].fields;
        const QString form = FieldText(f[0]).toCaseFolded();
        // A form that reappears after another form's rows clears grouped: forms A, A, B, A give
        // false at the fourth row, and then every new row goes to the end.
        if (form != previousForm && lastOfForm.contains(form)) grouped = false;
        previousForm = form;
        lastOfForm[form] = r;
        const QString key = FoldedKey(FieldText(f[0]), FieldText(f[1]), FieldText(f[2]));
        rowKeys.insert(key);
        if (!keySet.contains(key)) {
            result.unused.push_back({r, FieldText(f[0]), FieldText(f[1]), FieldText(f[2])});
            drop[r] = prune;
        }
    }

    // New rows by the record they follow; rows of forms the file lacks go after the last record.
    std::map<std::size_t, std::vector<const FormKey*>> after;
    std::vector<const FormKey*> atEnd;
    for (const FormKey& k : keys) {
        // The insert fails for keys that already have a row or appear twice in keys, so each key
        // adds at most one row; FoldedKey makes the match ignore case.
        if (!rowKeys.insert(FoldedKey(k.form, k.control, k.property)).second) continue;
        result.added.push_back(k);
        const auto last = lastOfForm.find(k.form.toCaseFolded());
        if (grouped && last != lastOfForm.end())
            after[last->second].push_back(&k);
        else
            atEnd.push_back(&k);
    }
    if (grouped) // keep the new forms' rows together too
        std::stable_sort(atEnd.begin(), atEnd.end(), [&](const FormKey* a, const FormKey* b) {
            auto first = [&](const FormKey* k) {
                return std::find_if(atEnd.begin(), atEnd.end(),
                                    [&](const FormKey* o) {
                                        return o->form.compare(k->form, Qt::CaseInsensitive) == 0;
                                    }) -
                       atEnd.begin();
            };
            return first(a) < first(b);
        });
    if (!atEnd.empty()) {
        // Rows of forms the file lacks, or all new rows when the file is not grouped, follow the
        // last record, after any rows already anchored there for the last form.
        auto& tail = after[file.records.size() - 1];
        tail.insert(tail.end(), atEnd.begin(), atEnd.end());
    }

    result.pruned = prune && !result.unused.empty();
    if (result.added.empty() && !result.pruned) return result;

    std::string out;
    out.reserve(file.data.size());
    std::size_t cursor = 0;
    for (std::size_t r = 0; r < file.records.size(); ++r) {
        const CsvRecord& record = file.records[r];
        // The bytes between records are copied as they are, which keeps line endings, quoting and
        // a leading BOM; a dropped record loses only its own bytes.
        out.append(file.data, cursor, record.begin - cursor);
        if (!drop[r]) out.append(file.data, record.begin, record.end - record.begin);
        cursor = record.end;
        const auto rows = after.find(r);
        if (rows == after.end()) continue;
        if (!out.empty() && out.back() != '\n') out += file.lineEnd; // a last line without its break
        for (const FormKey* k : rows->second) {
            // Each new row has one field per header column: the key in columns 0 to 2, the
            // design-time text in the English column, and no text elsewhere.
            for (std::size_t c = 0; c < file.names.size(); ++c) {
                if (c > 0) out += ',';
                std::optional<std::string> text;
                if (c == 0) text = k->form.toStdString();
                if (c == 1) text = k->control.toStdString();
                if (c == 2) text = k->property.toStdString();
                if (c == english) text = k->text.toStdString();
                out += EncodeField(text);
            }
            out += file.lineEnd;
        }
    }
    out.append(file.data, cursor);
    WriteAtomically(file.path, out);
    return result;
}

} // namespace langdb
