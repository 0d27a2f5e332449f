#include "launch/SkypeAgent.h"

#include "launch/Launcher.h"

#include "base/Exceptions.h"
#include "base/Messages.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Skype names ("live:.cid.1a2b") and numbers ("+4930123") keep their
// characters; anything that could end the name or add to the URI is encoded.
QString EncodeTarget(const QString& target) {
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

bool TSkypeAgent::Missing() const {
    if (ReportFailures)
        ShowMessageDlg(TranslateText(QString::fromUtf8(kSkypeMissingText)), TMsgDlgType::mtInformation, mbOK);
    return false;
}

QString TSkypeAgent::CallUri(const QString& Target) {
    return QStringLiteral("skype:") + EncodeTarget(Target) + QStringLiteral("?call");
}

QString TSkypeAgent::CalltoUri(const QString& Target) { return QStringLiteral("callto:") + EncodeTarget(Target); }

QString TSkypeAgent::ChatUri(const QString& UserName) {
    return QStringLiteral("skype:") + EncodeTarget(UserName) + QStringLiteral("?chat");
}

bool TSkypeAgent::HasSchemeHandler(const QString& scheme) {
    const TProcessResult r = Launcher().StartAndWait(
        QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                     QStringLiteral("x-scheme-handler/") + scheme});
    return r.Succeeded() && !r.Output.trimmed().isEmpty();
}

bool TSkypeAgent::PlaceCall(const QString& Target) {
    if (Target.isEmpty()) return false;
    CheckTarget(Target);
    if (HasSchemeHandler(QStringLiteral("skype"))) return Launcher().OpenUrl(CallUri(Target));
    if (HasSchemeHandler(QStringLiteral("callto"))) return Launcher().OpenUrl(CalltoUri(Target));
    return Missing();
}

bool TSkypeAgent::OpenChat(const QString& UserName) {
    if (UserName.isEmpty()) return false;
    CheckTarget(UserName);
    if (!HasSchemeHandler(QStringLiteral("skype"))) return Missing();
    return Launcher().OpenUrl(ChatUri(UserName));
}

TSkypeAgent& SkypeAgent() {
    static QPointer<TSkypeAgent> instance;
    if (!instance) instance = new TSkypeAgent(QCoreApplication::instance());
    return *instance;
}
