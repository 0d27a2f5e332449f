/*
 * Collects the names and addresses of the contact list in the current MDI window and hands them to
 * the clipboard, the mail module or the launcher window. The constructor puts texts on the actions
 * it finds and connects them; a trigger goes through Main.RunGuarded to one of the public methods.
 * Those that need addresses get two parallel lists from GetEmailsOfActiveList and pair them by
 * index. Nothing is kept between commands: each one asks the window afresh. The mail module
 * belongs to ActionCommands, which has to exist by the time a mail command finds an address.
 */
#include "main/EmailListCommands.h"

#include "main/ActionCommands.h"
#include "launch/EmailDm.h"
#include "main/IntfMainWindow.h"
#include "forms/IntfListAgent.h"
#include "launch/MailDataMod.h"
#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>

namespace {

// Captions and hints of the list commands; the menus show them.
struct TCommandText {
    // Object name of the action, looked up among the main window's direct children.
    const char* Name;
    const char* Caption;
    // Serves as tool tip and status tip; with an empty one QAction falls back to its text for the
    // tool tip.
    const char* Hint;
};
// The names must equal the object names letter for letter, A_AddBccAl included, and the same
// spelling is used again in ConnectCommands. The ampersand in "Cop&y" makes the y its menu
// mnemonic.
const TCommandText kCommandTexts[] = {
    {"A_CopySelectedToClip", "Copy Addresses to Clipboard, separated by semicolon",
     "Copy email addresses of selected contacts in the people list, the companies list or the search results into "
     "clipboard"},
    {"A_CopyAllToClip", "Copy Listed Addresses to Clipboard, separated by semicolon",
     "Copy email addresses of all contacts in the people list, the companies list or the search results into "
     "clipboard"},
    {"A_CopySelectedToClipByComma", "Copy Addresses to Clipboard, separated by comma",
     "Copy email addresses of selected contacts in the people list, the companies list or the search results into "
     "clipboard"},
    {"A_CopyAllToClipByComma", "Copy Listed Addresses to Clipboard, separated by comma",
     "Copy email addresses of all contacts in the people list, the companies list or the search results into "
     "clipboard"},
    {"A_CopySelectedInfoToClip", "Cop&y Selected Contacts to Clipboard as Text",
     "Copy indented text of selected contacts in the people list, the companies list or the search results into "
     "clipboard"},
    {"A_AddToSelected", "To: (Selected)", "Add addresses of selected contacts to Email Launcher"},
    {"A_AddCcSelected", "CC: (Selected)", ""},
    {"A_AddBccSelected", "BCC: (Selected)", ""},
    {"A_AddToAll", "To: (All Listed)", "Add addresses of listed contacts to Email Launcher"},
    {"A_AddCcAll", "CC: (All Listed)", ""},
    {"A_AddBccAl", "BCC: (All Listed)", ""},
    {"A_AddTo", "To:", "Add highlighted address to Email Launcher"},
    {"A_AddCc", "CC:", ""},
    {"A_AddBcc", "BCC:", ""},
};

// The name Ann and the address a@b give "Ann <a@b>".
QString RecipientEntry(const QString& name, const QString& email) {
    return name + QStringLiteral(" <") + email + QLatin1Char('>');
}

}  // namespace

TEmailListCommands::TEmailListCommands(IMainWindow& Main) : QObject(&Main.Window()), Main(Main) { ConnectCommands(); }

// Sets the texts first, then connects. An action that is absent is skipped in both steps, so a
// window with fewer commands still works.
void TEmailListCommands::ConnectCommands() {
    for (const TCommandText& text : kCommandTexts) {
        QAction* action = Main.Window().findChild<QAction*>(QString::fromLatin1(text.Name), Qt::FindDirectChildrenOnly);
        if (!action) continue;
        action->setText(QString::fromUtf8(text.Caption));
        action->setToolTip(QString::fromUtf8(text.Hint));
        action->setStatusTip(QString::fromUtf8(text.Hint));
    }
    auto on = [this](const char* name, std::function<void()> fn) {
        QAction* action = Main.Window().findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        if (!action) return;
        action->setEnabled(true);
        // With this object as the context the connection ends when the object is destroyed, so the
        // lambda can't run on a dead one. The pointer to the action is kept so that RunGuarded
        // knows which command it runs.
        connect(action, &QAction::triggered, this, [this, action, fn] { Main.RunGuarded(action, fn); });
    };
    auto copy = [this](bool selected, const char* separator) {
        const QString text = GetContactsEmails(selected, QString::fromLatin1(separator));
        QGuiApplication::clipboard()->setText(text);
    };
    on("A_CopySelectedToClip", [copy] { copy(true, ";"); });
    on("A_CopyAllToClip", [copy] { copy(false, ";"); });
    on("A_CopySelectedToClipByComma", [copy] { copy(true, ","); });
    on("A_CopyAllToClipByComma", [copy] { copy(false, ","); });
    on("A_CopySelectedInfoToClip", [this] { CopySelectedInfoToClip(); });

    on("A_EmailSelected", [this] { EmailContacts(true); });
    on("A_EmailAll", [this] { EmailContacts(false); });
    // These six and the launcher commands below differ in two things alone: the scope (true for
    // selected, false for all listed) and the member function that takes each recipient.
    on("A_EmailToSelected", [this] { AddRecipientsToOutlook(true, &TEmailDm::AddTo); });
    on("A_EmailCCSelected", [this] { AddRecipientsToOutlook(true, &TEmailDm::AddCc); });
    on("A_EmailBccSelected", [this] { AddRecipientsToOutlook(true, &TEmailDm::AddBcc); });
    on("A_EmailToAll", [this] { AddRecipientsToOutlook(false, &TEmailDm::AddTo); });
    on("A_EmailCCAll", [this] { AddRecipientsToOutlook(false, &TEmailDm::AddCc); });
    on("A_EmailBccAll", [this] { AddRecipientsToOutlook(false, &TEmailDm::AddBcc); });

    on("A_AddToSelected", [this] { AddRecipientsToLauncher(true, &IMainForms::EmailLauncherAddTo); });
    on("A_AddCcSelected", [this] { AddRecipientsToLauncher(true, &IMainForms::EmailLauncherAddCc); });
    on("A_AddBccSelected", [this] { AddRecipientsToLauncher(true, &IMainForms::EmailLauncherAddBcc); });
    on("A_AddToAll", [this] { AddRecipientsToLauncher(false, &IMainForms::EmailLauncherAddTo); });
    on("A_AddCcAll", [this] { AddRecipientsToLauncher(false, &IMainForms::EmailLauncherAddCc); });
    on("A_AddBccAl", [this] { AddRecipientsToLauncher(false, &IMainForms::EmailLauncherAddBcc); });
    // The current field's address, passed as it is (also when empty).
    auto current = [this](int (IMainForms::*add)(const QString&)) {
        if (IMainForms* factory = Main.FormFactory()) (factory->*add)(Main.CurrentActionValue);
    };
    on("A_AddTo", [current] { current(&IMainForms::EmailLauncherAddTo); });
    on("A_AddCc", [current] { current(&IMainForms::EmailLauncherAddCc); });
    on("A_AddBcc", [current] { current(&IMainForms::EmailLauncherAddBcc); });
}

QWidget* TEmailListCommands::ActiveChild() const {
    // The current sub-window rather than the active one: QMdiArea reports no active sub-window
    // while the focus is outside it, but still knows the current one.
    QMdiSubWindow* active = Main.MdiArea()->currentSubWindow();
    QWidget* child = active ? active->widget() : nullptr;
    IMainForms* factory = Main.FormFactory();
    return child && factory && factory->IsContactList(child) ? child : nullptr;
}

bool TEmailListCommands::GetEmailsOfActiveList(QStringList& Names, QStringList& Emails, bool SelectedOnly) {
    // The cast of a null child gives null, so one test covers no window, no factory, a window that
    // is no contact list and a list without this interface.
    auto* list = dynamic_cast<IContactList*>(ActiveChild());
    if (!list) return false;
    QString withoutEmail;
    const bool found = list->GetEmails(withoutEmail, Names, Emails, SelectedOnly);
    // Said before the result goes back: in a mixed selection the user first reads who is left out,
    // then the command goes on with the others.
    if (!withoutEmail.isEmpty())
        ShowMessageDlg(TranslateText(QStringLiteral("The following contacts have no Email address: ")) + BoundedMessage(withoutEmail),
                       TMsgDlgType::mtInformation, mbOK);
    return found;
}

QString TEmailListCommands::GetContactsEmails(bool SelectedOnly, const QString& Separator) {
    QStringList names, emails;
    // The result needs no test: without a list both string lists stay empty, and so does the text.
    GetEmailsOfActiveList(names, emails, SelectedOnly);
    QString text;
    // Bounded by the shorter list, so an index is valid in both. Ann with a@b and Bob with c@d,
    // separated by ";", give "Ann <a@b>;Bob <c@d>;".
    for (qsizetype i = 0; i < names.size() && i < emails.size(); ++i)
        text += RecipientEntry(names[i], emails[i]) + Separator;
    return text;
}

void TEmailListCommands::EmailContacts(bool Selected) {
    QStringList names, emails;
    // Left before the mail module is asked for, as Mail() may have to make one.
    if (!GetEmailsOfActiveList(names, emails, Selected)) return;
    QStringList to;
    for (qsizetype i = 0; i < names.size() && i < emails.size(); ++i) to << RecipientEntry(names[i], emails[i]);
    TEmailDm& mail = Main.ActionCommands()->Mail();
    // The client is settled before SendMail, from the preference and the type now in use; without
    // station settings the module keeps the type it has.
    if (StationSettings)
        mail.SetEmailerType(EmailerTypeForPreference(StationSettings->EmailerTypeAsInt, TMailRecipients::ListContacts,
                                                     mail.EmailerType(), *StationSettings));
    mail.SendMail(to);
}

// AddOperation is the TEmailDm member for To, CC or BCC. It gets name and address apart, unlike
// the launcher, which takes one joined entry. The first false ends the loop, and the contacts
// after it are not tried.
void TEmailListCommands::AddRecipientsToOutlook(bool Selected,
                                                bool (TEmailDm::*AddOperation)(const QString&, const QString&)) {
    QStringList names, emails;
    if (!GetEmailsOfActiveList(names, emails, Selected)) return;
    TEmailDm& mail = Main.ActionCommands()->Mail();
    // Where nothing can be added, that is said once.
    for (qsizetype i = 0; i < names.size() && i < emails.size(); ++i)
        if (!(mail.*AddOperation)(names[i], emails[i])) return;
}

// Goes on whatever GetEmailsOfActiveList returns: with empty lists the loop runs zero times. The
// number each add returns is not used.
void TEmailListCommands::AddRecipientsToLauncher(bool Selected, int (IMainForms::*AddOperation)(const QString&)) {
    QStringList names, emails;
    GetEmailsOfActiveList(names, emails, Selected);
    IMainForms* factory = Main.FormFactory();
    if (!factory) return;
    for (qsizetype i = 0; i < names.size() && i < emails.size(); ++i)
        (factory->*AddOperation)(RecipientEntry(names[i], emails[i]));
}

void TEmailListCommands::CopySelectedInfoToClip() {
    auto* list = dynamic_cast<IContactList*>(ActiveChild());
    if (!list) return;
    try {
        const std::unique_ptr<QStringList> lines = list->ContactsAsText(true);
        // A null result leaves the clipboard as it was.
        if (!lines) return;
        QGuiApplication::clipboard()->setText(lines->join(QLatin1Char('\n')));
    } catch (const std::exception& e) {
        // The program's own exceptions carry their text as a QString; others have just what(),
        // read as UTF-8.
        const auto* own = dynamic_cast<const Exception*>(&e);
        ShowMessageDlg(own ? own->Message() : QString::fromUtf8(e.what()), TMsgDlgType::mtWarning, mbOK);
    }
}
