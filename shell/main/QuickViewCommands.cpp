/*
 * Carries out the quick-view command and the actions behind the links of the quick view. DoAction
 * stores the value in Main.CurrentActionValue and picks a branch by action name. Values for the
 * desktop go through RunFieldAction, which prefers an enabled command of the main window and
 * otherwise opens the value itself; contact and category links go to the forms factory, with
 * Lookups and Categories resolving them. TShowingContact keeps a flag in the station settings
 * raised while a linked contact is handed over.
 */
#include "main/QuickViewCommands.h"
#include "launch/Telephony.h"

#include "main/ActionCommands.h"
#include "main/IntfMainWindow.h"
#include "forms/IntfListAgent.h"
#include "launch/Launcher.h"
#include "launch/SkypeAgent.h"
#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "data/IntfCategoryTree.h"
#include "data/IntfContactLookups.h"
#include "settings/FieldVocabulary.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QUrl>

namespace {

// Accepts a whole decimal number only: 42 gives 42, while 12a or an empty text raises EAppError
// instead of passing on 0, which QuickViewContact would take as an id.
qint64 DecimalId(const QString& value) {
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    if (!ok) throw EAppError(QStringLiteral("'%1' is not a valid integer value").arg(QuotedValue(value)));
    return id;
}

// A guard on ShowingContact while a contact is handed to the quick view.
struct TShowingContact {
    // Optional because there may be no settings to hold the flag. When the guard goes out of
    // scope, also through an exception, the rollback restores the earlier value rather than plain
    // false, so nested guards work.
    std::optional<QScopedValueRollback<bool>> Flag;
    TShowingContact() {
        if (StationSettings) Flag.emplace(StationSettings->ShowingContact, true);
    }
};

} // namespace

QString FieldActionUri(const QString& ActionName, const QString& Value) {
    const QString value = Value.trimmed();
    if (value.isEmpty()) return {};
    if (ActionName == QLatin1String("email"))
        return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(value, "@"));
    if (ActionName == QLatin1String("phone")) return TelephoneUri(value);
    if (ActionName == QLatin1String("web")) {
        const QUrl url = QUrl::fromUserInput(value.contains(QStringLiteral("://")) ? value : QStringLiteral("http://") + value);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                               scheme != QLatin1String("ftp")))
            return {};
        return QString::fromLatin1(url.toEncoded());
    }
    return {};
}

TQuickViewCommands::TQuickViewCommands(IMainWindow& Main) : QObject(&Main.Window()), Main(Main) {
    // A_QuickView must already be a direct child of the main window when this object is made. The
    // lambdas write this->Main because the constructor's parameter hides the member.
    auto* view = Main.Window().findChild<QAction*>(QStringLiteral("A_QuickView"), Qt::FindDirectChildrenOnly);
    connect(view, &QAction::triggered, this, [this, view] { this->Main.RunGuarded(view, [this] { QuickViewExecute(); }); });
}

// An active contact list shows its own current entry. Without one, the factory is asked with id 0
// instead of a particular contact.
void TQuickViewCommands::QuickViewExecute() {
    IMainForms* factory = Main.FormFactory();
    if (!factory) return;
    QMdiSubWindow* active = Main.MdiArea()->activeSubWindow();
    QWidget* child = active ? active->widget() : nullptr;
    if (child && factory->IsContactList(child)) {
        if (auto* list = dynamic_cast<IContactList*>(child)) return list->QuickViewCurrent();
    }
    if (auto* own = dynamic_cast<IListForms*>(factory)) own->QuickViewContact(0);
}

// Value is used only on the fallback path. A triggered command takes its value from
// Main.CurrentActionValue, so the caller must set that first, as DoAction does.
void TQuickViewCommands::RunFieldAction(const char* ActionName, quint8 Action, const QString& Value) {
    // The window's own command, once it is in, acts on CurrentActionValue.
    if (auto* command = Main.Window().findChild<QAction*>(QString::fromLatin1(ActionName), Qt::FindDirectChildrenOnly);
        command && command->isEnabled()) {
        command->trigger();
        return;
    }
    switch (Action) {
    case FaPhone: PlaceTelephoneCall(Value); break;
    case FaEmail:
    case FaWeb: {
        const QString uri = FieldActionUri(Action == FaEmail ? QStringLiteral("email") : QStringLiteral("web"), Value);
        // An empty address is passed over silently for both kinds; only a web value that has text
        // but yields no URI brings up the warning.
        if (!uri.isEmpty()) Launcher().OpenUrl(uri);
        else if (Action == FaWeb && !Value.trimmed().isEmpty())
            ShowMessageDlg(TranslateText(QStringLiteral("This web address cannot be opened: ")) + QuotedValue(Value),
                           TMsgDlgType::mtWarning, mbOK);
        break;
    }
    case FaFile:
    case FaImage: OpenLinkedFile(Value); break;
    case FaSkype: {
        const QString target = SkypeCallTarget(Value, StationSettings ? StationSettings->SkypePhonePrefix : QString());
        if (!target.isEmpty()) SkypeAgent().PlaceCall(target);
        break;
    }
    default:
        break;
    }
}

void TQuickViewCommands::QuickViewByName(const QString& Value, bool Company) {
    if (!Lookups) return;
    const qint64 id = Company ? Lookups->FindCompanyIdByName(Value) : Lookups->FindPersonIdByName(Value);
    // A negative id is the look-up's sign for no match, so the user is told and the quick view
    // keeps what it shows.
    if (id < 0) {
        ShowMessageDlg(TranslateText(Company ? QStringLiteral("Could not find this organization in the database.")
                                             : QStringLiteral("Could not find this person in the database.")),
                       TMsgDlgType::mtInformation, mbOK);
        return;
    }
    TShowingContact showing;
    if (auto* factory = dynamic_cast<IListForms*>(Main.FormFactory())) factory->QuickViewContact(id);
}

void TQuickViewCommands::DoAction(const QString& ActionName, const QString& Value) {
    // Set before the switch, because a command triggered from RunFieldAction reads it at once.
    Main.CurrentActionValue = Value;
    IMainForms* factory = Main.FormFactory();
    switch (FieldActionByName(ActionName)) {
    case FaName: Main.SetCurrentName(Value); break;
    case FaEmail: RunFieldAction("A_Email", FaEmail, Value); break;
    case FaWeb: RunFieldAction("A_Web", FaWeb, Value); break;
    case FaFile: RunFieldAction("A_File", FaFile, Value); break;
    case FaImage: RunFieldAction("A_Image", FaImage, Value); break;
    case FaPhone: RunFieldAction("A_Phone", FaPhone, Value); break;
    case FaSkype: RunFieldAction("A_Skype", FaSkype, Value); break;
    case FaPerson: QuickViewByName(Value, false); break;
    case FaOrg: QuickViewByName(Value, true); break;
    case FaIdLink: {
        TShowingContact showing;
        const qint64 id = DecimalId(Value);
        if (auto* lists = dynamic_cast<IListForms*>(factory)) lists->QuickViewContact(id);
        break;
    }
    case FaIdEdit: {
        if (!factory || !Lookups) break;
        // The link's value is not used here: the contact to edit is the one the quick view
        // currently shows. An id of 0 or a failed look-up ends the action.
        const qint64 id = factory->GetQuickViewContactId();
        bool isCompany = false;
        if (id == 0 || !Lookups->GetIsCompany(id, isCompany)) break;
        if (isCompany) factory->ShowCompany(id);
        else factory->ShowPerson(id);
        break;
    }
    case FaCaLink: {
        // Converted before the factory and category checks, so a malformed value raises even when
        // neither is set. The look-up then fills isCompany, which decides between the companies
        // and the people list.
        const qint64 category = DecimalId(Value);
        bool isCompany = false;
        if (!factory || !Categories || !Categories->GetCategoryIsCompany(category, isCompany)) break;
        if (isCompany) factory->ShowCompaniesList(category);
        else factory->ShowPeopleList(category);
        break;
    }
    default:
        break;
    }
}
