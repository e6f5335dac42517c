// The one check of whether a file has changed, and the one open of a file that cannot be held up
// by what stands in its place: the providers, the registry store and the pictures rest on both.
#include "base/FileVersion.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A hang on the FIFO shows as this test running into its CTest time limit: nothing ever writes to
// it, so a blocking open would wait for ever.
TEST(RegularFileTest, OpensOnlyARegularFileAndNeverWaits) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "file";
    Write(file, "contents");
    ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir.Path() / "folder");
    fs::create_symlink(file, dir.Path() / "link");
    fs::create_symlink(dir.Path() / "fifo", dir.Path() / "link to fifo");
    fs::create_symlink(dir.Path() / "gone", dir.Path() / "dangling");

    const struct {
        const char* name;
        int error; // 0: a regular file
    } cases[] = {
        {"file", 0},        {"link", 0},         {"fifo", NotARegularFile}, {"link to fifo", NotARegularFile},
        {"folder", EISDIR}, {"missing", ENOENT}, {"dangling", ENOENT}, {"file/below", ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.Path() / c.name).string();
        int error = 0;
        const auto version = CurrentVersion(path, &error);
        RegularFile opened(path);
        EXPECT_EQ(opened.IsOpen(), c.error == 0);
        EXPECT_EQ(version.has_value(), c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(opened.Error(), c.error);
            EXPECT_EQ(opened.Descriptor(), -1);
            EXPECT_EQ(opened.ReadAll(100), std::nullopt);
            // A FIFO is not called a folder.
            EXPECT_EQ(FileErrorReason(error), c.error == NotARegularFile ? "not a regular file" : std::strerror(c.error));
            continue;
        }
        EXPECT_EQ(opened.Version(), *version);
        EXPECT_EQ(opened.ReadAll(100), "contents");
    }
}

TEST(RegularFileTest, ReadsNoMoreThanTheLimit) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "file";
    Write(file, "12345");
    EXPECT_EQ(RegularFile(file.string()).ReadAll(5), "12345");
    RegularFile larger(file.string());
    EXPECT_EQ(larger.ReadAll(4), std::nullopt);
    EXPECT_EQ(larger.Error(), EFBIG);
}

TEST(FileVersionTest, AReplacedOrRewrittenFileIsAnotherVersion) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "file";
    Write(file, "first");
    int error = 0;
    const auto first = CurrentVersion(file.string(), &error);
    ASSERT_TRUE(first);
    EXPECT_EQ(CurrentVersion(file.string(), &error), first) << "a file left alone keeps its version";

    // The same bytes, renamed into place: only the inode tells.
    Write(dir.Path() / "new", "first");
    fs::rename(dir.Path() / "new", file);
    const auto replaced = CurrentVersion(file.string(), &error);
    ASSERT_TRUE(replaced);
    EXPECT_NE(*replaced, *first);
    EXPECT_NE(replaced->Inode, first->Inode);

    std::ofstream(file, std::ios::binary | std::ios::app) << " and more";
    const auto grown = CurrentVersion(file.string(), &error);
    ASSERT_TRUE(grown);
    EXPECT_NE(*grown, *replaced);
    EXPECT_EQ(grown->Inode, replaced->Inode);
}

// Until its times lie a whole step back, a version may stand for more than one content.
TEST(FileVersionTest, IsSettledOnlyOnceItsTimesLieAStepBack) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "file";
    const std::int64_t before = FileClockNow();
    Write(file, "just written");
    int error = 0;
    const auto written = CurrentVersion(file.string(), &error);
    ASSERT_TRUE(written);
    EXPECT_FALSE(Settled(*written, FileClockNow()));
    EXPECT_GE(written->Changed, before - FileTimeStep) << "file times and FileClockNow share one clock";

    const std::int64_t t = 1'700'000'000'000'000'000;
    const struct {
        std::int64_t modified, changed, takenAt;
        bool settled;
    } cases[] = {
        {t, t, t + FileTimeStep + 1, true},
        {t, t, t + FileTimeStep, false},
        {t, t, t + 1'000'000'000, false},
        {t - 60'000'000'000, t, t + FileTimeStep / 2, false}, // an old modification time set back by hand
        {t + 60'000'000'000, t, t + FileTimeStep + 1, false}, // a modification time ahead of the clock
    };
    for (const auto& c : cases) {
        FileVersion version = *written;
        version.Modified = c.modified;
        version.Changed = c.changed;
        EXPECT_EQ(Settled(version, c.takenAt), c.settled) << c.modified - t << " " << c.takenAt - t;
    }
}

} // namespace
