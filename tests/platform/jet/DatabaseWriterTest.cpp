/*
 * Checks that DatabaseWriter rejects bad input and failed or abandoned builds without touching the
 * existing target or leaving other files beside it. It also checks that Commit replaces the target
 * once with a file that is a whole number of pages and has the umask's permissions, and that fixed
 * input and creation date give identical bytes. Each test first writes "previous content" to the
 * target, so any change to it shows. The writer is driven as BeginTable, AddRow, then Commit, and
 * calls after Commit must throw.
 */
#include "platform/jet/DatabaseWriter.h"
#include "platform/jet/FileHeader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace jet;
namespace fs = std::filesystem;

namespace {

// Adds a sorted list of entry names, so a test can check that the target is the only thing left in
// the directory, with no leftover working file.
struct TempDir : testsupport::TempDir {
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, because
// the stream iterator starts at its end.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

const std::vector<ColumnDef> TwoColumns{{u"ID", ColumnType::LongInteger}, {u"Name", ColumnType::Text}};

} // namespace

TEST(DatabaseWriter, RefusesWhatAccessCannotStoreAndLeavesNothingBehind) {
    const struct {
        const char* name;
        std::function<void(DatabaseWriter&)> act;
        const char* message;
    } cases[] = {
        {"text of 256 characters",
         [](DatabaseWriter& w) {
             w.BeginTable(u"T", TwoColumns);
             w.AddRow(std::vector<Value>{1, std::u16string(256, u'x')});
         },
         "table T, column Name: text longer than 255 characters"},
        {"surrogate pair as the 256th code unit",
         [](DatabaseWriter& w) {
             w.BeginTable(u"T", TwoColumns);
             // 254 units plus the two code units of the pair make 256, so the 255 limit counts
             // UTF-16 code units, not characters.
             w.AddRow(std::vector<Value>{1, std::u16string(254, u'x') + u"👍"});
         },
         "longer than 255"},
        {"16-bit integer out of range",
         [](DatabaseWriter& w) {
             w.BeginTable(u"T", {{u"Small", ColumnType::Integer}});
             // 40000 is above 32767, the largest value a 16-bit Integer column holds.
             w.AddRow(std::vector<Value>{40000});
         },
         "40000 is out of range"},
        {"text in an integer column",
         [](DatabaseWriter& w) {
             w.BeginTable(u"T", TwoColumns);
             w.AddRow(std::vector<Value>{std::u16string(u"1"), Null{}});
         },
         "column ID: value does not suit the column type"},
        {"bytes in a long text column",
         [](DatabaseWriter& w) {
             w.BeginTable(u"T", {{u"Memo", ColumnType::LongText}});
             w.AddRow(std::vector<Value>{std::vector<std::uint8_t>{1}});
         },
         "column Memo: value does not suit"},
        {"too few values",
         [](DatabaseWriter& w) {
             w.BeginTable(u"T", TwoColumns);
             w.AddRow(std::vector<Value>{1});
         },
         "a row has 1 values for 2 columns"},
        {"row before any table", [](DatabaseWriter& w) { w.AddRow(std::vector<Value>{1}); },
         "before any table"},
        {"table twice, other case",
         [](DatabaseWriter& w) {
             w.BeginTable(u"Texts", TwoColumns);
             w.BeginTable(u"TEXTS", TwoColumns);
         },
         "table TEXTS is defined twice"},
        {"column twice",
         [](DatabaseWriter& w) {
             w.BeginTable(u"T", {{u"A", ColumnType::Text}, {u"a", ColumnType::Text}});
         },
         "column a is defined twice"},
        {"column twice, other case outside ASCII",
         [](DatabaseWriter& w) {
             // U+00C9 and U+00E9 differ only in case, so name comparison folds case outside ASCII
             // too.
             w.BeginTable(u"T", {{u"CAF\u00C9", ColumnType::Text}, {u"CAF\u00E9", ColumnType::Text}});
         },
         "is defined twice"},
        {"name with a leading space", [](DatabaseWriter& w) { w.BeginTable(u" T", TwoColumns); },
         "table name ' T' starts with a space"},
        {"catalog name", [](DatabaseWriter& w) { w.BeginTable(u"msysobjects", TwoColumns); }, "reserved"},
        {"no columns", [](DatabaseWriter& w) { w.BeginTable(u"T", {}); }, "has no columns"},
        // The column types are all of Jet's; the writer writes a few of them.
        {"a type not written",
         [](DatabaseWriter& w) {
             w.BeginTable(u"T", {{u"ID", ColumnType::LongInteger}, {u"Flag", ColumnType::Boolean}});
         },
         "table T: column Flag is of type 1, which is not written"},
        // Readers take a value starting FF FE as compressed text; this one cannot be compressed.
        {"U+FEFF first with a U+xx00 character",
         [](DatabaseWriter& w) {
             w.BeginTable(u"T", TwoColumns);
             // U+4E00 is the U+xx00 character that keeps this value from being compressed.
             w.AddRow(std::vector<Value>{1, std::u16string(u"\uFEFF\u4E00")});
         },
         "U+FEFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path target = dir.Path() / "languages.mdb";
        // Known prior content lets the check after each case catch any partial write or early
        // replacement.
        WriteFile(target, "previous content");
        try {
            DatabaseWriter w(target);
            c.act(w);
            // Commit runs as well, so errors raised only at commit are caught too; reaching the
            // next line means nothing was thrown.
            w.Commit();
            ADD_FAILURE() << "no error";
        } catch (const WriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadAll(target), "previous content");
        // Only the target remains, so a refused build must remove whatever it created.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"languages.mdb"});
    }
}

TEST(DatabaseWriter, AbandonedOrFailedBuildKeepsTheOldFile) {
    TempDir dir;
    const fs::path target = dir.Path() / "languages.mdb";
    WriteFile(target, "previous content");
    {
        DatabaseWriter w(target);
        w.BeginTable(u"T", TwoColumns);
        for (int i = 0; i < 5000; ++i)
            w.AddRow(std::vector<Value>{i, std::u16string(u"row")});
    } // destroyed without Commit
    // Destroying the writer without Commit must leave the old bytes and no other file.
    EXPECT_EQ(ReadAll(target), "previous content");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"languages.mdb"});

    // A disk that fills up halfway: the file size limit makes writes fail with EFBIG.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with EFBIG instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 256 KiB is a quarter of the 1 MiB blob written below, so the build fails partway through.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    try {
        DatabaseWriter w(target);
        w.BeginTable(u"Big", {{u"Data", ColumnType::LongBinary}});
        w.AddRow(std::vector<Value>{std::vector<std::uint8_t>(1024 * 1024, 7)});
        w.Commit();
    } catch (const WriteError& e) {
        error = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(target), "previous content");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"languages.mdb"});
}

TEST(DatabaseWriter, CommitReplacesTheTargetOnceWithAReadableFile) {
    TempDir dir;
    const fs::path target = dir.Path() / "languages.mdb";
    WriteFile(target, "previous content");
    // Setting umask 022 fixes the expected mode below at rw-r--r--, whatever the environment's
    // mask was.
    const mode_t oldMask = ::umask(022);
    DatabaseWriter w(target);
    w.BeginTable(u"T", TwoColumns);
    w.AddRow(std::vector<Value>{1, std::u16string(u"one")});
    const auto stats = w.Commit();
    ::umask(oldMask);

    EXPECT_EQ(stats.rows, 1u);
    // The reported byte count matches the file on disk and equals pages times PageSize, so the
    // file is whole pages only.
    EXPECT_EQ(fs::file_size(target), stats.bytes);
    EXPECT_EQ(stats.bytes, std::uint64_t{stats.pages} * PageSize);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"languages.mdb"});
    // The writer is spent after one Commit: another Commit and any AddRow both throw WriteError.
    EXPECT_THROW(w.Commit(), WriteError);
    EXPECT_THROW(w.AddRow(std::vector<Value>{2, Null{}}), WriteError);
}

TEST(DatabaseWriter, SameInputAndDateGiveTheSameBytes) {
    TempDir dir;
    auto build = [&](const char* name) {
        WriterOptions options;
        // Both builds get the same creation date, so any byte difference must come from the writer
        // itself.
        options.creationDate = 45000.5;
        DatabaseWriter w(dir.Path() / name, options);
        w.BeginTable(u"T", {{u"ID", ColumnType::LongInteger}, {u"Memo", ColumnType::LongText}});
        for (int i = 0; i < 3000; ++i)
            w.AddRow(std::vector<Value>{i, std::u16string(i % 50 * 40, u'm')});
        w.Commit();
        return ReadAll(dir.Path() / name);
    };
    // The two files are built one after the other in the same directory and compared byte for
    // byte.
    EXPECT_EQ(build("a.mdb"), build("b.mdb"));
}
