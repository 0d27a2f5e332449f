/*
 * Turns a telephone number into a tel: URI and hands it to the launcher with a callback that shows
 * the no-telephony message.
 */
#include "launch/Telephony.h"

#include "launch/Launcher.h"

#include "base/Messages.h"

#include <QUrl>

QString TelephoneUri(const QString& Number) {
    const QString number = Number.trimmed();
    if (number.isEmpty()) return {};
    // Blanks inside the number are escaped: "+49 30" becomes "tel:+49%2030".
    return QStringLiteral("tel:") + QString::fromLatin1(QUrl::toPercentEncoding(number, "+"));
}

const char* const kNoTelephonyText =
    "Telephone calls cannot be placed from this system: it has no telephony service, and no program on it opens "
    "tel: links.";

bool PlaceTelephoneCall(const QString& Number) {
    const QString uri = TelephoneUri(Number);
    if (uri.isEmpty()) return false;
    return Launcher().OpenUrlOr(uri, [] {
        ShowMessageDlg(TranslateText(QString::fromUtf8(kNoTelephonyText)), TMsgDlgType::mtInformation, mbOK);
    });
}
