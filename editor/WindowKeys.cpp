#include "WindowKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QWidget>

namespace {

constexpr const char* kOwnMnemonics = "OwnMnemonicsFirst";

// The visible, enabled button or label of Window whose mnemonic is Key.
QWidget* MnemonicTarget(QWidget* Window, const QKeySequence& Key) {
    for (QWidget* w : Window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled()) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && QKeySequence::mnemonic(button->text()) == Key)
            return button;
        if (auto* label = qobject_cast<QLabel*>(w);
            label && label->buddy() && label->buddy()->isEnabled() && QKeySequence::mnemonic(label->text()) == Key)
            return label->buddy();
    }
    return nullptr;
}

// Sees the keys before the shortcuts do: an Alt key that one of the focused
// window's own buttons or labels names overrides every shortcut (the menu
// bar's too) and acts on that control.
class TOwnMnemonicsFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::AltModifier || key->key() >= Qt::Key_Escape) return false;
        // The window the keys go to; a popup or dialog of its own is a window apart.
        QWidget* window = qobject_cast<QWidget*>(watched);
        while (window && !window->property(kOwnMnemonics).toBool())
            window = window->isWindow() ? nullptr : window->parentWidget();
        if (!window) return false;
        QWidget* target = MnemonicTarget(window, QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key->key()))));
        if (!target) return false;
        key->accept();
        if (event->type() == QEvent::KeyPress) {
            if (auto* button = qobject_cast<QAbstractButton*>(target)) button->animateClick();
            else target->setFocus(Qt::ShortcutFocusReason);
        }
        return true;
    }
};

} // namespace

void OwnMnemonicsFirst(QWidget* Window) {
    static TOwnMnemonicsFilter* filter = nullptr;
    if (!filter) {
        filter = new TOwnMnemonicsFilter(qApp);
        qApp->installEventFilter(filter);
        QObject::connect(filter, &QObject::destroyed, [] { filter = nullptr; });
    }
    Window->setProperty(kOwnMnemonics, true);
}

void CloseOnEscape(QWidget* Window, QAbstractButton* CloseButton) {
    auto* close = new QAction(Window);
    close->setObjectName(QStringLiteral("A_CloseOnEscape"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    // The window may be a child of the main window's area, which is no window of its own.
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Window->addAction(close);
    if (CloseButton) {
        QObject::connect(close, &QAction::triggered, CloseButton, [CloseButton] {
            if (CloseButton->isEnabled()) CloseButton->click();
        });
        return;
    }
    QObject::connect(close, &QAction::triggered, Window, [Window] {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(Window->parentWidget())) frame->close();
        else Window->close();
    });
}
