/*
 * Makes, finds and shows the program's windows by the class name in their meta-object, so callers
 * need no window class of their own. An operation first gets its data part, then looks for an open
 * window of the class, and otherwise runs the creator registered for it; the new window goes into
 * the MDI area, into HostControl or stands alone. Modal dialogs are set up, run and deleted within
 * one call, with the relationship dialog as the one kept between calls. Creators have to be
 * registered and the data module set before operations that need them, since a missing part ends
 * in EAppError or a null window. StationSettings supplies sizes, colours and remembered categories
 * where it exists.
 */
#include "app/ComFormFactory.h"
#include "forms/FormHelpers.h"

#include "EditorDialogs.h"
#include "export/FormExportXml.h"
#include "launch/Launcher.h"
#include "launch/MapServices.h"

#include "main/FormAbout.h"
#include "import/FormBasicMapping.h"
#include "categories/FormCategoryNav.h"
#include "categories/FormDefineCategories.h"
#include "categories/FormTree.h"
#include "FormCompany.h"
#include "FormGetSections.h"
#include "lists/FormInitial.h"
#include "FormLabels.h"
#include "main/FormLayoutProfile.h"
#include "lists/FormNav.h"
#include "options/FormOptions.h"
#include "FormPeople.h"
#include "FormPredefined.h"
#include "RelationshipTabs.h"
#include "forms/IntfListAgent.h"
#include "main/LayoutCommands.h"
#include "app/QuickViewForms.h"
#include "options/FormBatchProcessing.h"
#include "import/FormSync.h"
#include "options/FormEmailLauncher.h"
#include "launch/EmailDm.h"
#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "xml/LabelsXml.h"
#include "xml/XMLAgent.h"
#include "base/XmlDom.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

#include "search/FormQuickSearch.h"
#include "search/FormBirthday.h"
#include "search/FormPeriod.h"
#include "search/FormSearchContacts.h"

namespace {

// CustomizeWindowHint switches off the default title bar buttons, so just the parts listed here
// appear: title, system menu and close button, without minimise or maximise.
constexpr auto kChildFlags = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                             Qt::CustomizeWindowHint;

// This name is the key for every lookup here. It comes from the meta-object, so a window class
// without its own Q_OBJECT would report its base class and not be found under its own name.
QString FormClassName(const QWidget* w) { return QString::fromLatin1(w->metaObject()->className()); }

// Accepts null, for windows that have no MDI frame. A hidden area or one with an empty viewport
// has no usable size yet, and fitting a frame into it would squeeze the frame to nothing.
bool ShownInItsArea(QMdiSubWindow* sub) {
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    return area && area->isVisible() && !area->viewport()->size().isEmpty();
}

// Ctrl+F4 opens the companies categories; the child frame's own menu keeps
// its other keys (Ctrl+W closes it), so the main window's key is not taken.
void LeaveMainWindowKeys(QMdiSubWindow* sub) {
    // The key is removed from the frame's actions, not the actions themselves. If both the frame's
    // menu and the main window held Ctrl+F4, Qt would see an ambiguous shortcut and trigger
    // neither.
    const QKeySequence taken(Qt::CTRL | Qt::Key_F4);
    QMenu* menu = sub->systemMenu();
    if (!menu) return;
    for (QAction* action : menu->actions()) {
        QList<QKeySequence> keys = action->shortcuts();
        // The list is written back just for an action that held the key; removeAll gives the
        // number of entries removed, so the other actions stay untouched.
        if (keys.removeAll(taken) > 0) action->setShortcuts(keys);
    }
}

} // namespace

// The result tells whether the page exists as a file, not whether it was displayed: with an empty
// open function an installed page still gives true. A missing page is reported to the user here,
// so callers need no message of their own.
bool OpenHelpPage(const QString& programDir, const QString& page, const std::function<void(const QString&)>& open) {
    const QString path = HelpPagePath(programDir, page);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowMessageDlg(TranslateText(QStringLiteral("The help page \"%1\" is not installed; it was looked for in "
                                                    "the folder \"%2\"."))
                           .arg(QuotedValue(page), QuotedValue(QDir::cleanPath(programDir + QStringLiteral("/Help")))),
                       TMsgDlgType::mtInformation, mbOK);
        return false;
    }
    if (open) open(path);
    return true;
}

void OpenHelpDocument(const QString& path) { Launcher().OpenFile(path); }

// The about box is the one window the factory registers itself; the others become available
// through RegisterForm. OpenDocument_ starts with the launcher and is what ShowHelpPage hands to
// OpenHelpPage.
TFormFactory::TFormFactory(IDataModule* Data, QObject* parent) : QObject(parent), Data_(Data) {
    RegisterForm<TFmAbout>();
    OpenDocument_ = OpenHelpDocument;
}

// Both pointers refer to the same object: Data_ is the interface most operations go through,
// DataModule_ keeps the concrete type for those that need more. Setting one without the other
// would let operations work on different address books.
void TFormFactory::SetDataModule(TGDm* DataModule) {
    DataModule_ = DataModule;
    Data_ = DataModule;
}

// Separates two cases for the callers. Null means that the window class is neither open nor
// registered, so there is nothing to show; a class that could be shown without a data module is an
// error and throws. The class is tested first, so an unregistered window does not complain about
// data.
IDataModule* TFormFactory::DataModuleFor(const QString& FormClass, const char* operation) {
    if (!FindForm(FormClass) && !IsFormAvailable(FormClass)) return nullptr;
    if (!Data_)
        throw EAppError(QStringLiteral("The form factory was given no data module: %1 cannot reach the address book.")
                            .arg(QString::fromLatin1(operation)));
    return Data_;
}

void TFormFactory::RefuseMissingPart(const char* operation) {
    throw EAppError(QStringLiteral("This edition's address book offers nothing for %1.").arg(QString::fromLatin1(operation)));
}

// Null means that the window class is not available, as in DataModuleFor. Callers test the tree
// before they make the window, so no category window comes into being without its data.
ICategoryTree* TFormFactory::CategoryTreeFor(const QString& FormClass, const char* operation) {
    IDataModule* dm = DataModuleFor(FormClass, operation);
    return dm ? Offered(dm->CategoryTrees(), operation) : nullptr;
}

// Windows inside a frame, dock or other parent are left to that parent. The QPointer entries turn
// null when a window was destroyed earlier, so a closed window is not deleted a second time.
TFormFactory::~TFormFactory() {
    // Windows without a parent belong to the program; they end with the factory.
    for (const QPointer<QWidget>& form : std::as_const(Forms_))
        if (form && !form->parentWidget()) delete form.data();
}

// A second registration under the same name replaces the first creator; windows already made stay
// as they are. The signal follows the insert, so a listener that asks for available forms already
// sees the new one.
void TFormFactory::RegisterForm(const QString& FormClass, TFormCreator Creator) {
    Creators_.insert(FormClass, std::move(Creator));
    emit FormsChanged();
}

// Receiver is the context of the connection: Qt drops it when Receiver is destroyed, so the
// callback may use Receiver without a check. The returned handle allows an earlier disconnect.
QMetaObject::Connection TFormFactory::WhenFormsChange(QObject* Receiver, std::function<void()> OnChanged) {
    return connect(this, &TFormFactory::FormsChanged, Receiver, std::move(OnChanged));
}

// Throws, so the return statements that follow a call to it are not reached; they satisfy the
// signatures of their methods. Callers of the factory see an EAppError naming the operation, not a
// false or null result.
void TFormFactory::NotAvailable(const char* operation) const {
    throw EAppError(QStringLiteral("The form factory has no window for %1: its window class is not registered.")
                        .arg(QString::fromLatin1(operation)));
}

// An area set explicitly wins. Otherwise the first top-level main window with an MDI area as its
// central widget supplies it, and without one the result is null, which makes ShowForm fall back
// to a separate window.
QMdiArea* TFormFactory::ChildArea() const {
    if (MdiArea_) return MdiArea_;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w))
            if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget())) return area;
    return nullptr;
}

QWidget* TFormFactory::FindForm(const QString& FormClass) {
    // Destroyed windows leave null entries behind. They have to go before the loop, because
    // FormClassName reads the meta-object through the pointer.
    Forms_.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget>& form : std::as_const(Forms_))
        if (FormClassName(form) == FormClass) return form;
    // Also finds top-level windows that were made without this factory, so a second one of the
    // class is not created. The comparison is exact: a derived class does not match its base.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (FormClassName(w) == FormClass) return w;
    return nullptr;
}

// Just makes and records the window; size, flags, translation and showing are up to the caller.
// Null means that no creator is registered or that the creator returned nothing.
QWidget* TFormFactory::CreateForm(const QString& FormClass) {
    const auto creator = Creators_.constFind(FormClass);
    if (creator == Creators_.constEnd()) return nullptr;
    QWidget* form = (*creator)();
    if (!form) return nullptr;
    // A name given by the window itself is kept. Otherwise the class name serves without its
    // leading T, so TFmNav becomes FmNav; a class name that starts with another letter is used
    // whole.
    if (form->objectName().isEmpty()) form->setObjectName(FormClass.mid(FormClass.startsWith(QLatin1Char('T')) ? 1 : 0));
    Forms_ << form;
    return form;
}

// QMdiSubWindow makes itself the parent of the widget it holds, so the direct parent is the frame
// when there is one. Docked and separate windows give null, and so does a null form.
QMdiSubWindow* TFormFactory::SubWindowOf(const QWidget* form) const {
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

// HostControl may be the parent or the grandparent, so a form still counts as docked when one
// container lies between the two.
bool TFormFactory::IsDocked(const QWidget* form) const {
    return form && HostControl && form->parentWidget() &&
           (form->parentWidget() == HostControl || form->parentWidget()->parentWidget() == HostControl);
}

// A new form goes to one of three places: a frame in the MDI area when Mdi is set and an area
// exists, HostControl when Mdi is off and a host exists, or a window of its own otherwise. A form
// already open stays where it is, whatever Mdi says, and is just restored and shown.
QWidget* TFormFactory::ShowForm(const QString& FormClass, bool Mdi) {
    QWidget* form = FindForm(FormClass);
    if (!form) {
        form = CreateForm(FormClass);
        if (!form) return nullptr;
        // Closing destroys the window, which clears its entry in Forms_. The next call then finds
        // none and makes a fresh one, so nobody may keep a plain pointer to it across a close.
        form->setAttribute(Qt::WA_DeleteOnClose);
        // Read before the form is placed, since a frame or layout gives it another size
        // afterwards. A docked form does not use this value; its host decides.
        const QSize size = ScaledFormSize(form->size(), ScreenPixelsPerInch(), false);
        QMdiArea* area = Mdi ? ChildArea() : nullptr;
        if (area) {
            QMdiSubWindow* sub = area->addSubWindow(form, Qt::SubWindow | kChildFlags);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            LeaveMainWindowKeys(sub);
            // Takes the larger value in each direction. With a hint of 300 x 200 and a scaled size
            // of 250 x 400 the frame becomes 300 x 400.
            sub->resize(sub->sizeHint().expandedTo(size));
            // A child that closes itself takes its frame along; deleteLater is
            // safe even while the frame itself is being destroyed.
            connect(form, &QObject::destroyed, sub, &QObject::deleteLater);
        } else if (!Mdi && HostControl) {
            // A dock widget manages its single content widget through setWidget. Any other host
            // needs a layout, or the form would not follow the host's size.
            if (auto* dock = qobject_cast<QDockWidget*>(HostControl.data())) {
                dock->setWidget(form);
            } else {
                QLayout* layout = HostControl->layout();
                // A layout the host already has is reused, because Qt refuses a second one on the
                // same widget. A new one gets no margins, so the form fills the host to its edges.
                if (!layout) {
                    layout = new QVBoxLayout(HostControl);
                    layout->setContentsMargins(0, 0, 0, 0);
                }
                // Qt::Widget clears the window flag; without it the form could remain a separate
                // window despite its new parent.
                form->setParent(HostControl, Qt::Widget);
                layout->addWidget(form);
            }
        } else {
            form->setWindowFlags(Qt::Window | kChildFlags);
            form->resize(size);
        }
        // Runs once for each window made here, after it was placed. A window found open was
        // translated when it was made and is not translated again by this call.
        TranslateForm(form);
    }
    // In the MDI area the frame carries window state, visibility and position, so the steps below
    // act on the frame; elsewhere the form is its own frame.
    QWidget* frame = SubWindowOf(form) ? static_cast<QWidget*>(SubWindowOf(form)) : form;
    // Has to be read before show(), after which the answer would be true in each case. It keeps a
    // frame the user has moved from being fitted into the area again.
    const bool placed = frame->isVisible();
    // Clears just these three bits and leaves the others. A minimised window comes back to normal
    // size, and a maximised or full-screen one is restored as well.
    frame->setWindowState(frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    frame->show();
    form->show();
    // The area places a new child where it finds room; it stays inside what can be seen.
    if (!placed && ShownInItsArea(SubWindowOf(form))) FitSubWindowIntoArea(SubWindowOf(form));
    return form;
}

// Inside the area, activation has to go through the QMdiArea, since activateWindow acts on the
// top-level window and would not choose among the children. Needs a non-null form.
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
    // True in MDI mode or without a host. A form docked in HostControl is part of another window,
    // and raising it would pull that whole window forward.
    if (!(!MdiMode && HostControl)) BringToFront(form);
    // Set here and not in ShowForm, so windows opened through ShowForm directly, such as the lists
    // by category or initial, do not change it.
    LastShownForm = form;
    return form;
}

void TFormFactory::CentreOnMainWindow(QWidget* dialog) const {
    const QMdiArea* area = ChildArea();
    const QWidget* main = area ? area->window() : nullptr;
    // Needs the dialog's final size, which is why CreateDialog resizes first. With the main
    // window's centre at (800, 500) and a dialog of 400 x 300, whose own centre is (199, 149), the
    // dialog moves to (601, 351). Without a main window its place is left to the window system.
    if (main) dialog->move(main->frameGeometry().center() - dialog->rect().center());
}

namespace {
// The size a form was made with, or, where it gave none, what its layout
// asks for: a widget never resized reports the toolkit's default 640 x 480.
QSize DesignedSize(const QWidget* form) {
    if (form->testAttribute(Qt::WA_Resized)) return form->size();
    // An invalid hint means that the widget has no layout to ask, and the current size is all
    // there is. A valid hint is still raised to the minimum size the form sets.
    const QSize hint = form->sizeHint();
    return hint.isValid() ? hint.expandedTo(form->minimumSize()) : form->size();
}
} // namespace

// An open instance is returned unchanged. A new one is sized, given its flags, centred and
// translated, but not shown. It has no delete-on-close attribute, so the caller owns it: most
// operations delete it after running it, and EditRelationship keeps it.
QWidget* TFormFactory::CreateDialog(const QString& FormClass) {
    QWidget* form = FindForm(FormClass);
    if (form) return form;
    form = CreateForm(FormClass);
    if (!form) return nullptr;
    form->resize(ScaledFormSize(DesignedSize(form), ScreenPixelsPerInch(), true));
    // A dialog's title bar has a close button only (no minimise or maximise button).
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);
    CentreOnMainWindow(form);
    TranslateForm(form);
    return form;
}

// For windows that get their data before they appear. A new one is neither shown, translated nor
// placed, so the caller does what it needs of that, as EmailLauncher does.
QWidget* TFormFactory::FindOrCreateHidden(const QString& FormClass) {
    QWidget* form = FindForm(FormClass);
    if (form) return form;
    form = CreateForm(FormClass);
    if (form) form->resize(ScaledFormSize(DesignedSize(form), ScreenPixelsPerInch(), false));
    return form;
}

// A cast across the class hierarchy from the widget to the interface, decided at run time. A null
// Form gives false.
bool TFormFactory::IsContactList(QWidget* Form) { return dynamic_cast<IContactList*>(Form) != nullptr; }

void TFormFactory::ShowAbout() {
    // The QPointer matters because exec runs its own event loop: should the dialog be destroyed
    // meanwhile, the pointer is null and the delete below does nothing. The other modal operations
    // here rely on the same pattern.
    QPointer<TFmAbout> about = CreateDialog<TFmAbout>();
    if (!about) return;
    PrepareAbout(*about);
    about->exec();
    delete about.data();
}

void TFormFactory::ShowHelpPage(const QString& Page) {
    OpenHelpPage(QCoreApplication::applicationDirPath(), Page, OpenDocument_);
}

// ---- Operations whose windows join the program with their own units.

template <class TEditor>
TEditor* TFormFactory::ShowEditor(qint64 Id, const char* operation) {
    auto* editor = ShowChildForm<TEditor>();
    if (!editor) {
        NotAvailable(operation);
        return nullptr;
    }
    // An editor that is already open may have a field in the middle of an edit. Taking the focus
    // away triggers that field's focus-out handling, and the processEvents after it lets queued
    // work finish, all before ShowContact loads another contact over it.
    if (QWidget* focused = editor->focusWidget()) focused->clearFocus();
    QCoreApplication::processEvents();
    // Set on each showing, for a reused editor too, because the factory's handlers may have been
    // replaced since. They come before ShowContact, so that loading the contact already finds
    // them.
    editor->SetFormFactory(this);
    editor->SetOnFieldActionChanged(OnFieldActionChanged);
    editor->SetOnMapAction(OnMapAction);
    editor->SetOnActionPluginMenu(OnActionPluginMenu);
    QCoreApplication::processEvents();
    editor->ShowContact(Id);
    // The editor shown takes the keys typed next (Alt+Del, Ctrl+S ...).
    if (!editor->isAncestorOf(QApplication::focusWidget())) editor->FocusNameBox();
    return editor;
}

TFmPeople* TFormFactory::ShowPerson(qint64 Id) { return ShowEditor<TFmPeople>(Id, "ShowPerson"); }
TFmCompany* TFormFactory::ShowCompany(qint64 Id) { return ShowEditor<TFmCompany>(Id, "ShowCompany"); }
// The factory takes ownership, and an earlier set of quick views is destroyed here. Until one is
// given, the quick view operations throw through NotAvailable, while ContactSaved simply does
// nothing.
void TFormFactory::SetQuickViewForms(std::unique_ptr<TQuickViewForms> Forms) { QuickViews_ = std::move(Forms); }
void TFormFactory::QuickViewContact(qint64 Id) {
    if (!QuickViews_) return NotAvailable("QuickViewContact");
    // Remembered for ContactSaved, which compares against it to decide whether the quick view
    // needs to be drawn again.
    QuickViewContactId = Id;
    QuickViews_->QuickViewContact(*this, Id, OnDoAction);
}
void TFormFactory::ContactSaved(qint64 Id) {
    // The test for a positive id keeps out contacts without a stored id. With contact 12 in the
    // quick view, saving 12 draws it again and saving 15 changes nothing.
    if (QuickViews_ && Id > 0 && Id == QuickViewContactId) QuickViews_->ShowContactAgain(*this, Id);
}
void TFormFactory::ShowQuickViewHtml(const QString& Html) {
    if (!QuickViews_) return NotAvailable("ShowQuickViewHtml");
    QuickViews_->ShowQuickViewHtml(*this, Html, OnDoAction);
}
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
void TFormFactory::ChooseLayoutName(const QStringList& Names, bool ReadOnly, QString& Name) {
    QPointer<TFmLayoutProfile> dialog = CreateDialog<TFmLayoutProfile>();
    if (!dialog) return NotAvailable("ChooseLayoutName");
    dialog->Execute(Names, ReadOnly, Name);
    delete dialog.data();
}

// ---- People and companies lists, initials windows

namespace {

// What every showing of a list does before it lists. A registered list asks
// for the module before its window is made, so that a factory without one
// makes none.
template <class T>
T* PreparedList(TFormFactory* factory, const std::function<QWidget*()>& show) {
    const char* operation = "the contacts lists";
    // The name comes from the same meta-object data that FormClassName reads, so it matches the
    // key used to find and create the window.
    IDataModule* dm = factory->DataModuleFor(QString::fromLatin1(T::staticMetaObject.className()), operation);
    // Both data parts are fetched before show() runs, so a refusal leaves no half-prepared window
    // on the screen.
    IContactLists* lists = dm ? TFormFactory::Offered(dm->ContactLists(), operation) : nullptr;
    IContactDeletion* deletion = dm ? TFormFactory::Offered(dm->ContactDeletion(), operation) : nullptr;
    auto* list = dm ? qobject_cast<T*>(show()) : nullptr;
    if (!list) return nullptr;
    // The setup is repeated for a list that was already open, which brings it up to date with the
    // current data module and the quick search setting. Without station settings the quick search
    // stays hidden.
    list->SetFormFactory(factory);
    list->SetDataSources(lists, deletion);
    list->SetQuickSearchVisible(StationSettings && StationSettings->QuickSearchName);
    return list;
}

template <class T>
T* PreparedInitials(TFormFactory* factory, const std::function<QWidget*()>& make) {
    const char* operation = "the initials";
    IDataModule* dm = factory->DataModuleFor(QString::fromLatin1(T::staticMetaObject.className()), operation);
    IContactLists* lists = dm ? TFormFactory::Offered(dm->ContactLists(), operation) : nullptr;
    // The window is made after the lists were obtained, in the same order as in PreparedList.
    // make() may also return an initials window that is already open; it is then given the current
    // lists again.
    auto* initials = dm ? qobject_cast<T*>(make()) : nullptr;
    if (!initials) return nullptr;
    initials->SetFormFactory(factory);
    initials->SetContactLists(lists);
    return initials;
}

} // namespace

TFmNav* TFormFactory::ShowPeopleList(qint64 CategoryId) {
    // A request with -1 turns into -2 when the list is already open. The test has to come before
    // PreparedList, which makes the window: afterwards FindForm would succeed in each case and -1
    // would never reach ListByCategory.
    if (CategoryId == -1 && FindForm<TFmNav>()) CategoryId = -2;
    TFmNav* list = PreparedList<TFmNav>(this, [&] { return ShowForm(QStringLiteral("TFmNav"), MdiMode); });
    if (list) list->ListByCategory(CategoryId);
    return list;
}

TFmNavCompany* TFormFactory::ShowCompaniesList(qint64 CategoryId) {
    if (CategoryId == -1 && FindForm<TFmNavCompany>()) CategoryId = -2;
    auto* list = PreparedList<TFmNavCompany>(this, [&] { return ShowForm(QStringLiteral("TFmNavCompany"), MdiMode); });
    if (list) list->ListByCategory(CategoryId);
    return list;
}

TFmNav* TFormFactory::ShowPeopleListByInitial(const QString& Initial) {
    TFmNav* list = PreparedList<TFmNav>(this, [&] { return ShowForm(QStringLiteral("TFmNav"), MdiMode); });
    if (list) list->ListByInitial(Initial);
    return list;
}

TFmNavCompany* TFormFactory::ShowCompaniesListByInitial(const QString& Initial) {
    auto* list = PreparedList<TFmNavCompany>(this, [&] { return ShowForm(QStringLiteral("TFmNavCompany"), MdiMode); });
    if (list) list->ListByInitial(Initial);
    return list;
}

TFmNav* TFormFactory::ShowPeopleListByCategories(const QStringList& CategoryIds) {
    TFmNav* list = PreparedList<TFmNav>(this, [&] { return ShowForm(QStringLiteral("TFmNav"), MdiMode); });
    if (list) list->ListByCategoryIds(CategoryIds);
    return list;
}

TFmNavCompany* TFormFactory::ShowCompaniesListByCategories(const QStringList& CategoryIds) {
    auto* list = PreparedList<TFmNavCompany>(this, [&] { return ShowForm(QStringLiteral("TFmNavCompany"), MdiMode); });
    if (list) list->ListByCategoryIds(CategoryIds);
    return list;
}

void TFormFactory::ShowPeopleListWithoutCategory() {
    // Uses ShowChildForm where the other list operations use ShowForm, so this list is also
    // brought to the front (unless docked) and becomes LastShownForm.
    if (auto* list = PreparedList<TFmNav>(this, [&] { return ShowChildForm(QStringLiteral("TFmNav")); }))
        list->ListWithoutCategory();
}

void TFormFactory::ShowCompaniesListWithoutCategory() {
    if (auto* list = PreparedList<TFmNavCompany>(this, [&] { return ShowChildForm(QStringLiteral("TFmNavCompany")); }))
        list->ListWithoutCategory();
}

TFmInitial* TFormFactory::CreatePeopleInitials() {
    // The initials window comes back hidden when it is new; showing or placing it is left to the
    // caller.
    return PreparedInitials<TFmInitial>(this, [&] { return FindOrCreateHidden(QStringLiteral("TFmInitial")); });
}

TFmInitialCompany* TFormFactory::CreateCompaniesInitials() {
    return PreparedInitials<TFmInitialCompany>(this,
                                               [&] { return FindOrCreateHidden(QStringLiteral("TFmInitialCompany")); });
}

bool TFormFactory::AddPeopleInitial(const QString& Initial) {
    // Acts on an open window and does not make one. False therefore also means that no initials
    // window is open. The refresh and update operations below likewise do nothing without their
    // window.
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

void TFormFactory::UpdatePeopleListItem(const QString& Text, bool IsNew, qint64 Id) {
    if (auto* list = FindForm<TFmNav>()) list->UpdateListItem(Text, IsNew, Id);
}

void TFormFactory::UpdateCompaniesListItem(const QString& Text, bool IsNew, qint64 Id) {
    if (auto* list = FindForm<TFmNavCompany>()) list->UpdateListItem(Text, IsNew, Id);
}

void TFormFactory::RemoveListItem(qint64 Id) {
    // The id alone does not tell whether it belongs to a person or a company, so both lists are
    // asked to drop it, as far as they are open.
    if (auto* list = FindForm<TFmNav>()) list->RemoveListItem(Id);
    if (auto* list = FindForm<TFmNavCompany>()) list->RemoveListItem(Id);
}

std::optional<qint64> TFormFactory::EditorContactId(bool IsCompany) {
    // The casts to the common base give both branches one type, and a null from FindForm stays
    // null. The result has three cases: no value when the editor is not open, -1 for a contact not
    // yet saved, otherwise the contact's id.
    const TFmPeopleBase* editor = IsCompany ? static_cast<TFmPeopleBase*>(FindForm<TFmCompany>())
                                            : static_cast<TFmPeopleBase*>(FindForm<TFmPeople>());
    if (!editor) return std::nullopt;
    return editor->GetIsNewContact() ? -1 : editor->GetContactId();
}

void TFormFactory::ContactLinksChanged(const QWidget* From, qint64 ContactA, qint64 ContactB) {
    // Reloads the links in the other editor when it shows one end of the changed link. If the
    // person editor showing 5 links it to 9 and passes itself as From, a company editor showing 9
    // reloads while the person editor is left alone. A new contact is skipped, as it has no stored
    // id to compare.
    for (TFmPeopleBase* editor : {static_cast<TFmPeopleBase*>(FindForm<TFmPeople>()),
                                  static_cast<TFmPeopleBase*>(FindForm<TFmCompany>())})
        if (editor && editor != From && !editor->GetIsNewContact() &&
            (editor->GetContactId() == ContactA || editor->GetContactId() == ContactB))
            editor->Links()->LoadAllLinks();
}

void TFormFactory::RefreshPeopleList() {
    if (auto* list = FindForm<TFmNav>()) list->ListByInitial(QString());
}

void TFormFactory::RefreshCompaniesList() {
    if (auto* list = FindForm<TFmNavCompany>()) list->ListByInitial(QString());
}

std::optional<QStringList> TFormFactory::GetSelectedPeopleIds() {
    // An empty list means that nothing is selected, while no value at all means that the list
    // window is not open. Callers have to keep the two apart.
    if (auto* list = FindForm<TFmNav>()) return list->SelectedIds();
    return {};
}

std::optional<QStringList> TFormFactory::GetSelectedCompaniesIds() {
    if (auto* list = FindForm<TFmNavCompany>()) return list->SelectedIds();
    return {};
}

// ---- Predefined data and templates

bool TFormFactory::EditPredefinedField(QString& FieldName, QString& FieldType, QString& FieldAction,
                                       bool& AutoComplete, bool& MultiLine) {
    QPointer<TFmPredefinedField> dialog = CreateDialog<TFmPredefinedField>();
    if (!dialog) {
        NotAvailable("EditPredefinedField");
        return false;
    }
    // The arguments are references: they carry the current values into the dialog and the edited
    // ones back. Read the result before the delete, as the other dialog operations do.
    const bool ok = dialog->Execute(FieldName, FieldType, FieldAction, AutoComplete, MultiLine);
    delete dialog.data();
    return ok;
}

TFmPredefined* TFormFactory::ShowPredefinedSections() {
    auto* form = ShowChildForm<TFmPredefined>();
    if (!form) NotAvailable("ShowPredefinedSections");
    return form;
}

void TFormFactory::ShowPredefinedFields() {
    auto* form = ShowChildForm<TFmPredefinedFields>();
    if (!form) {
        NotAvailable("ShowPredefinedFields");
        return;
    }
    form->SetFormFactory(this);
}

// One dialog serves both uses. Edit mode adds a save handler; otherwise the text returned by
// Execute is what counts. EditPredefinedLabels ignores that text, since its changes leave through
// the handler.
QString TFormFactory::RunLabels(bool EditMode) {
    QPointer<TFmLabels> dialog = CreateDialog<TFmLabels>();
    if (!dialog) {
        NotAvailable(EditMode ? "EditPredefinedLabels" : "SelectPredefinedLabels");
        return {};
    }
    dialog->setWindowTitle(TranslateText(EditMode ? QStringLiteral("Edit Predefined Labels")
                                                  : QStringLiteral("Select Predefined Labels as Field Names")));
    dialog->SetEditMode(EditMode);
    if (EditMode)
        dialog->SetOnSave([this](TFmLabels* labels) {
            // Data_ is read when the user saves, not when the handler is installed. Without a data
            // module the save does nothing.
            if (!Data_) return;
            QString xml;
            labels->CreateLabelsXml().SaveToXml(xml);
            try {
                Data_->LabelGroups().SaveLabelsProfile(xml);
            } catch (const Exception& e) {
                // Caught here so that the failure is shown to the user and does not travel up
                // through the dialog that called the handler.
                ReportFailure(e, QStringLiteral(" while saving the predefined labels."));
            }
        });
    // Becomes true once the stored profile yields a first group. If reading fails later, the
    // groups added so far stay and the example is not added; a missing, empty or unreadable
    // profile leaves it false.
    bool loaded = false;
    if (Data_ && Data_->LabelGroups().LabelsProfileExists()) {
        TXmlPredefinedLabels stored;
        try {
            stored.LoadFromXml(Data_->LabelGroups().GetLabelsProfile());
            QString name, text;
            if (stored.First()) {
                loaded = true;
                while (stored.Next(name, text)) dialog->AddGroup(name, text);
            }
        } catch (const EXmlError& e) {
            ReportFailure(e, QStringLiteral(" while reading the predefined labels."));
        }
    }
    // Gives the user a pattern to start from when nothing was stored: a group name and its labels,
    // one per line. It goes into the dialog alone and is stored just when the user saves.
    if (!loaded) dialog->AddGroup(QStringLiteral("Example"), QStringLiteral("Street\r\nCity\r\nState\r\nPhone"));
    const QString chosen = dialog->Execute();
    delete dialog.data();
    return chosen;
}

QString TFormFactory::SelectPredefinedLabels() { return RunLabels(false); }

void TFormFactory::EditPredefinedLabels() { RunLabels(true); }

// Mode is 0 for the CSV import template and 1 for the export and print templates. Caption is the
// untranslated text, looked up here. Execute works on the caller's document itself, so the changes
// are in Template when it returns.
bool TFormFactory::EditTemplateSections(TXmlDocument& Template, int Mode, const char* Caption) {
    QPointer<TFmGetSections> dialog = CreateDialog<TFmGetSections>();
    if (!dialog) {
        NotAvailable("EditTemplateSections");
        return false;
    }
    dialog->setWindowTitle(TranslateText(QString::fromUtf8(Caption)));
    const bool ok = dialog->Execute(Mode, Template);
    delete dialog.data();
    return ok;
}

// ---- The editor's dialogs

QWidget* TFormFactory::ImageViewer() {
    // An open viewer is returned as it is, so the place and size the user gave it are kept. The
    // stored geometry below is for a new viewer.
    if (QWidget* open = FindForm(QStringLiteral("TFmImage"))) return open;
    auto* viewer = qobject_cast<TFmImage*>(CreateForm(QStringLiteral("TFmImage")));
    if (!viewer) return nullptr;
    TranslateForm(viewer);
    // Both stored measures must be positive. A stored 600 x 0 is ignored, and the viewer keeps the
    // size it was made with.
    if (StationSettings && StationSettings->PvWidth > 0 && StationSettings->PvHeight > 0) {
        const QSize size(StationSettings->PvWidth, StationSettings->PvHeight);
        // Nothing stored yet (the place 0, 0): the window manager places the
        // viewer, beside what is open, as the first time it always was.
        if (StationSettings->PvLeft != 0 || StationSettings->PvTop != 0)
            viewer->setGeometry(QRect(QPoint(StationSettings->PvLeft, StationSettings->PvTop), size));
        else
            viewer->resize(size);
    }
    viewer->SetRememberPosition(true);
    KeepFrameOnScreenSoon(viewer);
    return viewer;
}

void TFormFactory::ShowImages(const QStringList& Files) {
    auto* viewer = qobject_cast<TFmImage*>(ImageViewer());
    if (!viewer) return NotAvailable("ShowImages");
    viewer->SetPhotos(Files);
}

void TFormFactory::ShowContactPhotos(qint64 Id) {
    auto* viewer = qobject_cast<TFmImage*>(ImageViewer());
    if (!viewer) return NotAvailable("ShowContactPhotos");
    viewer->SetPhotos(ContactPhotoFiles(Id));
}

QStringList TFormFactory::ContactPhotoFiles(qint64 ContactId) {
    QStringList photos;
    // No data module or no connection gives an empty list, not an error, so ShowContactPhotos can
    // still bring up a viewer without photos.
    if (CurrentDataModule() && CurrentDataModule()->Connected())
        CurrentDataModule()->Mailing().GetImageFieldValues(ContactId, photos);
    return photos;
}

QStringList TFormFactory::MailingSources(qint64 ContactId, int& SectionCount) {
    // Without a data module SectionCount is left untouched, so the caller has to give it a value
    // first; ChooseMailing starts it at 0.
    return CurrentDataModule() ? CurrentDataModule()->Mailing().GetMailingSources(ContactId, SectionCount) : QStringList();
}

void TFormFactory::EditRelationship(const QString& Name1, const QString& Name2, QString& Relationship,
                                    const QString& Initial) {
    // Set before anything can fail or be cancelled, so the caller does not mistake an old value
    // for a choice.
    Relationship = QStringLiteral("-1");
    // This dialog outlives the call, unlike the others. The stored names are read and filled in
    // when it is made, and later calls go straight to Execute.
    auto* dialog = qobject_cast<TFmRelationship*>(RelationshipDialog.data());
    if (!dialog) {
        dialog = CreateDialog<TFmRelationship>();
        if (!dialog) return NotAvailable("EditRelationship");
        RelationshipDialog = dialog;
        QStringList names;
        if (Data_ && Data_->Connection().Connected())
            for (const QString& stored : Data_->Relationships().RelationshipNames()) {
                const QString name = stored.trimmed();
                if (name.isEmpty()) continue;
                // Drops names that differ just in case or in surrounding blanks. From "Friend" and
                // " friend " the first one read, "Friend", is kept. The list is sorted afterwards,
                // so the reading order decides the spelling but not the position.
                const bool known = std::any_of(names.cbegin(), names.cend(), [&](const QString& n) {
                    return n.compare(name, Qt::CaseInsensitive) == 0;
                });
                if (!known) names << name;
            }
        names.sort(Qt::CaseInsensitive);
        dialog->BeginUpdate();
        for (const QString& name : std::as_const(names)) dialog->AddRelationship(name);
        dialog->EndUpdate();
    }
    dialog->Execute(Name1, Name2, Initial, Relationship);
}

bool TFormFactory::EditWideText(const QString& Caption, QString& Text, int CaretPosition) {
    QPointer<TFmWideMemo> dialog = CreateDialog<TFmWideMemo>();
    if (!dialog) {
        NotAvailable("EditWideText");
        return false;
    }
    const bool ok = dialog->Execute(Caption, Text, CaretPosition);
    delete dialog.data();
    return ok;
}

bool TFormFactory::EditCsvTemplateSections(TXmlDocument& Template) {
    return EditTemplateSections(Template, 0, "Edit sections of CSV import template");
}

bool TFormFactory::EditExportTemplateSections(TXmlDocument& Template) {
    return EditTemplateSections(Template, 1, "Edit sections of export template");
}

bool TFormFactory::EditPrintTemplateSections(TXmlDocument& Template) {
    return EditTemplateSections(Template, 1, "Edit sections of custom print template");
}

bool TFormFactory::EditBasicMapping(TBasicMappingTexts& Texts) {
    QPointer<TFmBasicMapping> dialog = CreateDialog<TFmBasicMapping>();
    if (!dialog) {
        NotAvailable("EditBasicMapping");
        return false;
    }
    const bool ok = dialog->Execute(Texts);
    delete dialog.data();
    return ok;
}

bool TFormFactory::EditPhoneNumber(QString& Prefix, QString& Number) {
    QPointer<TFmPhoneNumber> dialog = CreateDialog<TFmPhoneNumber>();
    if (!dialog) {
        NotAvailable("EditPhoneNumber");
        return false;
    }
    const bool ok = dialog->Execute(Prefix, Number);
    delete dialog.data();
    return ok;
}

void TFormFactory::ShowOneLineAddress() {
    QPointer<TFmOneLineAddress> dialog = CreateDialog<TFmOneLineAddress>();
    if (!dialog) return NotAvailable("ShowOneLineAddress");
    // The dialog gets a function instead of a text, so the address can be built again for each
    // order and separator the user tries.
    dialog->SetSingleLine([](bool reversed, const QString& separator) {
        return MapServices().GetSingleLineAddress(reversed, separator);
    });
    dialog->Execute();
    delete dialog.data();
}

bool TFormFactory::ChooseMailing(QString& Mailing, qint64& OrgId, qint64 ContactId) {
    QPointer<TFmChooseMailing> dialog = CreateDialog<TFmChooseMailing>();
    if (!dialog) {
        NotAvailable("ChooseMailing");
        return false;
    }
    int sectionCount = 0;
    const QStringList items = MailingSources(ContactId, sectionCount);
    // The old Mailing and OrgId are passed in here, before they are cleared below, so the dialog
    // can start from the present choice.
    dialog->LoadItems(items, Mailing, sectionCount, OrgId);
    int index = -1;
    const bool ok = dialog->Execute(index);
    delete dialog.data();
    // From here the outputs hold nothing but a new choice. After a cancel they are empty and 0 and
    // the result is false, so a caller that wants to keep the old values needs its own copy.
    Mailing.clear();
    OrgId = 0;
    // An entry that names no company by its id changes nothing.
    return ok && MailingFromChoice(items, sectionCount, index, Mailing, OrgId);
}

bool TFormFactory::ChooseXmlExportOptions(TXmlExportOptions& Options) {
    QPointer<TFmExportXml> dialog = CreateDialog<TFmExportXml>();
    if (!dialog) {
        NotAvailable("ChooseXmlExportOptions");
        return false;
    }
    const bool ok = dialog->exec() == QDialog::Accepted;
    // Copied after a cancel too, so the caller has to look at the result before it uses Options.
    // It must happen before the dialog is deleted.
    Options = dialog->Options();
    delete dialog.data();
    return ok;
}
// ---- Category editor, panels and assignment dialog

namespace {

int NavColor(bool IsCompany) {
    if (!StationSettings) return 0;
    return IsCompany ? StationSettings->CompaniesNavColor : StationSettings->PeopleNavColor;
}

} // namespace

int TFormFactory::EditCategories(bool IsCompany) {
    ICategoryTree* tree = CategoryTreeFor(QStringLiteral("TFmTree"), "EditCategories");
    // Without a tree no editor is made. Both cases end in the NotAvailable below, so the code
    // after it can rely on the two.
    QPointer<TFmTree> editor = tree ? CreateDialog<TFmTree>() : nullptr;
    if (!editor) {
        NotAvailable("EditCategories");
        return mrCancel;
    }
    editor->SetTreeColor(NavColor(IsCompany));
    editor->SetCategoryTree(tree, IsCompany);
    editor->Run();
    // The editor may be gone after Run, which gives control to the user; the QPointer is then null
    // and the outcome counts as cancelled.
    const int result = editor ? editor->RunResult() : mrCancel;
    delete editor.data();
    return result;
}

int TFormFactory::EditPeopleCategories() { return EditCategories(false); }
int TFormFactory::EditCompaniesCategories() { return EditCategories(true); }

// Shared frame of the category dialogs: colour and tree are set first, then Run drives the dialog
// while it exists. Run is called before this method returns, so the callers' lambdas may capture
// their arguments by reference and write results through them.
void TFormFactory::RunCategoryDialog(bool IsCompany, const std::function<void(TFmDefineCategories&)>& Run) {
    ICategoryTree* tree = CategoryTreeFor(QStringLiteral("TFmDefineCategories"), "TFmDefineCategories");
    QPointer<TFmDefineCategories> dialog = tree ? CreateDialog<TFmDefineCategories>() : nullptr;
    if (!dialog) {
        NotAvailable("TFmDefineCategories");
        return;
    }
    dialog->SetTreeColor(NavColor(IsCompany));
    dialog->SetCategoryTree(tree, IsCompany);
    Run(*dialog);
    delete dialog.data();
}

void TFormFactory::DefineContactCategories(bool IsCompany, QString& IdsText, qint64 Id) {
    RunCategoryDialog(IsCompany, [&](TFmDefineCategories& d) { d.DefineContactCategories(Id, IdsText); });
}

void TFormFactory::DefineCategoriesOfContacts(const QStringList& Ids, bool IsCompany) {
    RunCategoryDialog(IsCompany, [&](TFmDefineCategories& d) { d.DefineCategoriesOfContacts(Ids); });
}

bool TFormFactory::PickCategories(QStringList& Ids, QStringList& Names, bool IsCompany) {
    bool picked = false;
    RunCategoryDialog(IsCompany, [&](TFmDefineCategories& d) { picked = d.PickCategories(Ids, Names); });
    return picked;
}

template <class TPanel>
TPanel* TFormFactory::ShowCategoryPanel(bool IsCompany) {
    ICategoryTree* tree = CategoryTreeFor(QString::fromLatin1(TPanel::staticMetaObject.className()), "the category panels");
    auto* panel = tree ? ShowChildForm<TPanel>() : nullptr;
    if (!panel) return nullptr;
    // The order counts: the tree and the factory have to be in place when Run fills the panel, and
    // a node can be selected by id just after Run has made the nodes.
    panel->SetCategoryTree(tree, IsCompany);
    panel->SetFormFactory(this);
    panel->Run();
    if (StationSettings && StationSettings->CatEnabled)
        panel->SelectNodeById(IsCompany ? StationSettings->Cat2 : StationSettings->Cat1);
    return panel;
}

TFmCategoryNavPeople* TFormFactory::ShowPeopleCategories() { return ShowCategoryPanel<TFmCategoryNavPeople>(false); }

TFmCategoryNavCompany* TFormFactory::ShowCompaniesCategories() {
    return ShowCategoryPanel<TFmCategoryNavCompany>(true);
}

void TFormFactory::RefreshPeopleCategories() {
    if (auto* panel = FindForm<TFmCategoryNavPeople>()) panel->Run();
}

void TFormFactory::RefreshCompaniesCategories() {
    if (auto* panel = FindForm<TFmCategoryNavCompany>()) panel->Run();
}

template <class TPanel>
void TFormFactory::RestoreCategory(bool IsCompany) {
    // With an open panel and CatEnabled set, the remembered category is selected in the panel.
    // Otherwise an open list is shown with category 0 instead. With the company list open and no
    // panel, ShowCompaniesList(0) runs; with neither open nothing happens, so restoring does not
    // open a window.
    if (auto* panel = FindForm<TPanel>(); panel && StationSettings && StationSettings->CatEnabled) {
        panel->SelectCategory(IsCompany ? StationSettings->Cat2r : StationSettings->Cat1r,
                              IsCompany ? StationSettings->Cat2 : StationSettings->Cat1);
        return;
    }
    if (IsCompany && FindForm<TFmNavCompany>()) ShowCompaniesList(0);
    else if (!IsCompany && FindForm<TFmNav>()) ShowPeopleList(0);
}

void TFormFactory::RestorePeopleCategory() { RestoreCategory<TFmCategoryNavPeople>(false); }
void TFormFactory::RestoreCompaniesCategory() { RestoreCategory<TFmCategoryNavCompany>(true); }

TFmSearchContacts* TFormFactory::ShowSearch() {
    IDataModule* dm = DataModuleFor(QStringLiteral("TFmSearchContacts"), "ShowSearch");
    if (!dm) return nullptr;
    IContactSearches* searches = Offered(dm->ContactSearches(), "ShowSearch");
    IContactLists* lists = Offered(dm->ContactLists(), "ShowSearch");
    IContactDeletion* deletion = Offered(dm->ContactDeletion(), "ShowSearch");
    // Asked before ShowChildForm, which would make the window and hide the difference. A search
    // window already open keeps its data sources and thus whatever it is working with; a new one
    // gets them once.
    const bool shown = FindForm<TFmSearchContacts>() != nullptr;
    auto* search = ShowChildForm<TFmSearchContacts>();
    if (search && !shown) {
        search->SetDataSources(searches, lists, deletion);
        search->SetFormFactory(this);
    }
    return search;
}

TFmQuickSearch* TFormFactory::ShowQuickSearch(int Mode) {
    IDataModule* dm = DataModuleFor(QStringLiteral("TFmQuickSearch"), "ShowQuickSearch");
    IContactSearches* searches = dm ? Offered(dm->ContactSearches(), "ShowQuickSearch") : nullptr;
    IContactLists* lists = dm ? Offered(dm->ContactLists(), "ShowQuickSearch") : nullptr;
    auto* search = dm ? qobject_cast<TFmQuickSearch*>(FindOrCreateHidden(QStringLiteral("TFmQuickSearch"))) : nullptr;
    if (!search) return nullptr;
    search->SetFormFactory(this);
    search->SetDataSources(searches, lists);
    // Comes last because the search uses the sources set above. Unlike ShowSearch, the sources are
    // given again on each call, also to a window that was already there.
    search->StartSearch(Mode);
    return search;
}

bool TFormFactory::ChoosePeriod(QDate& DateFrom, QDate& DateTo) {
    QPointer<TFmPeriod> dialog = CreateDialog<TFmPeriod>();
    if (!dialog) {
        NotAvailable("ChoosePeriod");
        return false;
    }
    const bool ok = dialog->Execute(DateFrom, DateTo);
    delete dialog.data();
    return ok;
}

TFmBirthday* TFormFactory::ShowBirthdaySearch() {
    IDataModule* dm = DataModuleFor(QStringLiteral("TFmBirthday"), "ShowBirthdaySearch");
    IContactSearches* searches = dm ? Offered(dm->ContactSearches(), "ShowBirthdaySearch") : nullptr;
    IContactLists* lists = dm ? Offered(dm->ContactLists(), "ShowBirthdaySearch") : nullptr;
    auto* birthdays = dm ? ShowChildForm<TFmBirthday>() : nullptr;
    if (!birthdays) return nullptr;
    birthdays->SetFormFactory(this);
    birthdays->SetDataSources(searches, lists);
    return birthdays;
}

namespace {
// The birthday window shown, remembered and brought up before a search runs.
template <class TSearch>
int RunBirthdaySearch(TFormFactory& factory, TSearch search) {
    TFmBirthday* birthdays = factory.ShowBirthdaySearch();
    // Zero is also the result when no birthday window can be had, so callers cannot tell that case
    // from a search that returns 0.
    if (!birthdays) return 0;
    factory.SetBirthdayForm(birthdays);
    // Lets the new window paint itself before the search occupies the thread.
    QCoreApplication::processEvents();
    return search(*birthdays);
}
} // namespace

int TFormFactory::SearchBirthdaysByPeriod(const QString& PeriodName) {
    return RunBirthdaySearch(*this, [&](TFmBirthday& b) { return b.SearchByPeriod(PeriodName); });
}

int TFormFactory::SearchBirthdaysBetween(int Month1, int Day1, int Month2, int Day2) {
    return RunBirthdaySearch(*this, [&](TFmBirthday& b) { return b.SearchBetween(Month1, Day1, Month2, Day2); });
}

bool TFormFactory::SearchContactsByDate(const QString& FieldName, QDate DateFrom, QDate DateTo) {
    TFmSearchContacts* search = ShowSearch();
    // False covers both a search window that is not available and a search that reports false.
    return search && search->SearchByDate(FieldName, DateFrom, DateTo);
}

// ---- Options dialog

bool TFormFactory::ShowOptions() {
    // The unique_ptr deletes the dialog on each way out, also when Execute throws. This fits here
    // because nothing else is given ownership of it.
    const std::unique_ptr<TFmOptions> dialog(CreateDialog<TFmOptions>());
    if (!dialog) {
        NotAvailable("ShowOptions");
        return false;
    }
    if (Preferences_) dialog->SetPreferenceStore(Preferences_);
    if (Data_) dialog->SetMaintenance(Data_->BookMaintenance());
    // The concrete module can supply both section names and contact names. With just the interface
    // the section names are set and the contact name function is not. The lambdas hold the
    // module's pointer, which has to stay valid while the dialog runs.
    if (TGDm* dm = CurrentDataModule()) {
        dialog->SetPredefinedSectionNames([dm] { return dm->Predefined().GetPredefinedSectionNameList(); });
        dialog->SetContactNames([dm](qint64 id) { return dm->Lookups().GetContactName(id); });
    } else if (IDataModule* data = Data_) {
        dialog->SetPredefinedSectionNames([data] { return data->PredefinedData().PredefinedSectionNames(); });
    }
    return dialog->Execute();
}

TFmBatchProcessing* TFormFactory::ShowBatchProcessing() {
    auto* form = ShowChildForm<TFmBatchProcessing>();
    if (!form) {
        NotAvailable("ShowBatchProcessing");
        return nullptr;
    }
    form->SetFormFactory(this);
    // The window is opened even without a data module and then gets null in place of its batch
    // part.
    form->SetDataModule(Data_ ? Data_->BatchProcessing() : nullptr);
    return form;
}

void TFormFactory::ShowSyncTest() {
    QWidget* form = ShowForm(QStringLiteral("TFmSync"), MdiMode);
    if (!form) return NotAvailable("ShowSyncTest");
    // A window that already has its facade keeps it, with whatever state it holds. One opened
    // before a data module was set has none and is prepared the next time it is shown.
    if (auto* sync = qobject_cast<TFmSync*>(form); sync && !sync->HasFacade()) PrepareSyncWindow(*sync);
    BringToFront(form);
}

void TFormFactory::PrepareAbout(TFmAbout&) {}

void TFormFactory::PrepareSyncWindow(TFmSync& Window) {
    TGDm* dm = CurrentDataModule();
    if (!dm) return;
    // The window takes ownership of the facade, but the facade's write part, the change log writer
    // and the maintenance part all refer to dm, so the data module must outlive the window's use
    // of them.
    Window.SetFacade(std::make_unique<TSyncFacade>(dm->SyncWrites()));
    Window.SetChangeLogWriter([dm](const QString& file, const QDateTime& anchor) {
        TSyncFacade::SaveChangeLogToFile(dm->ChangeLog(), file, anchor);
    });
    Window.SetMaintenance(&dm->Maintenance());
}

// ---- E-mail launcher

namespace {

// The launcher window, made with the program's mail module and shown when missing.
TFmEmailLauncher* EmailLauncher(TFormFactory& factory) {
    auto* launcher = qobject_cast<TFmEmailLauncher*>(factory.FindForm(QStringLiteral("TFmEmailLauncher")));
    if (!launcher) {
        launcher = qobject_cast<TFmEmailLauncher*>(factory.FindOrCreateHidden(QStringLiteral("TFmEmailLauncher")));
        if (!launcher) return nullptr;
        // Set once, when the launcher is made, and before it is shown, so the window does not
        // appear without its mail module.
        launcher->SetMailData(MailData);
        TranslateForm(launcher);
    }
    launcher->show();
    return launcher;
}

}  // namespace

int TFormFactory::EmailLauncherAddTo(const QString& Address) {
    TFmEmailLauncher* launcher = EmailLauncher(*this);
    // A launcher that is not available gives -1 in place of an exception, here and in the two
    // operations below.
    return launcher ? launcher->AddTo(Address) : -1;
}

int TFormFactory::EmailLauncherAddCc(const QString& Address) {
    TFmEmailLauncher* launcher = EmailLauncher(*this);
    return launcher ? launcher->AddCc(Address) : -1;
}

int TFormFactory::EmailLauncherAddBcc(const QString& Address) {
    TFmEmailLauncher* launcher = EmailLauncher(*this);
    return launcher ? launcher->AddBcc(Address) : -1;
}

// ---- The operations that open a window

namespace {

// An empty template of the kind the root element names.
TXmlDocument NewTemplate(const char* Root) {
    TXmlDocument doc;
    doc.SetDocumentElement(doc.CreateElement(QString::fromLatin1(Root)));
    return doc;
}

} // namespace

// Pairs each operation with the window class it needs and a call with simple arguments such as
// empty texts, empty lists or the id -1. The class name lets a caller test whether the window is
// registered before it runs the call. The factory is a parameter of each call, so the table holds
// no pointer to this object.
QList<TFormOperation> TFormFactory::FormOperations() const {
    using F = TFormFactory;
    // Captured by value when the table is built. A table kept past midnight still searches for the
    // earlier day.
    const QDate today = QDate::currentDate();
    // clang-format off
    return {
        {"ShowPeopleList", "TFmNav", [](F& f) { f.ShowPeopleList(-1); }},
        {"ShowCompaniesList", "TFmNavCompany", [](F& f) { f.ShowCompaniesList(-1); }},
        {"ShowPeopleListByInitial", "TFmNav", [](F& f) { f.ShowPeopleListByInitial(QString()); }},
        {"ShowCompaniesListByInitial", "TFmNavCompany", [](F& f) { f.ShowCompaniesListByInitial(QString()); }},
        {"ShowPeopleListByCategories", "TFmNav", [](F& f) { f.ShowPeopleListByCategories({}); }},
        {"ShowCompaniesListByCategories", "TFmNavCompany", [](F& f) { f.ShowCompaniesListByCategories({}); }},
        {"ShowPeopleListWithoutCategory", "TFmNav", [](F& f) { f.ShowPeopleListWithoutCategory(); }},
        {"ShowCompaniesListWithoutCategory", "TFmNavCompany", [](F& f) { f.ShowCompaniesListWithoutCategory(); }},
        {"CreatePeopleInitials", "TFmInitial", [](F& f) { f.CreatePeopleInitials(); }},
        {"CreateCompaniesInitials", "TFmInitialCompany", [](F& f) { f.CreateCompaniesInitials(); }},
        {"ShowPerson", "TFmPeople", [](F& f) { f.ShowPerson(-1); }},
        {"ShowCompany", "TFmCompany", [](F& f) { f.ShowCompany(-1); }},
        {"ShowPredefinedSections", "TFmPredefined", [](F& f) { f.ShowPredefinedSections(); }},
        {"ShowPredefinedFields", "TFmPredefinedFields", [](F& f) { f.ShowPredefinedFields(); }},
        {"EditPredefinedField", "TFmPredefinedField", [](F& f) {
             // The results are written to these locals and dropped; the call is there to open the
             // dialog, not to use what was entered.
             QString name, type, action;
             bool autoComplete = false, multiLine = false;
             f.EditPredefinedField(name, type, action, autoComplete, multiLine);
         }},
        {"SelectPredefinedLabels", "TFmLabels", [](F& f) { f.SelectPredefinedLabels(); }},
        {"EditPredefinedLabels", "TFmLabels", [](F& f) { f.EditPredefinedLabels(); }},
        {"EditCsvTemplateSections", "TFmGetSections", [](F& f) {
             // The root element's name is what tells the template kinds apart; the document has no
             // sections yet.
             TXmlDocument doc = NewTemplate("VelmoraCSVImport");
             f.EditCsvTemplateSections(doc);
         }},
        {"EditExportTemplateSections", "TFmGetSections", [](F& f) {
             TXmlDocument doc = NewTemplate("VelmoraExport");
             f.EditExportTemplateSections(doc);
         }},
        {"EditPrintTemplateSections", "TFmGetSections", [](F& f) {
             TXmlDocument doc = NewTemplate("VelmoraCustomPrint");
             f.EditPrintTemplateSections(doc);
         }},
        {"EditBasicMapping", "TFmBasicMapping", [](F& f) {
             TBasicMappingTexts texts;
             f.EditBasicMapping(texts);
         }},
        {"ChooseLayoutName", "TFmLayoutProfile", [](F& f) {
             QString name;
             f.ChooseLayoutName({}, false, name);
         }},
        {"ShowOptions", "TFmOptions", [](F& f) { f.ShowOptions(); }},
        {"ShowBatchProcessing", "TFmBatchProcessing", [](F& f) { f.ShowBatchProcessing(); }},
        {"ShowAbout", "TFmAbout", [](F& f) { f.ShowAbout(); }},
        {"EditPeopleCategories", "TFmTree", [](F& f) { f.EditPeopleCategories(); }},
        {"EditCompaniesCategories", "TFmTree", [](F& f) { f.EditCompaniesCategories(); }},
        {"ShowPeopleCategories", "TFmCategoryNavPeople", [](F& f) { f.ShowPeopleCategories(); }},
        {"ShowCompaniesCategories", "TFmCategoryNavCompany", [](F& f) { f.ShowCompaniesCategories(); }},
        {"DefineContactCategories", "TFmDefineCategories", [](F& f) {
             QString ids;
             f.DefineContactCategories(false, ids, -1);
         }},
        // Of a contact that need not be there: none of its categories is ticked.
        {"DefineCategoriesOfContacts", "TFmDefineCategories", [](F& f) {
             f.DefineCategoriesOfContacts({QStringLiteral("1")}, true);
         }},
        {"PickCategories", "TFmDefineCategories", [](F& f) {
             QStringList ids, names;
             f.PickCategories(ids, names, false);
         }},
        {"ShowSearch", "TFmSearchContacts", [](F& f) { f.ShowSearch(); }},
        {"SearchContactsByDate", "TFmSearchContacts", [today](F& f) {
             // The same day as both ends makes the shortest period, a single day.
             f.SearchContactsByDate(QStringLiteral("Birthday"), today, today);
         }},
        {"ShowQuickSearch", "TFmQuickSearch", [](F& f) { f.ShowQuickSearch(0); }},
        {"ShowBirthdaySearch", "TFmBirthday", [](F& f) { f.ShowBirthdaySearch(); }},
        {"SearchBirthdaysByPeriod", "TFmBirthday", [](F& f) { f.SearchBirthdaysByPeriod(QStringLiteral("today")); }},
        {"SearchBirthdaysBetween", "TFmBirthday", [](F& f) { f.SearchBirthdaysBetween(1, 1, 12, 31); }},
        {"ChoosePeriod", "TFmPeriod", [](F& f) {
             QDate from, to;
             f.ChoosePeriod(from, to);
         }},
        {"ShowImport", "TFmImportFacade", [](F& f) { f.ShowImport(); }},
        {"ShowImportOptions", "TFmImportOptions", [](F& f) { f.ShowImportOptions(); }},
        {"ShowCsvImport", "TFmCSV", [](F& f) { f.ShowCsvImport(false); }},
        {"ShowCsvImportWithTemplate", "TFmCSV", [](F& f) {
             // Without station settings the template is looked for below the current directory,
             // which keeps the call usable before the settings exist.
             const QString folder = StationSettings ? StationSettings->WorkingDir : QDir::currentPath();
             f.ShowCsvImportWithTemplate(QStringLiteral("Import Google CSV"), folder + QStringLiteral("/templates/ImportGoogleCSV.xml"),
                                         false);
         }},
        {"ShowSyncTest", "TFmSync", [](F& f) { f.ShowSyncTest(); }},
        {"EditWideText", "TFmWideMemo", [](F& f) {
             QString text;
             f.EditWideText(QString(), text, 0);
         }},
        {"EditRelationship", "TFmRelationship", [](F& f) {
             QString relationship;
             f.EditRelationship(QStringLiteral("A"), QStringLiteral("B"), relationship, QString());
         }},
        {"EditPhoneNumber", "TFmPhoneNumber", [](F& f) {
             QString prefix, number;
             f.EditPhoneNumber(prefix, number);
         }},
        {"ShowOneLineAddress", "TFmOneLineAddress", [](F& f) { f.ShowOneLineAddress(); }},
        {"ChooseMailing", "TFmChooseMailing", [](F& f) {
             QString mailing;
             qint64 org = 0;
             f.ChooseMailing(mailing, org, 0);
         }},
        {"ChooseXmlExportOptions", "TFmExportXml", [](F& f) {
             TXmlExportOptions options;
             f.ChooseXmlExportOptions(options);
         }},
        {"ShowImages", "TFmImage", [](F& f) { f.ShowImages({}); }},
        {"ShowContactPhotos", "TFmImage", [](F& f) { f.ShowContactPhotos(0); }},
        {"ShowQuickViewHtml", "TFmQuickView", [](F& f) { f.ShowQuickViewHtml(QString()); }},
        {"QuickViewContact", "TFmQuickView", [](F& f) { f.QuickViewContact(0); }},
        {"ShowFloatingQuickView", "TFmQuickViewFloating", [](F& f) { f.ShowFloatingQuickView(0, 0, 0); }},
        {"ShowFloatingQuickViewOfNode", "TFmQuickViewFloating", [](F& f) {
             // The node belongs to this document, which therefore has to live until the call below
             // has returned.
             TXmlDocument doc = NewTemplate("Contacts");
             TXmlNode contact = doc.DocumentElement().AppendElement(QStringLiteral("Contact"));
             contact.SetAttribute(QStringLiteral("Name"), QStringLiteral("Ann Lee"));
             f.ShowFloatingQuickViewOfNode(contact, 0, 0);
         }},
        {"EmailLauncherAddTo", "TFmEmailLauncher", [](F& f) { f.EmailLauncherAddTo(QString()); }},
        {"EmailLauncherAddCc", "TFmEmailLauncher", [](F& f) { f.EmailLauncherAddCc(QString()); }},
        {"EmailLauncherAddBcc", "TFmEmailLauncher", [](F& f) { f.EmailLauncherAddBcc(QString()); }},
    };
    // clang-format on
}
