// The program commands as a user reaches them from the start-up: a
// translation pack installed from the Tools menu and spoken at the next
// start, category trees carried from one book to another, the hand-over to
// the companion program and the synchronisation client.
#include "main/ProgramCommands.h"
#include "launch/RecordingLauncher.h"
#include "StartupFixture.h"
#include "launch/TranslationPatch.h"
#include "base/Messages.h"
#include "xml/CategoryXml.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <zip.h>

namespace {

// Looks among the window's direct children by object name and gives null when none matches. The
// callers trigger the result without a check, so the name passed has to be an existing action's.
QAction* MainAction(QWidget* main, const char* name) {
    return main->findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// One archive member. Name goes into the archive as it stands, so "../evil" or an absolute path
// can be written; with Link set, Data is the link's target.
struct TEntry {
    QByteArray Name;
    QByteArray Data;
    bool Link = false;
};

// Returns void because ASSERT_* needs that. A failed assertion leaves this function alone, and the
// calling test runs on.
void WriteZip(const QString& path, const QList<TEntry>& entries) {
    int error = 0;
    // ZIP_TRUNCATE drops an archive already under that name, so a test can write the same path
    // again for each case.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const TEntry& entry : entries) {
        // The final 0 leaves the buffer with the caller. libzip reads it when the archive is
        // closed, so entries has to live until then.
        zip_source_t* source = zip_source_buffer(archive, entry.Data.constData(), zip_uint64_t(entry.Data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.Name.constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.Name.constData();
        // The Unix mode belongs in the upper 16 bits of the external attributes; 0120777 is the
        // symbolic link type with full permissions.
        if (entry.Link)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(0120777) << 16);
    }
    // Members are compressed and written here, so a failure to write shows up in this result and
    // not in the calls above.
    ASSERT_EQ(zip_close(archive), 0);
}

// A catalogue that translates one text of the program.
QByteArray Catalogue(const QString& folder, const QByteArray& msgid, const QByteArray& msgstr) {
    // Fixed names, so a second call with the same folder overwrites the first catalogue's files.
    const QString po = folder + QStringLiteral("/t.po"), mo = folder + QStringLiteral("/t.mo");
    QFile file(po);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The entry with the empty msgid is the header that declares UTF-8. The texts are pasted in
    // unescaped, so a quote or backslash in them would have to be escaped by the caller.
    file.write("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\nmsgid \"" + msgid + "\"\nmsgstr \"" +
               msgstr + "\"\n");
    file.close();
    // Needs msgfmt on the search path; QProcess::execute returns a negative value when the program
    // cannot be started, which fails here too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("msgfmt"), {QStringLiteral("-o"), mo, po}), 0);
    QFile out(mo);
    EXPECT_TRUE(out.open(QIODevice::ReadOnly));
    return out.readAll();
}

// Holds a single preference, the map address, which the first test reads back to see that the
// pack's settings were taken.
const QByteArray kSettingsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" MinorVersion=\"5\"/>"
    "<Settings><Preference><WindowsOptions><GoogleBaseURL>https://maps.example.de/?q=</GoogleBaseURL>"
    "</WindowsOptions></Preference></Settings><Contacts/></Velmora>";

// Just the start of the question, for use with CountStarting; the rest of its text is not
// compared.
const QString kSettingsQuestion = QStringLiteral("There exist settings in the XML file");

// Compares prefixes, case-sensitively, so messages that go on with a path or details still count.
int CountStarting(const QStringList& messages, const QString& start) {
    int n = 0;
    for (const QString& m : messages) n += m.startsWith(start) ? 1 : 0;
    return n;
}

class ProgramCommands : public Startup {
protected:
    void TearDown() override {
        // Comes before the catalogues are loaded again, which would otherwise happen with the
        // language still set to "de".
        qunsetenv("LANGUAGE");
        Startup::TearDown();
        // Back to the program's own catalogues for the tests after this one.
        InitTranslationAndNumbers(QCoreApplication::applicationDirPath());
    }
};

// Two starts on the same book: the first installs the pack through the menu, the second shows that
// its catalogue is in use. The translated text is also the one the program shows for an incomplete
// pack, hence the count of 0 further down.
TEST_F(ProgramCommands, APackInstallsItsCataloguesAndTemplatesAndTheNextStartSpeaksIt) {
    const QString pack = root.path() + QStringLiteral("/de.zip");
    WriteZip(pack, {{"locale/de/LC_MESSAGES/velmora.mo", Catalogue(root.path(), "Something wrong.", "Etwas stimmt nicht.")},
                    {"templates/Settings.xml", kSettingsXml},
                    {"templates/Deutsch.xsl", "<xsl/>"}});
    const QStringList arguments = BookArguments();
    QString mapUrl;
    // Run calls this while the main window is up. It writes to the locals by reference, so they
    // hold results only after Run has returned.
    whileRunning = [&] {
        // The answers are queued before the trigger because the command asks for them while it is
        // being handled.
        prompter.Files << pack;
        prompter.Buttons << mrYes;   // take the pack's settings
        MainAction(shown, "A_TranslationPatch")->trigger();
        mapUrl = StationSettings->GoogleBaseURL;
    };
    ASSERT_EQ(Run(arguments), 0);
    EXPECT_EQ(CountStarting(prompter.Messages, kSettingsQuestion), 1) << prompter.Messages.join("\n").toStdString();
    EXPECT_EQ(CountStarting(prompter.Messages, QStringLiteral("Something wrong.")), 0);
    EXPECT_EQ(mapUrl, "https://maps.example.de/?q=");
    EXPECT_TRUE(QFile::exists(UserLocaleFolder() + QStringLiteral("/de/LC_MESSAGES/velmora.mo")));
    EXPECT_TRUE(QFile::exists(book + QStringLiteral("/templates/Deutsch.xsl")));

    // The next start in that language reads the pack's catalogue.
    qputenv("LC_ALL", "C.UTF-8");
    // gettext follows LANGUAGE only when the locale is not plain "C", so both variables are set
    // before the second start.
    qputenv("LANGUAGE", "de");
    QString spoken;
    // Replaces the first step, so the pack is not installed a second time.
    whileRunning = [&] { spoken = TranslateText(QStringLiteral("Something wrong.")); };
    ASSERT_EQ(Run(arguments), 0);
    // TearDown resets LANGUAGE but not this variable, so it is cleared here.
    qunsetenv("LC_ALL");
    EXPECT_EQ(spoken, "Etwas stimmt nicht.");
}

// Runs each faulty pack against the same book. The refused packs list Only.xsl ahead of the
// offending entry, so its absence afterwards shows that nothing was unpacked before the fault was
// found.
TEST_F(ProgramCommands, PacksThatAreIncompleteOrUnsafe) {
    struct Case {
        const char* name;
        QList<TEntry> entries;
        bool truncated;
        int somethingWrong;     // "Something wrong." messages
        // Also decides, together with refused, whether Only.xsl is expected in the book.
        int settingsQuestions;
        bool refused;           // the archive error reaches the user, nothing is written
    };
    // "templates only" lacks a catalogue and "locale only" lacks templates: each gives one
    // "Something wrong.", but just the first carries a Settings.xml to ask about.
    const QList<Case> cases = {
        {"templates only", {{"templates/Settings.xml", kSettingsXml}, {"templates/Only.xsl", "<xsl/>"}}, false, 1, 1, false},
        {"locale only", {{"locale/de/LC_MESSAGES/velmora.mo", "mo"}}, false, 1, 0, false},
        {"entry leaving the folder", {{"templates/Only.xsl", "<xsl/>"}, {"../evil", "x"}}, false, 0, 0, true},
        {"absolute path", {{"templates/Only.xsl", "<xsl/>"}, {"/tmp/velmora-evil", "x"}}, false, 0, 0, true},
        {"symbolic link", {{"templates/Only.xsl", "<xsl/>"}, {"templates/link", "/etc/passwd", true}}, false, 0, 0, true},
        {"truncated archive", {{"templates/Only.xsl", QByteArray(4000, 'x')}}, true, 0, 0, true},
    };
    const QStringList arguments = BookArguments();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The book is kept from case to case, so the Only.xsl installed by "templates only" would
        // make the refused packs after it look unpacked.
        QFile::remove(book + QStringLiteral("/templates/Only.xsl"));
        QFile::remove(book + QStringLiteral("/templates/Settings.xml"));
        const QString pack = root.path() + QStringLiteral("/pack.zip");
        WriteZip(pack, c.entries);
        if (c.truncated) {
            QFile file(pack);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // A zip file's directory stands at its end, so keeping the first half leaves an
            // archive without one.
            file.resize(file.size() / 2);
        }
        // Messages pile up over the runs; the counts below are meant for this case alone.
        prompter.Messages.clear();
        whileRunning = [&] {
            prompter.Files << pack;
            // Queued even where no question comes. An answer left over is the same mrNo, so it
            // cannot change a later case.
            prompter.Buttons << mrNo;   // the pack's settings are not taken
            MainAction(shown, "A_TranslationPatch")->trigger();
        };
        ASSERT_EQ(Run(arguments), 0);
        EXPECT_EQ(CountStarting(prompter.Messages, QStringLiteral("Something wrong.")), c.somethingWrong)
            << prompter.Messages.join("\n").toStdString();
        EXPECT_EQ(CountStarting(prompter.Messages, kSettingsQuestion), c.settingsQuestions);
        // For "templates only" this is true && 1 > 0, so the file must exist although the settings
        // were declined; "locale only" has no such file and gives 1 question fewer, so false.
        EXPECT_EQ(QFile::exists(book + QStringLiteral("/templates/Only.xsl")), !c.refused && c.settingsQuestions > 0);
        if (c.refused) {
            // Any message will do here; the wording of the archive error is left open.
            EXPECT_FALSE(prompter.Messages.isEmpty());
        }
        EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/evil")));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/velmora-evil")));
    }
}

// The tree of a kind as "parent/child" lines.
QStringList Tree(TGDm& dm, bool isCompany, qint64 parent = 0, const QString& path = {}) {
    QStringList lines;
    // Starts at parent 0, the top level, and goes down one level per call.
    dm.Categories().ForEachChildCategory(parent, isCompany, [&](qint64 id, const QString& name) {
        lines << path + name;
        // A parent's line comes before its children's: "Friends" is followed by a call with the
        // path "Friends/", which yields "Friends/School". A category without children adds an
        // empty list and ends the descent.
        lines << Tree(dm, isCompany, id, path + name + QLatin1Char('/'));
    });
    return lines;
}

// Writes the people tree of one book to a file, reads it into a book in another folder and
// compares the two listings. A third run covers the failing export.
TEST_F(ProgramCommands, ACategoryTreeExportedFromOneBookImportsIntoAFreshOne) {
    const QString file = root.path() + QStringLiteral("/people-categories.xml");
    QStringList exported, imported;
    whileRunning = [&] {
        // This path and the next share "Friends", so the tree has siblings below a common parent
        // as well as a second top-level entry.
        GDm->Categories().FindOrAddCategoryPath(QStringLiteral("Friends/School/"), false);
        GDm->Categories().FindOrAddCategoryPath(QStringLiteral("Friends/Chess/"), false);
        GDm->Categories().FindOrAddCategoryPath(QStringLiteral("Family/"), false);
        exported = Tree(*GDm, false);
        prompter.Files << file;
        MainAction(shown, "A_ExportPeopleCategories")->trigger();
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    // The import below would have nothing to read without this file, so the test stops here.
    ASSERT_TRUE(QFile::exists(file)) << prompter.Messages.join("\n").toStdString();

    const QString second = root.path() + QStringLiteral("/Second");
    QDir().mkpath(second);
    whileRunning = [&] {
        prompter.Files << file;
        MainAction(shown, "A_ImportPeopleCategories")->trigger();
        // Read during the run, from the data module of the second book, and after the trigger has
        // finished the import.
        imported = Tree(*GDm, false);
    };
    ASSERT_EQ(Run({QStringLiteral("changedir"), second}), 0);
    // Two empty lists would compare equal, so the export has to be shown to hold something.
    EXPECT_FALSE(exported.isEmpty());
    // Compares order as well as content: siblings must come back in the same sequence.
    EXPECT_EQ(imported, exported);

    // A target that cannot be written is said, not passed over.
    prompter.Messages.clear();
    whileRunning = [&] {
        // The folder is not created anywhere in the test, so the file cannot be opened for
        // writing.
        prompter.Files << root.path() + QStringLiteral("/no-such-folder/c.xml");
        MainAction(shown, "A_ExportPeopleCategories")->trigger();
    };
    ASSERT_EQ(Run({QStringLiteral("changedir"), second}), 0);
    EXPECT_EQ(CountStarting(prompter.Messages, QStringLiteral("The categories could not be written to ")), 1);
}

// One run triggers four commands: synchronisation without and with a client, then the hand-over
// without and with a companion program. Results are copied out between the steps, because launcher
// and prompter collect across them.
TEST_F(ProgramCommands, TheHandOverAndTheSyncClient) {
    TRecordingLauncher launcher;
    const QString caller = root.path() + QStringLiteral("/Pellmark");
    // An empty file stands in for the companion program; the launch is looked up in the recording
    // launcher.
    QFile program(caller);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    QStringList arguments;
    QString missingMessage;
    QList<TLaunch> syncStarts;
    QStringList syncMessages;
    whileRunning = [&] {
        // No client this system can start: said in so many words, nothing started.
        MainAction(shown, "A_Sync")->trigger();
        // A client that can be started is, once the change log is on.
        const QString programDir = StationSettings->ProgramDir;
        // Points the program folder at a made-up one that holds a client; the real value is put
        // back below, before the hand-over.
        StationSettings->ProgramDir = root.path() + QStringLiteral("/program");
        QDir().mkpath(StationSettings->ProgramDir + QStringLiteral("/SyncML"));
        QFile client(StationSettings->ProgramDir + QStringLiteral("/SyncML/SyncMLForVl"));
        EXPECT_TRUE(client.open(QIODevice::WriteOnly));
        client.close();
        // A newly written file has no execute permission, so it is given here to make the client
        // startable.
        client.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // With the log off the command has to ask first; the queued mrYes agrees.
        StationSettings->EnableSyncLog = false;
        prompter.Buttons << mrYes;
        MainAction(shown, "A_Sync")->trigger();
        // Copied and then cleared, so that the count of launches after the run covers the
        // hand-over alone.
        syncStarts = launcher.Launches;
        launcher.Launches.clear();
        syncMessages = prompter.Messages;
        prompter.Messages.clear();
        StationSettings->ProgramDir = programDir;
        // A missing companion program is named and this one keeps running.
        StationSettings->PellmarkPath = root.path() + QStringLiteral("/nowhere");
        MainAction(shown, "A_Pellmark")->trigger();
        // value(0) gives an empty string when no message came, where [0] would be out of range.
        missingMessage = prompter.Messages.value(0);
        // PellmarkPath still names the missing folder, so the launch expected below shows that the
        // caller's path is used instead.
        StationSettings->CallerName = caller;
        // Set so that the empty password argument checked below means it was left out, not that
        // there was none.
        StationSettings->Password = QStringLiteral("secret");
        MainAction(shown, "A_Pellmark")->trigger();
        arguments = launcher.Launches.isEmpty() ? QStringList() : launcher.Launches.last().Arguments;
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    ASSERT_EQ(syncMessages.size(), 2);
    EXPECT_EQ(syncMessages[0], "The SyncML client is not available on this system.");
    EXPECT_TRUE(syncMessages[1].startsWith("Synchronization need to log the changes")) << syncMessages[1].toStdString();
    ASSERT_EQ(syncStarts.size(), 1);
    EXPECT_EQ(syncStarts[0].Target, root.path() + "/program/SyncML/SyncMLForVl");
    EXPECT_EQ(syncStarts[0].WorkingFolder, root.path() + "/program/SyncML");
    EXPECT_EQ(missingMessage, "Pellmark is not installed in this computer. Please check." + root.path() +
                                  "/nowhere/Pellmark");
    // One launch: the attempt with the missing program must not have added any.
    ASSERT_EQ(launcher.Launches.size(), 1);
    EXPECT_EQ(launcher.Launches[0].Target, caller);
    // The arguments are keywords each followed by a value, such as "changedb" and the database
    // path. The size is asserted first because the checks below index into the list.
    ASSERT_EQ(arguments.size(), 14);
    EXPECT_EQ(arguments[0], "changedb");
    EXPECT_EQ(arguments[1], book + "/data/default.fdb");
    EXPECT_EQ(arguments[2], "changedir");
    EXPECT_EQ(arguments[3], book);   // without its final "/"
    EXPECT_EQ(arguments[4], "setcaller");
    EXPECT_EQ(arguments[5], QCoreApplication::applicationFilePath());
    EXPECT_EQ(arguments[10], "changepwd");
    EXPECT_EQ(arguments[11], "");    // an embedded book needs no password on a command line
    EXPECT_EQ(arguments[12], "embedded");
}

} // namespace
