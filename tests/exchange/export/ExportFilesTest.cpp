#include "export/ExportFiles.h"

#include "EndedProcess.h"
#include "ExportTestSupport.h"
#include "FolderEvents.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(SafeFileNameTest, KeepsOneNameOfTheFolder) {
    struct Case {
        QString name;
        QString expected;
    } cases[] = {
        {u"John Smith"_qs, u"John Smith"_qs},
        {u"Zoë Brown"_qs, u"Zoë Brown"_qs},
        {u"AC/DC"_qs, u"AC_DC"_qs},
        {u"../../etc/passwd"_qs, u"_.._etc_passwd"_qs},
        {u"a\\b:c*d?e\"f<g>h|i"_qs, u"a_b_c_d_e_f_g_h_i"_qs},
        {u"tab\there\nnew line"_qs, u"tab_here_new line"_qs},
        {u"  .hidden. "_qs, u"hidden"_qs},
        {u"Smith Ltd."_qs, u"Smith Ltd"_qs},
        {u".."_qs, u"unnamed"_qs},
        {u""_qs, u"unnamed"_qs},
        {u"/"_qs, u"_"_qs},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.name), c.expected) << c.name.toStdString();
}

TEST(SafeFileNameTest, CutsLongNamesAtACharacterBoundary) {
    EXPECT_EQ(SafeFileName(QString(300, u'é')), QString(100, u'é'));   // two bytes each
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(SafeFileName(QString(198, u'a') + emoji), QString(198, u'a'));
    EXPECT_EQ(SafeFileName(QString(196, u'a') + emoji + u'b'), QString(196, u'a') + emoji);
    // A lone surrogate is no character of a file name.
    EXPECT_EQ(SafeFileName(u"a"_qs + QChar(0xD800) + u"b"_qs), u"a_b"_qs);
}

class ExportFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(ExportFilesTest, NumbersTakenNamesAndNeverReplacesAFile) {
    WriteBytes(Path(u"John Smith (2).vcf"_qs), "already here");
    const QString first = WriteNewFileInFolder(dir.path(), u"John Smith"_qs, u"vcf"_qs, "one");
    const QString second = WriteNewFileInFolder(dir.path(), u"John Smith"_qs, u"vcf"_qs, "two");
    const QString slash = WriteNewFileInFolder(dir.path(), u"../AC/DC"_qs, u"vcf"_qs, "three");
    EXPECT_EQ(first, Path(u"John Smith.vcf"_qs));
    EXPECT_EQ(second, Path(u"John Smith (3).vcf"_qs));
    EXPECT_EQ(slash, Path(u"_AC_DC.vcf"_qs));
    EXPECT_EQ(ReadBytes(first), "one");
    EXPECT_EQ(ReadBytes(second), "two");
    EXPECT_EQ(ReadBytes(slash), "three");
    EXPECT_EQ(ReadBytes(Path(u"John Smith (2).vcf"_qs)), "already here");
    EXPECT_EQ(FolderEntries(dir.path()),
              QStringList({u"John Smith (2).vcf"_qs, u"John Smith (3).vcf"_qs, u"John Smith.vcf"_qs, u"_AC_DC.vcf"_qs}));
}

TEST_F(ExportFilesTest, ReplacesAChosenFileAndKeepsItsPermissions) {
    const QString path = Path(u"chosen.vcf"_qs);
    WriteBytes(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    WriteFileReplacing(path, "new");
    EXPECT_EQ(ReadBytes(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Through a link, the file it points to is written.
    const QString link = Path(u"link.vcf"_qs);
    ASSERT_TRUE(QFile::link(path, link));
    WriteFileReplacing(link, "through the link");
    EXPECT_EQ(ReadBytes(path), "through the link");
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({u"chosen.vcf"_qs, u"link.vcf"_qs}));
}

// A folder that cannot be written gives a message that names the file, and
// leaves nothing behind.
TEST_F(ExportFilesTest, AFolderThatCannotBeWrittenLeavesNoFile) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"sub"_qs));
    WriteBytes(Path(u"plain file"_qs), "x");
    struct Case {
        QString folder;
        const char* reason;
    } cases[] = {
        {Path(u"missing"_qs), "The folder does not exist."},
        {Path(u"plain file"_qs), "The folder does not exist."},
        {u"/proc"_qs, ""},   // no file can be made there, not even by root
    };
    for (const Case& c : cases) {
        for (bool numbered : {false, true}) {
            SCOPED_TRACE(c.folder.toStdString());
            const QString target = QDir(c.folder).filePath(u"Ann Lee.vcf"_qs);
            try {
                if (numbered) WriteNewFileInFolder(c.folder, u"Ann Lee"_qs, u"vcf"_qs, "card");
                else WriteFileReplacing(target, "card");
                ADD_FAILURE() << "no error";
            } catch (const EFCreateError& e) {
                EXPECT_TRUE(e.Message().startsWith(u"Cannot create file \""_qs + target + u"\". "_qs))
                    << e.Message().toStdString();
                EXPECT_TRUE(e.Message().endsWith(QLatin1String(c.reason))) << e.Message().toStdString();
            }
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
    // A write that fails at the rename (the name is a folder) removes its temporary file.
    EXPECT_THROW(WriteFileReplacing(Path(u"sub"_qs), "card"), EFCreateError);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({u"plain file"_qs, u"sub"_qs}));
    EXPECT_TRUE(FolderEntries(Path(u"sub"_qs)).isEmpty());
}

// A file written in parts replaces the chosen one only when it is whole;
// one dropped before leaves the folder as it was.
TEST_F(ExportFilesTest, AFileWrittenInPartsTakesTheNameOnlyWhenCommitted) {
    const QString path = Path(u"chosen.vcf"_qs);
    WriteBytes(path, "old");
    {
        TReplacingFile file(path);
        file.Write("first ");
        file.Write("second");
        EXPECT_EQ(ReadBytes(path), "old");
        EXPECT_EQ(FolderEntries(dir.path()).size(), 2);   // the hidden temporary file beside it
        file.Commit();
        EXPECT_THROW(file.Write("more"), EAppError);
    }
    EXPECT_EQ(ReadBytes(path), "first second");
    {
        TReplacingFile dropped(path);
        dropped.Write("never whole");
    }
    EXPECT_EQ(ReadBytes(path), "first second");
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{u"chosen.vcf"_qs});
    EXPECT_THROW(TReplacingFile(Path(u"missing/x.vcf"_qs)), EFCreateError);
}

// A run killed while it wrote leaves its hidden temporary file; the next
// export into the folder removes it, and leaves alone what a running export
// is writing and whatever else the folder holds.
TEST_F(ExportFilesTest, TheTemporaryFilesOfAKilledRunAreRemovedAndOnlyThose) {
    const qint64 ended = EndedProcessId();
    const qint64 running = QCoreApplication::applicationPid();
    const QString killed = QStringLiteral(".velmora-%1-00112233445566ff.tmp").arg(ended);
    const QString underWay = QStringLiteral(".velmora-%1-00112233445566ff.tmp").arg(running);
    // An earlier build named them without the process id.
    const QString older = u".velmora-0123456789abcdef.tmp"_qs;
    const QStringList others = {u".velmora-notes.tmp"_qs, u"velmora-0123456789abcdef.tmp"_qs, u"Ann Lee.vcf"_qs};
    for (const QString& name : QStringList{killed, underWay, older} + others) WriteBytes(Path(name), "bytes");
    // A link of such a name is no file of ours: neither it nor what it points to goes.
    const QString linked = QStringLiteral(".velmora-%1-aabbccddeeff0011.tmp").arg(ended);
    ASSERT_TRUE(QFile::link(Path(u"Ann Lee.vcf"_qs), Path(linked)));

    RemoveLeftTempFiles(dir.path());
    QStringList kept = QStringList{underWay, linked} + others;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(FolderEntries(dir.path()), kept);

    // The temporary name of a write carries the writer's id, so that the
    // file of an export under way is told from one a killed export left.
    TFolderEvents events(dir.path());
    WriteNewFileInFolder(dir.path(), u"Ann Lee"_qs, u"vcf"_qs, "card");
    WriteFileReplacing(Path(u"chosen.vcf"_qs), "card");
    const QStringList seen = events.Read();
    const QRegularExpression temp(QStringLiteral("^created (\\.velmora-%1-[0-9a-f]{16}\\.tmp)$").arg(running));
    const QStringList created = seen.filter(u"created "_qs);
    ASSERT_EQ(created.size(), 2) << seen.join(u'\n').toStdString();
    for (const QString& event : created) EXPECT_TRUE(temp.match(event).hasMatch()) << event.toStdString();
}

TEST_F(ExportFilesTest, AReadOnlyFolderGivesAnError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; /proc stands in above";
    const QString folder = Path(u"read-only"_qs);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"read-only"_qs));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    EXPECT_THROW(WriteNewFileInFolder(folder, u"Ann Lee"_qs, u"vcf"_qs, "card"), EFCreateError);
    EXPECT_THROW(WriteFileReplacing(folder + u"/x.vcf"_qs, "card"), EFCreateError);
    EXPECT_TRUE(FolderEntries(folder).isEmpty());
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

}  // namespace
