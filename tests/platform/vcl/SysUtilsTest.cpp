// What counts as a file at a path, and reading a picture without waiting on what is not a file:
// the main window's header picture rests on both.
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

using namespace vcl;

namespace {

enum class Load { Loads, Throws };

// A hang on a FIFO or device shows as this test running into its CTest time limit.
TEST(SysUtilsTest, OnlyARegularFileExistsAndReadingOneNeverWaits) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath("picture.jpg");
    ASSERT_TRUE(QImage(20, 10, QImage::Format_RGB32).save(picture, "JPG"));
    QFile text(folder.filePath("text.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("fifo.jpg")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(picture, folder.filePath("link.jpg")));
    ASSERT_TRUE(QFile::link(folder.filePath("folder.jpg"), folder.filePath("link to folder.jpg")));
    ASSERT_TRUE(QFile::link(folder.filePath("gone.jpg"), folder.filePath("dangling.jpg")));
    ASSERT_TRUE(QFile::link("/dev/null", folder.filePath("device.jpg")));
    ASSERT_TRUE(QFile::link(folder.filePath("fifo.jpg"), folder.filePath("link to fifo.jpg")));

    const struct {
        const char* name;
        bool exists;
        Load load;
    } cases[] = {
        {"picture.jpg", true, Load::Loads},
        {"link.jpg", true, Load::Loads},
        {"text.jpg", true, Load::Throws},
        {"folder.jpg", false, Load::Throws},
        {"link to folder.jpg", false, Load::Throws},
        {"dangling.jpg", false, Load::Throws},
        {"missing.jpg", false, Load::Throws},
        {"fifo.jpg", false, Load::Throws},
        {"link to fifo.jpg", false, Load::Throws},
        {"device.jpg", false, Load::Throws},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(c.name);
        EXPECT_EQ(FileExists(path), c.exists);
        TPicture loaded;
        if (c.load == Load::Loads) {
            EXPECT_NO_THROW(loaded.LoadFromFile(path));
            EXPECT_EQ(loaded.Height(), 10);
        } else {
            EXPECT_THROW(loaded.LoadFromFile(path), EComponentError);
            EXPECT_EQ(loaded.Height(), 0);
        }
    }
}

} // namespace
