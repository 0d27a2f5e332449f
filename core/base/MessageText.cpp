#include "base/MessageText.h"

#include "base/Trim.h"

namespace {

const QChar kEllipsis(0x2026);

QString CutAt(const QString& text, qsizetype pos) { return text.left(WholeCharacterCut(text, pos)) + kEllipsis; }

bool IsLineBreakOrControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x2028 || c.unicode() == 0x2029;
}

}  // namespace

QString QuotedValue(const QString& value, qsizetype maxChars) {
    QString result = value.size() > maxChars ? CutAt(value, maxChars) : value;
    for (QChar& c : result)
        if (IsLineBreakOrControl(c)) c = u' ';
    return result;
}

QString BoundedMessage(const QString& text, qsizetype maxChars, qsizetype maxLines) {
    qsizetype cut = qMin(text.size(), maxChars);
    qsizetype lines = 1;
    for (qsizetype i = 0; i < cut; ++i) {
        if (text[i] == u'\n' && ++lines > maxLines) {
            cut = i;
            break;
        }
    }
    return cut < text.size() ? CutAt(text, cut) : text;
}
