// The quick view: link decoding, the hand-over of its links to the main
// window's DoAction, the shipped style sheets over the fixture book, the
// Lock box, placement and the floating views.
#include "app/ComFormFactory.h"
#include "FormCompany.h"
#include "main/FormMain.h"
#include "lists/FormNav.h"
#include "quickview/FormQuickView.h"
#include "base/LinkedFiles.h"
#include "app/FormRegistry.h"
#include "MainWindowFormsFixture.h"
#include "launch/MailDataMod.h"
#include "launch/RecordingLauncher.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"
#include "base/XslTransform.h"
#include "xml/XMLAgent.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

using TRecorded = QList<std::pair<QString, QString>>;

// Each row gives an href with the action and value it must decode to. The split is at the first
// colon only, so "org:Acme:Ltd" keeps its second colon in the value. A scheme without an action
// still yields a decoded value, and an href with no colon comes back whole as the value.
TEST(QuickViewLinks, DecodingTable) {
    struct Case {
        QString Href;
        const char* Action;
        QString Value;
    };
    // With "23" appended the rest is 301 characters long. The cut to 300 drops the "3", so the
    // expected value is the 299 ones and the "2".
    const QString ones(299, QLatin1Char('1'));
    const Case cases[] = {
        {QStringLiteral("tel:555%200100"), "phone", QStringLiteral("555 0100")},
        {QStringLiteral("idlink:42"), "idlink", QStringLiteral("42")},
        {QStringLiteral("mailto:ann%40example.org"), "email", QStringLiteral("ann@example.org")},
        {QStringLiteral("web:http%3A%2F%2Fexample.org%2F"), "web", QStringLiteral("http://example.org/")},
        {QStringLiteral("image:me.jpg"), "image", QStringLiteral("me.jpg")},
        {QStringLiteral("local:/home/a/b.pdf"), "file", QStringLiteral("/home/a/b.pdf")},
        {QStringLiteral("skype:bob.roe"), "skype", QStringLiteral("bob.roe")},
        {QStringLiteral("calink:3"), "calink", QStringLiteral("3")},
        {QStringLiteral("person:Ann%20Lee"), "person", QStringLiteral("Ann Lee")},
        {QStringLiteral("org:Acme:Ltd"), "org", QStringLiteral("Acme:Ltd")},
        // The scheme is compared exactly; other schemes have no action.
        {QStringLiteral("Tel:1"), "", QStringLiteral("1")},
        {QStringLiteral("http://example.org/a%41"), "", QStringLiteral("//example.org/aA")},
        {QStringLiteral("no scheme"), "", QStringLiteral("no scheme")},
        // Two escaped UTF-8 bytes are one letter; a letter the page left alone stays.
        {QStringLiteral("person:Zo%C3%AB"), "person", QString::fromUtf8("Zoë")},
        {QString::fromUtf8("person:Zoë"), "person", QString::fromUtf8("Zoë")},
        {QStringLiteral("tel:%c3%a9"), "phone", QString::fromUtf8("é")},
        // After "%", a character that is no hex digit counts as 0.
        {QStringLiteral("tel:%G1x"), "phone", QStringLiteral("\x01x")},
        // The rest is cut to 300 characters before it is decoded.
        {QStringLiteral("tel:") + ones + QStringLiteral("23"), "phone", ones + QStringLiteral("2")},
    };
    for (const Case& c : cases) {
        const TQuickViewLink link = DecodeQuickViewLink(c.Href);
        EXPECT_EQ(link.Action, QString::fromLatin1(c.Action)) << c.Href.toStdString();
        EXPECT_EQ(link.Value, c.Value) << c.Href.toStdString();
    }
    // An escape needs two characters after its "%". In the last entry the rest is 298 ones plus
    // "%41", 301 characters; the cut to 300 leaves "%4", so an escape that was whole in the href
    // is refused. That shows the cut happens before the decoding.
    const QString malformed[] = {QStringLiteral("tel:12%4"), QStringLiteral("tel:%"),
                                 QStringLiteral("tel:") + QString(298, QLatin1Char('1')) + QStringLiteral("%41")};
    for (const QString& href : malformed) {
        try {
            DecodeQuickViewLink(href);
            // Reached only when nothing was thrown. ADD_FAILURE records the failure without
            // leaving the loop, so the remaining hrefs are still tried.
            ADD_FAILURE() << href.toStdString();
        } catch (const EAppError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The hex must be 2 character."));
        }
    }
}

TEST(QuickViewLinks, FollowingHandsOverAndOnlyWebLinksLeave) {
    TRecordingLauncher launcher;
    TFmQuickView view;
    TRecorded recorded;
    // Keeps each action and value in the order of the calls, so the comparison below checks
    // sequence and number as well as content.
    view.SetOnAction([&](const QString& a, const QString& v) { recorded.append({a, v}); });

    view.FollowLink(QStringLiteral("tel:555%200100"));
    view.FollowLink(QStringLiteral("https://example.org/x"));
    view.FollowLink(QStringLiteral("javascript:alert(1)"));
    view.FollowLink(QStringLiteral("file:///etc/passwd"));
    // The decoder's exception passes through FollowLink to the caller. It is raised before the
    // hand-over, which is why the list below has four entries for five links.
    EXPECT_THROW(view.FollowLink(QStringLiteral("tel:1%2")), EAppError);
    // Schemes without an action are handed over too, with an empty action and the text after the
    // colon as value. The main window is therefore told of them, but has no command name to run.
    EXPECT_EQ(recorded, (TRecorded{{"phone", "555 0100"},
                                   {"", "//example.org/x"},
                                   {"", "alert(1)"},
                                   {"", "///etc/passwd"}}));
    // Only the https link goes to the launcher, and it goes as the complete href rather than the
    // decoded value. The javascript: and file: links must leave no trace here.
    EXPECT_EQ(launcher.OpenedUrls(), QStringList{QStringLiteral("https://example.org/x")});
}

TEST(QuickViewLinks, AClickReportsTheHrefAsThePageHoldsIt) {
    TRecordingLauncher launcher;
    TFmQuickView view;
    TRecorded recorded;
    view.SetOnAction([&](const QString& a, const QString& v) { recorded.append({a, v}); });
    view.show();
    view.LoadHtmlStream(QStringLiteral("<p><a href=\"tel:1%202\">call</a></p>"));
    // The click needs a window that is really on screen, and the position of the text is taken
    // only after that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTextCursor cursor(view.WebBrowser1->document());
    // Position 2 lies in the middle of "call", the only text of the page, so the centre of the
    // cursor's rectangle falls on the link.
    cursor.setPosition(2);
    const QPoint at = view.WebBrowser1->cursorRect(cursor).center();
    // Makes sure that the point hits the link before it is clicked, and that the browser still
    // holds "%20" undecoded. If this failed, the click below would prove nothing.
    ASSERT_EQ(view.WebBrowser1->anchorAt(at), QStringLiteral("tel:1%202"));
    // cursorRect gives viewport coordinates, so the click is sent to the viewport and not to the
    // browser widget itself.
    QTest::mouseClick(view.WebBrowser1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(recorded, (TRecorded{{"phone", "1 2"}}));
    // A lone "%" reaches the decoder as written (a QUrl would make it "%25")
    // and is refused there; nothing is handed on.
    recorded.clear();
    // Called directly, FollowLink throws to its caller; after a click the same error ends up as a
    // message to the user. The prompter collects that message so that the test can read it.
    TScriptedPrompter prompter;
    view.LoadHtmlStream(QStringLiteral("<p><a href=\"tel:5%\">call</a></p>"));
    // The new page shows the same word in the same place, so the point found for the first page
    // still hits the link.
    QTest::mouseClick(view.WebBrowser1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(recorded.isEmpty());
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].contains(QStringLiteral("The hex must be 2 character."))) << prompter.Messages[0].toStdString();
}

// The main window's fixture with a working directory holding the shipped style sheets.
class QuickViewTest : public MainWindowFormsTest {
protected:
    // Works on copies of the style sheets, so the tests can overwrite or delete a sheet without
    // touching the source tree. A failed ASSERT leaves only this method.
    void BeforeShow() override {
        ASSERT_TRUE(work.isValid());
        settings->SetWorkingDir(work.path());
        QDir().mkpath(work.path() + QStringLiteral("/templates"));
        // VELMORA_SOURCE_DIR has to be a string literal, because it is joined with the path that
        // follows it at compile time.
        const QDir shipped(QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates"));
        for (const QString& name : shipped.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(name), work.path() + QStringLiteral("/templates/") + name));
        settings->QvWidth = 400;
        settings->QvHeight = 500;
    }
    // Looks the form up anew on each call instead of keeping a pointer. After the view was closed
    // and the pending events have run the result is null, which the tests use to see that it is
    // gone.
    TFmQuickView* View() { return qobject_cast<TFmQuickView*>(factory.FindForm(QStringLiteral("TFmQuickView"))); }
    // Gives an empty string when there is no quick view, so a comparison with it fails instead of
    // crashing.
    QString ShownText() { return View() ? View()->WebBrowser1->toPlainText().trimmed() : QString(); }
    // Replaces a sheet by one whose output is just the marker, whatever contact it is applied to.
    // The shown text then tells which sheet, and which state of its file, was used. The marker
    // goes into the sheet unescaped, so it must be free of markup characters.
    void WriteSheet(const QString& name, const QString& marker) {
        QFile file(work.path() + QStringLiteral("/templates/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                    "<xsl:template match=\"/\"><html><body>" + marker +
                    "</body></html></xsl:template></xsl:stylesheet>").toUtf8());
    }

    // Googletest builds a new fixture object for each test, so each test has a directory of its
    // own, deleted together with the object.
    QTemporaryDir work;
    TRecordingLauncher launcher;
};

TEST_F(QuickViewTest, TheAdvancedCardsLinksRunFieldActions) {
    settings->ActionXsl = 1;
    factory.QuickViewContact(John);
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(factory.GetQuickViewContactId(), John);
    EXPECT_TRUE(settings->QuickViewShown);
    // Taken before any link is followed, because the links below replace the card in this same
    // view.
    const QString html = View()->CurrentHtml();
    EXPECT_TRUE(ShownText().contains(QStringLiteral("John Smith")));
    EXPECT_TRUE(ShownText().contains(QStringLiteral("Ring twice")));
    // The page escapes "+" and the spaces but leaves the brackets and the hyphen as they are. The
    // decoder must turn this back into "+1 (555) 010-2030".
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"tel:%2B1%20(555)%20010-2030\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"mailto:john@example.com\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"idlink:5\"")));   // Acme Ltd
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"calink:")));

    // A telephone link reaches the desktop's program for tel: links as a tel: URI.
    View()->FollowLink(QStringLiteral("tel:%2B1%20(555)%20010-2030"));
    EXPECT_EQ(main->CurrentActionValue, QStringLiteral("+1 (555) 010-2030"));
    // The URI is built anew from the decoded number rather than copied from the href: here "+"
    // stays plain and the brackets are escaped as %28 and %29.
    EXPECT_EQ(launcher.OpenedUrls().value(0), QStringLiteral("tel:+1%20%28555%29%20010-2030"));
    // idlink shows the linked contact in the same view.
    View()->FollowLink(QStringLiteral("idlink:5"));
    EXPECT_EQ(factory.GetQuickViewContactId(), Acme);
    EXPECT_TRUE(ShownText().contains(QStringLiteral("Acme Ltd")));
    // The flag must not stay set once the linked contact is on show.
    EXPECT_FALSE(settings->ShowingContact);
    // person looks the name up; a name nobody has is reported.
    View()->FollowLink(QStringLiteral("person:Ann%20Lee"));
    EXPECT_EQ(factory.GetQuickViewContactId(), Ann);
    View()->FollowLink(QStringLiteral("person:Nobody"));
    // The list is compared as a whole, so this also proves that the links followed before it
    // reported nothing.
    EXPECT_EQ(prompter.Messages, QStringList{QStringLiteral("Could not find this person in the database.")});
    // The Edit link opens the shown contact in its editor.
    emit View()->LbEdit->linkActivated(QStringLiteral("idedit"));
    // The editor is looked for only after the pending window events have run.
    FlushWindowEvents();
    EXPECT_NE(factory.FindForm(QStringLiteral("TFmPeople")), nullptr);
    // calink lists the category.
    View()->FollowLink(QStringLiteral("calink:%1").arg(Friends));
    EXPECT_NE(factory.FindForm(QStringLiteral("TFmNav")), nullptr);
}

TEST_F(QuickViewTest, QuotesMarkupAndAccentsShowAsText) {
    // The name contains "&amp;" literally. It must appear as these five characters; a plain "&"
    // would mean that the text was unescaped once too often.
    const QString name = QString::fromUtf8("O'Brien \"Bob\" <b>&amp; Zoë");
    const TContactId id = gdm->Writes().InsertPerson(name, QStringLiteral("O'Brien"), QStringLiteral("Bob"), QString(),
                                            QStringLiteral("O"), QString(), QStringLiteral("1 < 2 & \"3\" > 0"));
    const TSectionId section = gdm->Writes().InsertSection(QStringLiteral("Über <Home>"), QString(), 1, id);
    gdm->Writes().InsertField(QStringLiteral("Email"), QStringLiteral("<script>x</script>@example.org"), 1, section, id);
    // The same contact goes through three styles, since each sheet has to escape the values on its
    // own account.
    for (int style : {0, 1, 2}) {
        settings->ActionXsl = style;
        factory.QuickViewContact(id.Value);
        const QString text = ShownText();
        EXPECT_TRUE(text.contains(name)) << style << text.toStdString();
        // Style 2 is the communication sheet, and only this one text is not asked of it. The name,
        // the section and the e-mail value must appear under all three styles.
        if (style != 2) {
            EXPECT_TRUE(text.contains(QStringLiteral("1 < 2 & \"3\" > 0"))) << style;
        }
        EXPECT_TRUE(text.contains(QString::fromUtf8("Über <Home>"))) << style;
        EXPECT_TRUE(text.contains(QStringLiteral("<script>x</script>@example.org"))) << style;
        // Looks at the markup where the check above looks at the text: the value has to be
        // readable on the card without a script element existing in the page.
        EXPECT_FALSE(View()->CurrentHtml().contains(QStringLiteral("<script>"))) << style;
    }
    // The e-mail link carries the value escaped and hands it back intact to
    // the window's e-mail command (shell mail: a mailto: URI).
    settings->EmailerTypeAsInt = 3;
    // With no current name left, the expected URI is made from the address alone.
    main->CurrentName.clear();
    View()->FollowLink(QStringLiteral("mailto:%3Cscript%3Ex%3C%2Fscript%3E%40example.org"));
    EXPECT_EQ(launcher.OpenedUrls().value(0), MailtoUri({QStringLiteral("<script>x</script>@example.org")}));
    // Spells the escaped beginning out, so the result is not judged by MailtoUri alone, which may
    // be the very function the window uses.
    EXPECT_TRUE(launcher.OpenedUrls().value(0).startsWith(QStringLiteral("mailto:%3Cscript%3Ex%3C%2Fscript%3E")));
}

// A card that shows the contact's photo shows only pictures of the Files
// folder: a value that names a file elsewhere (as an import may bring it)
// is not read, and the view says so above the card; pictures of the web are
// not fetched.
TEST_F(QuickViewTest, PhotosComeOnlyFromTheFilesFolderAndOthersAreRefusedInWords) {
    settings->ActionXsl = 0;   // the basic card, with the photo
    // The cleaned form has no doubled separators or trailing slash, so the file names can simply
    // be appended to it.
    const QString files = QDir::cleanPath(settings->GetFilesFolder());
    ASSERT_TRUE(QDir().mkpath(files));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(files + QStringLiteral("/ann.png")));
    // A readable picture with the same content as the permitted one. When it is not shown, the
    // reason can only be where it lies.
    const QString outside = work.path() + QStringLiteral("/outside.png");
    ASSERT_TRUE(picture.save(outside));
    // The two flags are separate because there are three outcomes: shown, refused in words, and
    // neither. The web picture is the third, with both false.
    struct Case {
        const char* what;
        QString value;
        bool shown;
        bool refused;
    };
    const Case cases[] = {
        {"a photo of the Files folder", "ann.png", true, false},
        {"its whole path", files + "/ann.png", true, false},
        {"a system file", "/etc/passwd", false, true},
        {"an image elsewhere by its whole path", outside, false, true},
        {"up and out of the folder", "../outside.png", false, true},
        {"a file: URL elsewhere", "file://" + outside, false, true},
        {"a picture of the web", "https://example.org/a.png", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case a contact and a name of its own, so no case sees the photo
        // of another.
        const TContactId id = gdm->Writes().InsertPerson(QStringLiteral("Photo Case %1").arg(++n), QStringLiteral("Case"),
                                                         QStringLiteral("Photo"), QString(), QStringLiteral("C"),
                                                         QString(), QString());
        const TSectionId section = gdm->Writes().InsertSection(QStringLiteral("Personal"), QString(), 1, id);
        gdm->Writes().InsertField(QStringLiteral("Photo"), c.value, 1, section, id);
        factory.QuickViewContact(id.Value);
        ASSERT_NE(View(), nullptr);
        // Without this check the refused cases would also pass on a card that has no picture at
        // all.
        ASSERT_TRUE(View()->CurrentHtml().contains(QStringLiteral("<img"))) << View()->CurrentHtml().toStdString();
        // Asks the document for the image under the value the field holds, so the answer comes
        // from the view's own loading and not from the disk.
        const QImage loaded = View()->WebBrowser1->document()
                                  ->resource(QTextDocument::ImageResource, QUrl(c.value))
                                  .value<QImage>();
        // The picture itself, not the sign of a missing one.
        EXPECT_EQ(loaded.size() == picture.size() && loaded.pixel(0, 0) == picture.pixel(0, 0), c.shown);
        // isHidden reports the label's own state, whereas isVisible would also depend on the
        // windows around it.
        EXPECT_EQ(!View()->LbRefused->isHidden(), c.refused);
        EXPECT_EQ(View()->LbRefused->text(), c.refused ? OutsideFilesFolderText(c.value) : QString());
    }
    // The next contact's card says nothing of the one before.
    factory.QuickViewContact(John);
    EXPECT_TRUE(View()->LbRefused->isHidden());
}

TEST_F(QuickViewTest, StyleFollowsThePreferenceAndIsReadOncePerChange) {
    // Written before style 2 is first used, since a sheet is read at the change of style and kept
    // from then on.
    WriteSheet(QStringLiteral("defaultCommunication.xsl"), QStringLiteral("communication-sheet"));
    factory.QuickViewContact(Ann);
    EXPECT_TRUE(ShownText().contains(QStringLiteral("Ann Lee")));
    settings->ActionXsl = 2;
    factory.QuickViewContact(Ann);
    EXPECT_EQ(ShownText(), QStringLiteral("communication-sheet"));
    // A changed file is read again only with the next change of style.
    WriteSheet(QStringLiteral("defaultCommunication.xsl"), QStringLiteral("changed"));
    factory.QuickViewContact(Ann);
    EXPECT_EQ(ShownText(), QStringLiteral("communication-sheet"));
    settings->ActionXsl = 0;
    factory.QuickViewContact(Ann);
    EXPECT_TRUE(ShownText().contains(QStringLiteral("Ann Lee")));
    // A missing sheet raises and is tried again next time.
    settings->ActionXsl = 3;
    QFile::remove(work.path() + QStringLiteral("/templates/defaultPostalAddress.xsl"));
    // The failed load must not count as the read for this style. After the file is written below,
    // the same call succeeds although the preference has not changed in between.
    EXPECT_THROW(factory.QuickViewContact(Ann), EXslError);
    WriteSheet(QStringLiteral("defaultPostalAddress.xsl"), QStringLiteral("postal"));
    factory.QuickViewContact(Ann);
    EXPECT_EQ(ShownText(), QStringLiteral("postal"));
    // The id 0 shows the template page; GetContactHtml leaves the text alone.
    factory.QuickViewContact(0);
    EXPECT_EQ(factory.GetQuickViewContactId(), 0);
    EXPECT_TRUE(ShownText().contains(QStringLiteral("Lock")));
    QString html = QStringLiteral("kept");
    factory.GetContactHtml(html, 0);
    EXPECT_EQ(html, QStringLiteral("kept"));
    factory.GetContactHtml(html, Ann);
    // GetContactHtml uses the style in force, which is still 3, and so gives the same postal sheet
    // that the view shows.
    EXPECT_EQ(html.trimmed(), QStringLiteral("<html><body>postal</body></html>"));
}

TEST_F(QuickViewTest, LockPlacementAndTheViewCommand) {
    factory.QuickViewContact(John);
    // While the box is checked the page stays on John, yet the factory's current contact moves on
    // to Ann. The two are deliberately compared apart.
    View()->ChkLock->setChecked(true);
    factory.QuickViewContact(Ann);
    EXPECT_TRUE(ShownText().contains(QStringLiteral("John Smith")));
    EXPECT_EQ(factory.GetQuickViewContactId(), Ann);

    View()->setGeometry(120, 80, 300, 350);
    // The client area is what is kept and restored.
    const QRect placed = View()->geometry();
    View()->close();
    // The form is expected to be gone only after the pending events have run, not directly after
    // close.
    FlushWindowEvents();
    EXPECT_EQ(View(), nullptr);
    EXPECT_FALSE(settings->QuickViewShown);
    // Closing writes the view's rectangle to these four settings, and the view opened further down
    // takes its place from them.
    EXPECT_EQ(QRect(settings->QvLeft, settings->QvTop, settings->QvWidth, settings->QvHeight), placed);

    // F10 with the people list in front shows its current contact.
    TFmNav* list = factory.ShowPeopleList(0);
    FlushWindowEvents();
    // The command takes its contact from the list in front, so the list is activated first. It
    // sits inside an MDI sub-window, which is its parent widget and the thing the area can
    // activate.
    main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(list->parentWidget()));
    main->findChild<QAction*>(QStringLiteral("A_QuickView"))->trigger();
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->geometry(), placed);
    EXPECT_NE(factory.GetQuickViewContactId(), 0);
    // Cleared while the view is open. The width can only return if closing saves it again, which
    // shows that a view opened by the command saves its place too.
    settings->QvWidth = 0;
    View()->close();
    FlushWindowEvents();
    EXPECT_EQ(settings->QvWidth, placed.width());
}

TEST_F(QuickViewTest, FloatingViewsUseTheDefaultSheetAndHaveNoToolBar) {
    // The preference points to a sheet that prints only a marker. If a floating view followed it,
    // the contact's name would be missing from the text below.
    settings->ActionXsl = 2;
    WriteSheet(QStringLiteral("defaultCommunication.xsl"), QStringLiteral("communication-sheet"));
    auto* floating = qobject_cast<TFmQuickView*>(factory.ShowFloatingQuickView(30, 40, Zoe));
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->Toolbar1->isHidden());
    EXPECT_TRUE(floating->WebBrowser1->toPlainText().contains(QString::fromUtf8("Zoë Brown")));
    EXPECT_EQ(View(), nullptr) << "a floating view is not the quick view";
    EXPECT_FALSE(settings->QuickViewShown);

    // A contact that is only in a file being imported.
    TXmlDocument file = TXmlDocument::Parse(QStringLiteral(
        "<Velmora><Contacts><Contact Name=\"Only In File\" IsCompany=\"0\"><Sections/></Contact></Contacts></Velmora>"));
    const TXmlNode contact = file.DocumentElement().FirstChild(QStringLiteral("Contacts")).FirstChild(QStringLiteral("Contact"));
    auto* preview = qobject_cast<TFmQuickView*>(factory.ShowFloatingQuickViewOfNode(contact, 50, 60));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->WebBrowser1->toPlainText().contains(QStringLiteral("Only In File")));
    // The factory's lookup does not return floating views, so the test closes them through its own
    // pointers.
    floating->close();
    preview->close();
}

} // namespace
