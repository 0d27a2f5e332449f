#pragma once
// Starting a new e-mail message to contacts in the user's mail program. The
// emailer type, set before every send, chooses the way: 1 and 4 the desktop's
// mail program through xdg-email (watched: its failures are shown when it
// ends, the windows take input meanwhile), 2 Outlook's
// automation model (not available on this platform: reported through
// OnWriteLog), 5 a "mailto:" URI opened by the desktop. Thunderbird is started
// directly with "-compose" by the e-mail launcher window. Recipients are texts
// such as "Name <address>" or a bare address; every value reaches the mail
// program as one argument or percent-encoded inside one URI (RFC 6068).
//
//   mail.SetEmailerType(EmailerTypeForPreference(StationSettings->EmailerTypeAsInt,
//                                                TMailRecipients::Single, mail.EmailerType(), *StationSettings));
//   mail.SendMail({QStringLiteral("Ann Lee<ann@example.org>")});
//   // the launcher window's buttons:
//   mail.SendMapiMail(to, cc, true, {}, {}, {}, bcc);         // "Default Emailer"
//   mail.StartThunderbird(StationSettings->GetThunderbirdPath(), to, cc, bcc);
//   mail.OpenShellMail(to, cc, bcc);                           // "Shell Mail"
//   mail.CreateMailItemForLists(to, cc, bcc);                  // "MS Outlook"

#include "launch/Launcher.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TStationSettings;

// Emailer types.
inline constexpr int kEmailerMapi = 1;
inline constexpr int kEmailerOutlook = 2;
inline constexpr int kEmailerMapiExpress = 4;
inline constexpr int kEmailerShell = 5;

// Outlook recipient types.
inline constexpr int kRecipientTo = 1;
inline constexpr int kRecipientCc = 2;
inline constexpr int kRecipientBcc = 3;

// One message in Outlook's automation model; owned by its IOutlookMail.
class IOutlookMailItem {
public:
    virtual ~IOutlookMailItem() = default;
    virtual QString Subject() const = 0;
    virtual void SetSubject(const QString& subject) = 0;
    virtual QString Body() const = 0;
    virtual void SetBody(const QString& body) = 0;
    // type: kRecipientTo, kRecipientCc or kRecipientBcc; resolve checks the
    // recipient against the address books at once.
    virtual void AddRecipient(const QString& text, int type, bool resolve) = 0;
    virtual void ResolveAll() = 0;
    virtual void AddAttachment(const QString& path) = 0;
    // Shows the message for editing, not modal.
    virtual void Display() = 0;
};

// Outlook's application object, as far as the mail commands use it. Any
// operation may raise when Outlook is not there.
class IOutlookMail {
public:
    virtual ~IOutlookMail() = default;
    // False where this system has no Outlook at all (every operation raises).
    virtual bool Available() const { return true; }
    virtual IOutlookMailItem& CreateMailItem() = 0;
    // The message of the active inspector; nullptr when none is open.
    virtual IOutlookMailItem* ActiveMailItem() = 0;
};

// Which command sends: the e-mail-to-field command (one address) or the
// e-mail-to-contacts command (the contacts of a list).
enum class TMailRecipients { Single, ListContacts };

// The emailer type for the preference EmailerTypeAsInt (0 default mailer,
// 1 Outlook, 2 e-mail launcher, 3 shell mail); other values keep current.
int EmailerTypeForPreference(int EmailerTypeAsInt, TMailRecipients recipients, int current,
                             const TStationSettings& settings);

// "mailto:" with the To list, then "?" before the first and "&" before each
// further of cc, bcc, subject and body (those that are not empty).
QString MailtoUri(const QStringList& To, const QStringList& Cc = {}, const QStringList& Bcc = {},
                  const QString& Subject = QString(), const QString& Body = QString());
// xdg-email's arguments: --utf8, then --to, --cc, --bcc per recipient,
// --subject, --body and --attach per file.
QStringList XdgEmailArguments(const QStringList& To, const QStringList& Cc, const QStringList& Bcc,
                              const QString& Subject, const QString& Body, const QStringList& Attachments);
// Thunderbird's arguments: "-compose" and "mailto:?to=" with the To list as
// comma text; "&cc=" and "&bcc=" both follow when either list has an entry.
// Comma text quotes an entry holding a blank, a comma or a double quote.
QStringList ThunderbirdArguments(const QStringList& To, const QStringList& Cc, const QStringList& Bcc);
// The MAPI results of an attachment that is missing or cannot be read.
inline constexpr int kMapiAttachmentNotFound = 11;
inline constexpr int kMapiAttachmentOpenFailure = 12;
// The MAPI result that an end of xdg-email stands for: 0 it took the
// message, -1 it could not start, 11 and 12 an attachment is missing or
// unreadable, 2 any other failure.
int MapiResultOf(const TProcessResult& Run);
// The name of a MAPI result; empty for a code without a name.
QString MapiErrorName(int code);

class TMailDataMod : public QObject {
    Q_OBJECT
public:
    explicit TMailDataMod(QObject* owner = nullptr);

    void SetEmailerType(int Mode) { emailerType_ = Mode; }
    int EmailerType() const { return emailerType_; }

    // Sends by the emailer type. True when the message went to the mail
    // program (1, 4: its failures are said when it ends) or Outlook shows it
    // (2); type 5 and other types give false.
    bool SendMail(const QStringList& To, const QStringList& Cc = {}, const QStringList& Attachments = {},
                  const QString& Body = QString(), const QString& Subject = QString(), const QStringList& Bcc = {});

    // The desktop's mail program through xdg-email, started and watched: 0
    // when it started, -1 when it could not start. With ShowError its failure
    // is shown when it ends: a file to attach that is missing or unreadable
    // as "Error sending mail (...)." with the MAPI error it stands for
    // (MapiResultOf), any other failure (xdg-email missing, none of its
    // methods at hand, the desktop's tool or $MAILER failing) as
    // kNoMailProgramText.
    int SendMapiMail(const QStringList& ToList, const QStringList& CcList, bool ShowError, const QString& Subject,
                     const QString& Body, const QStringList& Attachments, const QStringList& BccList);
    // The "mailto:" URI of MailtoUri opened by the desktop; true when a handler started.
    bool OpenShellMail(const QStringList& To, const QStringList& Cc, const QStringList& Bcc,
                       const QString& Subject = QString(), const QString& Body = QString());
    // Thunderbird (program: its executable) with ThunderbirdArguments; false
    // for an empty program or when it could not be started.
    bool StartThunderbird(const QString& Program, const QStringList& To, const QStringList& Cc,
                          const QStringList& Bcc);

    // Outlook. The installed application object or, by default, one that
    // raises "not available" for everything.
    virtual IOutlookMail& GetOutlook();
    void SetOutlook(IOutlookMail* outlook) { outlook_ = outlook; }   // not owned
    // Each text trimmed and added when not empty, then all resolved; shown.
    IOutlookMailItem& CreateMailItem(const QString& ToText, const QString& CcText, const QString& BccText);
    // To entries trimmed, CC and BCC entries as they are, each added when not
    // empty; then all resolved; shown.
    IOutlookMailItem& CreateMailItemForLists(const QStringList& ToList, const QStringList& CcList,
                                             const QStringList& BccList);
    // The subject when the item has none; the body above the item's own (its
    // signature stays below); the attachments; then the item is shown.
    void FillMailItem(IOutlookMailItem& Item, const QString& Subject, const QStringList& Attachments,
                      const QString& Body);

    // Receives "class name--message" of failures caught by SendMail.
    std::function<void(const QString&)> OnWriteLog;

private:
    int emailerType_ = 0;
    IOutlookMail* outlook_ = nullptr;
};
