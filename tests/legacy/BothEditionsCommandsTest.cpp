// Every command of both editions reaches its window: each edition started
// through its real start-up on a fresh book, the operations its form factory
// names (each must have its window class and open without a refusal), and
// every command of its main window triggered once (none may let an exception
// out or say that a window is missing). Modal windows are closed as they come;
// programs are only recorded, never started.

#include "FormPeople.h"
#include "LegacyTestBook.h"
#include "ScriptedPrompter.h"
#include "Startup.h"
#include "TestFiles.h"
#include "UserFolders.h"

#include "app/ComFormFactory.h"
#include "app/Startup.h"
#include "base/XmlDom.h"
#include "data/DmG.h"
#include "data/IntfCategoryTree.h"
#include "launch/MailDataMod.h"
#include "launch/RecordingLauncher.h"
#include "lists/FormNav.h"
#include "main/FormMain.h"
#include "main/MainAutomation.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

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
    "EditorContactId", "ContactLinksChanged", "ImportProgress"};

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
        hooks.InstallPrompter = false;
        hooks.InstanceName =
            QStringLiteral("velmora-both-editions-test-") + QString::number(QCoreApplication::applicationPid());
        hooks.BeforeShow = [this](TFmMain& main) { shown = &main; };
        hooks.RunMessageLoop = [this] {
            QCoreApplication::processEvents();
            if (shown && whileRunning) whileRunning();
            if (shown && shown->isVisible()) shown->close();
            return 0;
        };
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
        EXPECT_TRUE(triggered.contains(QStringLiteral("F9"))) << triggered.join(u' ').toStdString();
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

// The e-mail action over the bus with no mail program on the desktop (xdg-email
// finds no method): said in plain words, not as a MAPI code.
TEST_P(BothEditions, TheEmailActionWithoutAMailProgramSaysSo) {
    whileRunning = [&] {
        StationSettings->EmailerTypeAsInt = 0;
        TProcessResult none;
        none.Started = true;
        none.ExitCode = 3;
        launcher.WaitResults << none;
        prompter.Messages.clear();
        shown->Automation()->DoAction(QStringLiteral("email"), QStringLiteral("ann@example.org"));
        ASSERT_FALSE(launcher.Launches.isEmpty());
        EXPECT_EQ(launcher.Launches.last().Target, QStringLiteral("xdg-email"));
        EXPECT_EQ(prompter.Messages, QStringList{QString::fromUtf8(kNoMailProgramText)});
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

INSTANTIATE_TEST_SUITE_P(Editions, BothEditions, ::testing::Values(TEdition::Current, TEdition::Legacy),
                         [](const ::testing::TestParamInfo<TEdition>& info) {
                             return std::string(EditionName(info.param));
                         });

} // namespace
