// An import that meets a full disk, through the import dialog of the running
// program: it ends at the first "no space left" and keeps what it committed.
#include "import/FormImportFacade.h"
#include "StartupFixture.h"

#include <QAction>
#include <QElapsedTimer>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

qint64 FolderBytes(const QString& path) {
    qint64 bytes = 0;
    for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        bytes += entry.isDir() ? FolderBytes(entry.filePath()) : entry.size();
    return bytes;
}

// Contacts enough to fill a megabyte many times over.
void WriteManyContacts(const QString& path, int count) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" "
               "MinorVersion=\"5\"/><Contacts>");
    const QByteArray notes(3000, 'n');
    for (int i = 0; i < count; ++i)
        file.write("<Contact Name=\"Filler " + QByteArray::number(i) + "\" IsCompany=\"0\"><Notes>" + notes +
                   "</Notes><Sections><Section Name=\"Home\"><Fields><Field Name=\"Phone\" Value=\"555 " +
                   QByteArray::number(i) + "\"/></Fields></Section></Sections></Contact>");
    file.write("</Contacts></Velmora>");
}

} // namespace

TEST_F(Startup, AnImportOnAFullDiskEndsAtTheFirstNoSpaceAndKeepsWhatItCommitted) {
    constexpr int kContacts = 3000;
    const QString xml = root.path() + QStringLiteral("/many.xml");
    WriteManyContacts(xml, kContacts);
    const QStringList arguments = BookArguments();
    // A tmpfs that holds the new working folder and a megabyte more, where the
    // test may mount one; else a file size limit a megabyte over the book.
    const qint64 room = FolderBytes(QStringLiteral(VELMORA_DATASET_DIR)) + (1 << 20);
    const bool mounted = ::mount("tmpfs", QFile::encodeName(book).constData(), "tmpfs", 0,
                                 QStringLiteral("size=%1k").arg(room / 1024 + 1).toLatin1().constData()) == 0;
    const auto unmount = qScopeGuard([&] {
        if (mounted) ::umount2(QFile::encodeName(book).constData(), MNT_DETACH);
    });
    SCOPED_TRACE(mounted ? "a full tmpfs" : "a file size limit");
    int before = -1, after = -1;
    qint64 took = -1;
    QStringList messages;
    whileRunning = [&] {
        before = GDm->OpenRead(QStringLiteral("select Id from People"), {});
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        void (*savedHandler)(int) = SIG_DFL;
        if (!mounted) {
            savedHandler = std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t cap = rlim_t(QFileInfo(book + QStringLiteral("/data/default.fdb")).size() + (1 << 20));
            const rlimit limit{cap, saved.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
        auto* dialog = qobject_cast<TFmImportFacade*>(shown->FormFactory()->FindForm(QStringLiteral("TFmImportFacade")));
        ASSERT_NE(dialog, nullptr);
        prompter.Buttons << mrOk;
        QElapsedTimer clock;
        clock.start();
        dialog->ImportXmlFile(xml);
        took = clock.elapsed();
        if (!mounted) {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, savedHandler);
        }
        messages = prompter.Messages;
        after = GDm->OpenRead(QStringLiteral("select Id from People"), {});
    };
    ASSERT_EQ(Run(arguments), 0);
    ASSERT_GE(before, 0) << messages.join(u'\n').toStdString();
    EXPECT_GE(took, 0);
    EXPECT_LT(took, 120000);
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(mounted ? QStringLiteral("No space left on device") : QStringLiteral("File too large")))
        << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(QStringLiteral("something wrong when importing these contacts")))
        << messages[0].toStdString();
    // What was committed before the disk filled stays; the rest was not tried.
    EXPECT_GE(after, before);
    EXPECT_LT(after, before + kContacts);
}
