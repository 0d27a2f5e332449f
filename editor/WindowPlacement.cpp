#include "WindowPlacement.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect PlaceBeside(const QSize& FrameSize, const QRect& Served, int Top, const QRect& Available) {
    const int width = FrameSize.width();
    const int height = FrameSize.height();
    int x = Available.right() + 1 - width;
    if (Served.right() + 1 + width <= Available.right() + 1) x = Served.right() + 1;
    else if (Served.left() - width >= Available.left()) x = Served.left() - width;
    int y = std::max(Top, Available.top());
    // A window taller than what is left below the bars keeps its top there.
    if (y + height > Available.bottom() + 1) y = std::max(Available.top(), std::min(y, Available.bottom() + 1 - height));
    return {QPoint(std::max(Available.left(), x), y), FrameSize};
}

namespace {

// The main window among the program's windows: the active one, else the first shown.
QMainWindow* MainWindowOf(const QWidget* Window) {
    if (auto* active = qobject_cast<QMainWindow*>(QApplication::activeWindow()); active && active != Window)
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(top); main && main->isVisible()) return main;
    return nullptr;
}

} // namespace

void PlaceBesideServedWindow(QWidget* Window) {
    QMainWindow* main = MainWindowOf(Window);
    if (!main || !main->screen()) return;
    const QRect available = main->screen()->availableGeometry();
    int top = main->geometry().top();
    QRect served = main->frameGeometry();
    if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget())) {
        top = area->mapToGlobal(QPoint(0, 0)).y();
        served = QRect();
        if (QMdiSubWindow* child = area->activeSubWindow(); child && child->isVisible())
            served = QRect(child->mapToGlobal(QPoint(0, 0)), child->size());
        else
            served = QRect(area->mapToGlobal(QPoint(0, 0)), QSize(0, area->height()));
    }
    // The window manager's frame is not known before the window is shown;
    // its border and title are allowed for.
    constexpr int kFrameWidth = 8, kFrameHeight = 30;
    const QSize frame = Window->size() + QSize(kFrameWidth, kFrameHeight);
    Window->move(PlaceBeside(frame, served, top, available).topLeft());
}
