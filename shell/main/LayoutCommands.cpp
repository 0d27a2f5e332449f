#include "main/LayoutCommands.h"

#include "main/IntfMainWindow.h"
#include "lists/FormNav.h"
#include "main/FormProgress.h"
#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "data/IntfContactLookups.h"
#include "data/IntfLayoutProfiles.h"
#include "db/DataAbstract.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kLayoutMenuTag = 19;
constexpr int kLayoutWindowTag = 10;
// How long after the placement the window manager has framed the main window.
constexpr int kFrameSettleMs = 300;

// Window names a layout may hold; the initials windows are never MDI
// children, so they are read but open nothing.
const char* const kLayoutWindowNames[] = {"FmNav",   "FmNavCompany",        "FmPeople",
                                          "FmCompany", "FmCategoryNavPeople", "FmCategoryNavCompany",
                                          "FmInitial", "FmInitialCompany"};

// The keyboard to a window: its focus proxy (a list), the child it had the
// focus in last, or its first child that takes the focus.
void FocusForm(QWidget* form) {
    if (!form) return;
    QWidget* target = form->focusProxy() ? form : form->focusWidget();
    if (!target) {
        const auto children = form->findChildren<QWidget*>();
        for (QWidget* child : children)
            if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(form) && child->isEnabled()) {
                target = child;
                break;
            }
    }
    (target ? target : form)->setFocus(Qt::OtherFocusReason);
}

[[noreturn]] void Corrupted() { throw EAppError(QStringLiteral("LoadLayout might have data corrupted.")); }

int LayoutNumber(const QString& line) {
    bool ok = false;
    const int value = line.toInt(&ok);
    if (!ok || line.trimmed() != line) Corrupted();
    return value;
}

QRect LayoutBounds(const QStringList& lines, int first) {
    return {LayoutNumber(lines[first]), LayoutNumber(lines[first + 1]), LayoutNumber(lines[first + 2]),
            LayoutNumber(lines[first + 3])};
}

void AppendBounds(QString& text, const QRect& r) {
    for (int n : {r.x(), r.y(), r.width(), r.height()}) text += QString::number(n) + kCrLf;
}

// The frame a factory window is moved by: its MDI sub-window when it has one.
QWidget* FrameOf(QWidget* form) {
    if (!form) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return sub;
    return form;
}

QString CurrentLayoutName() { return StationSettings ? StationSettings->Layout : QString(); }
void SetCurrentLayoutName(const QString& name) {
    if (StationSettings) StationSettings->Layout = name;
}

} // namespace

QString BuildLayoutText(const QRect& Main, const QList<TLayoutWindow>& Windows) {
    QString text = QStringLiteral("FmMain") + kCrLf;
    AppendBounds(text, Main);
    for (const TLayoutWindow& window : Windows) {
        text += window.Name + kCrLf;
        AppendBounds(text, window.Bounds);
    }
    return text;
}

TLayoutText ParseLayoutText(const QString& Text) {
    QStringList lines = Text.split(kCrLf);
    // The line break after the last line ends no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.size() < 5 || (lines.size() - 5) % 5 != 0) Corrupted();
    TLayoutText layout;
    layout.LineCount = int(lines.size());
    layout.Main = LayoutBounds(lines, 1);
    for (int first = 5; first < lines.size(); first += 5) {
        const QString& name = lines[first];
        if (std::none_of(std::begin(kLayoutWindowNames), std::end(kLayoutWindowNames),
                         [&](const char* known) { return name == QLatin1String(known); }))
            Corrupted();
        layout.Windows << TLayoutWindow{name, LayoutBounds(lines, first + 1)};
    }
    return layout;
}

int LayoutProgress(int LineCount, int EntriesDone) {
    if (LineCount <= 4) return 0;
    // nearbyint rounds a half to the even neighbour in the default rounding mode.
    return int(std::nearbyint(100.0 / (LineCount - 4) * EntriesDone * 5));
}

TMainPlacement MainWindowPlacement(const QPoint& TopLeft, const QSize& Size, const QRect& WorkArea, int Monitors) {
    if ((TopLeft.x() >= WorkArea.width() || TopLeft.y() >= WorkArea.height()) && Monitors == 1)
        return TMainPlacement::mpPrimaryOrigin;
    if (Size.width() >= WorkArea.width() && Size.height() >= WorkArea.height()) return TMainPlacement::mpMaximized;
    return TMainPlacement::mpNormal;
}

TLayoutCommands::TLayoutCommands(IMainWindow& Main, QMenu* LayoutsMenu)
    : QObject(&Main.Window()), Main(Main), LayoutsMenu(LayoutsMenu) {
    WorkArea = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    };
    MonitorCount = [] { return int(QGuiApplication::screens().size()); };
    const auto on = [this](const char* name, void (TLayoutCommands::*fn)()) {
        QAction* action = Action(name);
        connect(action, &QAction::triggered, this, [this, action, fn] { this->Main.RunGuarded(action, [&] { (this->*fn)(); }); });
    };
    on("A_SaveLayout", &TLayoutCommands::SaveLayoutExecute);
    on("A_SaveLayoutAs", &TLayoutCommands::SaveLayoutAsExecute);
    on("A_DeleteLayout", &TLayoutCommands::DeleteLayoutExecute);
}

QAction* TLayoutCommands::Action(const char* Name) const {
    return Main.Window().findChild<QAction*>(QString::fromLatin1(Name), Qt::FindDirectChildrenOnly);
}

QRect StoredMainBounds(const QRect& Client, const QRect& Frame, bool Maximized, const QRect& WorkArea) {
    // A maximised window is kept by its frame, at least the work area (also
    // while the window system is still growing it), so that it comes back
    // maximised; any other by its client area, which means the same place
    // whether the window manager's frame is known yet or not.
    return Maximized ? Frame.united(WorkArea) : Client;
}

QPoint FrameOnScreenShift(const QRect& Frame, const QRect& WorkArea) {
    constexpr int kVisible = 20;
    const int lowestTop = qMax(WorkArea.y(), WorkArea.y() + WorkArea.height() - kVisible);
    const int rightmostLeft = qMax(WorkArea.x(), WorkArea.x() + WorkArea.width() - kVisible);
    QPoint shift;
    if (Frame.y() < WorkArea.y()) shift.setY(WorkArea.y() - Frame.y());
    else if (Frame.y() > lowestTop) shift.setY(lowestTop - Frame.y());
    if (Frame.x() > rightmostLeft) shift.setX(rightmostLeft - Frame.x());
    else if (Frame.x() + Frame.width() < WorkArea.x() + kVisible) shift.setX(WorkArea.x() - Frame.x());
    return shift;
}

void ShiftFrameOnto(QWidget* Window, const QRect& WorkArea) {
    if (!Window || !Window->isVisible() || Window->isMaximized() || Window->isFullScreen()) return;
    const QPoint shift = FrameOnScreenShift(Window->frameGeometry(), WorkArea);
    if (!shift.isNull()) Window->setGeometry(Window->geometry().translated(shift));
}

void KeepFrameOnScreenSoon(QWidget* Window) {
    QTimer::singleShot(kFrameSettleMs, Window, [Window] {
        if (const QScreen* screen = Window->screen()) ShiftFrameOnto(Window, screen->availableGeometry());
    });
}

QString TLayoutCommands::CurrentLayoutText() const {
    QList<TLayoutWindow> windows;
    QList<QMdiSubWindow*> children = Main.MdiArea()->subWindowList(QMdiArea::StackingOrder);
    // The stacking order lists the front-most last.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QWidget* form = (*it)->widget();
        // A window the user cannot see is no part of the arrangement.
        if (!form || (*it)->isHidden() || form->property("Tag").toInt() != kLayoutWindowTag) continue;
        windows << TLayoutWindow{form->objectName(), (*it)->geometry()};
    }
    return BuildLayoutText(StoredMainBounds(Main.Window().geometry(), Main.Window().frameGeometry(), Main.Window().isMaximized(), WorkArea()),
                           windows);
}

ILayoutProfiles& TLayoutCommands::Store() const {
    if (!Profiles) throw EAppError(QStringLiteral("No address book is open."));
    return *Profiles;
}

bool TLayoutCommands::BookOpen() const { return Profiles && Connection && Connection->Connected(); }

bool TLayoutCommands::SaveLayout(const QString& Name) {
    const QString text = CurrentLayoutText();
    if (Store().SaveLayoutProfile(Name, text)) FillLayoutsMenu();
    return true;
}

void TLayoutCommands::PlaceMainWindow(const QRect& Stored) {
    switch (MainWindowPlacement(Stored.topLeft(), Stored.size(), WorkArea(), MonitorCount())) {
    case TMainPlacement::mpPrimaryOrigin:
        Main.Window().move(WorkArea().topLeft());
        break;
    case TMainPlacement::mpMaximized:
        Main.Window().move(Stored.topLeft());
        Main.Window().setWindowState((Main.Window().windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    case TMainPlacement::mpNormal:
        Main.Window().setWindowState(Main.Window().windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
        Main.Window().setGeometry(Stored);
        break;
    }
    // The window manager's frame is known once the window is on the screen:
    // then its title bar is kept inside the work area.
    QTimer::singleShot(kFrameSettleMs, &Main.Window(), [this] { KeepMainFrameOnScreen(); });
}

void TLayoutCommands::KeepMainFrameOnScreen() { ShiftFrameOnto(&Main.Window(), WorkArea()); }

TEditorContacts ShownEditorContacts(IContactEditors* Forms) {
    TEditorContacts shown;
    if (!Forms) return shown;
    // A new contact's -1 counts as none.
    shown.Person = Forms->EditorContactId(false).value_or(0);
    shown.Company = Forms->EditorContactId(true).value_or(0);
    return shown;
}

bool TLayoutCommands::IsStoredContact(qint64 Id, bool IsCompany) const {
    bool company = !IsCompany;
    return Lookups && Lookups->GetIsCompany(Id, company) && company == IsCompany;
}

// The window of a layout entry, opened through the factory; nullptr for the
// initials windows, for category panels this program cannot open and for
// an editor whose contact the book no longer holds.
QWidget* TLayoutCommands::OpenLayoutWindow(const QString& Name, const TEditorContacts& Shown) {
    IMainForms* factory = Main.FormFactory();
    if (!factory) return nullptr;
    if (Name == QLatin1String("FmNav")) return factory->ShowPeopleList(-2);
    if (Name == QLatin1String("FmNavCompany")) return factory->ShowCompaniesList(-2);
    if (Name == QLatin1String("FmPeople") || Name == QLatin1String("FmCompany")) {
        const bool company = Name == QLatin1String("FmCompany");
        const qint64 shown = company ? Shown.Company : Shown.Person;
        if (shown > 0 && !IsStoredContact(shown, company)) return nullptr;
        const qint64 id = shown > 0 ? shown : -1;
        if (company) factory->ShowCompany(id);
        else factory->ShowPerson(id);
        return factory->FindForm(company ? QStringLiteral("TFmCompany") : QStringLiteral("TFmPeople"));
    }
    const bool people = Name == QLatin1String("FmCategoryNavPeople");
    if (people || Name == QLatin1String("FmCategoryNavCompany")) {
        // The panels open through their own commands, once their windows are in.
        QAction* open = Action(people ? "A_CategoryNavPeople" : "A_CategoryNavCompany");
        if (open && open->isEnabled()) open->trigger();
        return factory->FindForm(people ? QStringLiteral("TFmCategoryNavPeople")
                                        : QStringLiteral("TFmCategoryNavCompany"));
    }
    return nullptr;
}

// The lists were opened keeping their (no) items: an open panel lists its
// remembered category again, and a list without one shows all its contacts.
void TLayoutCommands::RestoreCategories() {
    IMainForms* factory = Main.FormFactory();
    if (!factory) return;
    factory->RestorePeopleCategory();
    factory->RestoreCompaniesCategory();
}

bool TLayoutCommands::LoadLayout(const QString& Name, const TEditorContacts& Shown) {
    if (!BookOpen()) return false;
    return PlaceLayout(Profiles->GetLayoutProfile(Name), Shown, false);
}

bool TLayoutCommands::LoadLayoutText(const QString& Text, const TEditorContacts& Shown) {
    return PlaceLayout(Text, Shown, true);
}

bool TLayoutCommands::PlaceLayout(const QString& text, const TEditorContacts& Shown, bool FrontAsStored) {
    if (!BookOpen() || text.isEmpty()) return false;
    // A corrupt text is refused whole, before any window is touched.
    const TLayoutText layout = ParseLayoutText(text);
    PlaceMainWindow(layout.Main);

    Main.Window().setEnabled(false);
    Main.CloseOtherForms();
    auto progress = std::make_unique<TFmProgress>(&Main.Window());
    // Whatever way the load ends, the main window is usable again.
    const auto restore = qScopeGuard([&] {
        Main.Window().setEnabled(true);
        progress.reset();
    });
    progress->SetCaption(TranslateText(QStringLiteral("Loading ...")));
    progress->show();
    QCoreApplication::processEvents();

    QPointer<QWidget> personEditor;
    QPointer<QWidget> companyEditor;
    QList<QPointer<QWidget>> opened;   // front-most first, as stored
    int done = 0;
    for (const TLayoutWindow& entry : layout.Windows) {
        if (QWidget* frame = FrameOf(OpenLayoutWindow(entry.Name, Shown))) {
            opened << frame;
            frame->move(entry.Bounds.topLeft());
            frame->resize(entry.Bounds.size());
            if (entry.Name == QLatin1String("FmPeople")) personEditor = frame;
            if (entry.Name == QLatin1String("FmCompany")) companyEditor = frame;
        }
        progress->SetPosition(LayoutProgress(layout.LineCount, ++done));
    }
    RestoreCategories();
    if (StationSettings && StationSettings->ShowQv)
        if (QAction* view = Action("A_QuickView"); view && view->isEnabled()) view->trigger();
    if (StationSettings && StationSettings->ShowPv)
        if (QAction* photos = Action("A_ImageViewer"); photos && photos->isEnabled()) photos->trigger();
    Main.Window().setEnabled(true);
    progress.reset();

    // Each window opened in front of the ones before it: raised back to
    // front, they stand as they were stored, and the one in front is active
    // unless an editor comes before it.
    for (auto it = opened.crbegin(); it != opened.crend(); ++it)
        if (*it) (*it)->raise();
    QWidget* front = FrontAsStored || (!personEditor && !companyEditor) ? (opened.isEmpty() ? nullptr : opened.first().data())
                     : personEditor ? personEditor.data()
                                    : companyEditor.data();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(front)) Main.MdiArea()->setActiveSubWindow(sub);
    if (front) front->raise();
    // The windows were opened while the main window was disabled, which took
    // no focus: once the first show is over, the keyboard goes to the active one.
    QTimer::singleShot(0, &Main.Window(), [area = QPointer<QMdiArea>(Main.MdiArea())] {
        // The current one: while the main window is not active yet, none is "active".
        if (QMdiSubWindow* current = area ? area->currentSubWindow() : nullptr) FocusForm(current->widget());
    });
    return true;
}

void TLayoutCommands::ChooseLayout(bool ReadOnly, QString& Name) {
    if (IMainForms* factory = Main.FormFactory()) factory->ChooseLayoutName(Store().GetLayoutProfileNames(), ReadOnly, Name);
}

void TLayoutCommands::SaveLayoutExecute() { SaveLayout(CurrentLayoutName()); }

void TLayoutCommands::SaveLayoutAsExecute() {
    QString name;
    ChooseLayout(false, name);
    if (name.isEmpty()) return;
    SaveLayout(name);
    SetCurrentLayoutName(name);
}

void TLayoutCommands::DeleteLayoutExecute() {
    QString name;
    ChooseLayout(false, name);
    if (name.isEmpty()) return;
    Store().DeleteLayoutProfile(name);
    ShowMessageDlg(TranslateText(QStringLiteral("Layout %s is deleted.")).replace(QStringLiteral("%s"), QuotedValue(name)),
                   TMsgDlgType::mtInformation, mbOK);
    if (name == CurrentLayoutName())
        ShowMessageDlg(TranslateText(QStringLiteral(
                           "The deleted layout is the same as current layout. The layout might be recovered if you "
                           "have \"Save layout on eixt\" option. If you want to get rid of this layout, you may "
                           "select the other layout before closing the program.")),
                       TMsgDlgType::mtInformation, mbOK);
    FillLayoutsMenu();
}

void TLayoutCommands::LayoutMenuItemExecute(QAction* Item) {
    const QString name = Item->data().toString();
    // The editors are left first (their changes saved, or given up as the
    // user answers); the ones the layout opens show their contacts again.
    if (!Main.CanLeaveAllEditors()) return;
    LoadLayout(name, ShownEditorContacts(Main.FormFactory()));
    SetCurrentLayoutName(name);
}

void TLayoutCommands::FillLayoutsMenu() {
    QStringList names;
    if (BookOpen()) names = Profiles->GetLayoutProfileNames();
    for (QAction* item : LayoutsMenu->actions())
        if (!item->isSeparator() && item->property("Tag").toInt() == kLayoutMenuTag) item->deleteLater();
    LayoutsMenu->clear();
    for (const QString& name : names) {
        auto* item = new QAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")), &Main.Window());
        item->setProperty("Tag", kLayoutMenuTag);
        item->setData(name);
        connect(item, &QAction::triggered, this, [this, item] { Main.RunGuarded(item, [&] { LayoutMenuItemExecute(item); }); });
        LayoutsMenu->addAction(item);
    }
    LayoutsMenu->addSeparator();
    LayoutsMenu->addAction(Action("A_SaveLayout"));
    LayoutsMenu->addAction(Action("A_SaveLayoutAs"));
    LayoutsMenu->addAction(Action("A_DeleteLayout"));
    LayoutsMenu->addSeparator();
    LayoutsMenu->addAction(Action("A_LoadDemo"));
    LayoutsMenu->addSeparator();
    LayoutsMenu->addAction(Action("A_Pellmark"));
}
