// The editing road's edges in the built program of either edition, on a
// desktop of its own (Xvfb, openbox, a session bus), driven with the keys as
// a user drives it: select all and retype in a phone and a date row, a date
// that names no day questioned at save (both answers); values that name files
// outside the Files folder (an import may bring them) refused in words in
// the quick view and the field actions while a web link is opened; a file
// name that turns text around in the start message; Tools > Backup... and
// Tools > Convert Selected Companies to People. The book is read after the
// program ended. VELMORA_ROAD_SHOTS=<folder> keeps screenshots of the way.

#include "DesktopSession.h"
#include "../../legacy/LegacyTestBook.h"
#include "TestFiles.h"

#include "data/DmG.h"
#include "data/IntfContactData.h"
#include "data/IntfDataModule.h"
#include "data/IntfPredefinedData.h"

#include <QFileInfo>
#include <QImage>

#include <functional>

#ifndef VELMORA_LEGACY_PROGRAM
#define VELMORA_LEGACY_PROGRAM ""
#endif

namespace {

enum class TRoadEdition { Current, Legacy };

// A field of a person added to the book before the start.
struct TRoadField {
    const char* Name;
    const char* Type;
    const char* Action;
    QString Value;
};

class EditingEdgesRoad : public TDesktopSession, public ::testing::WithParamInterface<TRoadEdition> {
protected:
    bool Legacy() const { return GetParam() == TRoadEdition::Legacy; }
    static QString ProgramFolder(const char* program) { return QFileInfo(QString::fromUtf8(program)).absolutePath(); }
    QString ProgramFile() const {
        return QString::fromUtf8(Legacy() ? VELMORA_LEGACY_PROGRAM : VELMORA_PROGRAM);
    }

    // The edition's shipped demo book in a working folder of its own.
    void CopyDemoBook() {
        work = Path("Demo");
        const QString shipped = Legacy() ? ProgramFolder(VELMORA_LEGACY_PROGRAM) + QStringLiteral("/LegacyData/demo.fdb")
                                         : ProgramFolder(VELMORA_PROGRAM) + QStringLiteral("/Dataset/data/demo.fdb");
        book = Legacy() ? work + QStringLiteral("/demo.fdb") : work + QStringLiteral("/data/demo.fdb");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(book).path()));
        ASSERT_TRUE(QFile::copy(shipped, book)) << shipped.toStdString();
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        if (!Legacy()) return;
        // The folder as the legacy edition makes one, with the quick view's style sheets.
        const QDir sheets(ProgramFolder(VELMORA_LEGACY_PROGRAM) + QStringLiteral("/Dataset/templates"));
        ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/templates")));
        for (const QString& name : sheets.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(sheets.filePath(name), work + QStringLiteral("/templates/") + name));
    }
    void SetUp() override {
        if (Legacy() && QString::fromUtf8(VELMORA_LEGACY_PROGRAM).isEmpty()) GTEST_SKIP() << "VelmoraV5 is not built";
        TDesktopSession::SetUp();
    }
    QString StartOnTheBook() {
        return Start(ProgramFile(), {QStringLiteral("changedir"), work, QStringLiteral("changedb"),
                                     Legacy() ? book : QFileInfo(book).fileName()});
    }
    // The book, through the edition's data module, while the program is not running.
    void WithBook(const std::function<void(IDataModule&, TDataModAbstract&)>& use) {
        if (Legacy()) {
            legacy::TGDm dm;
            dm.SetDatabase(book);
            ASSERT_TRUE(dm.Connect());
            dm.LoadCachedLists();
            use(dm, dm);
            dm.Disconnect();
        } else {
            TGDm dm;
            dm.SetDatabase(book);
            ASSERT_TRUE(dm.Connect());
            dm.LoadCachedLists();
            use(dm, dm);
            dm.Disconnect();
        }
    }
    QStringList Fields() {
        QStringList fields;
        WithBook([&](IDataModule&, TDataModAbstract& dm) { fields = PersonsFields(dm, Legacy() ? "PeopleId" : "ContactId"); });
        return fields;
    }
    // A person with one section of fields, each a predefined field of the
    // type and action given (made where the book has none of the name).
    static void AddPerson(IDataModule& data, const QString& given, const QString& surname,
                          const QList<TRoadField>& fields) {
        for (const TRoadField& f : fields) {
            try {
                data.PredefinedData().InsertPredefinedField(QString::fromLatin1(f.Name), QString::fromLatin1(f.Type),
                                                            QString::fromLatin1(f.Action), false, false);
            } catch (const std::exception&) {
                // The book has it.
            }
        }
        IContactData& contacts = data.ContactData();
        const TContactId id = contacts.InsertPerson(given + u' ' + surname, surname, given, QString(), surname.left(1),
                                                    QString(), QString());
        const TSectionId section = contacts.InsertSection(QStringLiteral("Personal"), QString(), 1, id);
        const TStoredSection stored{id, section, QStringLiteral("Personal"), 1};
        int order = 1;
        for (const TRoadField& f : fields) contacts.InsertField(stored, QString::fromLatin1(f.Name), f.Value, order++);
    }
    // Alt+F4 in the current edition, SIGTERM in the legacy one (as its road
    // tests end it): the program ends with exit 0.
    void End(const QString& main) {
        if (Legacy()) {
            program.terminate();
            ASSERT_TRUE(program.waitForFinished(30000));
            EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
        } else {
            EXPECT_EQ(CloseWithAltF4(main), 0) << program.readAll().toStdString();
        }
    }
    // The program's message boxes: windows of its name besides the main window.
    int MessageBoxes() { return int(Windows(QStringLiteral("Velmora")).size()) - 1; }
    // The keys pressed bring a message box up, which is looked at (a shot of
    // the name given, the edition's) and answered with the answer's keys.
    void PressAndAnswer(const QString& keys, const char* shot, const QString& answer) {
        Keys(keys);
        ASSERT_TRUE(WaitFor([&] { return MessageBoxes() >= 1; }, 10000)) << keys.toStdString() << " brought no message";
        Shot((QByteArray(Legacy() ? "legacy-" : "") + shot).constData());
        Keys(answer);
        ASSERT_TRUE(WaitFor([&] { return MessageBoxes() == 0; }, 10000)) << shot << " was not answered";
    }
    // A shot named for the edition.
    void EditionShot(const char* name) { Shot((QByteArray(Legacy() ? "legacy-" : "") + name).constData()); }

    // The desktop's opener, a stand-in (before Start): what it was asked to
    // open, one a line, is in Path("opened").
    void StandInForTheOpener() { StandInFor("xdg-open", "opened"); }
    QStringList Opened() {
        QFile file(Path("opened"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }
    // The main window as a picture.
    QImage Picture(const QString& main, const char* name) {
        const QString file = Path(name) + QStringLiteral(".png");
        X({QStringLiteral("import"), QStringLiteral("-window"), main, file});
        return QImage(file);
    }
    // The share of the pixels that differ between two pictures of a window.
    static double Difference(const QImage& a, const QImage& b) {
        if (a.isNull() || a.size() != b.size()) return 1.0;
        qint64 differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) ++differ;
        return double(differ) / (double(a.width()) * a.height());
    }
    // The start on the other edition's book, copied under the name given:
    // the message box that says so, as a picture; the program has ended
    // after it was answered.
    QImage StartMessage(const QString& name) {
        const QString folder = Path("Other");
        QDir().mkpath(folder);
        const QString file = folder + u'/' + name;
        const QString other = Legacy() ? ProgramFolder(VELMORA_PROGRAM) + QStringLiteral("/Dataset/data/demo.fdb")
                                       : ProgramFolder(VELMORA_LEGACY_PROGRAM) + QStringLiteral("/LegacyData/demo.fdb");
        EXPECT_TRUE(QFile::copy(other, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setChildProcessModifier(ResetSignals);
        program.start(ProgramFile(), {QStringLiteral("changedir"), folder, QStringLiteral("changedb"), file});
        if (!program.waitForStarted(5000)) return {};
        QStringList boxes;
        if (!WaitFor([&] { return !(boxes = Windows(QStringLiteral("Velmora"))).isEmpty(); }, 30000)) return {};
        QThread::msleep(800);
        EditionShot(("start-message-" + QByteArray::number(++starts)).constData());
        const QString picture = Path("message") + QString::number(starts) + QStringLiteral(".png");
        X({QStringLiteral("import"), QStringLiteral("-window"), boxes.first(), picture});
        X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), boxes.first()});
        Keys(QStringLiteral("Return"));
        // Whatever comes after the message is answered No or closed.
        for (int i = 0; i < 5 && program.state() != QProcess::NotRunning; ++i) {
            if (program.waitForFinished(3000)) break;
            const QStringList up = Windows(QStringLiteral("Velmora"));
            if (up.isEmpty()) continue;
            X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), up.first()});
            Keys(QStringLiteral("Escape"));
        }
        EXPECT_EQ(program.state(), QProcess::NotRunning) << "the program did not end after its message";
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        return QImage(picture);
    }
    int starts = 0;

    // The companies list: its key in each edition.
    QString CompaniesListKey() const { return Legacy() ? QStringLiteral("F5") : QStringLiteral("ctrl+F3"); }

    QString work, book;
};

// Select all and retype a phone and a date with the real keyboard; a date
// that names no day is questioned at Ctrl+S: No goes back to the row with
// its text selected (what is typed replaces it), Yes keeps the text as typed.
TEST_P(EditingEdgesRoad, SelectAllRetypesAPhoneAndADateAndADateThatIsNoDayIsQuestioned) {
    ASSERT_NO_FATAL_FAILURE(CopyDemoBook());
    const QStringList before = Fields();
    const QString main = StartOnTheBook();
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();

    // Ada Ambergate's editor from the people list; four Tabs from the name
    // box to her mobile number.
    Keys(QStringLiteral("F3"));
    Keys(QStringLiteral("Home Return"));
    QThread::msleep(1200);
    Keys(QStringLiteral("Tab Tab Tab Tab"));
    Keys(QStringLiteral("ctrl+a"));
    Type(QStringLiteral("+46 70 1234567"));
    // Two Tabs on, her birthday (its calendar opens, the keyboard stays).
    Keys(QStringLiteral("Tab Tab"));
    Keys(QStringLiteral("ctrl+a"));
    Type(QStringLiteral("1990-13-45"));
    EditionShot("date-typed");
    ASSERT_NO_FATAL_FAILURE(PressAndAnswer(QStringLiteral("ctrl+s"), "date-question", QStringLiteral("alt+n")));
    // Back in the row, its text selected: the day typed replaces it.
    Type(QStringLiteral("1990-12-24"));
    Keys(QStringLiteral("ctrl+s"));
    QThread::msleep(800);
    EXPECT_EQ(MessageBoxes(), 0) << "a day is saved without a question";
    EditionShot("date-mended");
    // Her anniversary, next: a day no month has, kept as typed.
    Keys(QStringLiteral("Tab"));
    Keys(QStringLiteral("ctrl+a"));
    Type(QStringLiteral("2001-02-30"));
    ASSERT_NO_FATAL_FAILURE(PressAndAnswer(QStringLiteral("ctrl+s"), "date-kept", QStringLiteral("alt+y")));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(End(main));

    QStringList after = Fields();
    for (const char* field : {"Ada Ambergate|Mobile=+46 70 1234567", "Ada Ambergate|Birthday=1990-12-24",
                              "Ada Ambergate|Anniversary=2001-02-30"})
        EXPECT_EQ(after.removeAll(QString::fromLatin1(field)), 1) << field << " in " << after.join(u'\n').toStdString();
    QStringList unchanged = before;
    for (const char* field : {"Ada Ambergate|Mobile=+1 555-0101", "Ada Ambergate|Birthday=1950-01-01",
                              "Ada Ambergate|Anniversary=1975-05-01"})
        EXPECT_EQ(unchanged.removeAll(QString::fromLatin1(field)), 1) << field;
    EXPECT_EQ(after, unchanged) << "another field changed";
}

// Values an import may bring name files outside the Files folder: the quick
// view does not show them, and F9 in the photo and the file row refuses them
// in a message and opens nothing; F9 in the web row opens the link. Then a
// company converted to a person opens in the person editor, and no company
// editor is left empty.
TEST_P(EditingEdgesRoad, ValuesNamingFilesOutsideTheFilesFolderAreRefusedAndLinksOpen) {
    ASSERT_NO_FATAL_FAILURE(CopyDemoBook());
    WriteTestFile(Path("x"), "a file outside the working directory's Files");
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString outsideImage = Path("outside.png");
    ASSERT_TRUE(picture.save(outsideImage));
    WithBook([&](IDataModule& data, TDataModAbstract&) {
        AddPerson(data, QStringLiteral("Aaron"), QStringLiteral("Aardvark"),
                  {{"Photo", "photo", "image", "/etc/passwd"},
                   {"File", "", "file", "../../x"},
                   {"Web page", "url", "web", "https://example.org/aaron"}});
        AddPerson(data, QStringLiteral("Abel"), QStringLiteral("Abbot"), {{"Photo", "photo", "image", outsideImage}});
    });
    const QStringList before = Fields();
    ASSERT_TRUE(before.contains(QStringLiteral("Aaron Aardvark|File=../../x"))) << before.join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(StandInForTheOpener());
    const QString main = StartOnTheBook();
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();

    // The quick view of each, from the people list.
    Keys(QStringLiteral("F3"));
    Keys(QStringLiteral("Home"));
    Keys(QStringLiteral("F10"));
    ASSERT_TRUE(WaitFor([&] { return !Windows(QStringLiteral("Quick View")).isEmpty(); }, 10000)) << "no quick view";
    QThread::msleep(800);
    EditionShot("quick-view-passwd");
    X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
    Keys(QStringLiteral("Down"));
    QThread::msleep(1000);
    EditionShot("quick-view-outside-image");
    // Closed as a window, by the window manager.
    X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"),
       Windows(QStringLiteral("Quick View")).value(0)});
    Keys(QStringLiteral("alt+F4"));
    EXPECT_TRUE(WaitForGone(QStringLiteral("Quick View"), 10000));
    X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});

    // Aaron's editor: four Tabs to his photo row, then the file and the web row.
    Keys(QStringLiteral("Up Return"));
    QThread::msleep(1200);
    Keys(QStringLiteral("Tab Tab Tab Tab"));
    ASSERT_NO_FATAL_FAILURE(PressAndAnswer(QStringLiteral("F9"), "photo-refused", QStringLiteral("Return")));
    Keys(QStringLiteral("Tab"));
    ASSERT_NO_FATAL_FAILURE(PressAndAnswer(QStringLiteral("F9"), "file-refused", QStringLiteral("Return")));
    Keys(QStringLiteral("Tab"));
    QThread::msleep(300);
    EditionShot("web-row-button");
    Keys(QStringLiteral("F9"));
    EXPECT_TRUE(WaitFor([&] { return !Opened().isEmpty(); }, 10000)) << "the web link was not opened";
    QThread::msleep(500);
    EXPECT_EQ(Opened(), QStringList{QStringLiteral("https://example.org/aaron")}) << "nothing but the link was opened";
    EXPECT_EQ(MessageBoxes(), 0);
    // His photo in the photo viewer (the editor's Ctrl+P): the refusal in
    // the place of the picture.
    Keys(QStringLiteral("ctrl+p"));
    const auto viewer = [&] {
        return X({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("^Photo +1 / 1$")})
            .trimmed();
    };
    EXPECT_TRUE(WaitFor([&] { return !viewer().isEmpty(); }, 10000)) << "no photo viewer";
    QThread::msleep(500);
    EditionShot("photo-viewer-refused");
    Keys(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitFor([&] { return viewer().isEmpty(); }, 5000));
    X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});

    // The first company, converted: the question of a category (No), and
    // the categories of the converted contact left as they are.
    Keys(QStringLiteral("Escape"));
    Keys(CompaniesListKey());
    QThread::msleep(800);
    Keys(QStringLiteral("Home"));
    const int companies = Ask("GetListedCompaniesCount");
    Keys(QStringLiteral("alt+t"));
    ASSERT_NO_FATAL_FAILURE(PressAndAnswer(QStringLiteral("n"), "category-question", QStringLiteral("alt+n")));
    if (WaitFor([&] { return !Windows(QStringLiteral("Define Categories")).isEmpty(); }, 3000)) {
        Keys(QStringLiteral("Escape"));
        EXPECT_TRUE(WaitForGone(QStringLiteral("Define Categories")));
    }
    QThread::msleep(800);
    EditionShot("converted");
    EXPECT_TRUE(WaitFor([&] { return Ask("GetListedCompaniesCount") == companies - 1; }, 5000));
    ASSERT_NO_FATAL_FAILURE(End(main));

    const QStringList after = Fields();
    for (const QString& field : before) EXPECT_TRUE(after.contains(field)) << field.toStdString() << " was changed";
    if (!Legacy()) {
        // The windows at the end, as the book keeps them: the converted
        // person's editor, and no company editor.
        WithBook([&](IDataModule&, TDataModAbstract& dm) {
            const QString layout = static_cast<TGDm&>(dm).Predefined().GetLayoutProfile(QStringLiteral("People"));
            EXPECT_TRUE(layout.contains(QStringLiteral("FmPeople"))) << layout.toStdString();
            EXPECT_FALSE(layout.contains(QStringLiteral("FmCompany\r\n"))) << layout.toStdString();
        });
    }
}

// A book whose file name turns the text after it around (a right-to-left
// override) is named in the start message, which says the book is of the
// other edition's layout: the rest of the message reads in order. The box
// looks exactly as it does for a book whose plain name reads the same
// ("gpj.bdf.exe"), where the words after an unisolated override would read
// from right to left.
TEST_P(EditingEdgesRoad, AFileNameThatTurnsTextAroundLeavesTheStartMessageInOrder) {
    const QImage plain = StartMessage(QStringLiteral("gpj.bdf.exe"));
    ASSERT_FALSE(plain.isNull());
    const QImage turned = StartMessage(QStringLiteral("gpj.\u202Eexe.fdb"));
    ASSERT_FALSE(turned.isNull());
    EXPECT_LT(Difference(plain, turned), 0.001) << "the message reads otherwise after the name";
}

// Tools > Backup... asks for its file first: cancelled, the windows stay as
// they are; a backup made brings them back as they were (the same windows
// in the same places, the same one in front): the main window looks the
// same before and after.
TEST_P(EditingEdgesRoad, BackupLeavesTheWindowsAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(CopyDemoBook());
    const QString main = StartOnTheBook();
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    // The people list, the companies list and Ada's editor.
    Keys(QStringLiteral("F3"));
    Keys(CompaniesListKey());
    QThread::msleep(600);
    Keys(QStringLiteral("F3"));
    Keys(QStringLiteral("Home Return"));
    QThread::msleep(1500);
    const QImage before = Picture(main, "before-backup");
    EditionShot("before-backup");

    const auto backup = [&](const QString& file) {
        Keys(QStringLiteral("alt+t"));
        Keys(QStringLiteral("b"));
        ASSERT_TRUE(WaitForActive(QStringLiteral("Save As"), 10000)) << ActiveWindowName().toStdString();
        if (file.isEmpty()) {
            Keys(QStringLiteral("Escape"));
        } else {
            Keys(QStringLiteral("ctrl+a"));
            Type(file);
            Keys(QStringLiteral("Return"));
        }
        ASSERT_TRUE(WaitForGone(QStringLiteral("Save As")));
    };
    ASSERT_NO_FATAL_FAILURE(backup(QString()));
    QThread::msleep(1000);
    const QImage cancelled = Picture(main, "backup-cancelled");
    EditionShot("backup-cancelled");
    EXPECT_LT(Difference(before, cancelled), 0.02) << "the windows changed on a cancelled backup";

    const QString file = Path("book.fbbak");
    ASSERT_NO_FATAL_FAILURE(backup(file));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(file).size() > 0; }, 60000)) << "no backup written";
    ASSERT_TRUE(WaitFor([&] { return Windows(QStringLiteral("Velmora")).size() == 1; }, 30000));
    QThread::msleep(1500);
    const QImage after = Picture(main, "after-backup");
    EditionShot("after-backup");
    EXPECT_LT(Difference(before, after), 0.02) << "the windows did not come back as they were";
    ASSERT_NO_FATAL_FAILURE(End(main));
}

INSTANTIATE_TEST_SUITE_P(Editions, EditingEdgesRoad, ::testing::Values(TRoadEdition::Current, TRoadEdition::Legacy),
                         [](const ::testing::TestParamInfo<TRoadEdition>& info) {
                             return std::string(info.param == TRoadEdition::Legacy ? "VelmoraV5" : "VelmoraV6");
                         });

}  // namespace
