/*
 * Looks texts up with gettext and turns exceptions into warning boxes shown by the prompter in
 * force.
 */
#include "base/Messages.h"

#include "base/MessageText.h"

#include <libintl.h>

QString TranslateText(const QString& text) {
    // For an empty text gettext returns the catalogue's header entry.
    if (text.isEmpty()) return text;
    const QByteArray utf8 = text.toUtf8();
    const char* translated = gettext(utf8.constData());
    // gettext hands back its own argument when it finds no translation, so comparing pointers is
    // enough.
    if (translated == utf8.constData()) return text;
    return QString::fromUtf8(translated);
}

int ShowMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    return Prompter().MessageDlg(text, type, buttons, helpContext);
}

// Only the exception's part is bounded; the phrase is added afterwards and so is never cut.
QString FailureReport(const Exception& e, const QString& phrase) {
    // Error texts carry values (a database quotes the key it refused).
    return BoundedMessage(ExceptionReport(e)) + TranslateText(phrase);
}

void ReportFailure(const Exception& e, const QString& phrase) {
    ShowMessageDlg(FailureReport(e, phrase), TMsgDlgType::mtWarning, mbOK);
}
