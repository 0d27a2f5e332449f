#include "WindowKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QMdiSubWindow>
#include <QWidget>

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
