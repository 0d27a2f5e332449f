#pragma once
// The main window's commands on the e-mail addresses of the active contact
// list (people, companies, search or birthday results): a new message to the
// selected or listed contacts, their addresses added to the message open in
// Outlook or to the e-mail launcher window, their addresses or their text put
// on the clipboard. Also the launcher commands for the current field's address.
// TFmMain creates one; the automation object reads GetContactsEmails.
//
//   TEmailListCommands commands(main);
//   QGuiApplication::clipboard()->setText(commands.GetContactsEmails(true, QStringLiteral(";")));
//   main.findChild<QAction*>("A_AddCcAll")->trigger();   // every listed address to the launcher's CC page

#include <QObject>
#include <QString>
#include <QStringList>

class TEmailDm;
class IMainWindow;
class IMainForms;

class TEmailListCommands : public QObject {
    Q_OBJECT
public:
    explicit TEmailListCommands(IMainWindow& Main);

    // Names and addresses of the active list's selected (or all listed)
    // contacts that have one, in list order; the others are named in one
    // information message. False when no contact list is active or no
    // address was found.
    bool GetEmailsOfActiveList(QStringList& Names, QStringList& Emails, bool SelectedOnly);
    // Every entry "Name <address>" followed by Separator (the last one too);
    // empty when no contact list is active.
    QString GetContactsEmails(bool SelectedOnly, const QString& Separator);
    // A new message to the contacts, through the mail client of the preferences.
    void EmailContacts(bool Selected);
    // Each contact's address as a recipient of the message open in Outlook.
    void AddRecipientsToOutlook(bool Selected, bool (TEmailDm::*AddOperation)(const QString&, const QString&));
    // Each contact's "Name <address>" to a list of the e-mail launcher window.
    void AddRecipientsToLauncher(bool Selected, int (IMainForms::*AddOperation)(const QString&));
    // The plain text of the selected contacts on the clipboard.
    void CopySelectedInfoToClip();

private:
    QWidget* ActiveChild() const;
    void ConnectCommands();

    IMainWindow& Main;
};
