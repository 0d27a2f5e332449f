#include "launch/SkypeAgent.h"

#include "launch/Launcher.h"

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

TSkypeAgent::TSkypeAgent(QObject* owner) : QObject(owner) {}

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
    if (HasSchemeHandler(QStringLiteral("skype"))) return Launcher().OpenUrl(CallUri(Target));
    if (HasSchemeHandler(QStringLiteral("callto"))) return Launcher().OpenUrl(CalltoUri(Target));
    return false;
}

bool TSkypeAgent::OpenChat(const QString& UserName) {
    if (UserName.isEmpty() || !HasSchemeHandler(QStringLiteral("skype"))) return false;
    return Launcher().OpenUrl(ChatUri(UserName));
}

TSkypeAgent& SkypeAgent() {
    static QPointer<TSkypeAgent> instance;
    if (!instance) instance = new TSkypeAgent(QCoreApplication::instance());
    return *instance;
}
