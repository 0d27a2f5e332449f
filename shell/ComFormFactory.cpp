/*
 * Makes, finds and shows the program's windows by class name. Creators registered under a name
 * build a form on demand; Forms_ holds guarded pointers to what they built, so a closed window
 * drops out and the next request builds a new one. ShowForm gives a new form its place: an MDI
 * frame, HostControl or a window of its own. ShowChildForm adds raising and LastShownForm to that,
 * while dialogs and hidden forms take shorter paths. The typed operations for editors, lists,
 * initials and quick views sit on top, and report null, false or nothing when their window or
 * helper is absent.
 */
#include "ComFormFactory.h"

#include "FormAbout.h"
#include "FormCompany.h"
#include "FormInitial.h"
#include "FormLayoutProfile.h"
#include "FormNav.h"
#include "FormPeople.h"
#include "IntfListAgent.h"
#include "QuickViewForms.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// CustomizeWindowHint switches off the platform's default decorations, so the window gets just the
// title, system menu and close button listed here, and no minimize or maximize button.
constexpr auto kChildFlags = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                             Qt::CustomizeWindowHint;

// Without a primary screen the result is 96, the density at which ScaledFormSize changes nothing.
int ScreenPixelsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

// The name comes from the meta-object, so a form class needs Q_OBJECT; without it the base class's
// name is reported and FindForm misses the form.
QString FormClassName(const QWidget* w) { return QString::fromLatin1(w->metaObject()->className()); }

} // namespace

// Replaces the texts in place, with the current text as the key for TranslateText. A second pass
// over the same form would look up texts already translated, which is why ShowForm and
// CreateDialog call this just after creating a form.
void TranslateForm(QWidget* form) {
    if (!form) return;
    form->setWindowTitle(TranslateText(form->windowTitle()));
    const auto widgets = form->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->toolTip().isEmpty()) w->setToolTip(TranslateText(w->toolTip()));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(TranslateText(b->text()));
        else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(TranslateText(l->text()));
        else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(TranslateText(g->title()));
        else if (auto* m = qobject_cast<QMenu*>(w)) m->setTitle(TranslateText(m->title()));
    }
    const auto actions = form->findChildren<QAction*>();
    for (QAction* a : actions) {
        a->setText(TranslateText(a->text()));
        // An action without a tooltip of its own reports one derived from its text. The comparison
        // therefore comes after setText: a tooltip equal to the new text needs no translation of
        // its own.
        if (!a->toolTip().isEmpty() && a->toolTip() != a->text()) a->setToolTip(TranslateText(a->toolTip()));
    }
}

// Scales a size designed at 96 dots per inch, rounding down. At 120, a 400 x 300 form becomes 500
// x 375; a dialog uses the factor 115 and becomes 479 x 359. At 96 the early return matters for
// dialogs, which would otherwise shrink by 91/96.
QSize ScaledFormSize(const QSize& designed, int ppi, bool dialog) {
    if (ppi == 96) return designed;
    const int factor = dialog ? ppi - 5 : ppi;
    return {factor * designed.width() / 96, factor * designed.height() / 96};
}

// Gives the full path of a page under the program's Help folder, or an empty string when the page
// is empty, absolute or leads out of that folder. With /opt/app, the page en\start.html gives
// /opt/app/Help/en/start.html, while ../x.html cleans to /opt/app/x.html and is refused. Whether
// the file exists is not checked.
QString HelpPagePath(const QString& programDir, const QString& page) {
    const QString helpDir = QDir::cleanPath(programDir + QStringLiteral("/Help"));
    if (page.isEmpty() || QDir::isAbsolutePath(page)) return {};
    const QString path = QDir::cleanPath(helpDir + QLatin1Char('/') + QString(page).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // The slash belongs to the comparison: without it ../Help2/a.html would pass, since
    // /opt/app/Help2 also begins with /opt/app/Help.
    if (!path.startsWith(helpDir + QLatin1Char('/'))) return {};
    return path;
}

TFormFactory::TFormFactory(QObject* parent) : QObject(parent) {
    RegisterForm<TFmAbout>();
    OpenDocument_ = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

// Forms inside an MDI frame or a host have a parent that deletes them, so they are skipped here;
// forms already closed read as null.
TFormFactory::~TFormFactory() {
    // Windows without a parent belong to the program; they end with the factory.
    for (const QPointer<QWidget>& form : std::as_const(Forms_))
        if (form && !form->parentWidget()) delete form.data();
}

// A second registration under the same name replaces the creator for later windows; forms already
// built stay as they are.
void TFormFactory::RegisterForm(const QString& FormClass, TFormCreator Creator) {
    Creators_.insert(FormClass, std::move(Creator));
    emit FormsChanged();
}

void TFormFactory::NotAvailable(const char* operation) const {
    qDebug() << "Form factory:" << operation << "has no window in this build";
}

// An area set in MdiArea_ wins; otherwise the first main window whose central widget is an MDI
// area supplies it. Null means that child windows have nowhere to go, and ShowForm then falls back
// to a top-level window.
QMdiArea* TFormFactory::ChildArea() const {
    if (MdiArea_) return MdiArea_;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w))
            if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget())) return area;
    return nullptr;
}

// Drops the entries of destroyed forms first, then looks among the factory's own forms, and last
// among all top-level widgets, so a window made elsewhere is found too. Names must match exactly:
// TFmNavCompany derives from TFmNav but is not returned for it.
QWidget* TFormFactory::FindForm(const QString& FormClass) {
    Forms_.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget>& form : std::as_const(Forms_))
        if (FormClassName(form) == FormClass) return form;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (FormClassName(w) == FormClass) return w;
    return nullptr;
}

// Null when the class has no creator or the creator yields nothing. The form comes back unsized
// and unshown; placing it is the caller's part.
QWidget* TFormFactory::CreateForm(const QString& FormClass) {
    const auto creator = Creators_.constFind(FormClass);
    if (creator == Creators_.constEnd()) return nullptr;
    QWidget* form = (*creator)();
    if (!form) return nullptr;
    // The default object name is the class name without its leading T: TFmNav becomes FmNav. A
    // name set by the form itself is kept.
    if (form->objectName().isEmpty()) form->setObjectName(FormClass.mid(FormClass.startsWith(QLatin1Char('T')) ? 1 : 0));
    Forms_ << form;
    return form;
}

QMdiSubWindow* TFormFactory::SubWindowOf(const QWidget* form) const {
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

// Looks two levels up, so a form counts as docked directly in HostControl or in one container
// within it, but no deeper.
bool TFormFactory::IsDocked(const QWidget* form) const {
    return form && HostControl && form->parentWidget() &&
           (form->parentWidget() == HostControl || form->parentWidget()->parentWidget() == HostControl);
}

// Mdi asks for a child window; with no MDI area the form becomes a top-level window, even if
// HostControl is set. Without Mdi, HostControl takes the form when there is one. Place, size and
// translation are settled at creation: an existing form stays where it is, whatever Mdi says now.
// Null when the form cannot be created.
QWidget* TFormFactory::ShowForm(const QString& FormClass, bool Mdi) {
    QWidget* form = FindForm(FormClass);
    if (!form) {
        form = CreateForm(FormClass);
        if (!form) return nullptr;
        // Closing destroys the form, which clears its pointer in Forms_ and lets the next call
        // build a new one.
        form->setAttribute(Qt::WA_DeleteOnClose);
        // Taken before the form gets a parent, because a frame or layout would change its size.
        const QSize size = ScaledFormSize(form->size(), ScreenPixelsPerInch(), false);
        QMdiArea* area = Mdi ? ChildArea() : nullptr;
        if (area) {
            QMdiSubWindow* sub = area->addSubWindow(form, Qt::SubWindow | kChildFlags);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            // The larger of the frame's own hint and the scaled size, for width and height
            // separately.
            sub->resize(sub->sizeHint().expandedTo(size));
            // A child that closes itself takes its frame along; deleteLater is
            // safe even while the frame itself is being destroyed.
            connect(form, &QObject::destroyed, sub, &QObject::deleteLater);
        } else if (!Mdi && HostControl) {
            // A dock widget has a slot for its single content widget and needs setWidget; any
            // other host takes the form through a layout.
            if (auto* dock = qobject_cast<QDockWidget*>(HostControl.data())) {
                dock->setWidget(form);
            } else {
                // The layout is made once, without margins; later forms docked in the same host
                // are added to it.
                QLayout* layout = HostControl->layout();
                if (!layout) {
                    layout = new QVBoxLayout(HostControl);
                    layout->setContentsMargins(0, 0, 0, 0);
                }
                // Qt::Widget clears the window flags so that the form is embedded. Changing the
                // parent or the flags hides a widget, hence the show() calls at the end.
                form->setParent(HostControl, Qt::Widget);
                layout->addWidget(form);
            }
        } else {
            form->setWindowFlags(Qt::Window | kChildFlags);
            form->resize(size);
        }
        TranslateForm(form);
    }
    // In an MDI area the window state belongs to the frame, so the frame is what gets restored
    // from minimized or maximized and shown before the form.
    QWidget* frame = SubWindowOf(form) ? static_cast<QWidget*>(SubWindowOf(form)) : form;
    frame->setWindowState(frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    frame->show();
    form->show();
    return form;
}

// Needs a non-null form. An MDI child is activated through its area, since activateWindow works on
// top-level windows.
void TFormFactory::BringToFront(QWidget* form) {
    if (QMdiSubWindow* sub = SubWindowOf(form)) {
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
        sub->raise();
        return;
    }
    form->raise();
    form->activateWindow();
}

QWidget* TFormFactory::ShowChildForm(const QString& FormClass) {
    QWidget* form = ShowForm(FormClass, MdiMode);
    if (!form) return nullptr;
    // Raising is skipped just for forms meant for HostControl, where activating would act on the
    // whole window around them.
    if (!(!MdiMode && HostControl)) BringToFront(form);
    LastShownForm = form;
    return form;
}

// Uses the dialog's current size, so it must follow the resize. With the main window's centre at
// (800, 500) and a 400 x 300 dialog, whose own centre is (199, 149), the dialog moves to (601,
// 351). Without an MDI area the position is left alone.
void TFormFactory::CentreOnMainWindow(QWidget* dialog) const {
    const QMdiArea* area = ChildArea();
    const QWidget* main = area ? area->window() : nullptr;
    if (main) dialog->move(main->frameGeometry().center() - dialog->rect().center());
}

// Returns the dialog unshown and without delete-on-close: the caller runs it and deletes it, as
// ShowAbout does. A dialog already open is returned as it stands, neither resized nor centred
// again.
QWidget* TFormFactory::CreateDialog(const QString& FormClass) {
    QWidget* form = FindForm(FormClass);
    if (form) return form;
    form = CreateForm(FormClass);
    if (!form) return nullptr;
    form->resize(ScaledFormSize(form->size(), ScreenPixelsPerInch(), true));
    form->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    CentreOnMainWindow(form);
    TranslateForm(form);
    return form;
}

// For windows that must exist before they are seen: a new one is sized but not shown.
QWidget* TFormFactory::FindOrCreateHidden(const QString& FormClass) {
    QWidget* form = FindForm(FormClass);
    if (form) return form;
    form = CreateForm(FormClass);
    if (form) form->resize(ScaledFormSize(form->size(), ScreenPixelsPerInch(), false));
    return form;
}

// IContactList is a plain interface beside QWidget, so this casts across the inheritance by
// dynamic_cast; a null Form gives false.
bool TFormFactory::IsContactList(QWidget* Form) { return dynamic_cast<IContactList*>(Form) != nullptr; }

void TFormFactory::ShowAbout() {
    // exec() runs an event loop in which the dialog can be destroyed; the guarded pointer is then
    // null and the delete below does nothing.
    QPointer<TFmAbout> about = CreateDialog<TFmAbout>();
    if (!about) return;
    about->exec();
    delete about.data();
}

void TFormFactory::ShowHelpPage(const QString& Page) {
    const QString path = HelpPagePath(QCoreApplication::applicationDirPath(), Page);
    if (path.isEmpty() || !OpenDocument_) return;
    OpenDocument_(path);
}

// ---- Operations whose windows join the program with their own units.

template <class TEditor>
TEditor* TFormFactory::ShowEditor(qint64 Id, const char* operation) {
    auto* editor = ShowChildForm<TEditor>();
    if (!editor) {
        NotAvailable(operation);
        return nullptr;
    }
    // The editor may already be open on another contact. Taking the focus away gives its field the
    // focus-out event, and processEvents delivers what that queued, before ShowContact replaces
    // the contents.
    if (QWidget* focused = editor->focusWidget()) focused->clearFocus();
    QCoreApplication::processEvents();
    // The factory and the callbacks go in before ShowContact, so they are in place while the
    // contact loads.
    editor->SetFormFactory(this);
    editor->SetOnFieldActionChanged(OnFieldActionChanged);
    editor->SetOnMapAction(OnMapAction);
    editor->SetOnActionPluginMenu(OnActionPluginMenu);
    QCoreApplication::processEvents();
    editor->ShowContact(Id);
    return editor;
}

TFmPeople* TFormFactory::ShowPerson(qint64 Id) { return ShowEditor<TFmPeople>(Id, "ShowPerson"); }
TFmCompany* TFormFactory::ShowCompany(qint64 Id) { return ShowEditor<TFmCompany>(Id, "ShowCompany"); }
void TFormFactory::DefineContactCategories(bool, QString&, qint64) { NotAvailable("DefineContactCategories"); }
void TFormFactory::DefineCategoriesOfContacts(const QStringList&, bool) { NotAvailable("DefineCategoriesOfContacts"); }
void TFormFactory::ShowImages(const QStringList&) { NotAvailable("ShowImages"); }
// Takes ownership and destroys any earlier set. Until this is called, the quick-view operations
// log a line and return, with null where a window is expected.
void TFormFactory::SetQuickViewForms(std::unique_ptr<TQuickViewForms> Forms) { QuickViews_ = std::move(Forms); }
void TFormFactory::QuickViewContact(qint64 Id) {
    if (!QuickViews_) return NotAvailable("QuickViewContact");
    // Stored before the view is asked to show, so code that runs during the call sees the new id.
    QuickViewContactId = Id;
    QuickViews_->QuickViewContact(*this, Id, OnDoAction);
}
void TFormFactory::ShowQuickViewHtml(const QString& Html) {
    if (!QuickViews_) return NotAvailable("ShowQuickViewHtml");
    QuickViews_->ShowQuickViewHtml(*this, Html, OnDoAction);
}
// Html keeps its contents when no quick views are set.
void TFormFactory::GetContactHtml(QString& Html, qint64 Id) {
    if (!QuickViews_) return NotAvailable("GetContactHtml");
    QuickViews_->GetContactHtml(Html, Id);
}
QObject* TFormFactory::ShowFloatingQuickView(int Left, int Top, qint64 Id) {
    if (!QuickViews_) {
        NotAvailable("ShowFloatingQuickView");
        return nullptr;
    }
    return QuickViews_->ShowFloatingQuickView(Left, Top, Id);
}
QObject* TFormFactory::ShowFloatingQuickViewOfNode(const TXmlNode& ContactNode, int Left, int Top) {
    if (!QuickViews_) {
        NotAvailable("ShowFloatingQuickViewOfNode");
        return nullptr;
    }
    return QuickViews_->ShowFloatingQuickViewOfNode(ContactNode, Left, Top);
}
// Name is left as it was when the dialog has no creator; otherwise Execute has it by reference.
// The guarded pointer serves as in ShowAbout.
void TFormFactory::ChooseLayoutName(const QStringList& Names, bool ReadOnly, QString& Name) {
    QPointer<TFmLayoutProfile> dialog = CreateDialog<TFmLayoutProfile>();
    if (!dialog) return NotAvailable("ChooseLayoutName");
    dialog->Execute(Names, ReadOnly, Name);
    delete dialog.data();
}
// Without the question, an import stops rather than guess.
int TFormFactory::ShowImportOptions() { NotAvailable("ShowImportOptions"); return mrCancel; }

// ---- People and companies lists, initials windows

namespace {

// What every showing of a list does before it lists.
template <class T>
T* PreparedList(IListForms* factory, QWidget* form) {
    // The cast also takes null, so a list that could not be shown passes through as null and
    // callers test just the result. Without StationSettings the quick search is hidden.
    auto* list = qobject_cast<T*>(form);
    if (!list) return nullptr;
    list->SetFormFactory(factory);
    list->SetQuickSearchVisible(StationSettings && StationSettings->QuickSearchName);
    return list;
}

template <class T>
T* PreparedInitials(IListForms* factory, QWidget* form) {
    auto* initials = qobject_cast<T*>(form);
    if (initials) initials->SetFormFactory(factory);
    return initials;
}

} // namespace

// -1 fills a new list but leaves an open one alone: it turns into -2, which keeps the items. Pass
// 0 to list everything again. The check has to precede ShowForm, which would create the window and
// make it always look open.
TFmNav* TFormFactory::ShowPeopleList(qint64 CategoryId) {
    if (CategoryId == -1 && FindForm<TFmNav>()) CategoryId = -2;
    TFmNav* list = PreparedList<TFmNav>(this, ShowForm(QStringLiteral("TFmNav"), MdiMode));
    if (list) list->ListByCategory(CategoryId);
    return list;
}

// Follows the same -1 and -2 rule, judged by the companies window alone.
TFmNavCompany* TFormFactory::ShowCompaniesList(qint64 CategoryId) {
    if (CategoryId == -1 && FindForm<TFmNavCompany>()) CategoryId = -2;
    auto* list = PreparedList<TFmNavCompany>(this, ShowForm(QStringLiteral("TFmNavCompany"), MdiMode));
    if (list) list->ListByCategory(CategoryId);
    return list;
}

// Goes through ShowForm, so the list is shown without the raising and the LastShownForm update
// that ShowChildForm adds. An empty Initial lists all people.
TFmNav* TFormFactory::ShowPeopleListByInitial(const QString& Initial) {
    TFmNav* list = PreparedList<TFmNav>(this, ShowForm(QStringLiteral("TFmNav"), MdiMode));
    if (list) list->ListByInitial(Initial);
    return list;
}

TFmNavCompany* TFormFactory::ShowCompaniesListByInitial(const QString& Initial) {
    auto* list = PreparedList<TFmNavCompany>(this, ShowForm(QStringLiteral("TFmNavCompany"), MdiMode));
    if (list) list->ListByInitial(Initial);
    return list;
}

TFmNav* TFormFactory::ShowPeopleListByCategories(const QStringList& CategoryIds) {
    TFmNav* list = PreparedList<TFmNav>(this, ShowForm(QStringLiteral("TFmNav"), MdiMode));
    if (list) list->ListByCategoryIds(CategoryIds);
    return list;
}

TFmNavCompany* TFormFactory::ShowCompaniesListByCategories(const QStringList& CategoryIds) {
    auto* list = PreparedList<TFmNavCompany>(this, ShowForm(QStringLiteral("TFmNavCompany"), MdiMode));
    if (list) list->ListByCategoryIds(CategoryIds);
    return list;
}

// Unlike the other list operations this uses ShowChildForm, so the window also becomes
// LastShownForm and, unless meant for HostControl, comes to the front.
void TFormFactory::ShowPeopleListWithoutCategory() {
    if (auto* list = PreparedList<TFmNav>(this, ShowChildForm(QStringLiteral("TFmNav")))) list->ListWithoutCategory();
}

void TFormFactory::ShowCompaniesListWithoutCategory() {
    if (auto* list = PreparedList<TFmNavCompany>(this, ShowChildForm(QStringLiteral("TFmNavCompany"))))
        list->ListWithoutCategory();
}

TFmInitial* TFormFactory::CreatePeopleInitials() {
    return PreparedInitials<TFmInitial>(this, FindOrCreateHidden(QStringLiteral("TFmInitial")));
}

TFmInitialCompany* TFormFactory::CreateCompaniesInitials() {
    return PreparedInitials<TFmInitialCompany>(this, FindOrCreateHidden(QStringLiteral("TFmInitialCompany")));
}

// False also when no initials window exists; none is created for the purpose. A window still
// hidden since CreatePeopleInitials counts as existing.
bool TFormFactory::AddPeopleInitial(const QString& Initial) {
    TFmInitial* initials = FindForm<TFmInitial>();
    return initials && initials->AddInitial(Initial);
}

void TFormFactory::AddCompaniesInitial(const QString& Initial) {
    if (auto* initials = FindForm<TFmInitialCompany>()) initials->AddInitial(Initial);
}

void TFormFactory::RefreshPeopleInitials() {
    if (auto* initials = FindForm<TFmInitial>()) initials->RefreshInitials();
}

void TFormFactory::RefreshCompaniesInitials() {
    if (auto* initials = FindForm<TFmInitialCompany>()) initials->RefreshInitials();
}

// Updates a list that is already there and does nothing otherwise; a list opened later reads its
// rows afresh.
void TFormFactory::UpdatePeopleListItem(const QString& Text, bool IsNew, qint64 Id) {
    if (auto* list = FindForm<TFmNav>()) list->UpdateListItem(Text, IsNew, Id);
}

void TFormFactory::UpdateCompaniesListItem(const QString& Text, bool IsNew, qint64 Id) {
    if (auto* list = FindForm<TFmNavCompany>()) list->UpdateListItem(Text, IsNew, Id);
}

// The empty initial lists everyone, so a list narrowed to a category or an initial shows all
// people after this.
void TFormFactory::RefreshPeopleList() {
    if (auto* list = FindForm<TFmNav>()) list->ListByInitial(QString());
}

void TFormFactory::RefreshCompaniesList() {
    if (auto* list = FindForm<TFmNavCompany>()) list->ListByInitial(QString());
}

// No value means there is no list window, which callers can tell apart from an open list with
// nothing selected.
std::optional<QStringList> TFormFactory::GetSelectedPeopleIds() {
    if (auto* list = FindForm<TFmNav>()) return list->SelectedIds();
    return {};
}

std::optional<QStringList> TFormFactory::GetSelectedCompaniesIds() {
    if (auto* list = FindForm<TFmNavCompany>()) return list->SelectedIds();
    return {};
}
