// Auto-completion from the value histories, in-box captions and file drops.

#include "EditAids.h"
#include "FakeEditorForms.h"
#include "FormPeople.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

#include <QApplication>
#include <QCompleter>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Gives the strings behind the box's completer, or an empty list when the box has none. The cast
// is unchecked, so it holds only while each completer read here sits on a QStringListModel.
QStringList Offered(QLineEdit* box) {
    if (!box->completer()) return {};
    return static_cast<QStringListModel*>(box->completer()->model())->stringList();
}

// List names are matched without regard to case: the list added as "CITY" does not replace the one
// added as "City", and asking for "city" gives that first list in the order it was added.
TEST(AutoCompleteManager, TheFirstListStaysAndABoxIsAttachedOnce) {
    TAutoCompleteManager manager;
    manager.AddValueList("City", {"Springfield", "Shelbyville"});
    manager.AddValueList("CITY", {"Elsewhere"});
    EXPECT_EQ(manager.ValueList("city"), (QStringList{"Springfield", "Shelbyville"}));

    QLineEdit box, other;
    manager.AttachEdit("Phone", &other);   // no list: untouched
    EXPECT_EQ(other.completer(), nullptr);
    EXPECT_FALSE(other.property("Tag").isValid());
    manager.AttachEdit("City", &box);
    // The pointer is kept so that the second AttachEdit can be shown to leave the same object in
    // place, not an equal new one.
    QCompleter* first = box.completer();
    manager.AttachEdit("City", &box);
    EXPECT_EQ(box.completer(), first);
    // Attaching leaves 100 in the box's Tag property; the test with the preference off looks for
    // the same number.
    EXPECT_EQ(box.property("Tag").toInt(), 100);
    // The box offers the values sorted, while ValueList keeps the order of adding: Springfield,
    // Shelbyville turns into Shelbyville, Springfield.
    EXPECT_EQ(Offered(&box), (QStringList{"Shelbyville", "Springfield"}));
    EXPECT_EQ(first->caseSensitivity(), Qt::CaseInsensitive);
}

class AutoCompletionTest : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        // The global points at a member of the fixture, so TearDown has to clear it before the
        // fixture goes.
        StationSettings = &settings;
        // The rule is changed in the database first and the rules are reloaded after it; the other
        // way round the loaded rules would still have the old AutoComplete value for Birthday.
        gdm->ExecScript("update PredefinedFields set AutoComplete = 0 where FieldName = 'Birthday'");
        gdm->Predefined().ReloadValidateRules();
        // The value lists outlive a single editor, so they are forgotten before and after each
        // test. Otherwise values from one test's database could turn up in the next.
        ForgetAutoCompleteLists();
    }
    void TearDown() override {
        ForgetAutoCompleteLists();
        StationSettings = nullptr;
        FixtureBookTest::TearDown();
    }
    // The test body owns the editor, so it is destroyed before TearDown clears the global
    // settings.
    std::unique_ptr<TFmPeople> Open(qint64 id) { return OpenActivePerson(forms, id); }
    // Enters the value box of the field row, as the user does.
    static QLineEdit* Enter(TFmPeople& editor, int section, int row) {
        // Section and row both count from 0. The events are processed before the box is handed
        // back, so what entering it sets off, such as attaching a completer, has happened by then.
        QLineEdit* box = editor.Sections()->GetSection(section)->GetField(row)->GetEditBox();
        box->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        return box;
    }
    TStationSettings settings;
    TFakeEditorForms forms;
    TScriptedPrompter prompter;
};

TEST_F(AutoCompletionTest, EarlierValuesAreOfferedAndANewOneReachesEveryEditor) {
    settings.AutoComplete = true;
    auto john = Open(John);
    QLineEdit* work = Enter(*john, 1, 0);   // Work: Email
    EXPECT_EQ(Offered(work), (QStringList{"ann@example.org", "hidden@example.net", "j.smith@acme.example",
                                          "john@example.com", "jsmith@acme.example"}));
    EXPECT_EQ(Offered(john->EdTitle), QStringList{"Dr."});
    work->setText("zoe@new.example");
    // Leaving the box is what adds the typed value to the list; the test calls no save before it
    // looks for it.
    john->EdNotes->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(Offered(work).contains("zoe@new.example"));
    QLineEdit* birthday = Enter(*john, 0, 2);   // no value list for Birthday
    EXPECT_EQ(birthday->completer(), nullptr);

    // The second editor opens while the first is still there. The value typed in section 1 of the
    // first is offered in section 0 of the second, so the list belongs to neither an editor nor a
    // section.
    auto ann = Open(Ann);
    QLineEdit* annMail = Enter(*ann, 0, 0);
    EXPECT_TRUE(Offered(annMail).contains("zoe@new.example"));
    EXPECT_TRUE(Offered(annMail).contains("ann@example.org"));
}

TEST_F(AutoCompletionTest, NothingIsOfferedWhileThePreferenceIsOff) {
    settings.AutoComplete = false;
    auto john = Open(John);
    QLineEdit* work = Enter(*john, 1, 0);
    EXPECT_EQ(work->completer(), nullptr);
    // The property may be absent or hold another number; only a valid 100 would mean that the box
    // was attached.
    EXPECT_FALSE(work->property("Tag").isValid() && work->property("Tag").toInt() == 100);
    EXPECT_EQ(john->EdTitle->completer(), nullptr);
}

// Values are opened from the Files folder only, so a file dropped from
// elsewhere is copied there under a name no other file has; a file of the
// folder keeps its bytes, and one holding the same bytes is named again.
TEST_F(AutoCompletionTest, AFileDroppedFromElsewhereIsCopiedIntoFilesUnderAFreeName) {
    QTemporaryDir files, elsewhere;
    // ASSERT_TRUE needs a function returning void, which this lambda is. A failure leaves the
    // lambda only, and the test goes on.
    const auto Write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto Read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Both b.png files differ in their bytes and need two names, while both same.png files are
    // equal and can share one.
    Write(files.filePath("b.png"), "ours");
    Write(elsewhere.filePath("b.png"), "theirs");
    Write(elsewhere.filePath("same.png"), "same");
    Write(files.filePath("same.png"), "same");
    QDir().mkpath(files.filePath("sub"));
    Write(files.filePath("sub/in.png"), "in");
    TEditorSettings editorSettings;
    editorSettings.FilesFolder = files.path();
    TFrmSection section(nullptr, false, "Home", editorSettings);
    TFrmField* photo = section.AddField("Photo", "", 1);
    // FileDropped is told no field, so the row is entered by hand first; the result of the drop is
    // then read from that row.
    photo->EdTextEnter();
    // The cases share one folder and run in order. The first makes "b (2).png" because b.png is
    // taken by other bytes; the second finds that copy and makes no third file. A file in a
    // subfolder is stored by its path relative to the Files folder.
    const struct {
        QString dropped, stored;
    } cases[] = {
        {elsewhere.filePath("b.png"), "b (2).png"},
        {elsewhere.filePath("b.png"), "b (2).png"},   // the copy made before holds the same bytes
        {elsewhere.filePath("same.png"), "same.png"},
        {files.filePath("sub/in.png"), "sub/in.png"},
    };
    for (const auto& c : cases) {
        section.FileDropped({c.dropped});
        EXPECT_EQ(photo->GetFieldValue(), c.stored) << c.dropped.toStdString();
    }
    EXPECT_EQ(Read(files.filePath("b.png")), "ours");
    EXPECT_EQ(Read(files.filePath("b (2).png")), "theirs");
    // Only plain files are listed, so "sub" does not appear, and three names show that no drop
    // left an extra copy.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList({"b (2).png", "b.png", "same.png"}));

    // Without a Files folder nothing is linked, and the drop says why.
    editorSettings.FilesFolder.clear();
    // A new section is built from the cleared settings, so the check does not depend on whether
    // the first one kept its own copy of them.
    TFrmSection without(nullptr, false, "Home", editorSettings);
    TFrmField* file = without.AddField("File", "kept.txt", 1);
    file->EdTextEnter();
    without.FileDropped({elsewhere.filePath("b.png")});
    EXPECT_EQ(file->GetFieldValue(), "kept.txt");
    // The size is asserted before the first message is read. One message in all also means that
    // the four drops above gave none.
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].contains("cannot be copied into the Files folder (there is no Files folder)"))
        << prompter.Messages[0].toStdString();
}

TEST(InTextBoxLabel, TheCaptionShowsOnlyInAnEmptyBoxWithoutFocus) {
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    new TInTextBoxLabel(&window, "Surname", box);
    window.show();
    // Qt gives a widget the keyboard focus only in an active window, so the test stops here if the
    // window does not become active.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(box->placeholderText(), "Surname");
    box->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(box->placeholderText(), "");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(box->placeholderText(), "Surname");
}

TEST(DragDrop, ADropHandsOverAllFilesInOrderAndFollowsTheTarget) {
    QWidget window;
    auto* first = new QPlainTextEdit(&window);
    auto* second = new QPlainTextEdit(&window);
    TJvDragDrop drop(&window);
    QStringList copied;
    QList<QStringList> drops;
    drop.OnDrop = [&](QPoint&, const QStringList& files) { drops << files; };
    drop.TargetStrings = &copied;
    drop.SetAcceptDrag(true);   // before a target: registered once it has one
    drop.SetDropTarget(first);
    EXPECT_TRUE(first->acceptDrops());

    QMimeData data;
    // The web address is left out of the expected list, while a blank and a letter outside ASCII
    // in a path come through unchanged.
    data.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b c.jpg"),
                  QUrl("https://example.org/x"), QUrl::fromLocalFile("/tmp/ö.txt")});
    const auto Drop = [&data](QWidget* target) {
        QDragEnterEvent enter(QPoint(3, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(3, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // A QPlainTextEdit is a scroll area and gets its drag events through its viewport, so the
    // events are sent there, though acceptDrops is read from the edit itself.
    Drop(first->viewport());
    const QStringList expected{"/tmp/a.png", "/tmp/b c.jpg", "/tmp/ö.txt"};
    EXPECT_EQ(drops, QList<QStringList>{expected});
    EXPECT_EQ(copied, expected);

    drop.SetDropTarget(second);
    EXPECT_FALSE(first->acceptDrops());
    EXPECT_TRUE(second->acceptDrops());
    // A drop on the former target must no longer reach the handler, so the count stays at 1 until
    // the new target gets its own.
    Drop(first->viewport());
    EXPECT_EQ(drops.size(), 1);
    Drop(second->viewport());
    EXPECT_EQ(drops.size(), 2);
}

} // namespace
