// Our reader against libmdb, cell by cell, on every database the tests have; and on damaged files,
// which it must refuse with a DatabaseError, in-process: a crash or a hang here is a failure.
#include "platform/jet/Reader.h"
#include "LargeDatabase.h"
#include "bench/LargeDatabase.h"
#include "platform/ado/DatabaseError.h"
#include "platform/jet/DatabaseWriter.h"
#include "base/FileVersion.h"
#include "support/ExternalReaders.h"
#include "support/TempDir.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

namespace fs = std::filesystem;
using jet::ColumnType;
using jet::Value;

namespace {

std::vector<std::uint8_t> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::u16string Utf16(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

// Both readers read every table of the file whole, and every cell alike.
void ExpectSameCells(const fs::path& file) {
    SCOPED_TRACE(file.string());
    const auto ours = wholefile::ReadWithReader(file.string());
    const auto libmdb = wholefile::ReadWithLibmdb(file.string());
    ASSERT_FALSE(ours.refused) << ours.error.toStdString();
    ASSERT_FALSE(libmdb.refused) << libmdb.error.toStdString();
    for (std::size_t i = 0; i < ours.tables.size() && i < libmdb.tables.size(); ++i) {
        // A sound file: every table is read whole, system tables too.
        EXPECT_FALSE(ours.tables[i].refused || libmdb.tables[i].refused)
            << ours.tables[i].name.toStdString() << ": " << ours.tables[i].error.toStdString() << " / "
            << libmdb.tables[i].error.toStdString();
    }
    const auto difference = wholefile::Difference(ours, libmdb);
    EXPECT_FALSE(difference) << *difference;
    std::size_t cells = 0;
    for (const auto& t : ours.tables)
        cells += t.rows.size() * t.columns.size();
    EXPECT_GT(cells, 0u);
    std::printf("%s: %zu tables, %zu cells alike\n", file.filename().c_str(), ours.tables.size(), cells);
}

// Every column type the writer writes, values inline, on one long-value page and over a chain.
void WriteTypes(const fs::path& file) {
    jet::DatabaseWriter w(file, jet::WriterOptions{u"", 45000.0});
    w.BeginTable(u"Types", {{u"I", ColumnType::Integer},
                            {u"L", ColumnType::LongInteger},
                            {u"D", ColumnType::DateTime},
                            {u"T", ColumnType::Text},
                            {u"M", ColumnType::LongText},
                            {u"B", ColumnType::LongBinary}});
    std::mt19937 random(11);
    for (int i = 0; i < 300; ++i) {
        const std::size_t size = i % 30 == 0 ? 20000 : i % 7 == 0 ? 3000 : static_cast<std::size_t>(i);
        std::vector<std::uint8_t> bytes(size);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        std::u16string memo = i % 3 == 0 ? std::u16string(size, u'ж') : Utf16("memo " + std::to_string(i));
        if (i % 11 == 0) memo += u"\U0001F600";
        w.AddRow(
            std::vector<Value>{i % 5 == 0 ? Value{jet::Null{}} : Value{static_cast<std::int32_t>(i - 150)},
                               static_cast<std::int32_t>(i * 100000), 45000.5 + i,
                               i % 4 == 0 ? std::u16string() : Utf16("text " + std::to_string(i)), memo,
                               i % 9 == 0 ? Value{jet::Null{}} : Value{bytes}});
    }
    w.Commit();
}

TEST(Reader, ReadsEveryCellAsLibmdbDoes) {
    testsupport::TempDir dir;
    ExpectSameCells(ORVANE_SAMPLE_DB);
    largedb::WriteLargeDatabase(dir / "large.mdb", 7);
    ExpectSameCells(dir / "large.mdb");
    WriteLargeDatabase(dir / "bench.mdb", LargeDatabaseShape{4, 60, 500, 6, 20000});
    ExpectSameCells(dir / "bench.mdb");
    WriteTypes(dir / "types.mdb");
    ExpectSameCells(dir / "types.mdb");

    const fs::path shared = testsupport::SharedFixtures();
    if (shared.empty()) {
        std::printf(
            "the shared fixtures (../shared/fixtures) are missing: files made by other programs not read\n");
        return;
    }
    for (const char* name :
         {"sample.mdb", "edge.mdb", "access-made/V1997-test.mdb", "access-made/V2000-test.mdb",
          "access-made/V2010-test.accdb", "access-made/password-V2000_no-password.mdb",
          "access-made/password-V2000_with-password.mdb", "access-made/password-V2003_with-password.mdb"})
        ExpectSameCells(shared / name);
    // Encrypted as a whole: refused, never read as garbage.
    const auto encrypted =
        wholefile::ReadWithReader((shared / "access-made/password-V2010_with-password.accdb").string());
    EXPECT_TRUE(encrypted.refused);
    EXPECT_TRUE(encrypted.error.contains(QStringLiteral("encrypted"))) << encrypted.error.toStdString();
}

// A small database with a table whose definition takes two pages and a long value over a chain.
struct Small {
    std::vector<std::uint8_t> bytes;
    fs::path file;
};

Small WriteSmall(const fs::path& dir) {
    const fs::path file = dir / "small.mdb";
    jet::DatabaseWriter w(file, jet::WriterOptions{u"", 45000.0});
    w.BeginTable(
        u"Rows",
        {{u"Id", ColumnType::LongInteger}, {u"Name", ColumnType::Text}, {u"Data", ColumnType::LongBinary}});
    for (int i = 0; i < 40; ++i)
        w.AddRow(
            std::vector<Value>{i, Utf16("row " + std::to_string(i)),
                               std::vector<std::uint8_t>(i == 3 ? 20000 : 10, static_cast<std::uint8_t>(i))});
    std::vector<jet::ColumnDef> wide;
    for (int c = 0; c < 200; ++c)
        wide.push_back(
            {Utf16("a rather long column name number " + std::to_string(c)), ColumnType::LongInteger});
    w.BeginTable(u"Wide", wide);
    w.AddRow(std::vector<Value>(200, Value{std::int32_t{1}}));
    w.Commit();
    return {ReadAll(file), file};
}

// The first n bytes of the file alone.
void CutTo(std::vector<std::uint8_t>& b, std::size_t n) {
    if (n < b.size()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(n), b.end());
}

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16) |
           static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

// What the reader finds in the undamaged file, to know where to damage it.
struct Map {
    std::uint32_t rowsDefinition = 0, wideDefinition = 0;
    std::size_t catalogIdOfWide = 0; // the byte offset of Wide's Id in the catalog
    std::size_t firstRowsPage = 0;   // byte offset of the first data page of Rows
    std::size_t dataFieldOfRow3 = 0; // byte offset of row 3's long-value field
    std::size_t lastLinkOfRow3 = 0;  // byte offset of the pointer in the last link of its chain
};

Map Survey(const std::vector<std::uint8_t>& bytes) {
    jet::Reader reader(bytes, QStringLiteral("small"));
    Map m;
    const std::size_t pageSize = reader.PageBytes();
    m.rowsDefinition = reader.FindTable(QStringLiteral("Rows"))->definitionPage;
    m.wideDefinition = reader.FindTable(QStringLiteral("Wide"))->definitionPage;
    const jet::TableDefinition catalog =
        reader.ReadDefinition({QStringLiteral("MSysObjects"), jet::CatalogPage, 0});
    for (const auto& place : reader.ReadRows(catalog)) {
        const auto row = reader.Row(catalog, place);
        const auto name = reader.Value(catalog, row, 2);
        if (std::get_if<QString>(&name) && std::get<QString>(name) == QStringLiteral("Wide"))
            m.catalogIdOfWide =
                place.page * pageSize + static_cast<std::size_t>(reader.Field(catalog, row, 0).start);
    }
    const jet::TableDefinition rows = reader.ReadDefinition(*reader.FindTable(QStringLiteral("Rows")));
    const auto places = reader.ReadRows(rows);
    m.firstRowsPage = places.front().page * pageSize;
    const auto row3 = reader.Row(rows, places.at(3));
    m.dataFieldOfRow3 =
        places.at(3).page * pageSize + static_cast<std::size_t>(reader.Field(rows, row3, 2).start);
    // Follow the chain to its last link.
    std::uint32_t pointer = Get32(bytes, m.dataFieldOfRow3 + 4);
    for (int links = 0; links < 100; ++links) {
        const std::size_t page = jet::PointerPage(pointer) * pageSize;
        const std::size_t entry = page + jet::RowCountOffset + 2 + 2 * jet::PointerRow(pointer);
        const std::size_t start = page + (bytes[entry] | (bytes[entry + 1] << 8));
        const std::uint32_t next = Get32(bytes, start);
        if (next == 0) {
            m.lastLinkOfRow3 = start;
            break;
        }
        pointer = next;
    }
    return m;
}

TEST(Reader, DamagedFilesAreRefused) {
    testsupport::TempDir dir;
    const Small small = WriteSmall(dir.Path());
    const Map m = Survey(small.bytes);
    ASSERT_NE(m.catalogIdOfWide, 0u);
    ASSERT_NE(m.lastLinkOfRow3, 0u);
    const std::size_t page = jet::PageSize;
    const struct {
        const char* damage;
        const char* table; // the table that is refused; null: the whole file
        std::function<void(std::vector<std::uint8_t>&)> make;
    } cases[] = {
        {"a definition whose next page is itself", "Wide",
         [&](auto& b) { Put32(b, m.wideDefinition * page + 4, m.wideDefinition); }},
        {"a definition continuing outside the file", "Wide",
         [&](auto& b) { Put32(b, m.wideDefinition * page + 4, 0x00FFFFFF); }},
        {"a catalog entry pointing outside the file", "Wide",
         [&](auto& b) { Put32(b, m.catalogIdOfWide, 0x00FFFFF0); }},
        {"a catalog entry pointing at the header page", "Wide",
         [&](auto& b) { Put32(b, m.catalogIdOfWide, 0); }},
        {"a usage map outside the file", "Rows",
         [&](auto& b) { Put32(b, m.rowsDefinition * page + 55, 0xFFFFFF00); }},
        {"a usage map row past the page's rows", "Rows",
         [&](auto& b) {
             Put32(b, m.rowsDefinition * page + 55, (Get32(b, m.rowsDefinition * page + 55) & ~0xFFu) | 0xFF);
         }},
        {"a huge column count", "Rows", [&](auto& b) { Put16(b, m.rowsDefinition * page + 45, 0xFFFF); }},
        {"a huge index count", "Rows", [&](auto& b) { Put32(b, m.rowsDefinition * page + 51, 0x7FFFFFFF); }},
        {"a long value far longer than the file", "Rows",
         [&](auto& b) { Put32(b, m.dataFieldOfRow3, Get32(b, m.dataFieldOfRow3) | 0x3FFFFFFF); }},
        {"a long-value chain in a circle", "Rows",
         [&](auto& b) {
             // As long as the file: the circle is walked until the cap on links stops it.
             Put32(b, m.dataFieldOfRow3, static_cast<std::uint32_t>(b.size()));
             Put32(b, m.lastLinkOfRow3, Get32(b, m.dataFieldOfRow3 + 4));
         }},
        {"a long-value chain into the header page", "Rows",
         [&](auto& b) {
             Put32(b, m.dataFieldOfRow3, Get32(b, m.dataFieldOfRow3) + 100);
             Put32(b, m.lastLinkOfRow3, 0x05);
         }},
        {"two rows at the same place", "Rows",
         [&](auto& b) {
             Put16(b, m.firstRowsPage + 16, b.at(m.firstRowsPage + 14) | b.at(m.firstRowsPage + 15) << 8);
         }},
        {"a row that starts inside the one before", "Rows",
         [&](auto& b) {
             Put16(b, m.firstRowsPage + 16,
                   static_cast<std::uint16_t>((b.at(m.firstRowsPage + 14) | b.at(m.firstRowsPage + 15) << 8) +
                                              3));
         }},
        {"a row offset past the page", "Rows", [&](auto& b) { Put16(b, m.firstRowsPage + 18, 0x1FFF); }},
        {"a row with a huge variable column count", "Rows",
         [&](auto& b) {
             const std::size_t end = m.firstRowsPage + page - 1; // row 0 ends with the page
             Put16(b, end - 2, 0xFFFF);                          // before its one-byte null mask
         }},
        {"a column numbered past its rows' null masks", "Rows",
         [&](auto& b) {
             const std::size_t definition = m.rowsDefinition * page;
             b.at(definition + 63 + Get32(b, definition + 51) * 12 + 5) = 254; // Id, the first column
         }},
        {"a file cut short", nullptr, [&](auto& b) { CutTo(b, b.size() - page); }},
        {"a file ending within a page", nullptr, [&](auto& b) { CutTo(b, b.size() - 100); }},
        {"a file of three pages", nullptr, [&](auto& b) { CutTo(b, 3 * page); }},
        {"a catalog whose usage map is empty", nullptr, [&](auto& b) { Put32(b, 2 * page + 55, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        std::vector<std::uint8_t> bytes = small.bytes;
        c.make(bytes);
        const auto db = wholefile::ReadWithReader(bytes);
        if (!c.table) {
            EXPECT_TRUE(db.refused);
            continue;
        }
        ASSERT_FALSE(db.refused) << db.error.toStdString();
        bool found = false;
        for (const auto& t : db.tables) {
            if (t.name != QLatin1String(c.table)) continue;
            found = true;
            EXPECT_TRUE(t.refused) << t.rows.size() << " rows read";
            EXPECT_TRUE(t.error.contains(QStringLiteral("damaged")) ||
                        t.error.contains(QStringLiteral("cannot read")))
                << t.error.toStdString();
        }
        EXPECT_TRUE(found);
    }
}

} // namespace

// A copy written over the file in place cuts it short under a reader that has it mapped: the pages
// past the new end read as zeros, the reader says the file changed, and the process goes on.
TEST(Reader, FileCutShortWhileMappedIsAChangeNotACrash) {
    testsupport::TempDir dir;
    const Small small = WriteSmall(dir.Path());
    const auto version = CurrentVersion(small.file.string(), nullptr);
    ASSERT_TRUE(version);
    jet::Reader reader(small.file.string(), *version);
    EXPECT_FALSE(reader.ChangedWhileRead());
    fs::resize_file(small.file, jet::PageSize); // the header page only
    try {
        reader.CheckStructure();
        for (const jet::CatalogEntry& entry : reader.Tables())
            reader.ReadRows(reader.ReadDefinition(entry));
    } catch (const ado::DatabaseError&) {
        // what zeros make of a table is damage, and void anyway
    }
    EXPECT_TRUE(reader.ChangedWhileRead());
}
