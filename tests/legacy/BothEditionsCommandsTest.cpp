// Every command of both editions reaches its window: each edition started
// through its real start-up on a fresh book, the operations its form factory
// names (each must have its window class and open without a refusal), and
// every command of its main window triggered once (none may let an exception
// out or say that a window is missing). Modal windows are closed as they come;
// programs are only recorded, never started.

#include "FormPeople.h"
#include "search/FormBirthday.h"
#include "main/FormAbout.h"
#include "FrameSections.h"
#include "FrameSection.h"
#include "FrameField.h"
#include "LegacyTestBook.h"
#include "ShownProgramHooks.h"
#include "ScriptedPrompter.h"
#include "Startup.h"
#include "TestFiles.h"
#include "UserFolders.h"

#include "app/ComFormFactory.h"
#include "app/Startup.h"
#include "base/XmlDom.h"
#include "data/DmG.h"
#include "data/IntfCategoryTree.h"
#include "data/IntfContactData.h"
#include "data/IntfDataModule.h"
#include "data/IntfPredefinedData.h"
#include "EditorDialogs.h"
#include "launch/Launcher.h"
#include "launch/MailDataMod.h"
#include "launch/RecordingLauncher.h"
#include "launch/SkypeAgent.h"
#include "launch/Telephony.h"
#include "lists/FormNav.h"
#include "main/FormMain.h"
#include "main/MainAutomation.h"
#include "quickview/FormQuickView.h"
#include "search/FormSearchContacts.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QLabel>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSet>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

enum class TEdition { Current, Legacy };

const char* EditionName(TEdition e) { return e == TEdition::Current ? "VelmoraV6" : "VelmoraV5"; }

// Closes every modal window and popup menu while it runs, noting the class of each.
class TModalCloser {
public:
    TModalCloser() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            Closed << QString::fromLatin1(modal->metaObject()->className());
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        });
        timer.start();
    }
    QStringList Closed;

private:
    QTimer timer;
};

// The operations the factory offers its callers: every virtual function of
// the interfaces it implements (IFormFactory and its bases; the legacy
// edition's IRegionForms besides), read from their headers.
QSet<QString> InterfaceOperations(TEdition e) {
    static const QRegularExpression comment(QStringLiteral("//[^\\n]*"));
    static const QRegularExpression classHead(QStringLiteral("\\bclass\\s+(\\w+)\\s*(?::([^{;]*))?\\{"));
    static const QRegularExpression baseName(QStringLiteral("(\\w+)\\s*(?:,|$)"));
    static const QRegularExpression declaration(QStringLiteral("\\bvirtual\\s+([^;(]*)\\("));
    static const QRegularExpression lastName(QStringLiteral("(\\w+)\\s*$"));
    // Each class of the headers: its bases and its body.
    QMap<QString, QPair<QStringList, QString>> classes;
    for (const char* header : {"core/base/IntfCoreForms.h", "editor/IntfEditorForms.h", "shell/forms/IntfFormFactory.h",
                               "legacy/FormFactory.h"}) {
        QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/") + QLatin1String(header));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << header;
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll()).remove(comment);
        for (const QRegularExpressionMatch& m : classHead.globalMatch(text)) {
            qsizetype end = m.capturedEnd(), depth = 1;
            while (end < text.size() && depth > 0) depth += text[end] == u'{' ? 1 : text[end] == u'}' ? -1 : 0, ++end;
            QStringList bases;
            for (const QRegularExpressionMatch& b : baseName.globalMatch(m.captured(2).trimmed())) bases << b.captured(1);
            classes[m.captured(1)] = {bases, text.mid(m.capturedEnd(), end - m.capturedEnd())};
        }
    }
    QStringList pending = {QStringLiteral("IFormFactory")};
    if (e == TEdition::Legacy) pending << QStringLiteral("IRegionForms");
    QSet<QString> seen, operations;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (seen.contains(name) || !classes.contains(name)) continue;
        seen << name;
        pending << classes[name].first;
        for (const QRegularExpressionMatch& m : declaration.globalMatch(classes[name].second))
            if (!m.captured(1).contains(u'~')) operations << lastName.match(m.captured(1)).captured(1);
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("IMainForms")) && seen.contains(QStringLiteral("ICoreFormFactory")))
        << QStringList(seen.begin(), seen.end()).join(u' ').toStdString();
    return operations;
}

// The operations that open no window of their own: look-ups, refreshes of
// open windows, handlers, a help page through the desktop, and the import's
// progress, whose window shows only once an import lasts (its own tests).
const QSet<QString> kOperationsWithoutWindow = {
    "FindForm", "IsFormAvailable", "IsAvailable", "IsContactList", "SetMdiChildMode", "SetHostControl",
    "GetLastShownForm", "WhenFormsChange", "RefreshPeopleList", "RefreshCompaniesList", "RefreshPeopleInitials",
    "RefreshCompaniesInitials", "GetSelectedPeopleIds", "GetSelectedCompaniesIds", "GetQuickViewContactId",
    "SetOnFieldActionChanged", "SetOnActionPluginMenu", "SetOnDoAction", "SetOnMapAction", "ShowHelpPage",
    "GetBirthdayForm", "SetBirthdayForm", "RefreshPeopleCategories", "RefreshCompaniesCategories",
    "RestorePeopleCategory", "RestoreCompaniesCategory", "GetContactHtml", "AddPeopleInitial", "AddCompaniesInitial",
    "UpdatePeopleListItem", "UpdateCompaniesListItem", "RemoveListItem", "IsImageViewerOpen", "IsQuickViewOpen",
    "EditorContactId", "ContactLinksChanged", "ContactSaved", "ImportProgress"};

// Every action a user reaches from the main window: its own, those given to
// it by its command units (the F9 key), those the units hold, and those of
// its menu bar, tool bars and menus with their submenus. Not those of the
// child windows (lists, editors), which are theirs.
QList<QAction*> ActionsReachableFrom(QMainWindow& main) {
    QList<QAction*> actions;
    QList<QMenu*> menus;
    const auto add = [&](QAction* action) {
        if (action->isSeparator() || actions.contains(action)) return;
        actions << action;
        if (action->menu() && !menus.contains(action->menu())) menus << action->menu();
    };
    std::function<void(QObject*)> walk = [&](QObject* owner) {
        for (QObject* child : owner->children()) {
            if (auto* action = qobject_cast<QAction*>(child)) add(action);
            else if (auto* menu = qobject_cast<QMenu*>(child)) { if (!menus.contains(menu)) menus << menu; }
            else if (qobject_cast<QMenuBar*>(child) || qobject_cast<QToolBar*>(child)) walk(child);
            else if (!child->isWidgetType()) walk(child);
        }
    };
    for (QAction* action : main.actions()) add(action);
    walk(&main);
    // (QMainWindow::menuBar would put a new bar in place of the window's own.)
    for (QMenuBar* bar : main.findChildren<QMenuBar*>())
        for (QAction* action : bar->actions()) add(action);
    for (QToolBar* bar : main.findChildren<QToolBar*>())
        for (QAction* action : bar->actions()) add(action);
    for (qsizetype i = 0; i < menus.size(); ++i)
        for (QAction* action : menus[i]->actions()) add(action);
    return actions;
}

// The visible top-level windows of the class.
QList<QWidget*> WindowsOf(const char* FormClass) {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), FormClass) == 0) found << w;
    return found;
}

class BothEditions : public ::testing::TestWithParam<TEdition> {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        savedCwd = QDir::currentPath();
        folders = std::make_unique<TUserFolders>(root.path());
        work = root.path() + QStringLiteral("/Book");
        QDir().mkpath(work);
        QDir::setCurrent(work);
        SetHooksToRunWhileShown(hooks, "velmora-both-editions-test-", shown, whileRunning);
    }
    void TearDown() override {
        QDir::setCurrent(savedCwd);
        folders.reset();
    }
    // The edition's program on a fresh book of its own with one person, Ann Lee.
    int Run() {
        shown = nullptr;
        if (GetParam() == TEdition::Legacy) {
            // The folder as the program makes one, with the style sheets of the quick views.
            QDir().mkpath(work + QStringLiteral("/templates"));
            const QDir shipped(QStringLiteral(VELMORA_DATASET_DIR "/templates"));
            for (const QString& name : shipped.entryList(QDir::Files))
                QFile::copy(shipped.filePath(name), work + QStringLiteral("/templates/") + name);
            const QString book = work + QStringLiteral("/legacy.fdb");
            MakeLegacyBookWithPeople(book, {QStringLiteral("Ann Lee")});
            return legacy::RunLegacyProgram({QStringLiteral("changedir"), work, QStringLiteral("changedb"), book}, hooks);
        }
        const auto step = whileRunning;
        whileRunning = [this, step] {
            GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
            Factory().RefreshPeopleList();
            if (step) step();
        };
        return RunVelmoraV6({QStringLiteral("changedir"), work}, hooks);
    }
    TFormFactory& Factory() const {
        auto* factory = dynamic_cast<TFormFactory*>(shown->FormFactory());
        if (!factory) throw std::logic_error("the main window has no form factory");
        return *factory;
    }
    // The people list, active, with its one person selected.
    void SelectThePerson() {
        auto* list = Factory().ShowPeopleList(-1);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->LstPeople->Count(), 1);
        for (QMdiSubWindow* sub : shown->MdiArea()->subWindowList())
            if (sub->widget() == list) shown->MdiArea()->setActiveSubWindow(sub);
        list->LstPeople->SetCurrentRow(0);
    }
    // Messages that tell of a window the program lacks.
    QStringList MissingWindows() const {
        QStringList found;
        for (const QString& m : prompter.Messages)
            if (m.contains(QStringLiteral("has no window for")) || m.contains(QStringLiteral("not registered")))
                found << m;
        return found;
    }

    QTemporaryDir root;
    QString savedCwd;
    std::unique_ptr<TUserFolders> folders;
    QString work;
    TStartupHooks hooks;
    TScriptedPrompter prompter;
    TRecordingLauncher launcher;
    TFmMain* shown = nullptr;
    std::function<void()> whileRunning;
};

// The factory's table of the operations that open a window leaves none of
// its interfaces' operations out: each is in the table or opens no window
// (the legacy edition has no category picker, which it refuses).
TEST_P(BothEditions, TheTableOfWindowOperationsCoversEveryOperationOfTheFactory) {
    QSet<QString> inTable;
    QStringList twice;
    whileRunning = [&] {
        for (const TFormOperation& op : Factory().FormOperations()) {
            const QString name = QString::fromLatin1(op.Operation);
            if (inTable.contains(name)) twice << name;
            inTable << name;
        }
        if (GetParam() == TEdition::Legacy) {
            QStringList ids, names;
            EXPECT_THROW(Factory().PickCategories(ids, names, false), EAppError);
        }
    };
    EXPECT_EQ(Run(), 0);
    const QSet<QString> offered = InterfaceOperations(GetParam());
    ASSERT_GT(offered.size(), 90);
    const QSet<QString> refused =
        GetParam() == TEdition::Legacy ? QSet<QString>{QStringLiteral("PickCategories")} : QSet<QString>{};
    QStringList missing, stale;
    for (const QString& op : offered)
        if (!inTable.contains(op) && !kOperationsWithoutWindow.contains(op) && !refused.contains(op)) missing << op;
    for (const QString& op : inTable + kOperationsWithoutWindow + refused)
        if (!offered.contains(op)) stale << op;
    missing.sort();
    stale.sort();
    EXPECT_TRUE(missing.isEmpty()) << "operations that open a window but are not in FormOperations: "
                                   << missing.join(u' ').toStdString();
    EXPECT_TRUE(stale.isEmpty()) << "names that are no operation of the factory's interfaces: "
                                 << stale.join(u' ').toStdString();
    EXPECT_TRUE(twice.isEmpty()) << twice.join(u' ').toStdString();
    for (const QString& op : inTable) EXPECT_FALSE(kOperationsWithoutWindow.contains(op)) << op.toStdString();
}

// The table is the factory's own: every operation that opens a window, for
// the edition's factory as its start-up made it, opens it.
TEST_P(BothEditions, EveryWindowOperationOfTheFactoryHasItsWindowAndOpens) {
    QStringList opened, notOpened;
    whileRunning = [&] {
        TFormFactory& factory = Factory();
        const QList<TFormOperation> operations = factory.FormOperations();
        ASSERT_GT(operations.size(), 50);
        for (const TFormOperation& op : operations) {
            SCOPED_TRACE(op.Operation);
            const QString formClass = QString::fromLatin1(op.FormClass);
            const QList<QWidget*> before = WindowsOf(op.FormClass);
            TModalCloser closer;
            try {
                op.Open(factory);
            } catch (const std::exception& e) {
                ADD_FAILURE() << op.Operation << " raised: " << e.what();
            }
            QCoreApplication::processEvents();
            // A window of a class the factory does not register is the
            // operation's own (the floating quick views): closed again.
            QList<QWidget*> made = WindowsOf(op.FormClass);
            made.removeIf([&](QWidget* w) { return before.contains(w); });
            const bool registered = factory.IsFormAvailable(formClass);
            const bool shownNow =
                factory.FindForm(formClass) != nullptr || closer.Closed.contains(formClass) || !made.isEmpty();
            EXPECT_TRUE(registered || !made.isEmpty()) << op.FormClass;
            if (!registered)
                for (QWidget* w : made) w->close();
            (shownNow ? opened : notOpened) << QString::fromLatin1(op.Operation);
        }
        EXPECT_TRUE(MissingWindows().isEmpty()) << MissingWindows().join(u'\n').toStdString();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(notOpened.isEmpty()) << EditionName(GetParam()) << ": " << notOpened.join(u' ').toStdString();
    // The windows that were missing in one edition or the other are among those that opened.
    for (const char* op : {"ShowSyncTest", "ShowOneLineAddress", "EditBasicMapping", "EditCsvTemplateSections",
                           "ChooseLayoutName", "ShowSearch", "ShowOptions", "ShowCsvImportWithTemplate",
                           "ShowFloatingQuickView", "ShowFloatingQuickViewOfNode"})
        EXPECT_TRUE(opened.contains(QString::fromLatin1(op))) << op << " in " << EditionName(GetParam());
    if (GetParam() == TEdition::Legacy) {
        EXPECT_TRUE(opened.contains(QStringLiteral("EditRegions")));
    }
}

// Every command of the main window, taken from the window's own actions,
// with the book open and a person selected in the people list.
TEST_P(BothEditions, EveryCommandOfTheMainWindowRunsWithoutAnExceptionLeavingIt) {
    QStringList triggered, closed;
    bool endedByExit = false;
    whileRunning = [&] {
        ASSERT_NO_FATAL_FAILURE(SelectThePerson());
        Factory().SetDocumentOpener([](const QString&) {});
        const QList<QAction*> actions = ActionsReachableFrom(*shown);
        QAction* exit = nullptr;
        for (QAction* action : actions) {
            // An action without a name by its key or its text.
            QString name = action->objectName();
            if (name.isEmpty()) name = action->shortcut().isEmpty() ? action->text() : action->shortcut().toString();
            if (name == QLatin1String("A_Exit")) {
                exit = action;
                continue;
            }
            if (!action->isEnabled() || action->menu()) continue;
            SCOPED_TRACE(name.toStdString());
            TModalCloser closer;
            try {
                action->trigger();
                QCoreApplication::processEvents();
            } catch (const std::exception& e) {
                ADD_FAILURE() << name.toStdString() << " let out: " << e.what();
            } catch (...) {
                ADD_FAILURE() << name.toStdString() << " let out an exception";
            }
            triggered << name;
            closed << closer.Closed;
            if (!shown->isVisible()) {
                ADD_FAILURE() << name.toStdString() << " closed the main window";
                return;
            }
        }
        EXPECT_TRUE(MissingWindows().isEmpty()) << MissingWindows().join(u'\n').toStdString();
        // The key of the change-log test window is among them and opened it.
        EXPECT_TRUE(triggered.contains(QStringLiteral("A_TestChangeLog")));
        // So is the field action's key, which a command unit holds.
        EXPECT_TRUE(triggered.contains(QStringLiteral("A_DummyAction"))) << triggered.join(u' ').toStdString();
        EXPECT_NE(Factory().FindForm(QStringLiteral("TFmSync")), nullptr);
        ASSERT_NE(exit, nullptr);
        exit->trigger();
        QCoreApplication::processEvents();
        endedByExit = !shown->isVisible();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_GT(triggered.size(), 80) << triggered.join(u' ').toStdString();
    // Modal windows came and were closed (the about box, the options, ...).
    EXPECT_TRUE(closed.contains(QStringLiteral("TFmAbout"))) << closed.join(u' ').toStdString();
    EXPECT_TRUE(closed.contains(QStringLiteral("TFmOptions"))) << closed.join(u' ').toStdString();
    EXPECT_TRUE(endedByExit) << "Exit closes the main window";
}

// The e-mail action over the bus with no mail program on the desktop: said
// in plain words, not as a MAPI code, however xdg-email fails to hand the
// message over (no method found: 3; the desktop's own tool or $MAILER
// failed on GNOME, KDE, XFCE: 4; ended by a signal).
TEST_P(BothEditions, TheEmailActionWithoutAMailProgramSaysSo) {
    whileRunning = [&] {
        StationSettings->EmailerTypeAsInt = 0;
        for (const TProcessResult& end : {TProcessResult{true, false, 3, {}, {}}, TProcessResult{true, false, 4, {}, {}},
                                          TProcessResult{true, true, 0, {}, {}}}) {
            SCOPED_TRACE(end.ExitCode);
            launcher.WaitResults << end;
            launcher.Launches.clear();
            prompter.Messages.clear();
            shown->Automation()->DoAction(QStringLiteral("email"), QStringLiteral("ann@example.org"));
            ASSERT_FALSE(launcher.Launches.isEmpty());
            EXPECT_EQ(launcher.Launches.last().Target, QStringLiteral("xdg-email"));
            EXPECT_EQ(prompter.Messages, QStringList{QString::fromUtf8(kNoMailProgramText)});
        }
    };
    EXPECT_EQ(Run(), 0);
}

// A fresh book stores no marking colours: its editor marks a new person and
// a changed stored one in the shipped colours, not in black (colour 0 paints
// the name panel black, black labels on it).
TEST_P(BothEditions, AFreshBooksEditorMarksNewAndChangedPersonsInTheShippedColours) {
    QColor inserted, edited;
    whileRunning = [&] {
        const auto panelColour = [](TFmPeople* editor) { return editor->NamePanel()->palette().color(QPalette::Window); };
        TFmPeople* fresh = Factory().ShowPerson(-1);
        ASSERT_NE(fresh, nullptr);
        inserted = panelColour(fresh);
        fresh->close();
        const qint64 ann = GetParam() == TEdition::Legacy ? legacy::GDm->FindPersonIdByName(QStringLiteral("Ann Lee"))
                                                          : GDm->Lookups().FindPersonIdByName(QStringLiteral("Ann Lee"));
        TFmPeople* stored = Factory().ShowPerson(ann);
        ASSERT_NE(stored, nullptr);
        stored->EdTitle->setText(QStringLiteral("Dr."));
        stored->EdTitle->setModified(true);
        QFocusEvent left(QEvent::FocusOut);
        QApplication::sendEvent(stored->EdTitle, &left);
        edited = panelColour(stored);
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(inserted, QColor(0xE1, 0xEB, 0xFF));
    EXPECT_EQ(edited, QColor(0xF0, 0xCA, 0xA6));
}

// "Export people categories": the current edition's file gives each category
// its ID, the legacy edition's names them only.
TEST_P(BothEditions, TheCategoryExportWritesTheEditionsFileForm) {
    const QString file = root.path() + QStringLiteral("/categories.xml");
    whileRunning = [&] {
        ICategoryTree* tree = GetParam() == TEdition::Legacy ? legacy::GDm->CategoryTrees() : GDm->CategoryTrees();
        tree->RunInTransaction([tree] {
            const qint64 friends = tree->InsertCategory(QStringLiteral("Friends"), false, 0, 0);
            tree->InsertCategory(QStringLiteral("School"), false, friends, 0);
            tree->InsertCategory(QStringLiteral("Family"), false, 0, 1);
        });
        prompter.Files << file;
        QAction* command = shown->findChild<QAction*>(QStringLiteral("A_ExportPeopleCategories"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(command, nullptr);
        command->trigger();
    };
    EXPECT_EQ(Run(), 0);
    const TXmlDocument doc = TXmlDocument::ParseFile(file);
    const TXmlNode top = doc.DocumentElement().FirstChild(QStringLiteral("Category"));
    QStringList names, ids;
    const std::function<void(const TXmlNode&)> walk = [&](const TXmlNode& node) {
        names << node.Attribute(QStringLiteral("Name"));
        ids << node.Attribute(QStringLiteral("ID"));
        for (const TXmlNode& child : node.FirstChild(QStringLiteral("Categories")).Children(QStringLiteral("Category")))
            walk(child);
    };
    walk(top);
    EXPECT_EQ(names, QStringList({"All", "Friends", "School", "Family"}));
    if (GetParam() == TEdition::Legacy) {
        EXPECT_EQ(ids, QStringList({"", "", "", ""}));
        EXPECT_FALSE(QString::fromUtf8(ReadTestFile(file)).contains(QStringLiteral("ID="))) << QString::fromUtf8(ReadTestFile(file)).toStdString();
    } else {
        EXPECT_EQ(ids.first(), QStringLiteral("0"));
        for (const QString& id : ids.mid(1)) EXPECT_GT(id.toLongLong(), 0) << QString::fromUtf8(ReadTestFile(file)).toStdString();
    }
}

// The desktop's programs as they behave where nothing opens a link: xdg-open
// and xdg-email look a while for a program (here: until the test lets them
// go on) and end with exit code 3. The link commands of the Help menu, the
// e-mail command, the telephone call and the Skype call and chat return at
// once, the window goes on taking input, and each says so in its own words
// when its opener has ended (a Skype call after trying callto: links too);
// the current edition's Skype commands say nothing.
TEST_P(BothEditions, TheLinkAndEmailCommandsSayWhenNothingOpensThemWithoutHoldingTheWindow) {
    const QString tools = root.path() + QStringLiteral("/tools");
    const QString go = tools + QStringLiteral("/go");
    const QString opened = tools + QStringLiteral("/opened");
    QDir().mkpath(tools);
    for (const char* name : {"xdg-open", "xdg-email"}) {
        QFile script(tools + u'/' + QLatin1String(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.02; done\necho \"$1\" >> '%2'\nexit 3\n")
                         .arg(go, opened)
                         .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tools) + ':' + path);
    TDesktopLauncher desktop;
    ILauncher* recorder = SetLauncher(&desktop);
    struct Said {
        QString command, message;
        QStringList links;   // what xdg-open was given
    };
    QList<Said> said;
    whileRunning = [&] {
        ASSERT_NO_FATAL_FAILURE(SelectThePerson());
        StationSettings->EmailerTypeAsInt = 0;
        const bool silentSkype = GetParam() == TEdition::Current;
        // Links is how many links the command opens, the last once nothing took the ones before.
        const auto run = [&](const QString& command, const std::function<void()>& trigger, int links = 1,
                             bool silent = false) {
            QFile::remove(go);
            QFile::remove(opened);
            prompter.Messages.clear();
            trigger();
            // The opener is still looking: nothing is said, the window goes on.
            QTest::qWait(100);
            EXPECT_TRUE(prompter.Messages.isEmpty()) << command.toStdString();
            EXPECT_TRUE(shown->isEnabled() && !QApplication::activeModalWidget()) << command.toStdString();
            QFile(go).open(QIODevice::WriteOnly);
            const auto openedLinks = [&] {
                QFile log(opened);
                return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                                     : QStringList();
            };
            if (silent) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return openedLinks().size() == links; }, 10000)) << command.toStdString();
                QTest::qWait(300);
            } else {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !prompter.Messages.isEmpty(); }, 10000)) << command.toStdString();
            }
            said << Said{command, prompter.Messages.join(u'|'), openedLinks()};
        };
        for (const char* name : {"A_Help", "A_Homepage", "A_Checkupdates", "A_Donation"})
            run(QString::fromLatin1(name), [&] { shown->findChild<QAction*>(QString::fromLatin1(name))->trigger(); });
        run(QStringLiteral("email"),
            [&] { shown->Automation()->DoAction(QStringLiteral("email"), QStringLiteral("ann@example.org")); });
        run(QStringLiteral("phone"),
            [&] { shown->Automation()->DoAction(QStringLiteral("phone"), QStringLiteral("+44 20 7946 0018")); });
        run(QStringLiteral("skype"),
            [&] { shown->Automation()->DoAction(QStringLiteral("skype"), QStringLiteral("echo123")); }, 2, silentSkype);
        run(QStringLiteral("A_SkypeChat"), [&] {
            shown->CurrentActionValue = QStringLiteral("echo123");
            shown->findChild<QAction*>(QStringLiteral("A_SkypeChat"))->trigger();
        }, 1, silentSkype);
    };
    EXPECT_EQ(Run(), 0);
    SetLauncher(recorder);
    qputenv("PATH", path);
    ASSERT_EQ(said.size(), 8);
    const QString page = QStringLiteral("No web browser is set up on this system: the page \"%1\" cannot be shown.");
    EXPECT_TRUE(said[0].message.startsWith(QStringLiteral("No program on this system opens the file \"")) &&
                said[0].message.contains(QStringLiteral("/Help/")))
        << said[0].message.toStdString();
    EXPECT_EQ(said[1].message, page.arg(QStringLiteral("https://www.velmora.org/")));
    EXPECT_EQ(said[2].message, page.arg(QStringLiteral("https://www.velmora.org/download/")));
    EXPECT_EQ(said[3].message, page.arg(QStringLiteral("https://www.velmora.org/donate/")));
    EXPECT_EQ(said[4].message, QString::fromUtf8(kNoMailProgramText));
    EXPECT_EQ(said[5].message, QString::fromUtf8(kNoTelephonyText));
    EXPECT_EQ(said[5].links, QStringList{"tel:+44%2020%207946%200018"});
    const QString skype = GetParam() == TEdition::Legacy ? QString::fromUtf8(kSkypeMissingText) : QString();
    EXPECT_EQ(said[6].message, skype);
    EXPECT_EQ(said[6].links, (QStringList{"skype:echo123?call", "callto:echo123"}));
    EXPECT_EQ(said[7].message, skype);
    EXPECT_EQ(said[7].links, QStringList{"skype:echo123?chat"});
}

// The quick view of a contact with an e-mail address and a web page: a click
// on either link runs its command (nothing opens it here, which is said) and
// the view keeps the contact's page.
TEST_P(BothEditions, TheQuickViewKeepsItsPageAfterALink) {
    whileRunning = [&] {
        ASSERT_NO_FATAL_FAILURE(SelectThePerson());
        auto* list = Factory().ShowPeopleList(-1);
        const qint64 ann = list->CurrentId();
        // The two fields with their actions (the fresh legacy book has no predefined fields).
        IPredefinedData& predefined = Factory().DataModule()->PredefinedData();
        for (const auto& [name, action] : {std::pair{"Email", "email"}, std::pair{"Web page", "web"}}) {
            try {
                predefined.InsertPredefinedField(QString::fromLatin1(name), QStringLiteral("any"),
                                                 QString::fromLatin1(action), false, false);
            } catch (const std::exception&) {
                // The current edition's fresh book has them.
            }
        }
        predefined.LoadPredefinedFieldNames();
        predefined.ReloadValidateRules();
        IContactData& data = Factory().DataModule()->ContactData();
        const TSectionId section = data.InsertSection(QStringLiteral("Personal"), QString(), 1, TContactId(ann));
        const TStoredSection stored{TContactId(ann), section, QStringLiteral("Personal"), 1};
        data.InsertField(stored, QStringLiteral("Email"), QStringLiteral("ann@example.org"), 1);
        data.InsertField(stored, QStringLiteral("Web page"), QStringLiteral("https://ann.example.org/"), 2);
        StationSettings->ActionXsl = 1;
        StationSettings->EmailerTypeAsInt = 0;
        launcher.Succeeds = false;
        launcher.WaitResults << TProcessResult{true, false, 3, {}, {}};
        Factory().QuickViewContact(ann);
        auto* view = qobject_cast<TFmQuickView*>(Factory().FindForm(QStringLiteral("TFmQuickView")));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        const QString page = view->WebBrowser1->toPlainText();
        ASSERT_TRUE(page.contains(QStringLiteral("Ann Lee"))) << page.toStdString();
        for (const QString& link : {QStringLiteral("ann@example.org"), QStringLiteral("https://ann.example.org/")}) {
            SCOPED_TRACE(link.toStdString());
            prompter.Messages.clear();
            // The link's text on the page, clicked as a user clicks it.
            QTextCursor found = view->WebBrowser1->document()->find(link);
            ASSERT_FALSE(found.isNull());
            QTextCursor inside(view->WebBrowser1->document());
            inside.setPosition(found.selectionStart() + 2);
            view->WebBrowser1->ensureCursorVisible();
            const QPoint at = view->WebBrowser1->cursorRect(inside).center();
            ASSERT_FALSE(view->WebBrowser1->anchorAt(at).isEmpty());
            QTest::mouseClick(view->WebBrowser1->viewport(), Qt::LeftButton, {}, at);
            QTest::qWait(100);
            EXPECT_EQ(prompter.Messages.size(), 1) << prompter.Messages.join(u'|').toStdString();
            EXPECT_EQ(view->WebBrowser1->toPlainText(), page);
            EXPECT_EQ(Factory().GetQuickViewContactId(), ann);
        }
        ASSERT_EQ(launcher.OpenedUrls().size(), 1);
        EXPECT_EQ(launcher.OpenedUrls()[0], QStringLiteral("https://ann.example.org/"));
        launcher.Succeeds = true;
    };
    EXPECT_EQ(Run(), 0);
}

// Keys go to the window that has them: the photo viewer, opened with its
// command, takes the keyboard and Escape closes it; in the search window
// Alt+S presses its own "&Search" (the main window's menu bar has
// "&Searches") and lists the person, Alt+E clears the conditions.
TEST_P(BothEditions, ThePhotoViewerTakesTheKeysAndTheSearchWindowsMnemonicsComeFirst) {
    whileRunning = [&] {
        shown->findChild<QAction*>(QStringLiteral("A_ImageViewer"))->trigger();
        auto* viewer = qobject_cast<TFmImage*>(Factory().FindForm(QStringLiteral("TFmImage")));
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : viewer, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(Factory().FindForm(QStringLiteral("TFmImage")), nullptr) << "Escape closed the viewer";
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));

        shown->findChild<QAction*>(QStringLiteral("A_SearchContacts"))->trigger();
        auto* search = qobject_cast<TFmSearchContacts*>(Factory().FindForm(QStringLiteral("TFmSearchContacts")));
        ASSERT_NE(search, nullptr);
        search->ComboRange->setCurrentIndex(0);
        search->EdName->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return search->EdName->hasFocus(); }, 5000));
        QTest::keyClicks(search->EdName, QStringLiteral("Ann"));
        QTest::keyClick(search->EdName, Qt::Key_S, Qt::AltModifier);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opened";
        EXPECT_TRUE(QTest::qWaitFor([&] { return search->LstPeople->count() == 1; }, 5000)) << "the search ran";
        EXPECT_EQ(search->EdName->text(), QStringLiteral("Ann")) << "Alt+S typed nothing";
        QTest::keyClick(search->EdName, Qt::Key_E, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return search->EdName->text().isEmpty(); }, 5000)) << "Alt+E cleared";
        // A letter the window has no button for still opens the main window's menu.
        QTest::keyClick(search->EdName, Qt::Key_H, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    };
    EXPECT_EQ(Run(), 0);
}

// With no contact selected in the list, an XSLT export of the register
// ("Contacts to HTML") says so and asks for no file; with the person
// selected it writes the page of that person.
TEST_P(BothEditions, AnXsltExportWithNoContactSelectedSaysSoAndWritesNothing) {
    const QString target = root.path() + QStringLiteral("/contacts.html");
    whileRunning = [&] {
        ASSERT_NO_FATAL_FAILURE(SelectThePerson());
        auto* list = Factory().ShowPeopleList(-1);
        StationSettings->HtmlTarget = 0;
        QAction* entry = nullptr;
        for (QAction* a : shown->findChildren<QAction*>())
            if (a->text() == QLatin1String("Contacts to HTML")) entry = a;
        ASSERT_NE(entry, nullptr);
        list->LstPeople->ClearSelection();
        ASSERT_TRUE(list->SelectedIds().isEmpty());
        prompter.Messages.clear();
        prompter.Files << target;
        entry->trigger();
        EXPECT_EQ(prompter.Messages,
                  QStringList{QStringLiteral("No contact is selected in the list. Select the contacts to export first.")});
        EXPECT_EQ(prompter.Files.size(), 1) << "no file is asked for";
        EXPECT_FALSE(QFile::exists(target));
        // The person selected: the page is written.
        list->LstPeople->SetCurrentRow(0);
        ASSERT_EQ(list->SelectedIds().size(), 1);
        prompter.Messages.clear();
        entry->trigger();
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'|').toStdString();
        QFile page(target);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_TRUE(page.readAll().contains("Ann Lee"));
    };
    EXPECT_EQ(Run(), 0);
}


// Tools > Import..., the XML tab, a file holding Ann Lee, whom the book
// holds: the same-name question comes up with the two contacts beside it,
// and each of its buttons does what it says. Only a contact added under a
// new name leads to Define Categories; nothing is doubled or changed
// without the user's answer. A company of that name is no clash (a person
// and a company may share a name): it is added without a question.
TEST_P(BothEditions, TheXmlTabAsksTheSameNameQuestionAndEachAnswerDoesWhatItSays) {
    const auto write = [&](const char* name, const char* isCompany) {
        const QString file = root.path() + u'/' + QLatin1String(name);
        QFile xml(file);
        EXPECT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" "
                                 "MinorVersion=\"5\"/><Contacts><Contact Name=\"Ann Lee\" IsCompany=\"%1\" "
                                 "GivenName=\"Ann\" Surname=\"Lee\" Title=\"Dr.\"><Notes>From the file</Notes>"
                                 "</Contact></Contacts></Velmora>")
                      .arg(QLatin1String(isCompany))
                      .toUtf8());
        return file;
    };
    const QString person = write("ann.xml", "0"), company = write("ann-company.xml", "1");
    struct Case {
        const char* button;        // of the question; nullptr: none comes
        QString file;
        QString newName;           // typed after "Change name and add"
        QStringList contacts;      // the book's contacts afterwards, name:kind
        QString title;             // the person Ann Lee's
        QStringList windows;       // the modal windows that came up, in order
        QStringList messages;
    };
    const QStringList question{QStringLiteral("TFmImportOptions")};
    const QStringList categories{QStringLiteral("TFmDefineCategories")};
    const Case cases[] = {
        {"TntButton3", person, {}, {"Ann Lee:0"}, "", question, {"1 record(s) skipped;"}},
        {"TntButton4", person, {}, {"Ann Lee:0"}, "", question, {}},
        {"TntButton2", person, "Ann Lee (2)", {"Ann Lee:0", "Ann Lee (2):0"}, "", question + categories,
         {"1 record(s) added;"}},
        {"TntButton1", person, {}, {"Ann Lee:0", "Ann Lee (2):0"}, "Dr.", question, {"1 record(s) updated; "}},
        {nullptr, company, {}, {"Ann Lee:0", "Ann Lee:1", "Ann Lee (2):0"}, "Dr.", categories, {"1 record(s) added;"}},
    };
    QStringList views;
    whileRunning = [&] {
        TDataModAbstract* book = GetParam() == TEdition::Legacy ? static_cast<TDataModAbstract*>(legacy::GDm)
                                                               : static_cast<TDataModAbstract*>(GDm);
        const auto column = [&](const char* select) {
            QStringList values;
            // The query holds the rows: it lives as long as the loop reads them.
            const std::unique_ptr<TReadQuery> query = book->OpenQuery(QString::fromLatin1(select));
            for (const auto& row : query->Rows()) values << row.value(0).toString();
            return values;
        };
        shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
        QWidget* facade = Factory().FindForm(QStringLiteral("TFmImportFacade"));
        ASSERT_NE(facade, nullptr);
        auto* tabs = facade->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentWidget(facade->findChild<QWidget*>(QStringLiteral("TabXml")));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button ? c.button : "a company");
            QStringList windows;
            QTimer answer;
            answer.setInterval(10);
            QObject::connect(&answer, &QTimer::timeout, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal || modal->property("answered").toBool()) return;
                windows << QString::fromLatin1(modal->metaObject()->className());
                modal->setProperty("answered", true);
                if (windows.last() == QLatin1String("TFmImportOptions") && c.button) {
                    // The two contacts are shown beside the question.
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->isVisible() && (w->windowTitle() == QLatin1String("Existing") ||
                                               w->windowTitle() == QLatin1String("Importing")))
                            views << w->windowTitle();
                    modal->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
                } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->reject();
                }
            });
            answer.start();
            if (!c.newName.isEmpty()) prompter.Inputs << c.newName;
            prompter.Files << c.file;
            prompter.Messages.clear();
            facade->findChild<QPushButton*>(QStringLiteral("BnImport"))->click();
            QCoreApplication::processEvents();
            answer.stop();
            EXPECT_EQ(windows, c.windows);
            EXPECT_EQ(prompter.Messages, c.messages);
            EXPECT_EQ(column("select FullName || ':' || IsCompany from People order by FullName, IsCompany"),
                      c.contacts);
            EXPECT_EQ(column("select Title from People where FullName = 'Ann Lee' and IsCompany = 0"),
                      QStringList{c.title});
        }
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(views.size(), 8) << views.join(u' ').toStdString();
    EXPECT_EQ(views.count(QStringLiteral("Existing")), 4);
}

// ---- The editor, the action button, the quick view and the search windows

// Ann Lee (the person of Run's book) with one section of fields, each named
// as a predefined field with the type and action given (made where the
// book has no such field; the fresh legacy book has none); her id.
struct TAnnField {
    const char* Name;
    const char* Type;
    const char* Action;
    QString Value;
};
qint64 GiveAnnFields(TFormFactory& factory, const QList<TAnnField>& fields, const QString& notes = QString()) {
    IPredefinedData& predefined = factory.DataModule()->PredefinedData();
    for (const TAnnField& f : fields) {
        try {
            predefined.InsertPredefinedField(QString::fromLatin1(f.Name), QString::fromLatin1(f.Type),
                                             QString::fromLatin1(f.Action), false, false);
        } catch (const std::exception&) {
            // The current edition's fresh book has it.
        }
    }
    predefined.LoadPredefinedFieldNames();
    predefined.ReloadValidateRules();
    auto* list = factory.ShowPeopleList(-1);
    const qint64 ann = list->ListedIds().isEmpty() ? -1 : list->ListedIds().first().toLongLong();
    IContactData& data = factory.DataModule()->ContactData();
    const TSectionId section = data.InsertSection(QStringLiteral("Personal"), notes, 1, TContactId(ann));
    const TStoredSection stored{TContactId(ann), section, QStringLiteral("Personal"), 1};
    int order = 1;
    for (const TAnnField& f : fields) data.InsertField(stored, QString::fromLatin1(f.Name), f.Value, order++);
    return ann;
}

// The row of that name in the editor's first section.
TFrmField* RowNamed(TFmPeopleBase* editor, const QString& name) {
    const TFrmSection* section = editor->Sections()->GetSection(0);
    for (int i = 0; section && i < section->FieldCount(); ++i)
        if (section->GetField(i)->GetFieldName() == name) return section->GetField(i);
    return nullptr;
}

// F9 in the editor runs what a click on the action button runs, for a row
// of every kind of field action: the command bound to the button (e-mail in
// the default and the shell-mail mode, web, file, image, person,
// organisation), else the first command of its drop-down (phone, Skype,
// map). The values acted on are the rows' own.
TEST_P(BothEditions, F9RunsWhatTheActionButtonRunsInARowOfEveryKind) {
    // Linked files live in the book's Files folder: the file row names its
    // file by a whole path there, the photo row by the bare name.
    QString file;
    QString photo;
    struct Case {
        const char* Row;
        int Emailer;
        TLaunch::TKind Kind;
        QString Target;        // what was opened or started; for person and org the editor's contact
        QString Argument;      // one argument the start was given; empty for none
    };
    whileRunning = [&] {
        StationSettings->EmailerTypeAsInt = 0;
        // Address rows hand their section's address to the map button (a
        // fresh legacy book stores no MapService, read as 0).
        StationSettings->MapService = 1;
        const QString files = QDir::cleanPath(StationSettings->GetFilesFolder());
        ASSERT_TRUE(QDir().mkpath(files));
        file = WriteTestFile(files + QStringLiteral("/notes.txt"), "notes");
        photo = WriteTestFile(files + QStringLiteral("/ann.png"), "png");
        IContactData& data = Factory().DataModule()->ContactData();
        const qint64 bob = data.InsertPerson(QStringLiteral("Bob Roe"), QStringLiteral("Roe"), QStringLiteral("Bob"),
                                             QString(), QStringLiteral("R"), QString(), QString()).Value;
        const qint64 lee = data.InsertCompany(QStringLiteral("Lee Ltd"), QStringLiteral("L"), QString()).Value;
        const qint64 ann = GiveAnnFields(Factory(), {{"Email", "email", "email", "ann@example.org"},
                                                     {"Web page", "url", "web", "https://ann.example.org/"},
                                                     {"File", "", "file", file},
                                                     {"Photo", "photo", "image", "ann.png"},
                                                     {"Phone", "phone", "phone", "+44 20 7946"},
                                                     {"Skype", "skype", "skype", "echo123"},
                                                     {"Street", "street", "map", "1 Main Street"},
                                                     {"Boss", "", "person", "Bob Roe"},
                                                     {"Employer", "", "org", "Lee Ltd"}});
        const Case cases[] = {
            {"Email", 0, TLaunch::lkStartWatched, "xdg-email", "Ann Lee<ann@example.org>"},
            {"Email", 3, TLaunch::lkOpenUrl, MailtoUri({QStringLiteral("Ann Lee<ann@example.org>")}), {}},
            {"Web page", 0, TLaunch::lkOpenUrl, "https://ann.example.org/", {}},
            {"File", 0, TLaunch::lkOpenFile, file, {}},
            {"Photo", 0, TLaunch::lkOpenFile, photo, {}},
            {"Phone", 0, TLaunch::lkOpenUrl, "tel:+44%2020%207946", {}},
            {"Skype", 0, TLaunch::lkOpenUrl, "skype:echo123?call", {}},
            {"Street", 0, TLaunch::lkOpenUrl, "", {}},   // the map of the section's address
            {"Boss", 0, TLaunch::lkOpenUrl, QString::number(bob), {}},
            {"Employer", 0, TLaunch::lkOpenUrl, QString::number(lee), {}},
        };
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Row) + " " + std::to_string(c.Emailer));
            StationSettings->EmailerTypeAsInt = c.Emailer;
            TFmPeople* editor = Factory().ShowPerson(ann);
            ASSERT_NE(editor, nullptr);
            TFrmField* row = RowNamed(editor, QString::fromLatin1(c.Row));
            ASSERT_NE(row, nullptr);
            launcher.Launches.clear();
            prompter.Messages.clear();
            // Into the row, as a click or Tab brings the keyboard there, and F9.
            row->GetEditBox()->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return row->GetEditBox()->hasFocus(); }, 5000));
            QTest::keyClick(row->GetEditBox(), Qt::Key_F9);
            QCoreApplication::processEvents();
            EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'|').toStdString();
            if (QLatin1String(c.Row) == QLatin1String("Boss")) {
                EXPECT_EQ(Factory().EditorContactId(false), std::optional<qint64>(bob));
                continue;
            }
            if (QLatin1String(c.Row) == QLatin1String("Employer")) {
                EXPECT_EQ(Factory().EditorContactId(true), std::optional<qint64>(lee));
                continue;
            }
            ASSERT_EQ(launcher.Launches.size(), 1);
            EXPECT_EQ(launcher.Launches[0].Kind, c.Kind);
            if (c.Target.isEmpty()) {
                EXPECT_TRUE(launcher.Launches[0].Target.contains(QStringLiteral("Main"))) << launcher.Launches[0].Target.toStdString();
            } else {
                EXPECT_EQ(launcher.Launches[0].Target, c.Target);
            }
            if (!c.Argument.isEmpty()) {
                EXPECT_TRUE(launcher.Launches[0].Arguments.contains(c.Argument));
            }
        }
        StationSettings->EmailerTypeAsInt = 0;
    };
    EXPECT_EQ(Run(), 0);
}

// Ctrl+S in the editor keeps the keyboard where it was: in the box of the
// row or section it was in (the sections are loaded anew), with its caret,
// so that what is typed next goes there. A row whose value was emptied is
// gone after the save: the row in its place has the keyboard.
TEST_P(BothEditions, AfterASaveTheKeyboardStaysInTheBoxItWasIn) {
    enum TBox { Value, Label, SectionName, Notes };
    struct Case {
        const char* what;
        const char* row;   // in section Personal; nullptr: the section's own box
        TBox box;
        int caret;
        bool empty;        // the row's value is emptied before the save
        const char* typed; // after the save
        QString after;     // the box's text then
    };
    const Case cases[] = {
        {"an e-mail value", "Email", Value, 3, false, "z", "annz@example.org"},
        {"a field name", "Phone", Label, 2, false, "z", "Phzone"},
        {"the section's name", nullptr, SectionName, 8, false, "z", "Personalz"},
        {"the section's notes", nullptr, Notes, 4, false, "z", "Ringz twice."},
        {"an emptied row", "Email", Value, 0, true, "5", "5+44 20 7946"},
    };
    whileRunning = [&] {
        const qint64 ann = GiveAnnFields(Factory(), {{"Email", "email", "email", "ann@example.org"},
                                                     {"Phone", "phone", "phone", "+44 20 7946"}},
                                         QStringLiteral("Ring twice."));
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TFmPeople* editor = Factory().ShowPerson(ann);
            ASSERT_NE(editor, nullptr);
            const auto box = [&]() -> QWidget* {
                TFrmSection* section = editor->Sections()->GetSection(0);
                if (!section) return nullptr;
                if (!c.row) return c.box == Notes ? static_cast<QWidget*>(section->GetNotesBox()) : section->GetNameBox();
                TFrmField* row = RowNamed(editor, QString::fromLatin1(c.row));
                if (!row) return nullptr;
                return c.box == Label ? static_cast<QWidget*>(row->GetLabelBox()) : row->GetEditBox();
            };
            QWidget* before = box();
            ASSERT_NE(before, nullptr);
            before->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }, 5000));
            if (c.empty) editor->DeleteCurrentField();
            if (auto* label = qobject_cast<QComboBox*>(before)) {
                label->lineEdit()->setCursorPosition(c.caret);
            } else if (auto* line = qobject_cast<QLineEdit*>(before)) {
                line->setCursorPosition(c.caret);
            } else if (auto* memo = qobject_cast<QPlainTextEdit*>(before)) {
                QTextCursor caret = memo->textCursor();
                caret.setPosition(c.caret);
                memo->setTextCursor(caret);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr) << "the keyboard went nowhere";
            EXPECT_TRUE(editor->isAncestorOf(focused));
            if (!c.empty) {
                EXPECT_EQ(focused, box()) << focused->metaObject()->className();
            }
            QTest::keyClicks(focused, QString::fromLatin1(c.typed));
            if (auto* label = qobject_cast<QComboBox*>(focused)) EXPECT_EQ(label->currentText(), c.after);
            else if (auto* line = qobject_cast<QLineEdit*>(focused)) EXPECT_EQ(line->text(), c.after);
            else if (auto* memo = qobject_cast<QPlainTextEdit*>(focused)) EXPECT_EQ(memo->toPlainText(), c.after);
            else ADD_FAILURE() << "the keyboard is in a " << focused->metaObject()->className();
            // What was typed after the save is given up for the next case.
            editor->DiscardChanges();
        }
    };
    for (int i = 0; i < 20; ++i) prompter.Buttons << mrYes;
    EXPECT_EQ(Run(), 0);
}

// A save with the keyboard in a birthday row whose calendar was closed gives
// the row the keyboard back without opening its calendar again; entering the
// row later opens it as before.
TEST_P(BothEditions, AfterASaveInADateRowItsCalendarStaysShut) {
    whileRunning = [&] {
        const qint64 ann = GiveAnnFields(Factory(), {{"Birthday", "bday", "", "1975-06-17"},
                                                     {"Email", "email", "email", "ann@example.org"}});
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        TFmPeople* editor = Factory().ShowPerson(ann);
        ASSERT_NE(editor, nullptr);
        TFrmField* birthday = RowNamed(editor, QStringLiteral("Birthday"));
        ASSERT_NE(birthday, nullptr);
        birthday->GetEditBox()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return TFmDatePicker::OpenPicker() != nullptr; }, 5000))
            << "entering the birthday row opened no calendar";
        TFmDatePicker::OpenPicker()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return TFmDatePicker::OpenPicker() == nullptr; }, 5000));
        // The calendar's window took the activation with it here.
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        ASSERT_TRUE(birthday->GetEditBox()->hasFocus());
        birthday->GetEditBox()->setText(QStringLiteral("1975-06-18"));
        QTest::keyClick(birthday->GetEditBox(), Qt::Key_S, Qt::ControlModifier);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "the keyboard went nowhere";
        TFrmField* again = RowNamed(editor, QStringLiteral("Birthday"));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(focused, again->GetEditBox());
        EXPECT_EQ(TFmDatePicker::OpenPicker(), nullptr) << "the save opened the calendar again";
        QTest::qWait(200);
        EXPECT_EQ(TFmDatePicker::OpenPicker(), nullptr) << "the calendar opened after the save";
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        RowNamed(editor, QStringLiteral("Email"))->GetEditBox()->setFocus(Qt::TabFocusReason);
        again->GetEditBox()->setFocus(Qt::BacktabFocusReason);
        EXPECT_TRUE(QTest::qWaitFor([&] { return TFmDatePicker::OpenPicker() != nullptr; }, 5000))
            << "entering the row after the save opened no calendar";
        if (TFmDatePicker* picker = TFmDatePicker::OpenPicker()) picker->close();
    };
    for (int i = 0; i < 5; ++i) prompter.Buttons << mrYes;
    EXPECT_EQ(Run(), 0);
}

// The quick view that shows the contact of the editor shows what the editor
// saved, without the contact being picked again; the field the action button
// acts on stays the editor's. A locked view, and a view of another contact,
// stay as they are.
TEST_P(BothEditions, TheQuickViewShowsWhatTheEditorSaved) {
    whileRunning = [&] {
        StationSettings->ActionXsl = 0;
        const qint64 ann = GiveAnnFields(Factory(), {{"Email", "email", "email", "ann@example.org"}});
        const qint64 bob = Factory().DataModule()->ContactData()
                               .InsertPerson(QStringLiteral("Bob Roe"), QStringLiteral("Roe"), QStringLiteral("Bob"),
                                             QString(), QStringLiteral("R"), QString(), QString())
                               .Value;
        Factory().QuickViewContact(ann);
        auto* view = qobject_cast<TFmQuickView*>(Factory().FindForm(QStringLiteral("TFmQuickView")));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->WebBrowser1->toPlainText().contains(QStringLiteral("ann@example.org")));
        TFmPeople* editor = Factory().ShowPerson(ann);
        ASSERT_NE(editor, nullptr);
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        QLineEdit* email = RowNamed(editor, QStringLiteral("Email"))->GetEditBox();
        const auto typeAndSave = [&](const QString& text) {
            email = RowNamed(editor, QStringLiteral("Email"))->GetEditBox();
            email->setFocus(Qt::MouseFocusReason);
            email->selectAll();
            QTest::keyClicks(email, text);
            QTest::keyClick(email, Qt::Key_S, Qt::ControlModifier);
        };
        typeAndSave(QStringLiteral("ann.lee@example.org"));
        EXPECT_TRUE(view->WebBrowser1->toPlainText().contains(QStringLiteral("ann.lee@example.org")))
            << view->WebBrowser1->toPlainText().toStdString();
        EXPECT_EQ(shown->CurrentActionValue, QStringLiteral("ann.lee@example.org"));
        EXPECT_EQ(shown->CurrentName, QStringLiteral("Ann Lee"));

        view->ChkLock->setChecked(true);
        const QString locked = view->WebBrowser1->toPlainText();
        typeAndSave(QStringLiteral("ann@lee.example.org"));
        EXPECT_EQ(view->WebBrowser1->toPlainText(), locked);
        view->ChkLock->setChecked(false);

        Factory().QuickViewContact(bob);
        const QString other = view->WebBrowser1->toPlainText();
        ASSERT_TRUE(other.contains(QStringLiteral("Bob Roe")));
        typeAndSave(QStringLiteral("ann@roe.example.org"));
        EXPECT_EQ(view->WebBrowser1->toPlainText(), other);
    };
    EXPECT_EQ(Run(), 0);
}

// The hit list of Search Contacts has rows tall enough for the marks over
// capitals ("Ö"): the marks' top lies inside the row (its text line is
// centred in it), as in the people list.
TEST_P(BothEditions, TheSearchHitsShowTheMarksOverCapitals) {
    whileRunning = [&] {
        Factory().DataModule()->ContactData().InsertPerson(QString::fromUtf8("Mats \xc3\x96rnvik"),
                                                           QString::fromUtf8("\xc3\x96rnvik"), QStringLiteral("Mats"),
                                                           QString(), QString::fromUtf8("\xc3\x96"), QString(), QString());
        shown->findChild<QAction*>(QStringLiteral("A_SearchContacts"))->trigger();
        auto* search = qobject_cast<TFmSearchContacts*>(Factory().FindForm(QStringLiteral("TFmSearchContacts")));
        ASSERT_NE(search, nullptr);
        search->ComboRange->setCurrentIndex(2);
        search->BnSearch->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return search->LstPeople->count() == 2; }, 5000));
        for (int i = 0; i < search->LstPeople->count(); ++i) {
            QListWidgetItem* item = search->LstPeople->item(i);
            SCOPED_TRACE(item->text().toStdString());
            const QFontMetrics metrics(search->LstPeople->font());
            const QRect row = search->LstPeople->visualItemRect(item);
            const int baseline = row.top() + (row.height() - metrics.height()) / 2 + metrics.ascent();
            for (const QString& capital : {QString::fromUtf8("\xc3\x96"), QString::fromUtf8("\xc3\x85"), QString::fromUtf8("\xc3\x89")})
                EXPECT_GE(baseline + metrics.tightBoundingRect(capital).top(), row.top()) << capital.toStdString();
            EXPECT_LE(baseline + metrics.descent(), row.bottom() + 1);
        }
    };
    EXPECT_EQ(Run(), 0);
}

// The About box names the edition it belongs to and its version.
TEST_P(BothEditions, TheAboutBoxNamesItsEditionAndVersion) {
    QString program, version;
    whileRunning = [&] {
        QTimer read;
        read.setInterval(10);
        QObject::connect(&read, &QTimer::timeout, [&] {
            auto* box = qobject_cast<TFmAbout*>(QApplication::activeModalWidget());
            if (!box) return;
            program = box->findChild<QLabel*>(QStringLiteral("LbProgram"))->text();
            version = box->findChild<QLabel*>(QStringLiteral("LbVersion"))->text();
            box->accept();
        });
        read.start();
        shown->findChild<QAction*>(QStringLiteral("A_About"))->trigger();
    };
    EXPECT_EQ(Run(), 0);
    if (GetParam() == TEdition::Legacy) {
        EXPECT_EQ(program, QStringLiteral("VelmoraV5"));
        EXPECT_EQ(version, QStringLiteral("Version 5  (5.2.2)"));
    } else {
        EXPECT_EQ(program, QStringLiteral("Velmora"));
        EXPECT_EQ(version, QStringLiteral("Version 6  (") + TStationSettings::GetProgramVersion() + u')');
    }
}

// In Search Birthday Alt+S presses its Search (the main window's menu bar
// has "&Searches"): the span typed is searched and the person listed.
TEST_P(BothEditions, SearchBirthdaysAltSSearches) {
    whileRunning = [&] {
        GiveAnnFields(Factory(), {{"Birthday", "bday", "", "1980-03-05"}});
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        shown->findChild<QAction*>(QStringLiteral("A_SearchBirthday"))->trigger();
        auto* birthdays = qobject_cast<TFmBirthday*>(Factory().FindForm(QStringLiteral("TFmBirthday")));
        ASSERT_NE(birthdays, nullptr);
        birthdays->EdField->setText(QStringLiteral("Birthday"));
        for (QComboBox* month : {birthdays->EdMonth1, birthdays->EdMonth2}) month->setCurrentIndex(2);
        for (QComboBox* day : {birthdays->EdDay1, birthdays->EdDay2}) day->setCurrentIndex(4);
        ASSERT_EQ(birthdays->TheGrid->topLevelItemCount(), 0);
        birthdays->EdField->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return birthdays->EdField->hasFocus(); }, 5000));
        QTest::keyClick(birthdays->EdField, Qt::Key_S, Qt::AltModifier);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opened";
        EXPECT_TRUE(QTest::qWaitFor([&] { return birthdays->TheGrid->topLevelItemCount() == 1; }, 5000))
            << "the search ran";
        EXPECT_EQ(birthdays->EdField->text(), QStringLiteral("Birthday")) << "Alt+S typed nothing";
    };
    EXPECT_EQ(Run(), 0);
}

// The sub-windows of the main window: class, place and size, the one in front first.
QStringList Arrangement(TFmMain& main) {
    QStringList windows;
    QMdiSubWindow* front = main.MdiArea()->activeSubWindow();
    for (QMdiSubWindow* sub : main.MdiArea()->subWindowList()) {
        if (!sub->isVisible() || !sub->widget()) continue;
        const QRect r = sub->geometry();
        const QString line = QStringLiteral("%1 %2,%3 %4x%5")
                                 .arg(QLatin1String(sub->widget()->metaObject()->className()))
                                 .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        if (sub == front) windows.prepend(line);
        else windows << line;
    }
    if (!windows.isEmpty()) std::sort(windows.begin() + 1, windows.end());
    return windows;
}

// Tools > Backup... asks for its file first: cancelled, not a window
// closes. A backup made, or a restore that failed, brings back the windows
// as they were: the same windows in the same places and sizes, the same
// one in front, the editor on its contact.
TEST_P(BothEditions, BackupAndAFailedRestoreBringBackTheWindowsAsTheyWere) {
    if (QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty()) GTEST_SKIP() << "gbak is not installed";
    const QString backup = root.path() + QStringLiteral("/book.fbbak");
    const QString corrupt = WriteTestFile(root.path() + QStringLiteral("/corrupt.fbbak"), "no backup");
    whileRunning = [&] {
        TDesktopLauncher desktop;
        ILauncher* previous = SetLauncher(&desktop);
        const auto restoreLauncher = qScopeGuard([&] { SetLauncher(previous); });
        const auto trigger = [&](const char* name) { shown->findChild<QAction*>(QLatin1String(name))->trigger(); };
        auto* people = Factory().ShowPeopleList(-1);
        ASSERT_NE(people, nullptr);
        const qint64 ann = people->ListedIds().first().toLongLong();
        ASSERT_NE(Factory().ShowCompaniesList(-1), nullptr);
        ASSERT_NE(Factory().ShowPerson(ann), nullptr);
        // Places of the user's own, the companies list in front.
        int n = 0;
        QMdiSubWindow* companies = nullptr;
        for (QMdiSubWindow* sub : shown->MdiArea()->subWindowList()) {
            sub->showNormal();
            sub->setGeometry(20 + 90 * n, 10 + 40 * n, 300 + 20 * n, 240 + 10 * n);
            ++n;
            if (qstrcmp(sub->widget()->metaObject()->className(), "TFmNavCompany") == 0) companies = sub;
        }
        ASSERT_NE(companies, nullptr);
        shown->MdiArea()->setActiveSubWindow(companies);
        const QStringList before = Arrangement(*shown);
        ASSERT_EQ(before.size(), 3) << before.join(u'|').toStdString();
        const QList<QMdiSubWindow*> subs = shown->MdiArea()->subWindowList();

        prompter.Files << QString();   // the file dialog cancelled
        trigger("A_Backup");
        EXPECT_EQ(shown->MdiArea()->subWindowList(), subs) << "not a window closed";
        EXPECT_EQ(Arrangement(*shown), before);

        prompter.Files << backup;
        trigger("A_Backup");
        EXPECT_TRUE(QFileInfo(backup).size() > 0) << prompter.Messages.join(u'|').toStdString();
        EXPECT_EQ(Arrangement(*shown), before);
        EXPECT_EQ(Factory().EditorContactId(false), std::optional<qint64>(ann));

        prompter.Messages.clear();
        prompter.Buttons << mrYes << mrOk;   // replace the book; the failure
        prompter.Files << corrupt;
        trigger("A_Restore");
        ASSERT_EQ(prompter.Messages.size(), 2) << prompter.Messages.join(u'|').toStdString();
        EXPECT_TRUE(prompter.Messages[1].startsWith(
            QStringLiteral("The backup could not be restored. The address book is unchanged.")));
        EXPECT_EQ(Arrangement(*shown), before);
        EXPECT_EQ(Factory().EditorContactId(false), std::optional<qint64>(ann));
        prompter.Messages.clear();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Editions, BothEditions, ::testing::Values(TEdition::Current, TEdition::Legacy),
                         [](const ::testing::TestParamInfo<TEdition>& info) {
                             return std::string(EditionName(info.param));
                         });

} // namespace
