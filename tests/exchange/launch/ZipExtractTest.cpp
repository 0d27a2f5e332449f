// Unpacking translation packs: what lands in the target, what is refused,
// and that a refused or damaged archive leaves every folder as it was.
// The archives are written here with libzip.

#include "launch/ZipExtract.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

namespace {

using Reason = EZipError::Reason;

// Describes one archive entry for WriteZip. Tests fill it by position, so the order of the members
// matters.
struct ZipItem {
    enum Kind { File, Folder, Link, Fifo };
    QByteArray name;
    QByteArray data;   // for a link: where it points
    Kind kind = File;
    bool stored = false;   // not compressed, so its bytes can be found in the archive
};

// Replaces whatever archive is at the path, so table rows can reuse one file name. A failed ASSERT
// leaves just this helper, not the calling test, which then carries on.
void WriteZip(const QString& path, const QList<ZipItem>& items) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    for (const ZipItem& item : items) {
        // Starts as a failure value, so an add that does not succeed is caught by the check below.
        zip_int64_t index = -1;
        if (item.kind == ZipItem::Folder) {
            index = zip_dir_add(archive, item.name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument 0 tells libzip not to free the buffer. It reads the bytes later,
            // when the archive is closed, so the items must stay alive until then.
            zip_source_t* source = zip_source_buffer(archive, item.data.constData(), zip_uint64_t(item.data.size()), 0);
            index = zip_file_add(archive, item.name.constData(), source, ZIP_FL_ENC_UTF_8);
            // After a successful add the archive owns the source; after a failed one it still
            // belongs to the caller and has to be freed here.
            if (index < 0) zip_source_free(source);
        }
        ASSERT_GE(index, 0) << item.name.constData() << ": " << zip_strerror(archive);
        if (item.stored) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        // Plain files and folders get mode 0, meaning that their attributes are left alone. Links
        // and pipes are ordinary entries whose Unix file type, stored in the upper 16 bits of the
        // external attributes, makes them special.
        const mode_t mode = item.kind == ZipItem::Link ? (S_IFLNK | 0777) : item.kind == ZipItem::Fifo ? (S_IFIFO | 0644) : 0;
        if (mode)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    // libzip writes the archive on closing, so nothing may read the file before this succeeds.
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A marker instead of empty bytes keeps a missing or unreadable file from passing as an empty
    // one in a comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    // Missing parent folders are created first, because opening a file for writing does not create
    // them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Everything below a folder: files with their bytes, folders, links with
// their targets; hidden entries too, links never followed.
QMap<QString, QByteArray> Snapshot(const QString& root) {
    // The map is ordered by path, so two snapshots compare equal whatever order the file system
    // lists its entries in.
    QMap<QString, QByteArray> all;
    // Hidden and system entries are included so that a leftover dot folder or a dangling link also
    // shows up as a change.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = QDir(root).relativeFilePath(path);
        // The link test must come first: isDir looks through a link, so a link to a folder would
        // otherwise be recorded as a folder.
        if (info.isSymLink())
            all[rel] = "<link " + info.symLinkTarget().toUtf8() + ">";
        else if (info.isDir())
            all[rel] = "<folder>";
        else
            all[rel] = ReadAll(path);
    }
    return all;
}

// A root with the target folder "home/Velmora" holding files of its own.
class ZipExtractTest : public ::testing::Test {
protected:
    // The pack lies beside the target's tree, not in it, but still below the root, so snapshots of
    // the root include the archive itself.
    void SetUp() override {
        target = root.filePath("home/Velmora");
        WriteFile(target + "/locale/de.mo", "old catalogue");
        WriteFile(target + "/keep.txt", "mine");
        pack = root.filePath("packs/pack.zip");
        QDir().mkpath(root.filePath("packs"));
    }

    // Each test gets its own temporary folder, which is removed with everything in it when the
    // fixture is destroyed.
    QTemporaryDir root;
    QString target;
    QString pack;
};

} // namespace

// Covers creating missing parents, tidying entry names, keeping empty folders and adding to a
// target that already has files.
TEST_F(ZipExtractTest, PackUnpacksWithItsFoldersIntoTheTargetOnly) {
    const QString fresh = root.filePath("home/New/Velmora");   // neither it nor its parent exists yet
    // One MiB of zeros compresses to very little, so this entry shows that a high compression
    // ratio is accepted under the default options.
    const QByteArray zeros(1 << 20, '\0');
    WriteZip(pack, {
                       {"locale/", {}, ZipItem::Folder},
                       {"locale/de/LC_MESSAGES/velmora.mo", "catalogue"},
                       {"./templates//Settings.xml", "<Settings/>"},
                       {"templates/Ünïcode 😀.xsl", "<xsl/>"},
                       {"templates/empty/", {}, ZipItem::Folder},
                       {"templates/zeros.bin", zeros},
                   });
    const TZipExtractResult result = ExtractZip(pack, fresh);
    EXPECT_FALSE(result.Cancelled);
    EXPECT_TRUE(result.Kept.isEmpty());
    // The list holds files but no folders, in archive order and with tidied names:
    // "./templates//Settings.xml" is reported as "templates/Settings.xml".
    EXPECT_EQ(result.Written, QStringList({"locale/de/LC_MESSAGES/velmora.mo", "templates/Settings.xml",
                                           QString::fromUtf8("templates/Ünïcode 😀.xsl"), "templates/zeros.bin"}));
    EXPECT_EQ(ReadAll(fresh + "/locale/de/LC_MESSAGES/velmora.mo"), "catalogue");
    EXPECT_EQ(ReadAll(fresh + "/templates/Settings.xml"), "<Settings/>");
    EXPECT_EQ(ReadAll(fresh + QString::fromUtf8("/templates/Ünïcode 😀.xsl")), "<xsl/>");
    EXPECT_EQ(ReadAll(fresh + "/templates/zeros.bin"), zeros);
    EXPECT_TRUE(QFileInfo(fresh + "/templates/empty").isDir());
    // No staging folder is left anywhere, and the other target is untouched.
    const QStringList homes = QDir(root.filePath("home")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // An exact list, hidden entries included, so a staging folder left beside either target would
    // appear as an extra name.
    EXPECT_EQ(homes, QStringList({"New", "Velmora"}));
    EXPECT_EQ(QDir(root.filePath("home/New")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Velmora"}));

    // Into an existing target: its own files stay, the pack's are added.
    ExtractZip(pack, target);
    EXPECT_EQ(ReadAll(target + "/keep.txt"), "mine");
    EXPECT_EQ(ReadAll(target + "/templates/Settings.xml"), "<Settings/>");
}

// Every row must fail with the right reason and leave the whole root identical, not just the
// target. That covers files written outside the target as well as harmless entries unpacked before
// the bad one was met.
TEST_F(ZipExtractTest, RefusedArchivesChangeNothing) {
    const QByteArray outside = QFile::encodeName(root.filePath("outside"));
    // The absolute path lies below the test root, so a wrongly written file would show in the
    // snapshot.
    const QByteArray absolute = QFile::encodeName(root.filePath("home/abs-evil"));
    const ZipItem first{"templates/first.xml", "<first/>"};   // a harmless entry ahead of the bad one
    struct Case {
        const char* what;
        QList<ZipItem> items;
        qint64 maxEntry, maxTotal;
        int maxEntries;
        Reason reason;
        const char* mustContain;
    };
    const qint64 big = qint64(64) << 20;
    // Each size row breaks one limit alone. A 2 MiB entry exceeds the 1 MiB entry cap; two files
    // of 600 KiB make 1200 KiB, over the total cap of 1024 KiB though each is far below its own
    // cap; and four entries exceed three. "templates/./first.xml" counts as a duplicate because
    // both names are compared in tidied form.
    const Case cases[] = {
        {"parent folder", {first, {"../evil", "x"}}, big, big, 100, Reason::UnsafeEntry, "outside its folder"},
        {"parent folder further in", {first, {"locale/../../evil", "x"}}, big, big, 100, Reason::UnsafeEntry,
         "outside its folder"},
        {"absolute path", {first, {absolute, "x"}}, big, big, 100, Reason::UnsafeEntry, "outside its folder"},
        {"drive letter", {first, {"C:/evil", "x"}}, big, big, 100, Reason::UnsafeEntry, "outside its folder"},
        {"backslashes", {first, {"locale\\..\\..\\evil", "x"}}, big, big, 100, Reason::UnsafeEntry,
         "outside its folder"},
        {"symbolic link", {first, {"templates/link", outside, ZipItem::Link}}, big, big, 100, Reason::UnsafeEntry,
         "symbolic link"},
        {"named pipe", {first, {"templates/pipe", "", ZipItem::Fifo}}, big, big, 100, Reason::UnsafeEntry,
         "neither a file nor a folder"},
        {"one file twice", {first, {"templates/./first.xml", "again"}}, big, big, 100, Reason::UnsafeEntry, "twice"},
        {"a file and a folder of one name", {first, {"templates/first.xml/inner", "x"}}, big, big, 100,
         Reason::UnsafeEntry, "file and a folder"},
        {"entry over its cap", {first, {"templates/bomb.bin", QByteArray(2 << 20, '\0')}}, 1 << 20, big, 100,
         Reason::TooLarge, "more than 1.00 MiB"},
        {"whole over its cap",
         {first, {"a.bin", QByteArray(600 << 10, 'a')}, {"b.bin", QByteArray(600 << 10, 'b')}}, big, 1 << 20, 100,
         Reason::TooLarge, "in all"},
        {"too many entries", {first, {"a", "1"}, {"b", "2"}, {"c", "3"}}, big, big, 3, Reason::TooLarge,
         "more than 3 entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteZip(pack, c.items);
        // Taken after the archive is written, because the archive itself lies below the root and
        // would otherwise count as a change.
        const QMap<QString, QByteArray> before = Snapshot(root.path());
        TZipExtractOptions options;
        options.MaxEntrySize = c.maxEntry;
        options.MaxTotalSize = c.maxTotal;
        options.MaxEntries = c.maxEntries;
        try {
            ExtractZip(pack, target, options);
            ADD_FAILURE() << "the archive was unpacked";
        } catch (const EZipError& e) {
            // The reason and a phrase of the message are both checked, so a row cannot pass
            // because the archive was refused for some other cause.
            EXPECT_EQ(e.ErrorReason(), c.reason) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.mustContain))) << e.Message().toStdString();
        }
        EXPECT_EQ(Snapshot(root.path()), before);
    }
}

// The first entry is intact in the damaged-data row, so unpacking entry by entry straight into the
// target would leave first.xml behind and fail the comparison.
TEST_F(ZipExtractTest, DamagedArchivesChangeNothing) {
    const QByteArray payload = QByteArray("catalogue data ").repeated(200);
    // The second entry is stored uncompressed so that its 3000 bytes (15 * 200) can be found and
    // altered in the archive file.
    WriteZip(pack, {{"templates/first.xml", "<first/>"}, {"locale/de.mo", payload, ZipItem::File, true}});
    const QByteArray good = ReadAll(pack);
    QByteArray corrupt = good;
    const qsizetype at = corrupt.indexOf(payload);
    // A search without a hit returns -1, and the write below would then change some unrelated
    // byte. A real hit is above 0 because the entry headers come first.
    ASSERT_GT(at, 0);
    // Offset 100 is position 10 of the repeated 15-byte text, the "d" of "data", so writing "X"
    // really changes a byte.
    corrupt[at + 100] = 'X';   // the second entry's data no longer fits its checksum
    struct Case { const char* what; QByteArray bytes; };
    // A zip archive ends with its directory and a closing record, so losing just the last 10 bytes
    // is enough to make it unreadable.
    const Case cases[] = {
        {"cut short", good.left(good.size() / 2)},
        {"cut before its last bytes", good.left(good.size() - 10)},
        {"damaged data", corrupt},
        {"not an archive", "just text"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(pack, c.bytes);
        const QMap<QString, QByteArray> before = Snapshot(root.path());
        try {
            ExtractZip(pack, target);
            ADD_FAILURE() << "the archive was unpacked";
        } catch (const EZipError& e) {
            EXPECT_EQ(e.ErrorReason(), Reason::Unreadable) << e.Message().toStdString();
            // The message names the archive, so a user can tell which file is at fault.
            EXPECT_TRUE(e.Message().contains("pack.zip")) << e.Message().toStdString();
        }
        EXPECT_EQ(Snapshot(root.path()), before);
    }
    // A missing archive raises the same exception type as a damaged one, so callers need a single
    // handler.
    EXPECT_THROW(ExtractZip(root.filePath("packs/missing.zip"), target), EZipError);
}

// The target already has locale/de.mo but not the settings file, so each row shows what the answer
// does to the contested file and what happens to the uncontested one.
TEST_F(ZipExtractTest, ExistingFilesAreReplacedOnlyWhereTheCallerSays) {
    WriteZip(pack, {{"locale/de.mo", "new catalogue"}, {"templates/Settings.xml", "<Settings/>"}});
    struct Case { const char* what; bool ask; TZipReplace answer; QByteArray catalogue; bool settings; };
    // Keep and Replace decide about the one existing file, and the new file is written either way.
    // Cancel stops the whole unpacking, so the new file must be absent too.
    const Case cases[] = {
        {"no question: kept", false, TZipReplace::Keep, "old catalogue", true},
        {"kept", true, TZipReplace::Keep, "old catalogue", true},
        {"replaced", true, TZipReplace::Replace, "new catalogue", true},
        {"cancelled: nothing changes", true, TZipReplace::Cancel, "old catalogue", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier row may have replaced the catalogue or added the settings file, so both are
        // put back before each run.
        WriteFile(target + "/locale/de.mo", "old catalogue");
        QFile::remove(target + "/templates/Settings.xml");
        QStringList asked;
        TZipExtractOptions options;
        if (c.ask)
            options.Replace = [&](const QString& path) {
                // The callback receives the path relative to the target, and the list later proves
                // that it was called once, for the existing file alone.
                asked << path;
                // Asked before anything moves.
                EXPECT_FALSE(QFile::exists(target + "/templates/Settings.xml"));
                return c.answer;
            };
        const TZipExtractResult result = ExtractZip(pack, target, options);
        EXPECT_EQ(asked, c.ask ? QStringList({"locale/de.mo"}) : QStringList());
        EXPECT_EQ(result.Cancelled, c.answer == TZipReplace::Cancel);
        EXPECT_EQ(ReadAll(target + "/locale/de.mo"), c.catalogue);
        EXPECT_EQ(QFile::exists(target + "/templates/Settings.xml"), c.settings);
        // Kept lists the files left alone in a completed run. After a cancel it is empty, although
        // the old catalogue is still there.
        EXPECT_EQ(result.Kept, c.catalogue == "old catalogue" && !result.Cancelled ? QStringList({"locale/de.mo"})
                                                                                  : QStringList());
        EXPECT_EQ(ReadAll(target + "/keep.txt"), "mine");
    }
}

// Writing through a link would change files outside the target. The test treats a link in the
// place of a folder and a link in the place of a file separately, because the first is refused and
// the second can be replaced.
TEST_F(ZipExtractTest, LinksInTheTargetAreNeverFollowed) {
    const QString outside = root.filePath("outside");
    WriteFile(outside + "/victim.xml", "outside");
    // A folder of the target that is a link out of it: refused before anything is written.
    ASSERT_TRUE(QFile::link(outside, target + "/templates"));
    // The harmless entry comes first, so a refusal that came only on reaching the linked folder
    // would leave locale/new.mo behind.
    WriteZip(pack, {{"locale/new.mo", "x"}, {"templates/victim.xml", "from the pack"}});
    const QMap<QString, QByteArray> before = Snapshot(root.path());
    try {
        ExtractZip(pack, target);
        ADD_FAILURE() << "unpacked through a link";
    } catch (const EZipError& e) {
        // The archive itself is fine here; the fault lies in what the target holds, hence Conflict
        // and not UnsafeEntry.
        EXPECT_EQ(e.ErrorReason(), Reason::Conflict);
        EXPECT_TRUE(e.Message().contains("is a link")) << e.Message().toStdString();
    }
    EXPECT_EQ(Snapshot(root.path()), before);

    // A file of the target that is a link: replacing it replaces the link itself.
    QFile::remove(target + "/templates");
    QFile::remove(target + "/locale/de.mo");
    ASSERT_TRUE(QFile::link(outside + "/victim.xml", target + "/locale/de.mo"));
    WriteZip(pack, {{"locale/de.mo", "from the pack"}});
    TZipExtractOptions replace;
    replace.Replace = [](const QString&) { return TZipReplace::Replace; };
    ExtractZip(pack, target, replace);
    // The three checks belong together: the path is now a regular file, it has the new content,
    // and the file the link pointed to was not written.
    EXPECT_FALSE(QFileInfo(target + "/locale/de.mo").isSymLink());
    EXPECT_EQ(ReadAll(target + "/locale/de.mo"), "from the pack");
    EXPECT_EQ(ReadAll(outside + "/victim.xml"), "outside");

    // A folder where the pack has a file, and a file where it needs a folder.
    for (const QList<ZipItem>& items : {QList<ZipItem>{{"locale", "a file"}}, QList<ZipItem>{{"keep.txt/inner", "x"}}}) {
        // In the target "locale" is a folder and "keep.txt" a file, so the first pack wants a file
        // where a folder is and the second a folder where a file is. No Replace callback is set,
        // and both are refused instead of being listed as kept.
        WriteZip(pack, items);
        const QMap<QString, QByteArray> unchanged = Snapshot(root.path());
        try {
            ExtractZip(pack, target);
            ADD_FAILURE() << "unpacked over " << items[0].name.constData();
        } catch (const EZipError& e) {
            EXPECT_EQ(e.ErrorReason(), Reason::Conflict) << e.Message().toStdString();
        }
        EXPECT_EQ(Snapshot(root.path()), unchanged);
    }
}

// Returns the tidied relative path, or an empty string when the name is refused or nothing is left
// of it, so callers must test for empty before using the result.
TEST(ZipEntryRelativePath, KeepsNamesInsideTheirFolder) {
    struct Case { const char* name; const char* expected; };   // "": refused
    // Names are judged segment by segment: "." and empty segments are dropped, and a segment that
    // is exactly ".." refuses the name, even in "a/.." which never leaves the folder. Dots within
    // a longer segment, as in "a..b" or "..hidden", are ordinary characters. A leading slash, a
    // drive letter or a backslash also refuses the name, whatever system the code runs on.
    const Case cases[] = {
        {"locale/de/LC_MESSAGES/velmora.mo", "locale/de/LC_MESSAGES/velmora.mo"},
        {"templates/", "templates"},
        {"./templates//Settings.xml", "templates/Settings.xml"},
        {"a..b/c...txt", "a..b/c...txt"},
        {"..hidden", "..hidden"},
        {"", ""},
        {"./", ""},
        {"..", ""},
        {"../evil", ""},
        {"a/../../evil", ""},
        {"a/..", ""},
        {"/etc/passwd", ""},
        {"//server/share", ""},
        {"C:/Windows/evil", ""},
        {"c:evil", ""},
        {"a\\b", ""},
        {"..\\evil", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZipEntryRelativePath(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected));
    }
}
