#include "base/NameInitial.h"

int Utf8CharSize(const QString& text) {
    if (text.isEmpty()) return 0;
    const char16_t c = text[0].unicode();
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (QChar::isHighSurrogate(c)) return 4;
    return 3;
}

QByteArray GetUtf8Initial(const QByteArray& utf8) {
    if (utf8.isEmpty()) return {};
    const int size = Utf8CharSize(QString::fromUtf8(utf8));
    QByteArray head = utf8.left(size);
    if (size == 1) head = head.toUpper();
    return head;
}

QString GetNameInitial(const QString& name) {
    if (name.isEmpty()) return {};
    if (name[0].unicode() < 0x80) return name.left(1).toUpper();
    if (name[0].isHighSurrogate() && name.size() > 1) return name.left(2);
    return name.left(1);
}
