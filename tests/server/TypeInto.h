#pragma once
// Typing into a box, then leaving it, as the user does (the editor takes a
// change when the box loses the keyboard).
//
//   TypeInto(editor->EdFullName, QStringLiteral("Ann Lee-Smith"));

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

inline void TypeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
}
