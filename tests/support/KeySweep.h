#pragma once
// Presses keys in a window as a user does, one at a time, and closes what a
// key opens (a menu, a dialog) so that the next key finds the window again.
//
//   const TKeySweep sweep = SweepKeysInBoxes([&] { return factory.ShowPerson(id); }, "Panel1",
//                                            [&] { return editor->GetContactId() == id; });
//   EXPECT_TRUE(sweep.Changed.isEmpty());

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Every key of the window's own commands, then Alt and Ctrl+Alt with each
// letter and digit: keys a user of either edition presses for a command.
inline QList<QKeySequence> CommandKeysAndAltKeys(const QWidget& Window) {
    QList<QKeySequence> keys;
    const auto add = [&keys](const QKeySequence& key) {
        if (!key.isEmpty() && !keys.contains(key)) keys << key;
    };
    for (const QAction* action : Window.actions())
        for (const QKeySequence& key : action->shortcuts()) add(key);
    QList<Qt::Key> characters;
    for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k) characters << Qt::Key(k);
    for (int k = Qt::Key_0; k <= Qt::Key_9; ++k) characters << Qt::Key(k);
    for (const Qt::Key k : characters) {
        add(QKeySequence(Qt::ALT | k));
        add(QKeySequence(Qt::CTRL | Qt::ALT | k));
    }
    return keys;
}

// Focuses Box and presses Key in it; a menu or a modal window the key opens
// is closed (a dialog rejected). Returns the class names of what was closed.
inline QStringList PressClosingWhatOpens(QWidget* Box, const QKeySequence& Key) {
    QStringList closed;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&closed] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            closed << QString::fromLatin1(popup->metaObject()->className());
            popup->close();
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            closed << QString::fromLatin1(modal->metaObject()->className());
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        }
    });
    closer.start();
    Box->setFocus();
    QTest::keySequence(Box, Key);
    QCoreApplication::processEvents();
    closer.stop();
    return closed;
}

// The text boxes of a panel a user can reach, in the order the panel holds them.
inline QList<QWidget*> TextBoxesOf(QWidget& Panel) {
    QList<QWidget*> boxes;
    for (QWidget* box : Panel.findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(box) || qobject_cast<QPlainTextEdit*>(box)) && box->isVisibleTo(Panel.window()))
            boxes << box;
    return boxes;
}

inline QString BoxText(const QWidget* Box) {
    if (const auto* line = qobject_cast<const QLineEdit*>(Box)) return line->text();
    return qobject_cast<const QPlainTextEdit*>(Box)->toPlainText();
}

struct TKeySweep {
    // The class names of what each key (in its text form) opened and was closed.
    QMap<QString, QStringList> Opened;
    // "box key" for each key that changed a box's text while the window
    // still showed what it showed before the key.
    QStringList Changed;
};

// Presses every key of CommandKeysAndAltKeys in every text box of the panel
// named PanelName of the window that Open shows. Open runs before each key
// (it brings the window back and shows its contact again when a key left
// them); StillShown tells after a key whether the window shows what it did.
inline TKeySweep SweepKeysInBoxes(const std::function<QWidget*()>& Open, const char* PanelName,
                                  const std::function<bool()>& StillShown) {
    TKeySweep sweep;
    QWidget* window = Open();
    QWidget* panel = window ? window->findChild<QWidget*>(QLatin1String(PanelName)) : nullptr;
    if (!panel) {
        sweep.Changed << QStringLiteral("(no panel %1)").arg(QLatin1String(PanelName));
        return sweep;
    }
    const QList<QKeySequence> keys = CommandKeysAndAltKeys(*window);
    const QList<QWidget*> boxes = TextBoxesOf(*panel);
    for (QWidget* box : boxes) {
        for (const QKeySequence& key : keys) {
            if (Open() != window) {
                sweep.Changed << QStringLiteral("(another window)");
                return sweep;
            }
            window->window()->activateWindow();
            if (!QTest::qWaitForWindowActive(window->window())) {
                sweep.Changed << QStringLiteral("(the window did not become active)");
                return sweep;
            }
            const QString before = BoxText(box);
            sweep.Opened[key.toString()] << PressClosingWhatOpens(box, key);
            if (StillShown() && BoxText(box) != before)
                sweep.Changed << box->objectName() + u' ' + key.toString() + QStringLiteral(": ") + BoxText(box);
        }
    }
    if (boxes.size() < 2) sweep.Changed << QStringLiteral("(only %1 boxes)").arg(boxes.size());
    return sweep;
}
