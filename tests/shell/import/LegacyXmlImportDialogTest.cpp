// A contacts XML file imported into a legacy book through the real dialogs:
// the settings question, the same-name question between two floating quick
// views (the stored contact read from the legacy book, the incoming one
// from the file), the new-name box and the summary. The factory is the
// current one over the legacy data module, its quick views reading the
// legacy book. With VELMORA_WALK_SHOTS naming a folder, the screen is saved
// there while the same-name question is up.

#include "../../legacy/LegacyTestBook.h"

#include "XmlDomCreator.h"

#include "app/ComFormFactory.h"
#include "app/FormRegistry.h"
#include "app/QtPrompter.h"
#include "app/QuickViewForms.h"
#include "import/FormImportFacade.h"
#include "import/FormImportOptions.h"
#include "quickview/FormQuickView.h"
#include "settings/GlobalVar.h"
#include "xml/ImportXml.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers the modal dialogs of a run in turn: each step waits for a modal
// window of its kind, then acts on it. Steps left over fail the test.
class TModalScript : public QObject {
public:
    using TStep = std::function<bool(QWidget*)>;   // false: not the window it waits for
    explicit TModalScript(QList<TStep> steps) : steps_(std::move(steps)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || steps_.isEmpty() || modal == last_) return;
            if (steps_.first()(modal)) {
                last_ = modal;
                steps_.removeFirst();
            }
        });
        timer_.start(20);
    }
    int Left() const { return int(steps_.size()); }

private:
    QList<TStep> steps_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

// The floating quick view of that caption, or nullptr.
TFmQuickView* FloatingView(const QString& caption) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* view = qobject_cast<TFmQuickView*>(w); view && view->isVisible() && view->windowTitle() == caption)
            return view;
    return nullptr;
}

void Shot(const char* name) {
    const QString folder = qEnvironmentVariable("VELMORA_WALK_SHOTS");
    if (folder.isEmpty() || !QGuiApplication::primaryScreen()) return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(QString::fromLatin1(name)));
}

class LegacyXmlImportDialogTest : public LegacyBookTest {
protected:
    void SetUp() override {
        LegacyBookTest::SetUp();
        ASSERT_TRUE(work.isValid());
        settings.SetWorkingDir(work.path());
        settings.FilesFolder = work.path() + QStringLiteral("/Files");
        const QDir shipped(QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates"));
        QDir().mkpath(work.path() + QStringLiteral("/templates"));
        for (const QString& name : shipped.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(name), work.path() + QStringLiteral("/templates/") + name));
        StationSettings = &settings;
        SetPrompter(&prompter);
        factory = std::make_unique<TFormFactory>(dm.get());
        RegisterImportForms(*factory);
        legacy::TGDm* book = dm.get();
        factory->SetQuickViewForms(std::make_unique<TQuickViewForms>([book]() -> std::unique_ptr<TContactXmlSource> {
            auto source = std::make_unique<legacy::TLegacyXmlSource>();
            source->DataModule = book;
            return source;
        }));
    }
    void TearDown() override {
        factory.reset();
        SetPrompter(nullptr);
        StationSettings = nullptr;
        LegacyBookTest::TearDown();
    }

    QTemporaryDir work;
    TStationSettings settings;
    TQtPrompter prompter;
    std::unique_ptr<TFormFactory> factory;
};

TEST_F(LegacyXmlImportDialogTest, TheSameNameQuestionShowsTheStoredAndTheIncomingContact) {
    const legacy::TLegacyId ann = AddPerson(QStringLiteral("Ann Lee"));
    dm->ExecSql("insert into Sections (PeopleId, Name, OrderNo) values (?, 'Home', 0)", {ann});
    dm->ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values "
                "(?, 'Home', 'Email', 'old@example.org', 0)",
                {ann});

    QString existingText, incomingText, summary;
    int existingLeft = -1, incomingLeft = -1;
    TModalScript script({
        // The file carries settings: not taken.
        [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->text().contains(QStringLiteral("settings"))) return false;
            box->button(QMessageBox::No)->click();
            return true;
        },
        // Ann is stored already: both contacts side by side, then a new name.
        [&](QWidget* w) {
            auto* options = qobject_cast<TFmImportOptions*>(w);
            if (!options) return false;
            if (TFmQuickView* existing = FloatingView(QStringLiteral("Existing"))) {
                existingText = existing->WebBrowser1->toPlainText();
                existingLeft = existing->x();
            }
            if (TFmQuickView* incoming = FloatingView(QStringLiteral("Importing"))) {
                incomingText = incoming->WebBrowser1->toPlainText();
                incomingLeft = incoming->x();
            }
            Shot("legacy-same-name.png");
            options->TntButton2->click();
            return true;
        },
        [](QWidget* w) {
            auto* input = qobject_cast<QInputDialog*>(w);
            if (!input) return false;
            EXPECT_EQ(input->textValue(), QStringLiteral("Ann Lee"));
            input->setTextValue(QStringLiteral("Ann Lee (imported)"));
            input->accept();
            return true;
        },
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return false;
            summary = box->text();
            Shot("legacy-import-summary.png");
            box->button(QMessageBox::Ok)->click();
            return true;
        },
    });
    TXmlImportResult result;
    ASSERT_TRUE(ImportXmlFile(TestDataPath(QStringLiteral("legacy-xml/current-edition.xml")), dm->ContactSink(),
                              factory.get(), result));
    EXPECT_EQ(script.Left(), 0);
    EXPECT_EQ(result.Added, 5);

    EXPECT_TRUE(existingText.contains(QStringLiteral("Ann Lee"))) << existingText.toStdString();
    EXPECT_TRUE(existingText.contains(QStringLiteral("old@example.org"))) << existingText.toStdString();
    EXPECT_TRUE(incomingText.contains(QStringLiteral("ann@example.org"))) << incomingText.toStdString();
    EXPECT_FALSE(incomingText.contains(QStringLiteral("old@example.org")));
    // Side by side: the stored one at the left edge, the incoming one from
    // the middle of the screen (no quick view had told the desktop's size).
    EXPECT_EQ(existingLeft, 0);
    EXPECT_EQ(incomingLeft, QGuiApplication::primaryScreen()->availableGeometry().width() / 2);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("5 record(s) added;"))) << summary.toStdString();
    // The question's views are closed with it.
    EXPECT_EQ(FloatingView(QStringLiteral("Existing")), nullptr);
    EXPECT_EQ(FloatingView(QStringLiteral("Importing")), nullptr);

    // The stored Ann as she was; the incoming one under the new name.
    EXPECT_EQ(Count("select count(*) from SectionFields where PeopleId=? and FieldValue='old@example.org'", {ann}), 1);
    EXPECT_EQ(Count("select count(*) from SectionFields where PeopleId=?", {ann}), 1);
    const legacy::TLegacyId imported = dm->FindPersonIdByName(QStringLiteral("Ann Lee (imported)"));
    ASSERT_GT(imported, 0);
    EXPECT_EQ(Count("select count(*) from SectionFields where PeopleId=? and FieldValue='ann@example.org'", {imported}),
              1);
    EXPECT_EQ(Count("select count(*) from People"), 6);
}

// The import dialog over the legacy book: the vCard files chosen together are
// one import with one summary, and each Eudora book becomes a category
// holding its contacts, one already there among them.
TEST_F(LegacyXmlImportDialogTest, SeveralFilesAreOneImportAndEudoraBooksBecomeCategories) {
    TScriptedPrompter scripted;
    QTimer closer;   // the category question after the vCard import
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    closer.start(20);
    const auto write = [&](const QString& relative, const QByteArray& bytes) {
        const QString path = work.path() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    QStringList cards;
    for (const char* given : {"Ada", "Bea", "Cleo"})
        cards << write(QStringLiteral("%1.vcf").arg(given),
                       QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%1 Card\r\nN:Card;%1;;;\r\nEND:VCARD\r\n")
                           .arg(given)
                           .toUtf8());
    write(QStringLiteral("eudora/nndbase.txt"), "alias ann ann@example.org\r\n");
    write(QStringLiteral("eudora/NickName/Friends.txt"), "alias bob bob@example.org\r\nalias cleo cleo@example.org\r\n");
    AddPerson(QStringLiteral("cleo"));

    RegisterCategoryForms(*factory);   // the category question after the vCard import
    TFmImportFacade* dialog = factory->ShowImport();
    ASSERT_NE(dialog, nullptr);
    dialog->SetOpenFileNames([&](const QString&) { return cards; });
    dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabVCard")));
    dialog->BnImportClick();
    EXPECT_EQ(scripted.Messages, QStringList{QStringLiteral("3 record(s) added;")});
    // The books become categories without a question; the closer would
    // otherwise race the same-name question below and skip cleo.
    closer.stop();

    scripted.Messages.clear();
    scripted.Files << work.path() + QStringLiteral("/eudora");
    scripted.Buttons << mrOk << mrYes << mrYes;   // the notice, the default book, Friends
    QTimer update;   // cleo is there: updated
    QObject::connect(&update, &QTimer::timeout, [&] {
        if (auto* options = qobject_cast<TFmImportOptions*>(QApplication::activeModalWidget())) options->TntButton1->click();
    });
    update.start(10);
    dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabEudora")));
    dialog->BnImportClick();
    EXPECT_EQ(scripted.Messages.value(3), QStringLiteral("2 record(s) added;1 record(s) updated; "))
        << scripted.Messages.join(u'\n').toStdString();
    QStringList filed;
    auto rows = dm->OpenQuery(QStringLiteral("select c.Category, p.FullName from PeopleCategory pc join Categories c on "
                                             "c.Id = pc.CategoryId join People p on p.Id = pc.PeopleId order by 1, 2"));
    for (rows->First(); !rows->Eof(); rows->Next()) filed << rows->Fields(0).AsString() + ": " + rows->Fields(1).AsString();
    EXPECT_EQ(filed, QStringList({"Eudora: ann", "Friends: bob", "Friends: cleo"}));
    delete dialog;
}

} // namespace
