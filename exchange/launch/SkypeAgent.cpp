/*
 * Builds skype: and callto: addresses and passes them to the launcher. A call tries skype: first
 * and callto: when nothing opens that; a chat has only the skype: form. Targets are checked before
 * anything is launched, and ReportFailures governs both that check's exception and the message
 * shown when nothing opens the link.
 */
#include "launch/SkypeAgent.h"

#include "launch/Launcher.h"

#include "base/Exceptions.h"
#include "base/Messages.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace {

// Skype names ("live:.cid.1a2b") and numbers ("+4930123") keep their
// characters; anything that could end the name or add to the URI is encoded.
QString EncodeTarget(const QString& target) {
    // The listed characters stay as they are besides letters, digits and "-._~"; "a?b" becomes
    // "a%3Fb", so it cannot start a query.
    return QString::fromLatin1(target.toUtf8().toPercentEncoding(QByteArrayLiteral("+:@")));
}

}  // namespace

QString DigitsOnly(const QString& Text) {
    QString digits;
    for (QChar c : Text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    return digits;
}

QString SkypeCallTarget(const QString& Value, const QString& Prefix) {
    if (Value.isEmpty()) return QString();
    const QChar first = Value.front();
    // Only a value that begins with a digit is treated as a number: "030 12-34" with prefix "+"
    // gives "+0301234", while "+49 30" and names come back unchanged, without the prefix.
    if (first >= QLatin1Char('0') && first <= QLatin1Char('9')) return Prefix + DigitsOnly(Value);
    return Value;
}

const char* const kSkypeMissingText =
    "The legacy Skype desktop agent is not available on this system.\n\n"
    "Calls and chats go through skype: links here, and no program on this system opens them.";

TSkypeAgent::TSkypeAgent(QObject* owner) : QObject(owner) {}

void TSkypeAgent::CheckTarget(const QString& Target) const {
    if (!ReportFailures) return;
    for (const QChar c : Target)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            throw EAppError(QStringLiteral("\"%1\" is no Skype name or number: it holds a line break.")
                                .arg(QString(Target).replace(QChar(0), u' ').simplified()));
}

void TSkypeAgent::Missing() const {
    if (ReportFailures)
        ShowMessageDlg(TranslateText(QString::fromUtf8(kSkypeMissingText)), TMsgDlgType::mtInformation, mbOK);
}

QString TSkypeAgent::CallUri(const QString& Target) {
    return QStringLiteral("skype:") + EncodeTarget(Target) + QStringLiteral("?call");
}

QString TSkypeAgent::CalltoUri(const QString& Target) { return QStringLiteral("callto:") + EncodeTarget(Target); }

QString TSkypeAgent::ChatUri(const QString& UserName) {
    return QStringLiteral("skype:") + EncodeTarget(UserName) + QStringLiteral("?chat");
}

bool TSkypeAgent::PlaceCall(const QString& Target) {
    if (Target.isEmpty()) return false;
    CheckTarget(Target);
    // Said when the desktop's opener has ended, which may be after the
    // agent's end with the program's.
    const QPointer<const TSkypeAgent> self(this);
    // Shared with the callback, which may run after this method has returned; a reference to a
    // local would dangle then. The callto: result counts in the return value only if the callback
    // ran before that.
    const auto calltoPlaced = std::make_shared<bool>(false);
    const bool placed = Launcher().OpenUrlOr(CallUri(Target), [self, Target, calltoPlaced] {
        *calltoPlaced = Launcher().OpenUrlOr(CalltoUri(Target), [self] {
            if (self) self->Missing();
        });
    });
    return placed || *calltoPlaced;
}

bool TSkypeAgent::OpenChat(const QString& UserName) {
    if (UserName.isEmpty()) return false;
    CheckTarget(UserName);
    // The callback may outlive the agent, so it reaches it through a guarded pointer and stays
    // silent once it is gone.
    const QPointer<const TSkypeAgent> self(this);
    return Launcher().OpenUrlOr(ChatUri(UserName), [self] {
        if (self) self->Missing();
    });
}

TSkypeAgent& SkypeAgent() {
    static QPointer<TSkypeAgent> instance;
    if (!instance) instance = new TSkypeAgent(QCoreApplication::instance());
    return *instance;
}
