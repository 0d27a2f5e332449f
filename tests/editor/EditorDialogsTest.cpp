// The editor's dialogs and the commands that use them: relationship names,
// photos, the larger notes editor, paste with labels and the mail merge address.

#include "EditorDialogs.h"
#include "base/LinkedFiles.h"
#include "FakeEditorForms.h"
#include "FormPeople.h"
#include "ScriptedPrompter.h"
#include "WhenModal.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Execute reports through its last argument: the typed name on OK, "-1" otherwise. A typed "-1"
// that is accepted therefore looks the same to the caller as a cancelled dialog.
TEST(RelationshipDialog, OkGivesTheTypedNameAndEverythingElseGivesMinusOne) {
    TFmRelationship dialog;
    dialog.BeginUpdate();
    for (const char* name : {"partner", "Owner", "CEO"}) dialog.AddRelationship(name);
    dialog.EndUpdate();
    EXPECT_EQ(dialog.Choices(), (QStringList{"CEO", "Owner", "partner"}));

    struct Case {
        const char* typed;
        bool ok;
        const char* result;
    };
    // The cases share one dialog and run in order, so "Advisor" is already among the choices when
    // the second case cancels it.
    const Case cases[] = {{"Advisor", true, "Advisor"}, {"Advisor", false, "-1"}, {"-1", true, "-1"},
                          {"Zoë's \"boss\"", true, "Zoë's \"boss\""}};
    for (const Case& c : cases) {
        // The start value shows that Execute overwrites the string on a cancel too.
        QString relationship = "unchanged";
        QString labels;
        // Execute does not return until the dialog closes, so the action is set up before it. The
        // labels are read while the dialog is open and compared afterwards.
        WhenModal([&](QDialog* d) {
            labels = dialog.LbA->text() + u'/' + dialog.LbB->text() + u'/' + dialog.Listbox->currentText();
            dialog.Listbox->setCurrentText(c.typed);
            c.ok ? d->accept() : d->reject();
        });
        dialog.Execute("John Smith", "Acme Ltd", "Owner", relationship);
        EXPECT_EQ(relationship, c.result) << c.typed;
        EXPECT_EQ(labels, "John Smith is/of Acme Ltd/Owner");
    }
    // Accepted names have joined the choices once each, and the "-1" has not. The order ignores
    // case: "partner" stands before "Zoë's", though a plain comparison would put the capital Z
    // first.
    EXPECT_EQ(dialog.Choices(), (QStringList{"Advisor", "CEO", "Owner", "partner", "Zoë's \"boss\""}));
}

// Gives each test a Files folder with a real PNG, a JPEG in a subfolder and a text file that is
// called .png. A failed ASSERT in SetUp keeps the test body from running.
class PhotoViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(files.path()).mkpath("Sub"));
        ASSERT_TRUE(QFile::copy(TestDataPath("photo.png"), files.filePath("photo.png")));
        QImage jpeg(5, 3, QImage::Format_RGB32);
        jpeg.fill(Qt::red);
        // The mixed case of the name matters: a test asks for this file in lower case and with a
        // backslash.
        ASSERT_TRUE(jpeg.save(files.filePath("Sub/Face.JPG"), "JPG"));
        // The file is closed, and its text written out, when SetUp ends; the tests read it only
        // after that.
        QFile text(files.filePath("notes.png"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("this is no picture");
    }
    QTemporaryDir files;
};

TEST_F(PhotoViewerTest, NavigationShowsEachPhotoAndNamesWhatCannotBeShown) {
    TFmImage viewer;
    viewer.SetFilesFolder(files.path());
    const QString absolute = files.filePath("Sub/Face.JPG");
    // The second entry has to find Sub/Face.JPG despite its backslash and lower case, and the last
    // shows that an absolute path is accepted when it lies in the Files folder.
    viewer.SetPhotos({"photo.png", "sub\\face.jpg", "missing.png", "notes.png", absolute});
    // No show() was called: setting the photos brings the viewer up.
    EXPECT_FALSE(viewer.isHidden());

    struct Step {
        // A pointer to a member of the viewer; null means that the state is checked without
        // triggering anything.
        QAction* TFmImage::*action;
        const char* caption;
        bool picture;
        QString hint;
        bool forward, backward;
    };
    // Each row starts from the place the row before it left. Right after SetPhotos all four
    // actions are enabled, even at 1 / 5; only a move to an end disables the pair pointing past
    // it. A missing file and a file that is no picture give different hints, and both still count
    // as places.
    const Step steps[] = {
        {nullptr, "Photo     1 / 5", true, "", true, true},
        {&TFmImage::A_Next, "Photo     2 / 5", true, "", true, true},
        {&TFmImage::A_Next, "Photo     3 / 5", false, files.path() + "/missing.png ???", true, true},
        {&TFmImage::A_Next, "Photo     4 / 5", false, files.filePath("notes.png") + " ??? (not a picture)", true, true},
        {&TFmImage::A_Next, "Photo     5 / 5", true, "", false, true},
        {&TFmImage::A_Next, "Photo     5 / 5", true, "", false, true},
        {&TFmImage::A_First, "Photo     1 / 5", true, "", true, false},
        {&TFmImage::A_Prev, "Photo     1 / 5", true, "", true, false},
        {&TFmImage::A_Last, "Photo     5 / 5", true, "", false, true},
        {&TFmImage::A_Prev, "Photo     4 / 5", false, files.filePath("notes.png") + " ??? (not a picture)", true, true},
    };
    for (const Step& s : steps) {
        // A disabled QAction ignores trigger, which is why the second A_Next at 5 / 5 and the
        // A_Prev at 1 / 5 change nothing.
        if (s.action) (viewer.*s.action)->trigger();
        EXPECT_EQ(viewer.windowTitle(), s.caption);
        EXPECT_EQ(viewer.HasPicture(), s.picture) << s.caption;
        EXPECT_EQ(viewer.HintText(), s.hint) << s.caption;
        EXPECT_EQ(viewer.A_Next->isEnabled(), s.forward) << s.caption;
        EXPECT_EQ(viewer.A_Last->isEnabled(), s.forward) << s.caption;
        EXPECT_EQ(viewer.A_First->isEnabled(), s.backward) << s.caption;
        EXPECT_EQ(viewer.A_Prev->isEnabled(), s.backward) << s.caption;
    }
    viewer.A_First->trigger();
    // The picture widget takes the size of the photo itself.
    EXPECT_EQ(viewer.TheImage->size(), QImage(TestDataPath("photo.png")).size());
}

// A photo named outside the Files folder is not read: the viewer says so in
// the place of the picture.
TEST_F(PhotoViewerTest, APhotoOutsideTheFilesFolderIsRefusedInWords) {
    QTemporaryDir elsewhere;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString outside = elsewhere.filePath("face.png");
    // The picture exists and can be read, so a refusal comes from where it lies and not from a
    // missing file.
    ASSERT_TRUE(picture.save(outside));
    TFmImage viewer;
    viewer.SetFilesFolder(files.path());
    // The "../" form relies on both temporary folders having the same parent: from /tmp/a it leads
    // to /tmp/b/face.png, a real file.
    const QStringList refused{"/etc/passwd", outside, "../" + QFileInfo(elsewhere.path()).fileName() + "/face.png",
                              "file://" + outside};
    // The allowed photo comes last. The loop moves on once after each of the four refused values
    // and so ends on it.
    viewer.SetPhotos(refused + QStringList{"photo.png"});
    for (const QString& value : refused) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_FALSE(viewer.HasPicture());
        EXPECT_EQ(viewer.HintText(), OutsideFilesFolderText(value));
        viewer.A_Next->trigger();
    }
    EXPECT_TRUE(viewer.HasPicture()) << "a photo of the Files folder still shows";
}

TEST_F(PhotoViewerTest, OnePhotoOrNoneAndClosingRemembersThePlace) {
    TStationSettings settings;
    StationSettings = &settings;
    // Created with new because closing the viewer deletes it; on the stack it would be destroyed
    // twice.
    auto* viewer = new TFmImage;
    viewer->SetFilesFolder(files.path());
    viewer->SetPhotos({"photo.png"});
    // With a single photo the index stays at 0, but the move still updates the buttons: A_Next
    // turns itself off, and A_Prev then turns it on again while A_First goes off.
    viewer->A_Next->trigger();
    EXPECT_EQ(viewer->GetPhotoIndex(), 0);
    EXPECT_FALSE(viewer->A_Next->isEnabled());
    EXPECT_FALSE(viewer->A_Last->isEnabled());
    viewer->A_Prev->trigger();
    EXPECT_FALSE(viewer->A_First->isEnabled());
    EXPECT_TRUE(viewer->A_Next->isEnabled());
    EXPECT_TRUE(viewer->HasPicture());

    // An empty list is allowed: it drops the count from the title and clears the picture shown
    // before.
    viewer->SetPhotos({});
    EXPECT_EQ(viewer->windowTitle(), "Photo");
    EXPECT_EQ(viewer->HintText(), "No Photo");
    EXPECT_FALSE(viewer->HasPicture());
    EXPECT_FALSE(viewer->A_Next->isEnabled());
    viewer->A_Next->trigger();   // nothing to move to

    viewer->SetRememberPosition(true);
    // The size is set just before closing so that 300 and 200 can be found in the settings
    // afterwards.
    viewer->setGeometry(40, 50, 300, 200);
    QPointer<TFmImage> gone = viewer;
    viewer->A_Close->trigger();
    // A deferred delete waits for the event loop, which does not run here, so those events are
    // delivered by hand. The QPointer turns null once the viewer is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(QList<int>({settings.PvWidth, settings.PvHeight}), QList<int>({300, 200}));
    StationSettings = nullptr;
}

// Execute takes the text by reference and the caret position as its last argument. OK writes the
// edited text back and returns true; a cancel returns false and leaves the string alone, whatever
// the box held.
TEST(WideMemo, OkGivesTheEditedTextAndCancelKeepsIt) {
    TFmWideMemo memo;
    QString text = "first\nsecond";
    int caret = -1;
    WhenModal([&](QDialog* d) {
        // The caret is read before setPlainText, which would move it.
        caret = memo.EdNotes->textCursor().position();
        memo.EdNotes->setPlainText("Zoë's \\ notes");
        d->accept();
    });
    EXPECT_TRUE(memo.Execute("Notes", text, 3));
    EXPECT_EQ(caret, 3);
    EXPECT_EQ(text, "Zoë's \\ notes");
    WhenModal([&](QDialog* d) {
        memo.EdNotes->setPlainText("thrown away");
        d->reject();
    });
    EXPECT_FALSE(memo.Execute("Notes", text, 0));
    EXPECT_EQ(text, "Zoë's \\ notes");
}

TEST(OneLineAddress, OrderAndSeparatorRebuildTheLineAndOkCopiesIt) {
    // Order 3 and ";" from the settings give the reversed line the dialog opens with, "USA;Main
    // St". Index 0 and " / " then rebuild it as "Main St / USA", which is what OK puts on the
    // clipboard.
    TStationSettings settings;
    settings.AddressOrder = 3;
    settings.AddressSeparator = ";";
    StationSettings = &settings;
    TFmOneLineAddress dialog;
    // The dialog does not build the line itself: it calls this function with the direction and the
    // separator, so the test can supply a line without a contact.
    dialog.SetSingleLine([](bool reversed, const QString& separator) {
        return reversed ? "USA" + separator + "Main St" : "Main St" + separator + "USA";
    });
    QString first;
    WhenModal([&](QDialog* d) {
        first = dialog.Ed->text();
        dialog.CombAddressorder->setCurrentIndex(0);
        dialog.EdSeparator->setText(" / ");
        d->accept();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(first, "USA;Main St");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Main St / USA");
    // The order chosen in the dialog is not written back to the settings.
    EXPECT_EQ(settings.AddressOrder, 3);
    StationSettings = nullptr;
}

// ---- Commands of the editor window

class EditorCommandsTest : public FixtureBookTest {
protected:
    std::unique_ptr<TFmPeople> Open(qint64 id) { return OpenActivePerson(forms, id); }
    // Gives the rows from top to bottom as "name=value"; a row without a name starts with "=".
    static QStringList Rows(TFrmSection* section) {
        QStringList rows;
        for (int i = 0; i < section->FieldCount(); ++i)
            rows << section->GetField(i)->GetFieldName() + u'=' + section->GetField(i)->GetFieldValue();
        return rows;
    }
    TFakeEditorForms forms;
    TScriptedPrompter prompter;
};

TEST(StripFieldLabel, TheValueFollowsTheLastTabOrTheFirstColon) {
    struct Case {
        QString line, value;
    };
    // The last tab wins over a colon, as in "Name:\tZoë", but a tab in the first place does not
    // count, so "\tx: y" is split at its colon. A value after a label is cut at 200 bytes of UTF-8
    // without splitting a letter: 199 x and a two-byte ë make 201, so the ë goes. A line without a
    // label is not cut.
    const Case cases[] = {
        {"Phone: 555 0100", "555 0100"},
        {"a\tb\tc", "c"},
        {"\tonly first tab", "\tonly first tab"},
        {"\tx: y", "y"},
        {"no label", "no label"},
        {"Note: a: b", "a: b"},
        {"Name:\tZoë", "Zoë"},
        {"L: " + QString(199, u'x') + "ë", QString(199, u'x')},   // 201 bytes: the ë stays out whole
        {QString(300, u'y'), QString(300, u'y')},                 // no label: the line as it is
    };
    for (const Case& c : cases) EXPECT_EQ(TFmPeopleBase::StripFieldLabel(c.line), c.value) << c.line.toStdString();
}

TEST_F(EditorCommandsTest, PasteMakesOneRowPerLineWithTheChosenLabels) {
    struct Case {
        const char* what;
        QString clipboard;
        QString labels;
        bool withLabels;
        QStringList rows;
    };
    // Labels go to the lines in order. With one label for three lines, "a\tb" becomes "Phone=b",
    // and the other two get rows without a name, though "5: 7" still loses its own label. A line
    // break at the end of the clipboard adds no empty row.
    const Case cases[] = {
        {"plain lines", "one\r\ntwo\n", "", false, {"=one", "=two"}},
        {"labels for every line", "Street: 1 Main St\nCity: Springfield", "Street\r\nCity", true,
         {"Street=1 Main St", "City=Springfield"}},
        {"fewer labels than lines", "a\tb\n5: 7\nlast", "Phone", true, {"Phone=b", "=7", "=last"}},
        {"no label group chosen", "Phone: 555", "", true, {"=555"}},
    };
    for (const Case& c : cases) {
        // Each case opens a new editor and saves nothing, so the rows of one case are not there in
        // the next.
        auto editor = Open(Zoe);
        TFrmSection* section = editor->Sections()->GetSection(0);
        const QStringList before = Rows(section);
        // The focus tells the paste command which section to fill.
        section->GetNameBox()->setFocus();
        QApplication::processEvents();
        QGuiApplication::clipboard()->setText(c.clipboard);
        forms.Labels = c.labels;
        editor->findChild<QAction*>(c.withLabels ? "A_PasteWithLabels" : "A_PasteLines")->trigger();
        // New rows start at the top of the section, each below the last one added.
        EXPECT_EQ(Rows(section), c.rows + before) << c.what;
        EXPECT_TRUE(editor->IsModified()) << c.what;
    }
    auto editor = Open(Zoe);
    // With the focus on the list of sections itself, no section or field is chosen, and the paste
    // ends in a message.
    editor->Sections()->setFocus();
    QGuiApplication::clipboard()->setText("x");
    editor->PasteLines();
    EXPECT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages.value(0).contains("in order to add a new field."));
}

TEST_F(EditorCommandsTest, TheLargerEditorWritesBackIntoTheNotesBox) {
    auto editor = Open(John);
    QPlainTextEdit* notes = editor->Sections()->GetSection(0)->EditNotes("Notes");
    notes->setFocus();
    QApplication::processEvents();
    // WideText stands for the answer of the larger editor: a text means OK, and the empty optional
    // further down means a cancel.
    forms.WideText = QString("Ring twice, then wait");
    editor->PopupMemo();
    // The recorded call holds the box's label, its text and the caret position 0.
    EXPECT_EQ(forms.Calls.value(0), "EditWideText Notes Ring twice 0");
    EXPECT_EQ(notes->toPlainText(), "Ring twice, then wait");
    ASSERT_TRUE(editor->SaveContact(true));
    EXPECT_TRUE(gdm->Cursor().GetColumnText("select Notes from Sections where Id = 1", "Notes").startsWith("Ring twice, then wait"));

    forms.WideText.reset();
    editor->Sections()->GetSection(0)->EditNotes("Notes")->setFocus();
    QApplication::processEvents();
    editor->PopupMemo();
    EXPECT_EQ(editor->Sections()->GetSection(0)->GetNotesBox()->toPlainText(), "Ring twice, then wait");
}

TEST_F(EditorCommandsTest, TheMailMergeAddressIsWrittenAtOnce) {
    // Reads both columns straight from the database, so a change shows up only if the command
    // wrote it; this test never saves the contact.
    const auto Mailing = [this] {
        gdm->OpenRead("select Mailing, MailingIsOrg from People where Id = 1");
        return gdm->QryRead->Fields(0).AsString() + u'|' + gdm->QryRead->Fields(1).AsString();
    };
    auto editor = Open(John);
    forms.MailingOk = true;
    forms.MailingOrg = Acme;
    editor->DefineMailMergeAddress();
    EXPECT_EQ(forms.Calls.value(0), "ChooseMailing Home 0 1");
    // Choosing an organization leaves the section empty and stores the organization's id, 5.
    // Choosing a section afterwards puts 0 in its place.
    EXPECT_EQ(Mailing(), "|5");
    forms.MailingOrg = 0;
    forms.MailingSection = "Work";
    editor->DefineMailMergeAddress();
    EXPECT_EQ(Mailing(), "Work|0");
    // On a cancel both columns stay, even though the answer now holds an empty section.
    forms.MailingOk = false;
    forms.MailingSection = "";
    editor->DefineMailMergeAddress();
    EXPECT_EQ(Mailing(), "Work|0");
    // Shift+Ctrl+M outside a notes box is the mail merge command.
    editor->Sections()->GetSection(0)->GetNameBox()->setFocus();
    QApplication::processEvents();
    editor->findChild<QAction*>("A_PopupMemo")->trigger();
    // Three calls came from the direct commands above and the fourth from the action.
    EXPECT_EQ(forms.Calls.size(), 4);

    // A contact that is not saved yet has no row to write to, so the command stops with a message.
    auto fresh = Open(-1);
    fresh->DefineMailMergeAddress();
    EXPECT_EQ(prompter.Messages, QStringList{"Please save the record before defining mail merge address."});
}

TEST_F(EditorCommandsTest, ThePhotoButtonHandsTheContactsPhotosToTheViewer) {
    TStationSettings settings;
    // The settings name the fields that count as photos; without this entry the 'Photo' row would
    // be an ordinary field.
    settings.ImageFieldNames = {"Photo"};
    StationSettings = &settings;
    gdm->ExecScript("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) "
                 "values (3, 4, 'Photo', 'me.jpg', 2)");
    auto editor = Open(Zoe);
    auto* photo = editor->findChild<QAction*>("A_Image");
    EXPECT_TRUE(photo->isVisible());
    photo->trigger();
    EXPECT_EQ(forms.Calls, QStringList{"ShowImages me.jpg"});
    // The same editor moves to a contact without photos, so the button has to be worked out again
    // for each contact shown.
    editor->ShowContact(Ann);
    EXPECT_FALSE(photo->isVisible());
    StationSettings = nullptr;
}

} // namespace
