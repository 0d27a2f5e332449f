/*
 * Checks the conversion between files and Base64 text and the rules on which files may be embedded
 * in a document. Encoding and decoding report failure by throwing EAppError, while the check for
 * embedding answers with an empty optional, so a refused file stays distinct from an empty one.
 * The files are made in a temporary folder, apart from one real image taken from the test data.
 */
#include "TestFiles.h"
#include "TestDatabase.h"
#include "base/Exceptions.h"
#include "settings/Registry.h"
#include "xml/Base64ForBinary.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray ReadTestData(const QString& name) {
    QFile file(TestDataPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Base64ForBinaryTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes) { return WriteTestFile(dir.filePath(name), bytes); }
    QTemporaryDir dir;
};

} // namespace

// The type is what follows the last dot of the last path part, cut to five characters, so tiff2x
// gives tiff2. Both slash and backslash end a folder name, which keeps a dot in a folder from
// counting. Case is kept.
TEST(Base64ForBinary, GetFileType) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"photo.jpeg", "jpeg"},     {"scan.tiff2x", "tiff2"}, {"noextension", ""},
        {"/home/a.b/photo", ""},    {"trailing.", ""},        {"C:\\pics.old\\face", ""},
        {"/home/me/Files/x.PNG", "PNG"}, {"archive.tar.gz", "gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TBase64ForBinary::GetFileType(QString::fromUtf8(c.name)).toStdString(), c.type) << c.name;
}

TEST_F(Base64ForBinaryTest, EncodesWholeFilesOnOneLine) {
    EXPECT_EQ(TBase64ForBinary::EncodeFile(Write("man", "Man")), "TWFu");
    EXPECT_EQ(TBase64ForBinary::EncodeFile(Write("ma", "Ma")), "TWE=");
    EXPECT_EQ(TBase64ForBinary::EncodeFile(Write("empty", "")), "");
    // 5000 bytes make 1667 groups of four, or 6668 characters, far beyond the length at which MIME
    // encoders break lines.
    const QByteArray big(5000, '\xff');
    const QString text = TBase64ForBinary::EncodeFile(Write("big", big));
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()), big);
    EXPECT_THROW(TBase64ForBinary::EncodeFile(dir.filePath("missing")), EAppError);
}

// Line breaks and blanks in the text are skipped, and padding belongs to the last group only: TWFu
// gives Man and TWE= gives Ma.
TEST_F(Base64ForBinaryTest, DecodesIntoNewFilesOnly) {
    const QString target = dir.filePath("photo.png");
    TBase64ForBinary::DecodeToFile(target, "TWFu\r\nTWE= ");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "ManMa");
    file.close();

    EXPECT_THROW(TBase64ForBinary::DecodeToFile(target, "QUFB"), EAppError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "ManMa");   // never replaced
    // The target's folder is not created; a missing one is an error like an existing file.
    EXPECT_THROW(TBase64ForBinary::DecodeToFile(dir.filePath("no/folder/x.png"), "QUFB"), EAppError);
}

TEST_F(Base64ForBinaryTest, OnlyRegularImageFilesUnderTheCapAreEmbeddable) {
    const QByteArray png = ReadTestData("photo.png");
    ASSERT_FALSE(png.isEmpty());
    const QString image = Write("face.png", png);
    EXPECT_EQ(TBase64ForBinary::ReadEmbeddableFile(image, png.size()), png);
    // The cap is inclusive: a file of exactly that size passes and one byte more is refused.
    EXPECT_EQ(TBase64ForBinary::ReadEmbeddableFile(image, png.size() - 1), std::nullopt);
    EXPECT_EQ(TBase64ForBinary::ReadEmbeddableFile(Write("zero.jpg", ""), 100), QByteArray());
    // A picture's extension is not enough, as the content is checked too. The text is well below
    // the cap, so size is not what refuses it.
    EXPECT_EQ(TBase64ForBinary::ReadEmbeddableFile(Write("id_rsa.jpg", "-----BEGIN KEY-----\n"), 1000), std::nullopt);
    EXPECT_EQ(TBase64ForBinary::ReadEmbeddableFile(dir.path(), 1000), std::nullopt);
    EXPECT_EQ(TBase64ForBinary::ReadEmbeddableFile(dir.filePath("missing.png"), 1000), std::nullopt);
    const QString fifo = dir.filePath("pipe.png");
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(TBase64ForBinary::ReadEmbeddableFile(fifo, 1000), std::nullopt);   // returns, no blocking open
    ASSERT_TRUE(QFile::link(image, dir.filePath("link.png")));
    // A link is followed and judged by the file it points to.
    EXPECT_EQ(TBase64ForBinary::ReadEmbeddableFile(dir.filePath("link.png"), png.size()), png);
}

TEST_F(Base64ForBinaryTest, CapComesFromTheUserSettings) {
    // Remembered separately, because qgetenv returns the same empty array for an unset variable
    // and an empty one.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(TBase64ForBinary::MaxEmbeddedSize(), TBase64ForBinary::kDefaultMaxEmbeddedSize);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Velmora", true));
    reg.WriteString("MaxEmbeddedFileSize", "2048");
    EXPECT_EQ(TBase64ForBinary::MaxEmbeddedSize(), 2048);
    // A value that is no number falls back to the default and does not become a cap of zero. The
    // cap is read on each call, so no reload is needed.
    reg.WriteString("MaxEmbeddedFileSize", "lots");
    EXPECT_EQ(TBase64ForBinary::MaxEmbeddedSize(), TBase64ForBinary::kDefaultMaxEmbeddedSize);
    if (wasSet) qputenv("XDG_CONFIG_HOME", old);
    else qunsetenv("XDG_CONFIG_HOME");
}
