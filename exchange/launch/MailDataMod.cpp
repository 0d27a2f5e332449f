#include "launch/MailDataMod.h"

#include "base/Messages.h"
#include "base/Exceptions.h"
#include "settings/GlobalVar.h"
#include "launch/Launcher.h"

namespace {

// Outlook's automation model does not exist here.
class TUnavailableOutlook final : public IOutlookMail {
public:
    bool Available() const override { return false; }
    IOutlookMailItem& CreateMailItem() override { Refuse(); }
    IOutlookMailItem* ActiveMailItem() override { Refuse(); }

private:
    [[noreturn]] static void Refuse() {
        throw EAppError(TranslateText(QStringLiteral("Microsoft Outlook is not available on this system.")));
    }
};

QString ControlsAsBlanks(const QString& text) {
    QString result = text;
    for (QChar& c : result)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    return result;
}

// A display name that holds one of these must be a quoted string (RFC 5322).
bool NeedsQuoting(const QString& name) {
    for (QChar c : name)
        if (QStringView(u"()<>[]:;@\\,.").contains(c)) return true;
    return false;
}

// A recipient as a mail program reads it: one line, double quotes removed (as
// the comma text of a shell link always had them), and a display name
// quoted when it holds a comma or another special, so "Roe, Bob <bob@x.org>"
// stays one recipient. Empty for a blank entry.
QString MailboxText(const QString& entry) {
    QString text = ControlsAsBlanks(entry);
    text.remove(QLatin1Char('"'));
    text = text.trimmed();
    const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
    if (!text.endsWith(QLatin1Char('>')) || open <= 0) return text;
    const QString name = text.left(open).trimmed();
    if (!NeedsQuoting(name)) return text;
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QStringLiteral("\" ") + text.mid(open);
}

// RFC 6068: everything but unreserved characters and "@" percent-encoded as
// UTF-8, so a value can neither end its field nor add one.
QString EncodeUriValue(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArrayLiteral("@")));
}

QStringList EncodedMailboxes(const QStringList& entries) {
    QStringList encoded;
    for (const QString& entry : entries) {
        const QString mailbox = MailboxText(entry);
        if (!mailbox.isEmpty()) encoded << EncodeUriValue(mailbox);
    }
    return encoded;
}

// Line breaks of a message body are CR LF in a mailto URI (RFC 6068).
QString CrLfLines(QString body) {
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return body;
}

// xdg-email hands recipients on to Thunderbird inside single-quoted compose
// values after decoding them, where a single quote would end the value and
// could add fields (attachments); it becomes the typographic apostrophe.
QString XdgRecipient(const QString& entry) {
    return MailboxText(entry).replace(QLatin1Char('\''), QChar(0x2019));
}

// The entries of a comma text: an entry that holds a blank, a comma or a
// double quote is enclosed in double quotes with inner quotes doubled.
QStringList CommaTextItems(const QStringList& entries) {
    QStringList items;
    for (const QString& entry : entries) {
        QString item = ControlsAsBlanks(entry);
        if (item.trimmed().isEmpty()) continue;
        if (item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('"')))
            item = QLatin1Char('"') + item.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        items << EncodeUriValue(item);
    }
    return items;
}

}  // namespace

int MapiResultOf(const TProcessResult& r) {
    if (!r.Started) return -1;
    if (r.Crashed) return 2;
    switch (r.ExitCode) {
    case 0: return 0;
    case 2: return kMapiAttachmentNotFound;
    case 5: return kMapiAttachmentOpenFailure;
    default: return 2;
    }
}

int EmailerTypeForPreference(int EmailerTypeAsInt, TMailRecipients recipients, int current,
                             const TStationSettings& settings) {
    switch (EmailerTypeAsInt) {
    case 1: return kEmailerOutlook;
    case 3: return kEmailerShell;
    case 0:
    case 2:
        if (settings.IsOutlookDefaultMailClient()) return kEmailerOutlook;
        if (recipients == TMailRecipients::ListContacts && settings.IsOutlookExpressDefaultMailClient())
            return kEmailerMapiExpress;
        return kEmailerMapi;
    default: return current;
    }
}

QString MailtoUri(const QStringList& To, const QStringList& Cc, const QStringList& Bcc, const QString& Subject,
                  const QString& Body) {
    QString uri = QStringLiteral("mailto:") + EncodedMailboxes(To).join(QLatin1Char(','));
    QStringList fields;
    const QStringList cc = EncodedMailboxes(Cc);
    const QStringList bcc = EncodedMailboxes(Bcc);
    if (!cc.isEmpty()) fields << QStringLiteral("cc=") + cc.join(QLatin1Char(','));
    if (!bcc.isEmpty()) fields << QStringLiteral("bcc=") + bcc.join(QLatin1Char(','));
    if (!Subject.isEmpty()) fields << QStringLiteral("subject=") + EncodeUriValue(ControlsAsBlanks(Subject));
    if (!Body.isEmpty()) fields << QStringLiteral("body=") + EncodeUriValue(CrLfLines(Body));
    if (!fields.isEmpty()) uri += QLatin1Char('?') + fields.join(QLatin1Char('&'));
    return uri;
}

QStringList XdgEmailArguments(const QStringList& To, const QStringList& Cc, const QStringList& Bcc,
                              const QString& Subject, const QString& Body, const QStringList& Attachments) {
    QStringList arguments{QStringLiteral("--utf8")};
    // Each value follows its option, so a value that begins with "-" is no option.
    auto add = [&arguments](const QString& option, const QString& value) {
        if (!value.isEmpty()) arguments << option << value;
    };
    for (const QString& entry : To) add(QStringLiteral("--to"), XdgRecipient(entry));
    for (const QString& entry : Cc) add(QStringLiteral("--cc"), XdgRecipient(entry));
    for (const QString& entry : Bcc) add(QStringLiteral("--bcc"), XdgRecipient(entry));
    add(QStringLiteral("--subject"), ControlsAsBlanks(Subject));
    add(QStringLiteral("--body"), Body);
    for (const QString& file : Attachments) add(QStringLiteral("--attach"), file);
    return arguments;
}

QStringList ThunderbirdArguments(const QStringList& To, const QStringList& Cc, const QStringList& Bcc) {
    QString compose = QStringLiteral("mailto:?to=") + CommaTextItems(To).join(QLatin1Char(','));
    const QStringList cc = CommaTextItems(Cc);
    const QStringList bcc = CommaTextItems(Bcc);
    if (!cc.isEmpty() || !bcc.isEmpty())
        compose += QStringLiteral("&cc=") + cc.join(QLatin1Char(',')) + QStringLiteral("&bcc=") +
                   bcc.join(QLatin1Char(','));
    return {QStringLiteral("-compose"), compose};
}

QString MapiErrorName(int code) {
    switch (code) {
    case 1: return QStringLiteral("MAPI_E_USER_ABORT");
    case 2: return QStringLiteral("MAPI_E_FAILURE");
    case 3: return QStringLiteral("MAPI_E_LOGIN_FAILURE");
    case 5: return QStringLiteral("MAPI_E_INSUFFICIENT_MEMORY");
    case 9: return QStringLiteral("MAPI_E_TOO_MANY_FILES");
    case 10: return QStringLiteral("MAPI_E_TOO_MANY_RECIPIENTS");
    case 11: return QStringLiteral("MAPI_E_ATTACHMENT_NOT_FOUND");
    case 12: return QStringLiteral("MAPI_E_ATTACHMENT_OPEN_FAILURE");
    case 14: return QStringLiteral("MAPI_E_UNKNOWN_RECIPIENT");
    case 15: return QStringLiteral("MAPI_E_BAD_RECIPTYPE");
    case 18: return QStringLiteral("MAPI_E_TEXT_TOO_LARGE");
    case 21: return QStringLiteral("MAPI_E_AMBIGUOUS_RECIPIENT");
    default: return QString();
    }
}

TMailDataMod::TMailDataMod(QObject* owner) : QObject(owner) {}

bool TMailDataMod::SendMail(const QStringList& To, const QStringList& Cc, const QStringList& Attachments,
                            const QString& Body, const QString& Subject, const QStringList& Bcc) {
    if (emailerType_ == kEmailerShell) {
        OpenShellMail(To, Cc, Bcc, Subject, Body);
        return false;
    }
    if (emailerType_ != kEmailerMapi && emailerType_ != kEmailerMapiExpress && emailerType_ != kEmailerOutlook)
        return false;
    QString failure;
    try {
        if (emailerType_ != kEmailerOutlook) return SendMapiMail(To, Cc, true, Subject, Body, Attachments, Bcc) == 0;
        FillMailItem(CreateMailItemForLists(To, Cc, Bcc), Subject, Attachments, Body);
        return true;
    } catch (const Exception& e) {
        failure = ExceptionReport(e);
    } catch (const std::exception& e) {
        failure = QStringLiteral("Exception--") + QString::fromLocal8Bit(e.what());
    }
    if (OnWriteLog) OnWriteLog(failure);
    return false;
}

int TMailDataMod::SendMapiMail(const QStringList& ToList, const QStringList& CcList, bool ShowError,
                               const QString& Subject, const QString& Body, const QStringList& Attachments,
                               const QStringList& BccList) {
    // xdg-email looks for the desktop's mail program for a while, and runs
    // Thunderbird in its place until it closes: the window is not held for it.
    const bool started = Launcher().StartWatched(
        QStringLiteral("xdg-email"), XdgEmailArguments(ToList, CcList, BccList, Subject, Body, Attachments),
        [ShowError, attaches = !Attachments.isEmpty()](const TProcessResult& run) {
            const int result = MapiResultOf(run);
            if (result == 0 || !ShowError) return;
            // A file to attach that is missing or unreadable is no missing
            // mail program: that failure is named; any other says that no
            // program here writes the message.
            const bool attachment = result == kMapiAttachmentNotFound || result == kMapiAttachmentOpenFailure;
            if (!(attaches && attachment)) {
                ShowMessageDlg(TranslateText(QString::fromUtf8(kNoMailProgramText)), TMsgDlgType::mtWarning, mbOK);
                return;
            }
            const QString name = MapiErrorName(result);
            ShowMessageDlg(TranslateText(QStringLiteral("Error sending mail (%1)."))
                               .arg(name.isEmpty() ? QString() : QLatin1Char('"') + name + QLatin1Char('"')),
                           TMsgDlgType::mtError, mbOK);
        });
    return started ? 0 : -1;
}

bool TMailDataMod::OpenShellMail(const QStringList& To, const QStringList& Cc, const QStringList& Bcc,
                                 const QString& Subject, const QString& Body) {
    return Launcher().OpenUrl(MailtoUri(To, Cc, Bcc, Subject, Body));
}

bool TMailDataMod::StartThunderbird(const QString& Program, const QStringList& To, const QStringList& Cc,
                                    const QStringList& Bcc) {
    if (Program.isEmpty()) return false;
    return Launcher().StartProgram(Program, ThunderbirdArguments(To, Cc, Bcc));
}

IOutlookMail& TMailDataMod::GetOutlook() {
    static TUnavailableOutlook unavailable;
    return outlook_ ? *outlook_ : unavailable;
}

IOutlookMailItem& TMailDataMod::CreateMailItem(const QString& ToText, const QString& CcText,
                                               const QString& BccText) {
    IOutlookMailItem& item = GetOutlook().CreateMailItem();
    const QString texts[] = {ToText.trimmed(), CcText.trimmed(), BccText.trimmed()};
    const int types[] = {kRecipientTo, kRecipientCc, kRecipientBcc};
    for (int i = 0; i < 3; ++i)
        if (!texts[i].isEmpty()) item.AddRecipient(texts[i], types[i], false);
    item.ResolveAll();
    item.Display();
    return item;
}

IOutlookMailItem& TMailDataMod::CreateMailItemForLists(const QStringList& ToList, const QStringList& CcList,
                                                       const QStringList& BccList) {
    IOutlookMailItem& item = GetOutlook().CreateMailItem();
    for (const QString& entry : ToList)
        if (!entry.trimmed().isEmpty()) item.AddRecipient(entry.trimmed(), kRecipientTo, false);
    for (const QString& entry : CcList)
        if (!entry.isEmpty()) item.AddRecipient(entry, kRecipientCc, false);
    for (const QString& entry : BccList)
        if (!entry.isEmpty()) item.AddRecipient(entry, kRecipientBcc, false);
    item.ResolveAll();
    item.Display();
    return item;
}

void TMailDataMod::FillMailItem(IOutlookMailItem& Item, const QString& Subject, const QStringList& Attachments,
                                const QString& Body) {
    if (!Subject.isEmpty() && Item.Subject().isEmpty()) Item.SetSubject(Subject);
    if (!Body.isEmpty()) Item.SetBody(Body + Item.Body());
    for (const QString& file : Attachments) Item.AddAttachment(file);
    Item.Display();
}
