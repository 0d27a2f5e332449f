// Cards written the way seven other programs write them, in one file, through
// Tools > Import..., the vCard tab and its file dialog, in each edition
// started through its real start-up: every value of the cards but the
// writers' bookkeeping is in the book, as the fixtures' .book files say,
// and the summary names what was not stored. The same in a working
// directory holding the vCard import map of the first release: untouched,
// it becomes the shipped map when the program opens the directory; edited
// by the user, it stays, and the values it has no place for still arrive.
// A second file's summary counts every card of the file, and its progress
// window, shown from the first card on, is gone with the import when the
// summary comes, the same-name questions answered in between.

#include "BookDump.h"
#include "LegacyTestBook.h"
#include "ShownProgramHooks.h"
#include "ScriptedPrompter.h"
#include "Startup.h"
#include "TestFiles.h"
#include "UserFolders.h"

#include "app/ComFormFactory.h"
#include "app/Startup.h"
#include "data/DmG.h"
#include "main/FormMain.h"
#include "main/FormProgress.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <tuple>

namespace {

enum class TRoadEdition { Current, Legacy };
// The vCard import map of the working directory: the shipped one, the first
// release's as it was shipped, or the first release's edited by the user.
enum class TRoadMap { Shipped, FirstRelease, FirstReleaseEdited };

// The fixtures, the one whose second card has no name first: the book names
// that contact by its place in the file, as it did in its .book.
const char* const kFixtures[] = {"desktop-outlook-labels-21.vcf", "desktop-kde-30.vcf", "webmail-custom-30.vcf",
                                 "phone-ios-labels-30.vcf",       "rfc6350-kept-40.vcf", "phone-android-bytes-21.vcf",
                                 "desktop-thunderbird-40.vcf"};

QByteArray ReadRoadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A contact's values (name, kind, name parts, notes, categories, field
// values), without the sections and fields they are in.
QStringList ValuesOf(const QString& contact) {
    QStringList values;
    for (QString line : contact.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(u' ')) values << line.split(u'|');
        else if (line.startsWith(QLatin1String("  notes: ")) || line.startsWith(QLatin1String("  category: ")))
            values << line.section(QStringLiteral(": "), 1);
        else values << line.section(u'=', 1);
    }
    std::sort(values.begin(), values.end());
    return values;
}

bool ProgressWindowShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFmProgress*>(w) && w->isVisible()) return true;
    return false;
}

// The messages shown while an import's progress window was still up.
struct TRoadPrompter : TScriptedPrompter {
    QStringList OverProgress;
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) override {
        if (ProgressWindowShown()) OverProgress << text;
        return TScriptedPrompter::MessageDlg(text, type, buttons, helpContext);
    }
};

class VCardImportRoad : public ::testing::TestWithParam<std::tuple<TRoadEdition, TRoadMap>> {
protected:
    TRoadEdition Edition() const { return std::get<0>(GetParam()); }
    TRoadMap MapKind() const { return std::get<1>(GetParam()); }

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        savedCwd = QDir::currentPath();
        folders = std::make_unique<TUserFolders>(root.path());
        work = root.filePath(QStringLiteral("Book"));
        QDir().mkpath(work + QStringLiteral("/templates"));
        // A working directory made by an earlier version has that version's map.
        QByteArray map = ReadRoadFile(TestDataPath(QStringLiteral("vcard/maps/ImportVCard-first-release.xml")));
        if (MapKind() == TRoadMap::FirstReleaseEdited) map.replace("<Sections>", "<Sections><!-- my own changes -->");
        if (MapKind() != TRoadMap::Shipped) {
            QFile file(work + QStringLiteral("/templates/ImportVCard.xml"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(map);
        }
        workMap = map;
        SetHooksToRunWhileShown(hooks, "velmora-vcard-road-test-", shown, whileRunning);
    }
    void TearDown() override {
        QDir::setCurrent(savedCwd);
        folders.reset();
    }

    // The edition's program on a new book of its own: the current edition
    // makes the working directory from its initial data, keeping the map
    // that is there; the legacy edition's folder holds the shipped templates
    // and the legacy edition's new book.
    int Run() {
        QDir::setCurrent(work);
        if (Edition() == TRoadEdition::Current) return RunVelmoraV6({QStringLiteral("changedir"), work}, hooks);
        const QDir shipped(QStringLiteral(VELMORA_DATASET_DIR "/templates"));
        for (const QString& name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), work + QStringLiteral("/templates/") + name);
        const QString book = work + QStringLiteral("/legacy.fdb");
        QFile::copy(QStringLiteral(VELMORA_BINARY_DIR "/bin/LegacyData/default.fdb"), book);
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        return legacy::RunLegacyProgram({QStringLiteral("changedir"), work, QStringLiteral("changedb"), book}, hooks);
    }
    TDataModAbstract& Book() const {
        return Edition() == TRoadEdition::Legacy ? static_cast<TDataModAbstract&>(*legacy::GDm) : *GDm;
    }
    IExportLookups& Exports() const {
        return Edition() == TRoadEdition::Legacy ? static_cast<IExportLookups&>(legacy::GDm->Exports()) : GDm->Exports();
    }

    // Tools > Import..., the vCard tab, Import, the file chosen in the file
    // dialog; the same-name question answered with Skip, other dialogs closed.
    void ImportThroughTheWindow(const QString& file) {
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            progressSeen = progressSeen || ProgressWindowShown();
            QWidget* modal = QApplication::activeModalWidget();
            // The progress window is the import's own: its Cancel stays unpressed.
            if (!modal || modal->property("answered").toBool() || qobject_cast<TFmProgress*>(modal)) return;
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // The file typed whole, as a user may; tried again at the next
                // turn while the dialog stays open (it reads its folder in the
                // background), the folder set once.
                if (!files->property("folderSet").toBool()) {
                    files->setProperty("folderSet", true);
                    files->setDirectory(QFileInfo(file).absolutePath());
                }
                // Into its name edit: selectFile leaves the edit as it is
                // once the edit has the keyboard, and the dialog would wait.
                if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(QFileInfo(file).absoluteFilePath());
                else
                    files->selectFile(QFileInfo(file).absoluteFilePath());
                static_cast<QDialog*>(files)->accept();   // as its Open button does
                return;
            }
            modal->setProperty("answered", true);
            if (QPushButton* skip = modal->findChild<QPushButton*>(QStringLiteral("TntButton3"))) {
                ++questions;
                skip->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        });
        answer.start();
        shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
        auto* factory = dynamic_cast<TFormFactory*>(shown->FormFactory());
        ASSERT_NE(factory, nullptr);
        QWidget* facade = factory->FindForm(QStringLiteral("TFmImportFacade"));
        ASSERT_NE(facade, nullptr);
        auto* tabs = facade->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        tabs->setCurrentWidget(facade->findChild<QWidget*>(QStringLiteral("TabVCard")));
        prompter.Messages.clear();
        facade->findChild<QPushButton*>(QStringLiteral("BnImport"))->click();
        QCoreApplication::processEvents();
        answer.stop();
    }

    QTemporaryDir root;
    QString savedCwd;
    std::unique_ptr<TUserFolders> folders;
    QString work;
    QByteArray workMap;
    TStartupHooks hooks;
    TRoadPrompter prompter;
    TFmMain* shown = nullptr;
    std::function<void()> whileRunning;
    int questions = 0;
    bool progressSeen = false;
};

TEST_P(VCardImportRoad, EveryValueOfOtherProgramsCardsIsInTheBookAndTheSummaryNamesTheRest) {
    // The fixtures as one file, and the book each gives on its own.
    QByteArray cards;
    QMap<QString, QString> expected;
    for (const char* fixture : kFixtures) {
        cards += ReadRoadFile(TestDataPath(QStringLiteral("vcard/") + QLatin1String(fixture)));
        const QMap<QString, QString> book =
            ContactsOfDump(QString::fromUtf8(ReadRoadFile(TestDataPath(QStringLiteral("vcard/%1.book").arg(QLatin1String(fixture))))));
        for (auto it = book.cbegin(); it != book.cend(); ++it) expected.insert(it.key(), it.value());
    }
    const QString file = root.filePath(QStringLiteral("everyone.vcf"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(cards);
    }
    QByteArray mapAtStart;
    QMap<QString, QString> stored;
    QStringList summary, counted;
    whileRunning = [&] {
        mapAtStart = ReadRoadFile(work + QStringLiteral("/templates/ImportVCard.xml"));
        ImportThroughTheWindow(file);
        summary = prompter.Messages;
        stored = BookContacts(Exports(), Book(), StationSettings->GetFilesFolder());
        if (MapKind() != TRoadMap::Shipped) return;
        // A second file of 23 cards: 18 new, 4 the book holds now (skipped
        // at the question), 1 cut off before its END:VCARD.
        QByteArray more;
        for (int i = 1; i <= 18; ++i) more += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Road Person " + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
        for (const char* name : {"Ingrid Vang", "Tor Lie", "Henrik Dahl", "Lucia Marchetti"})
            more += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + QByteArray(name) + "\r\nNOTE:again\r\nEND:VCARD\r\n";
        more += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut Off\r\n";
        const QString second = root.filePath(QStringLiteral("more.vcf"));
        QFile out(second);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(more);
        out.close();
        // Its progress shows from the first card on.
        dynamic_cast<TFormFactory*>(shown->FormFactory())->SetImportProgressDelay(0);
        progressSeen = false;
        prompter.OverProgress.clear();
        ImportThroughTheWindow(second);
        counted = prompter.Messages;
    };
    EXPECT_EQ(Run(), 0);

    // The first release's map: untouched it was the shipped one's by the
    // time the import read it; edited it stayed as the user left it.
    const QByteArray shippedMap = ReadRoadFile(QStringLiteral(VELMORA_DATASET_DIR "/templates/ImportVCard.xml"));
    EXPECT_EQ(mapAtStart, MapKind() == TRoadMap::FirstReleaseEdited ? workMap : shippedMap);

    ASSERT_EQ(stored.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (MapKind() == TRoadMap::FirstReleaseEdited) EXPECT_EQ(ValuesOf(stored.value(it.key())), ValuesOf(it.value()));
        else EXPECT_EQ(stored.value(it.key()).toStdString(), it.value().toStdString());
    }
    const QString said =
        "12 record(s) added; Repeated sections and fields were merged (0 section(s), 4 field(s)) in these contacts: " +
        QString::fromUtf8("Sofía Ibáñez") +
        ". Contacts without a name were added under a name made from what they hold: No name 2 (number 2 in the file). 10 value(s) without a place of their own were kept in section \"More\". Left out as the writing programs' own "
        "bookkeeping: CLASS, CLIENTPIDMAP, PRODID, REV, UID, X-ABADR, X-ABUID, X-ETAG, X-ID, "
        "X-KADDRESSBOOK-CRYPTOENCRYPTPREF, X-KADDRESSBOOK-CRYPTOPROTOPREF, X-KADDRESSBOOK-CRYPTOSIGNPREF, "
        "X-MS-OL-DEFAULT-POSTAL-ADDRESS, X-MS-OL-DESIGN, X-SHARED-PHOTO-DISPLAY-PREF.";
    ASSERT_EQ(summary.size(), 2) << summary.join(u'\n').toStdString();
    EXPECT_EQ(summary[0].toStdString(), said.toStdString());
    // The problem after it names its card and line.
    EXPECT_TRUE(summary[1].startsWith(QStringLiteral("everyone.vcf: card 11 (line 179): line 183 holds bytes that are not UTF-8")))
        << summary[1].toStdString();

    if (MapKind() != TRoadMap::Shipped) return;
    // 23 cards: 18 added, 4 skipped, 1 refused, and the one refused named.
    EXPECT_EQ(questions, 4);
    EXPECT_EQ(counted, (QStringList{QStringLiteral("18 record(s) added;4 record(s) skipped; 1 card refused;"),
                                    QStringLiteral("more.vcf: card 23 (line 93): the card has no END:VCARD; it was left out; ")}))
        << counted.join(u'\n').toStdString();
    // The progress window showed, and had gone with the import by the time
    // the summary and the problems were shown.
    EXPECT_TRUE(progressSeen);
    EXPECT_EQ(prompter.OverProgress, QStringList()) << prompter.OverProgress.join(u'\n').toStdString();
}

std::string RoadCaseName(const ::testing::TestParamInfo<std::tuple<TRoadEdition, TRoadMap>>& info) {
    static const char* const kMaps[] = {"ShippedMap", "FirstReleaseMap", "FirstReleaseMapEdited"};
    return std::string(std::get<0>(info.param) == TRoadEdition::Current ? "VelmoraV6_" : "VelmoraV5_") +
           kMaps[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EditionsAndMaps, VCardImportRoad,
                         ::testing::Combine(::testing::Values(TRoadEdition::Current, TRoadEdition::Legacy),
                                            ::testing::Values(TRoadMap::Shipped, TRoadMap::FirstRelease,
                                                              TRoadMap::FirstReleaseEdited)),
                         RoadCaseName);

}  // namespace
