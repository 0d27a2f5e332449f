#include "launch/EmailDm.h"

#include "data/DmG.h"
#include "base/Exceptions.h"

TEmailDm* MailData = nullptr;

TEmailDm::TEmailDm(QObject* owner) : TMailDataMod(owner) {}

TEmailDm::~TEmailDm() {
    if (MailData == this) MailData = nullptr;
}

IOutlookMailItem& TEmailDm::GetCurrentMailItem() {
    try {
        IOutlookMailItem* item = GetOutlook().ActiveMailItem();
        if (!item) item = &CreateMailItem(QString(), QString(), QString());
        item->Display();
        return *item;
    } catch (const std::exception&) {
        throw EAppError(TranslateText(QStringLiteral("No current mail item is available. Please create an Email item.")));
    }
}

void TEmailDm::AddRecipient(const QString& Name, const QString& Address, int Type, bool Resolve) {
    GetCurrentMailItem().AddRecipient(Name + QLatin1Char('<') + Address + QLatin1Char('>'), Type, Resolve);
}

void TEmailDm::AddTo(const QString& Name, const QString& Address) { AddRecipient(Name, Address, kRecipientTo, false); }

void TEmailDm::AddCc(const QString& Name, const QString& Address) { AddRecipient(Name, Address, kRecipientCc, true); }

void TEmailDm::AddBcc(const QString& Name, const QString& Address) {
    AddRecipient(Name, Address, kRecipientBcc, true);
}
