// The action button from the program's start-up: a field of the editor sets
// it, a click mails, calls or maps through the launcher, and the plug-ins of
// the plug-in folder join its menu when the preference allows them.

#include "main/ActionCommands.h"
#include "launch/ActionPlugin.h"
#include "launch/EmailDm.h"
#include "main/EmailListCommands.h"
#include "options/FormEmailLauncher.h"
#include "lists/FormNav.h"
#include "FrameField.h"
#include "FrameSection.h"
#include "FrameSections.h"
#include "base/LinkedFiles.h"
#include "TestFiles.h"
#include "launch/MailDataMod.h"
#include "launch/MapServices.h"
#include "launch/RecordingLauncher.h"
#include "launch/Telephony.h"
#include "StartupFixture.h"
#include "data/DbSettings.h"

#include <QClipboard>
#include <optional>
#include <QDirIterator>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFocusEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

class ActionButton : public Startup {
protected:
    void SetUp() override {
        Startup::SetUp();
        // The sample plug-ins, the malformed and the escaping ones among them.
        plugins = root.path() + QStringLiteral("/ActionPlugin/");
        const QString data = QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/plugins/");
        QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = plugins + QDir(data).relativeFilePath(file);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
            ASSERT_TRUE(QFile::copy(file, target));
        }
        hooks.BeforeShow = [this](TFmMain& main) {
            shown = &main;
            main.ActionCommands()->PluginFolder = plugins;
            if (!enablePlugins || !StationSettings || !DbSettings) return;
            // As the options dialog leaves it: stored with the book, read at the first show.
            StationSettings->EnableActionPlugin = true;
            DbSettings->SaveSettings();
        };
    }
    QToolButton* Button() const { return shown->findChild<QToolButton*>(QStringLiteral("BnAction")); }
    QMenu* Menu(const char* name) const { return shown->findChild<QMenu*>(QString::fromLatin1(name)); }
    static void Enter(TFrmField* field) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field->GetEditBox(), &in);
    }
    // Into the row's value box as Tab takes the keyboard there (leaving the box before).
    void Into(TFrmField* field) {
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        field->GetEditBox()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([field] { return field->GetEditBox()->hasFocus(); }, 5000));
    }
    static QStringList Captions(const QMenu* menu) {
        QStringList captions;
        if (menu)
            for (QAction* a : menu->actions())
                if (a->isVisible()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return captions;
    }

    QString plugins;
    bool enablePlugins = true;
    TRecordingLauncher launcher;
};

TEST_F(ActionButton, EveryFieldActionSetsTheButtonByTheMailClientChosen) {
    enablePlugins = false;
    struct Case {
        const char* Action;
        int Emailer;
        const char* Caption;
        const char* Menu;   // "" for none
        bool Enabled;
    };
    const Case cases[] = {
        {"email", 0, "Email (F9)", "", true},      // no Outlook here: the desktop's mail program
        {"email", 1, "Email", "PmEmailOutlook", true},
        {"email", 2, "Email", "PmEmailLauncher", true},
        {"email", 3, "Email (F9)", "", true},
        {"web", 0, "Web (F9)", "", true},
        {"file", 0, "File (F9)", "", true},
        {"image", 0, "Image (F9)", "", true},
        {"phone", 0, "Phone", "PmPhone", true},
        {"skype", 0, "Skype", "PmSkype", true},
        {"person", 0, "Find Name (F9)", "", true},
        {"org", 0, "Find Company (F9)", "", true},
        {"map", 0, "Action", "", false},
        {"idlink", 0, "Action", "", false},
        {"", 0, "Action", "", false},
    };
    bool ran = false;
    whileRunning = [&] {
        ran = true;
        ASSERT_NE(MailData, nullptr);   // made at start-up
        // The book opens on its people list: the button mails its selected or listed contacts.
        EXPECT_EQ(Button()->text(), QStringLiteral("Email"));
        EXPECT_EQ(Button()->menu(), Menu("PmEmailSelected"));
        EXPECT_TRUE(Button()->isEnabled());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Action) + " " + std::to_string(c.Emailer));
            StationSettings->EmailerTypeAsInt = c.Emailer;
            shown->FieldActionChanged(QString::fromLatin1(c.Action), QStringLiteral("value"));
            EXPECT_EQ(Button()->text(), QString::fromLatin1(c.Caption));
            EXPECT_EQ(Button()->menu(), *c.Menu ? Menu(c.Menu) : nullptr);
            // The drop-down arrow is drawn only beside a menu to open.
            EXPECT_EQ(Button()->popupMode(), *c.Menu ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
            EXPECT_EQ(Button()->isEnabled(), c.Enabled);
            EXPECT_EQ(shown->CurrentActionValue,
                      c.Action == std::string("file") ? StationSettings->GetFilesFolder() + "/value" : QString("value"));
        }
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(MailData, nullptr);
}

TEST_F(ActionButton, TheEditorsFieldsMailCallAndOfferTheirPlugins) {
    bool ran = false;
    whileRunning = [&] {
        ran = true;
        // The plug-in folder was read at the first show; the malformed ones named in one warning.
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_TRUE(prompter.Messages[0].contains(QStringLiteral("e-malformed"))) << prompter.Messages[0].toStdString();
        prompter.Messages.clear();

        TFmPeople* editor = OpenPerson(QStringLiteral("Ann Lee"));
        ASSERT_NE(editor, nullptr);
        TFrmSection* home = editor->Sections()->AddSection(QStringLiteral("Holiday"));
        const QString hostile = QStringLiteral("ann;$(touch x)\"\n@example.org");
        TFrmField* email = home->AddField(QStringLiteral("Email"), hostile, 0);
        TFrmField* mobile = home->AddField(QStringLiteral("Mobile"), QStringLiteral("+44 20 7946"), 0);
        TFrmField* skype = home->AddField(QStringLiteral("Skype"), QStringLiteral("020 7946 0018"), 0);

        // E-mail through xdg-email, the value one argument whatever it holds.
        Enter(email);
        EXPECT_EQ(Button()->text(), QStringLiteral("Email (F9)"));
        Button()->click();
        ASSERT_EQ(launcher.Launches.size(), 1);
        EXPECT_EQ(launcher.Launches[0].Kind, TLaunch::lkStartWatched);
        EXPECT_EQ(launcher.Launches[0].Target, QStringLiteral("xdg-email"));
        const QString recipient = QStringLiteral("Ann Lee<") + hostile + QStringLiteral(">");
        EXPECT_EQ(launcher.Launches[0].Arguments, XdgEmailArguments({recipient}, {}, {}, {}, {}, {}));
        ASSERT_EQ(launcher.Launches[0].Arguments.size(), 3);   // --utf8 --to <one recipient>
        EXPECT_TRUE(launcher.Launches[0].Arguments[2].contains(QStringLiteral("ann;$(touch x)")));
        // Shell mail: the RFC 6068 URI opened by the desktop.
        StationSettings->EmailerTypeAsInt = 3;
        Enter(email);
        Button()->click();
        EXPECT_EQ(launcher.OpenedUrls(), QStringList{MailtoUri({recipient})});

        // A mobile number: the phone menu with the plug-ins for "Mobile" after its commands.
        Enter(mobile);
        EXPECT_EQ(Button()->menu(), Menu("PmPhone"));
        const QStringList captions = Captions(Menu("PmPhone"));
        EXPECT_EQ(captions.mid(0, 3), (QStringList{"Call (F9)", "Call after Modifying Number", "-"})) << captions.join("|").toStdString();
        EXPECT_TRUE(captions.contains(QStringLiteral("Search && find"))) << captions.join("|").toStdString();
        launcher.Launches.clear();
        Menu("PmPhone")->actions()[0]->trigger();
        for (QAction* a : Menu("PmPhone")->actions())
            if (a->text() == QStringLiteral("Search && find")) a->trigger();
        EXPECT_EQ(launcher.OpenedUrls(),
                  (QStringList{"tel:+44%2020%207946",
                               "https://search.example/?q=" + PercentEncodeEveryByte("+44 20 7946") + "&x=1"}));
        EXPECT_TRUE(prompter.Messages.isEmpty());
        // A desktop without a program for tel: links: the call says so in its own words.
        launcher.Launches.clear();
        launcher.OpenAnswers << false;
        Menu("PmPhone")->actions()[0]->trigger();
        EXPECT_EQ(launcher.OpenedUrls(), QStringList{"tel:+44%2020%207946"});
        EXPECT_EQ(prompter.Messages, QStringList{QString::fromUtf8(kNoTelephonyText)});
        prompter.Messages.clear();

        // Skype: a number that begins with a digit is called by its digits.
        Enter(skype);
        EXPECT_EQ(Button()->text(), QStringLiteral("Skype"));
        launcher.Launches.clear();
        shown->findChild<QAction*>(QStringLiteral("A_Skype"))->trigger();
        ASSERT_EQ(launcher.OpenedUrls().size(), 1);
        EXPECT_TRUE(launcher.OpenedUrls()[0].contains(QStringLiteral("02079460018"))) << launcher.OpenedUrls()[0].toStdString();

        // An address section: the map button, and the map plug-in's programs in its menu.
        TActionCommands& commands = *shown->ActionCommands();
        commands.MapAction(QString(), QString(), QStringLiteral("1 Main Street"), QString(), QStringLiteral("Springfield"),
                           QString(), QStringLiteral("12345"), QStringLiteral("Utopia"), QString());
        EXPECT_EQ(Button()->text(), QStringLiteral("Map"));
        EXPECT_EQ(Button()->menu(), Menu("PmMap"));
        const QStringList mapItems = Captions(Menu("PmMap"));
        EXPECT_EQ(mapItems.mid(0, 2), (QStringList{"Get Map (F9)", "Copy Multi-line Address to Clipboard"}));
        EXPECT_FALSE(mapItems.contains(QStringLiteral("Convert to Angular")));
        EXPECT_TRUE(mapItems.contains(QStringLiteral("Address to library"))) << mapItems.join("|").toStdString();
        launcher.Launches.clear();
        Button()->menu()->actions()[0]->trigger();
        EXPECT_EQ(launcher.OpenedUrls(), QStringList{MapServices().MapRequest()});
        commands.MapAction(QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                           QStringLiteral("51.5,-0.125"));
        EXPECT_TRUE(Captions(Menu("PmMap")).contains(QStringLiteral("Convert to Angular")));
        EXPECT_FALSE(Captions(Menu("PmMap")).contains(QStringLiteral("Copy Multi-line Address to Clipboard")));

        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join("\n").toStdString();
        prompter.Buttons << mrNo;   // leave the contact unsaved, should it ask
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(ran);
}

// The mail-client facts the e-mail button reads, counted.
class TCountedMailFacts final : public IMailClientFacts {
public:
    TCountedMailFacts() { SetMailClientFacts(this); }
    ~TCountedMailFacts() override { SetMailClientFacts(nullptr); }
    std::optional<QString> DefaultMailClient() override {
        ++Reads;
        return std::nullopt;
    }
    bool MachineKeyExists(const QString&) override { return false; }
    QString MachineValue(const QString&, const QString&) override { return {}; }
    int Reads = 0;
};

// Only the plug-ins of the current field are on the action button's menu:
// those of a field entered before (the Mobile tools) go when a field without
// plug-ins of the same action (a work phone) is entered, and come back with
// the field they are for; a field's plug-ins that took the spare menu leave
// with it.
TEST_F(ActionButton, OnlyThePluginsOfTheCurrentFieldAreOffered) {
    whileRunning = [&] {
        prompter.Messages.clear();
        GDm->PredefinedData().InsertPredefinedField(QStringLiteral("Work Phone"), QStringLiteral("phone"),
                                                    QStringLiteral("phone"), false, false);
        GDm->PredefinedData().LoadPredefinedFieldNames();
        GDm->PredefinedData().ReloadValidateRules();
        TFmPeople* editor = OpenPerson(QStringLiteral("Ann Lee"));
        ASSERT_NE(editor, nullptr);
        TFrmSection* holiday = editor->Sections()->AddSection(QStringLiteral("Holiday"));
        TFrmField* mobile = holiday->AddField(QStringLiteral("Mobile"), QStringLiteral("+44 20 7946"), 0);
        TFrmField* work = holiday->AddField(QStringLiteral("Work Phone"), QStringLiteral("+44 20 1234"), 0);
        TFrmField* phone = holiday->AddField(QStringLiteral("Phone"), QStringLiteral("+44 20 5678"), 0);
        TFrmField* escape = holiday->AddField(QStringLiteral("Escape"), QStringLiteral("x"), 0);
        TFrmField* email = holiday->AddField(QStringLiteral("Email"), QStringLiteral("ann@example.org"), 0);
        TActionPluginManager& plugins = shown->ActionCommands()->ActionPluginManager();
        const QStringList phoneCommands{"Call (F9)", "Call after Modifying Number"};
        const QStringList mobileTools{"-", "Search && find", "Dial", "Dial by script", "Message", "Dialer", "Nothing"};

        Into(mobile);
        EXPECT_EQ(Captions(Menu("PmPhone")), phoneCommands + mobileTools);
        Into(work);
        EXPECT_EQ(Button()->menu(), Menu("PmPhone"));
        EXPECT_EQ(Captions(Menu("PmPhone")), phoneCommands);
        EXPECT_EQ(plugins.Value, QStringLiteral("+44 20 1234"));
        // The Search offered now would search for this number: it is not offered.
        Into(mobile);
        EXPECT_EQ(Captions(Menu("PmPhone")), phoneCommands + mobileTools);
        EXPECT_EQ(plugins.Value, QStringLiteral("+44 20 7946"));
        Into(phone);
        EXPECT_EQ(Captions(Menu("PmPhone")), (phoneCommands + QStringList{"-", "Phone only"}));
        // A field whose action has no menu: its plug-ins take the spare one, and go with it.
        Into(escape);
        EXPECT_EQ(Button()->menu(), Menu("PmSpare"));
        EXPECT_EQ(Button()->popupMode(), QToolButton::MenuButtonPopup);
        EXPECT_TRUE(Button()->isEnabled());
        EXPECT_TRUE(Captions(Menu("PmSpare")).contains(QStringLiteral("Inside")));
        Into(email);
        EXPECT_EQ(Button()->text(), QStringLiteral("Email (F9)"));
        EXPECT_EQ(Button()->menu(), nullptr);
        EXPECT_EQ(Button()->popupMode(), QToolButton::DelayedPopup) << "no arrow that opens nothing";
        Into(work);
        EXPECT_EQ(Captions(Menu("PmPhone")), phoneCommands);
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
        prompter.Buttons << mrNo;   // leave the contact unsaved, should it ask
    };
    EXPECT_EQ(Run(BookArguments()), 0);
}

// Typing into a row changes only the value the button acts on: the button
// is not set up again for each character (no reading of the preferences of
// the mail program, no new plug-in menu), and its click and F9 take what
// was typed so far.
TEST_F(ActionButton, TypingIntoARowChangesOnlyTheValueTheButtonActsOn) {
    TCountedMailFacts facts;
    whileRunning = [&] {
        prompter.Messages.clear();
        StationSettings->EmailerTypeAsInt = 0;
        TFmPeople* editor = OpenPerson(QStringLiteral("Ann Lee"));
        ASSERT_NE(editor, nullptr);
        shown->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
        TFrmSection* holiday = editor->Sections()->AddSection(QStringLiteral("Holiday"));
        TFrmField* email = holiday->AddField(QStringLiteral("Email"), QString(), 0);
        TFrmField* mobile = holiday->AddField(QStringLiteral("Mobile"), QString(), 0);

        Into(email);
        const int readsOnEntry = facts.Reads;
        EXPECT_GE(readsOnEntry, 1);
        QTest::keyClicks(email->GetEditBox(), QStringLiteral("ann.lee@example.org"));
        EXPECT_EQ(facts.Reads, readsOnEntry) << "the mail program was looked up again while typing";
        EXPECT_EQ(Button()->text(), QStringLiteral("Email (F9)"));
        EXPECT_EQ(Button()->toolTip(), QStringLiteral("ann.lee@example.org"));
        EXPECT_EQ(shown->CurrentActionValue, QStringLiteral("ann.lee@example.org"));
        launcher.Launches.clear();
        shown->findChild<QAction*>(QStringLiteral("A_DummyAction"), Qt::FindDirectChildrenOnly)->trigger();
        ASSERT_EQ(launcher.Launches.size(), 1);
        EXPECT_EQ(launcher.Launches[0].Arguments, XdgEmailArguments({"Ann Lee<ann.lee@example.org>"}, {}, {}, {}, {}, {}));

        // The plug-ins of the row stay as they were put on its menu.
        Into(mobile);
        QAction* search = nullptr;
        for (QAction* a : Menu("PmPhone")->actions())
            if (a->text() == QStringLiteral("Search && find")) search = a;
        ASSERT_NE(search, nullptr);
        QTest::keyClicks(mobile->GetEditBox(), QStringLiteral("+44 20 7946"));
        EXPECT_TRUE(Menu("PmPhone")->actions().contains(search)) << "the menu was made again";
        EXPECT_EQ(shown->ActionCommands()->ActionPluginManager().Value, QStringLiteral("+44 20 7946"));
        launcher.Launches.clear();
        search->trigger();
        EXPECT_EQ(launcher.OpenedUrls(),
                  QStringList{"https://search.example/?q=" + PercentEncodeEveryByte("+44 20 7946") + "&x=1"});
        // Another mail program chosen meanwhile: the button follows at the next character.
        Into(email);
        StationSettings->EmailerTypeAsInt = 2;
        QTest::keyClicks(email->GetEditBox(), QStringLiteral("x"));
        EXPECT_EQ(Button()->text(), QStringLiteral("Email"));
        EXPECT_EQ(Button()->menu(), Menu("PmEmailLauncher"));
        StationSettings->EmailerTypeAsInt = 0;
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
        prompter.Buttons << mrNo;   // leave the contact unsaved, should it ask
    };
    EXPECT_EQ(Run(BookArguments()), 0);
}

// A number typed into a new row and called at once with F9: the call takes
// what was typed, not the empty value the row held when it was entered.
TEST_F(ActionButton, ANumberTypedIntoAFieldIsCalledAtOnceWithF9) {
    enablePlugins = false;
    whileRunning = [&] {
        TFmPeople* editor = OpenPerson(QStringLiteral("Ann Lee"));
        ASSERT_NE(editor, nullptr);
        shown->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
        TFrmField* phone = editor->Sections()->AddSection(QStringLiteral("Holiday"))->AddField(QStringLiteral("Phone"), QString(), 0);
        Enter(phone);
        QTest::keyClicks(phone->GetEditBox(), QStringLiteral("+44 20 7946"));
        launcher.Launches.clear();
        shown->findChild<QAction*>(QStringLiteral("A_DummyAction"), Qt::FindDirectChildrenOnly)->trigger();
        EXPECT_EQ(launcher.OpenedUrls(), QStringList{"tel:+44%2020%207946"});
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join("\n").toStdString();
        prompter.Buttons << mrNo;   // leave the contact unsaved, should it ask
    };
    EXPECT_EQ(Run(BookArguments()), 0);
}

// A file or photo row opens only a file of the Files folder: a value that
// names one elsewhere (as an import may bring it) is refused in words and
// nothing is opened; a web address in a file row is a link, opened as one.
TEST_F(ActionButton, FileRowsOpenOnlyFilesOfTheFilesFolderAndLinksAsLinks) {
    enablePlugins = false;
    bool ran = false;
    whileRunning = [&] {
        ran = true;
        const QString files = QDir::cleanPath(StationSettings->GetFilesFolder());
        ASSERT_TRUE(QDir().mkpath(files));
        WriteTestFile(files + QStringLiteral("/notes.txt"), "notes");
        WriteTestFile(files + QStringLiteral("/ann.png"), "png");
        const QString elsewhere = WriteTestFile(root.path() + QStringLiteral("/x"), "not a linked file");
        struct Case {
            const char* Action;
            QString Value;
            std::optional<TLaunch::TKind> Kind;   // none: nothing opened, the refusal said
            QString Target;
        };
        const Case cases[] = {
            {"file", "notes.txt", TLaunch::lkOpenFile, files + "/notes.txt"},
            {"file", files + "/notes.txt", TLaunch::lkOpenFile, files + "/notes.txt"},
            {"file", "../../x", std::nullopt, {}},
            {"file", QDir(files).relativeFilePath(elsewhere), std::nullopt, {}},
            {"file", elsewhere, std::nullopt, {}},
            {"file", "/etc/passwd", std::nullopt, {}},
            {"file", "https://example.org/contract.pdf", TLaunch::lkOpenUrl, "https://example.org/contract.pdf"},
            {"image", "ann.png", TLaunch::lkOpenFile, files + "/ann.png"},
            {"image", "/etc/passwd", std::nullopt, {}},
            {"image", "..\\..\\x", std::nullopt, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Action) + " " + c.Value.toStdString());
            launcher.Launches.clear();
            prompter.Messages.clear();
            shown->FieldActionChanged(QString::fromLatin1(c.Action), c.Value);
            shown->findChild<QAction*>(QLatin1String(c.Action) == QLatin1String("file") ? QStringLiteral("A_File")
                                                                                         : QStringLiteral("A_Image"))
                ->trigger();
            if (!c.Kind) {
                EXPECT_TRUE(launcher.Launches.isEmpty());
                EXPECT_EQ(prompter.Messages, QStringList{OutsideFilesFolderText(c.Value)});
                continue;
            }
            EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'|').toStdString();
            ASSERT_EQ(launcher.Launches.size(), 1);
            EXPECT_EQ(launcher.Launches[0].Kind, *c.Kind);
            EXPECT_EQ(launcher.Launches[0].Target, c.Target);
        }
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(ran);
}

TEST_F(ActionButton, TheListsAddressesReachTheClipboardTheLauncherAndTheMailProgram) {
    enablePlugins = false;
    bool ran = false;
    whileRunning = [&] {
        ran = true;
        struct Person {
            const char* Name;
            const char* Email;
        };
        const Person persons[] = {{"Ann Lee", "ann@example.org"}, {"Bob Roe", ""}, {"Cara Díaz", "cara@example.org"},
                                  {"Dan Ode", ""}, {"Eve Fox", "eve@example.org"}};
        GDm->StartTransaction();
        for (const Person& p : persons) {
            const TContactId id = GDm->Writes().InsertNamedContact(QString::fromUtf8(p.Name), false);
            if (!*p.Email) continue;
            const TSectionId section = GDm->Writes().InsertSection(QStringLiteral("Home"), QString(), 0, id);
            GDm->Writes().InsertField(QStringLiteral("Email"), QString::fromUtf8(p.Email), 0, section, id);
        }
        GDm->Commit();
        TFmNav* people = shown->FormFactory()->ShowPeopleList(0);
        ASSERT_NE(people, nullptr);
        ASSERT_EQ(people->ListedIds().size(), 5);
        auto select = [&](const QList<int>& rows) {
            people->LstPeople->ClearSelection();
            for (int row : rows)
                people->LstPeople->selectionModel()->select(people->LstPeople->Items()->index(row),
                                                            QItemSelectionModel::Select);
        };
        auto run = [&](const char* name) { shown->findChild<QAction*>(QString::fromLatin1(name))->trigger(); };
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString ann = QStringLiteral("Ann Lee <ann@example.org>");
        const QString cara = QString::fromUtf8("Cara Díaz <cara@example.org>");
        const QString eve = QStringLiteral("Eve Fox <eve@example.org>");

        // The clipboard: every entry followed by its separator, the last one too.
        struct Case {
            const char* Action;
            QList<int> Selected;
            QString Text;
            const char* Without;   // the contacts named in the message, "" for none
        };
        const Case cases[] = {
            {"A_CopySelectedToClipByComma", {0, 2}, ann + "," + cara + ",", ""},
            {"A_CopySelectedToClip", {0, 1}, ann + ";", "Bob Roe; "},
            {"A_CopyAllToClip", {}, ann + ";" + cara + ";" + eve + ";", "Bob Roe; Dan Ode; "},
            {"A_CopyAllToClipByComma", {}, ann + "," + cara + "," + eve + ",", "Bob Roe; Dan Ode; "},
            {"A_CopySelectedToClip", {1}, "", "Bob Roe; "},   // an empty text still replaces the clipboard
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Action);
            clipboard->setText(QStringLiteral("before"));
            prompter.Messages.clear();
            select(c.Selected);
            run(c.Action);
            EXPECT_EQ(clipboard->text(), c.Text);
            EXPECT_EQ(prompter.Messages, *c.Without ? QStringList{QStringLiteral("The following contacts have no Email address: ") + c.Without}
                                                    : QStringList{});
        }

        // Three of five listed to the launcher's CC page, in list order, the two others named once.
        prompter.Messages.clear();
        run("A_AddCcAll");
        auto* window = qobject_cast<TFmEmailLauncher*>(shown->FormFactory()->FindForm(QStringLiteral("TFmEmailLauncher")));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->CcList(), (QStringList{ann, cara, eve}));
        EXPECT_EQ(prompter.Messages.size(), 1);
        select({2});
        run("A_AddToSelected");
        EXPECT_EQ(window->ToList(), QStringList{cara});
        // The current field's address as it is.
        shown->FieldActionChanged(QStringLiteral("email"), QStringLiteral("zed@example.org"));
        run("A_AddBcc");
        EXPECT_EQ(window->BccList(), QStringList{"zed@example.org"});

        // A new message to the selected contacts: shell mail, then the desktop's mail program.
        StationSettings->EmailerTypeAsInt = 3;
        select({0, 4});
        launcher.Launches.clear();
        run("A_EmailSelected");
        EXPECT_EQ(launcher.OpenedUrls(),
                  QStringList{"mailto:Ann%20Lee%20%3Cann@example.org%3E,Eve%20Fox%20%3Ceve@example.org%3E"});
        StationSettings->EmailerTypeAsInt = 0;
        launcher.Launches.clear();
        run("A_EmailAll");
        ASSERT_EQ(launcher.Launches.size(), 1);
        EXPECT_EQ(launcher.Launches[0].Target, QStringLiteral("xdg-email"));
        EXPECT_EQ(launcher.Launches[0].Arguments, (QStringList{"--utf8", "--to", ann, "--to", cara, "--to", eve}));
        // Outlook's open message cannot be had on this system: said once in
        // plain words (not as an error), also for several contacts; nothing started.
        for (const char* command : {"A_EmailCCSelected", "A_EmailBccSelected", "A_EmailTo"}) {
            SCOPED_TRACE(command);
            prompter.Messages.clear();
            launcher.Launches.clear();
            select({0, 2});
            shown->FieldActionChanged(QStringLiteral("email"), QStringLiteral("ann@example.org"));
            run(command);
            EXPECT_EQ(prompter.Messages, QStringList{QString::fromUtf8(kNoOutlookToAddToText)});
            EXPECT_TRUE(launcher.Launches.isEmpty());
        }

        // A web field opens a web page only; another kind of address is refused with a warning.
        prompter.Messages.clear();
        launcher.Launches.clear();
        for (const char* value : {"example.org/a b", "file:///etc/passwd", "ftp://files.example.org/x"}) {
            shown->FieldActionChanged(QStringLiteral("web"), QString::fromLatin1(value));
            run("A_Web");
        }
        EXPECT_EQ(launcher.OpenedUrls(), (QStringList{"http://example.org/a%20b", "ftp://files.example.org/x"}));
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_TRUE(prompter.Messages[0].endsWith(QStringLiteral("file:///etc/passwd")));

        // The selected contacts as text; with an editor in front the clipboard stays.
        select({0, 2});
        run("A_CopySelectedInfoToClip");
        EXPECT_EQ(clipboard->text(), (GDm->Lookups().GetContactText(people->ListedIds()[0].toLongLong()) +
                                      GDm->Lookups().GetContactText(people->ListedIds()[2].toLongLong()))
                                         .join(QLatin1Char('\n')));
        clipboard->setText(QStringLiteral("before"));
        TFmPeople* editor = OpenPerson(QStringLiteral("Fay Gee"));
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(shown->MdiArea()->currentSubWindow()->widget(), editor);
        run("A_CopySelectedInfoToClip");
        EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
        run("A_CopyAllToClip");
        EXPECT_EQ(clipboard->text(), QString()) << "no list in front: the empty text";
        EXPECT_EQ(shown->EmailListCommands()->GetContactsEmails(false, QStringLiteral(";")), QString());
        prompter.Buttons << mrNo;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(ran);
}

} // namespace
