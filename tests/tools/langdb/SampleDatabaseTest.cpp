// The sample languages.mdb beside the program, as the build made it from data/languages, read back
// by two readers that no one here wrote.
#include "langdb/LanguageSource.h"
#include "platform/jet/Text.h"
#include "support/ExternalReaders.h"

#include <gtest/gtest.h>

using namespace settings;

namespace {

using testsupport::Cell;

// Only Int32, UTF-16 text and byte vectors are mapped to a Cell. Any other alternative, such as
// jet::Null, returns the Cell as default-constructed.
Cell Expected(const jet::Value& v) {
    Cell c;
    if (const auto* i = std::get_if<std::int32_t>(&v)) {
        c.kind = Cell::Number, c.number = *i;
    } else if (const auto* t = std::get_if<std::u16string>(&v)) {
        c.kind = Cell::Text, c.text = *t;
    } else if (const auto* b = std::get_if<std::vector<std::uint8_t>>(&v)) {
        c.kind = Cell::Bytes, c.bytes = *b;
    }
    return c;
}

TEST(SampleDatabase, HoldsEverySourceCellForBothReaders) {
    const std::filesystem::path file = ORVANE_SAMPLE_LANGUAGE_DB;
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " was not built";
    // The sources loaded from data/languages give the value each cell read from the database must
    // match.
    const auto source = langdb::LoadLanguageSource(ORVANE_SAMPLE_LANGUAGES_DIR);

    const auto viaNpm = testsupport::ReadWithMdbReader(file, DatabasePassword);
    // The reader must report the same password the program uses, not merely open the file.
    EXPECT_EQ(viaNpm.password, std::optional<std::u16string>(DatabasePassword));
    const auto viaMdbtools = testsupport::ReadWithMdbTools(file);
    for (const auto* db : {&viaNpm, &viaMdbtools}) {
        // The reader is identified by address, so the mdbtools-specific view is applied only to
        // its cells.
        const bool mdbtools = db == &viaMdbtools;
        SCOPED_TRACE(mdbtools ? "mdbtools" : "mdb-reader");
        EXPECT_EQ(db->tableOrder,
                  (std::vector<std::string>{"Languages", "MessageStrings", "FormStrings", "ResourceFiles"}));
        for (const auto& table : source.tables) {
            // at throws when a source table is missing from what the reader found, which fails the
            // test.
            const auto& read = db->tables.at(jet::Utf16ToUtf8(table.name));
            ASSERT_EQ(read.columns.size(), table.columns.size());
            // ASSERT stops before the loops index past the rows or columns that were read.
            ASSERT_EQ(read.rows.size(), table.RowCount());
            for (std::size_t r = 0; r < table.RowCount(); ++r)
                for (std::size_t c = 0; c < table.columns.size(); ++c) {
                    Cell want = Expected(table.Row(r)[c]);
                    // mdbtools presents some cells differently, so the expected cell is first put
                    // into that reader's view.
                    if (mdbtools) want = testsupport::MdbToolsView(want);
                    EXPECT_TRUE(testsupport::SameCell(read.rows[r][c], want))
                        << read.columns[c] << " row " << r << ": " << testsupport::Describe(read.rows[r][c]);
                }
        }
    }
}

} // namespace
