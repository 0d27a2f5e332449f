/*
 * Finds the first character of a name, as UTF-8 bytes or as text, and supplies the Unicode
 * ordering for names, once as a collator and once as SQL column expressions.
 */
#include "base/NameInitial.h"

#include <QCollator>
#include <QLocale>

int Utf8CharSize(const QString& text) {
    if (text.isEmpty()) return 0;
    const char16_t c = text[0].unicode();
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    // A high surrogate starts a pair, which takes four bytes; other units from 0x800 up take
    // three.
    if (QChar::isHighSurrogate(c)) return 4;
    return 3;
}

QByteArray GetUtf8Initial(const QByteArray& utf8) {
    if (utf8.isEmpty()) return {};
    // The size comes from the decoded text but cuts the bytes: "zoe" gives 1 and "Z", while a name
    // starting with "é" gives 2 and keeps both bytes.
    const int size = Utf8CharSize(QString::fromUtf8(utf8));
    QByteArray head = utf8.left(size);
    if (size == 1) head = head.toUpper();
    return head;
}

QString GetNameInitial(const QString& name) {
    if (name.isEmpty()) return {};
    if (name[0].unicode() < 0x80) return name.left(1).toUpper();
    // The size check lets a lone surrogate fall through to a single unit.
    if (name[0].isHighSurrogate() && name.size() > 1) return name.left(2);
    return name.left(1);
}

QCollator NameCollator() {
    // Not the C locale's collator, which compares code points; English has
    // no rules of its own beyond the root order.
    return QCollator(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString CollatedColumn(const QString& column) { return column + QStringLiteral(" collate unicode"); }

QString CollatedUtf8Column(const QString& column, int length) {
    return QStringLiteral("cast(%1 as varchar(%2) character set utf8) collate unicode").arg(column).arg(length);
}
