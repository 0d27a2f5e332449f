/*
 * Puts recipients into Outlook's current message: AddTo, AddCc and AddBcc differ only in the type
 * and resolve flag they pass to AddRecipient, which asks GetCurrentMailItem for the message.
 */
#include "launch/EmailDm.h"

#include "base/Messages.h"
#include "base/Exceptions.h"

TEmailDm* MailData = nullptr;

TEmailDm::TEmailDm(QObject* owner) : TMailDataMod(owner) {}

TEmailDm::~TEmailDm() {
    // Only the instance that MailData points to clears it; destroying another one leaves the
    // pointer alone.
    if (MailData == this) MailData = nullptr;
}

IOutlookMailItem& TEmailDm::GetCurrentMailItem() {
    try {
        IOutlookMailItem* item = GetOutlook().ActiveMailItem();
        // Three empty texts make CreateMailItem add no recipient.
        if (!item) item = &CreateMailItem(QString(), QString(), QString());
        item->Display();
        return *item;
    } catch (const std::exception&) {
        throw EAppError(TranslateText(QStringLiteral("No current mail item is available. Please create an Email item.")));
    }
}

bool TEmailDm::AddRecipient(const QString& Name, const QString& Address, int Type, bool Resolve) {
    // Asked first, because TUnavailableOutlook throws from ActiveMailItem and the caller would get
    // an exception instead of false.
    if (!GetOutlook().Available()) {
        ShowMessageDlg(TranslateText(QString::fromUtf8(kNoOutlookToAddToText)), TMsgDlgType::mtInformation, mbOK);
        return false;
    }
    GetCurrentMailItem().AddRecipient(Name + QLatin1Char('<') + Address + QLatin1Char('>'), Type, Resolve);
    return true;
}

bool TEmailDm::AddTo(const QString& Name, const QString& Address) {
    return AddRecipient(Name, Address, kRecipientTo, false);
}

bool TEmailDm::AddCc(const QString& Name, const QString& Address) {
    return AddRecipient(Name, Address, kRecipientCc, true);
}

bool TEmailDm::AddBcc(const QString& Name, const QString& Address) {
    return AddRecipient(Name, Address, kRecipientBcc, true);
}
