#include "main/ConvertCommands.h"

#include "forms/BusyCursor.h"
#include "main/ActionCommands.h"
#include "main/IntfMainWindow.h"
#include "FormPeopleBase.h"
#include "forms/IntfListAgent.h"
#include "base/Exceptions.h"
#include "base/Messages.h"
#include "data/IntfContactLookups.h"
#include "data/IntfContactConversion.h"
#include "db/IdList.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>
#include <optional>

namespace {

struct THint {
    const char* Action;
    const char* Hint;
};
const THint kHints[] = {
    {"A_ConvertToCompany", "Convert contacts in the People list to companies"},
    {"A_ConvertToPeople", "Convert contacts in the Companies list to people"},
    {"A_DefineMyself", "Select a person to be myself. This will be used  for relationship management."},
    {"A_ImageViewer", "Show photos if current shown contact contains any linked photo file"},
};

// Heads of submenus: enabled, so that their submenus open.
const char* const kSubmenuHeads[] = {"A_SubPrintContacts", "A_SubCustomPrint", "A_SubExportCSV"};

} // namespace

TConvertCommands::TConvertCommands(IMainWindow& Main) : QObject(&Main.Window()), Main(Main) {
    auto action = [&Main](const char* name) {
        return Main.Window().findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    auto on = [this](QAction* command, std::function<void()> fn) {
        connect(command, &QAction::triggered, this,
                [this, command, fn] { this->Main.RunGuarded(command, fn); });
    };
    for (const THint& hint : kHints) {
        QAction* command = action(hint.Action);
        command->setToolTip(QString::fromLatin1(hint.Hint));
        command->setStatusTip(command->toolTip());
    }
    // These need no window of their own.
    for (const char* name : {"A_ConvertToCompany", "A_ConvertToPeople", "A_DefineMyself", "A_FindName", "A_FindCName"})
        action(name)->setEnabled(true);
    for (const char* name : kSubmenuHeads)
        if (QAction* head = action(name)) head->setEnabled(true);
    on(action("A_ConvertToCompany"), [this] { ConvertExecute(true); });
    on(action("A_ConvertToPeople"), [this] { ConvertExecute(false); });
    on(action("A_DefineMyself"), [this] { DefineMyselfExecute(); });
    on(action("A_FindName"), [this] { FindNameExecute(false); });
    on(action("A_FindCName"), [this] { FindNameExecute(true); });
    on(action("A_ImageViewer"), [this] {
        if (this->Main.FormFactory()) this->Main.FormFactory()->ShowContactPhotos(-1);
    });

    // F9, placed in no menu.
    auto* dummy = new QAction(QStringLiteral("A_DummyAction"), &Main.Window());
    dummy->setObjectName(QStringLiteral("A_DummyAction"));
    dummy->setShortcut(QKeySequence(Qt::Key_F9));
    dummy->setShortcutContext(Qt::WindowShortcut);
    Main.Window().addAction(dummy);
    on(dummy, [this] { DummyActionExecute(); });
}

QWidget* TConvertCommands::ActiveChild() const {
    QMdiSubWindow* sub = Main.MdiArea()->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

void TConvertCommands::ConvertExecute(bool ToCompany) {
    IMainForms* factory = Main.FormFactory();
    QWidget* active = ActiveChild();
    // The people list is TFmNav itself: the companies list is a TFmNav too.
    const char* const listClass = ToCompany ? "TFmNav" : "TFmNavCompany";
    auto* list = dynamic_cast<IContactList*>(active);
    if (!factory || !Conversion || !list || qstrcmp(active->metaObject()->className(), listClass) != 0) {
        ShowMessageDlg(TranslateText(ToCompany ? QStringLiteral("Please make sure you have focus on a contact list of people.")
                                               : QStringLiteral("Please make sure you have focus on a contact list of companies.")),
                       TMsgDlgType::mtWarning, mbOK);
        return;
    }
    const QStringList ids = list->SelectedIds();
    if (ids.isEmpty()) return;
    const TIdList parsed = ParseIdList(ids);
    // The editor of the old kind on a contact about to change its kind is
    // left first: what is pending in it is saved while the contact is still
    // of that kind, or the user stays there and nothing is converted.
    auto* oldEditor = qobject_cast<TFmPeopleBase*>(
        factory->FindForm(ToCompany ? QStringLiteral("TFmPeople") : QStringLiteral("TFmCompany")));
    const std::optional<qint64> oldShown = factory->EditorContactId(!ToCompany);
    if (!oldEditor || !oldShown || !parsed.contains(*oldShown)) oldEditor = nullptr;
    if (oldEditor && !oldEditor->CanLeave()) return;
    bool converted = true;
    {
        TBusyCursor busy;
        try {
            Conversion->ConvertContacts(parsed, ToCompany);
        } catch (const Exception& e) {
            converted = false;
            ShowMessageDlg(FailureReport(e, QStringLiteral(" While converting contacts.")), TMsgDlgType::mtError, mbOK);
        }
    }
    // After a failure the contacts are still of their old kind: categories of
    // the new kind must not reach them, and their editors stay as they are.
    if (converted) {
        // No editor of the old kind shows a contact of the other kind; a single
        // converted contact opens in the editor of its new kind.
        if (oldEditor) {
            if (auto* frame = qobject_cast<QMdiSubWindow*>(oldEditor->parentWidget())) frame->close();
            else oldEditor->close();
        }
        if (parsed.size() == 1) {
            if (ToCompany) factory->ShowCompany(parsed.first());
            else factory->ShowPerson(parsed.first());
        }
        if (ShowMessageDlg(TranslateText(QStringLiteral("Do you want to create new category for converted records?")),
                           TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes) {
            if (ToCompany) {
                factory->EditCompaniesCategories();
                factory->RefreshCompaniesCategories();
            } else {
                factory->EditPeopleCategories();
                factory->RefreshPeopleCategories();
            }
        }
        if (auto* lists = dynamic_cast<IListForms*>(factory)) lists->DefineCategoriesOfContacts(ids, ToCompany);
    }
    factory->RefreshPeopleList();
    factory->RefreshCompaniesList();
    factory->RefreshPeopleInitials();
    factory->RefreshCompaniesInitials();
}

void TConvertCommands::DefineMyselfExecute() {
    QWidget* active = ActiveChild();
    IMainForms* factory = Main.FormFactory();
    if (factory && StationSettings && active && factory->IsContactList(active)) {
        auto* list = dynamic_cast<IContactList*>(active);
        const qint64 id = list ? list->CurrentId() : 0;
        // An empty list has no current contact: the own card stays as it is.
        if (id > 0) {
            StationSettings->MyselfId = id;
            return;
        }
    }
    ShowMessageDlg(TranslateText(QStringLiteral("You must select a contact from a contact list to define \"Myself\".")),
                   TMsgDlgType::mtInformation, mbOK);
}

void TConvertCommands::FindNameExecute(bool Company) {
    IMainForms* factory = Main.FormFactory();
    if (!factory || !Lookups) return;
    const QString name = Main.CurrentActionValue;
    const qint64 id = name.isEmpty() ? -1 : Company ? Lookups->FindCompanyIdByName(name) : Lookups->FindPersonIdByName(name);
    if (id < 0) {
        ShowMessageDlg(TranslateText(Company ? QStringLiteral("Could not find this organization in the database.")
                                             : QStringLiteral("Could not find this person in the database.")),
                       TMsgDlgType::mtInformation, mbOK);
        return;
    }
    if (Company) factory->ShowCompany(id);
    else factory->ShowPerson(id);
}

void TConvertCommands::DummyActionExecute() {
    if (!qobject_cast<TFmPeopleBase*>(ActiveChild())) return;
    if (TActionCommands* button = Main.ActionCommands()) button->RunButton();
}
