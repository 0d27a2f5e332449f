#include "lists/DropdownAgent.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

TDropDownAgent::TDropDownAgent(QWidget* DropDownForm, QWidget* AnchorControl) : QObject(DropDownForm) {
    AttachForm(DropDownForm, AnchorControl);
}

QPoint TDropDownAgent::DropDownPosition(const QRect& Anchor, const QSize& FormSize, const QRect& Screen) {
    int left = Anchor.left();
    int top = Anchor.top() + Anchor.height();
    if (left + FormSize.width() > Screen.right() + 1) left = Screen.right() + 1 - FormSize.width();
    if (top + FormSize.height() > Screen.bottom() + 1) top = top - Anchor.height() - FormSize.height();
    return {left, top};
}

void TDropDownAgent::AttachForm(QWidget* Form, QWidget* Anchor) {
    Form_ = Form;
    Anchor_ = Anchor;
    if (!Form) return;
    // A popup would close (and so free) the form on an outside click; a
    // frameless tool window only hides.
    Form->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    Form->installEventFilter(this);
    // Signals chain by themselves: whatever else listens keeps working.
    FocusConnection_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, &TDropDownAgent::FocusWindowChanged);
    StateConnection_ = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive) HideDropDown();
    });
    // The application-wide connections go with the form.
    connect(Form, &QObject::destroyed, this, [this] {
        disconnect(FocusConnection_);
        disconnect(StateConnection_);
    });
}

void TDropDownAgent::FocusWindowChanged(QWindow* window) {
    if (!Form_ || !Form_->isVisible()) return;
    if (window && window == Form_->windowHandle()) return;
    HideDropDown();
}

bool TDropDownAgent::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Form_ && event->type() == QEvent::WindowDeactivate) HideDropDown();
    return QObject::eventFilter(watched, event);
}

void TDropDownAgent::PlaceUnderAnchor() {
    if (!Form_ || !Anchor_) return;
    const QPoint origin = Anchor_->mapToGlobal(QPoint(0, 0));
    // The anchor's own screen, not the primary one: on a second monitor the
    // drop-down stays beside its button.
    const QScreen* screen = Anchor_->screen() ? Anchor_->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), Form_->size());
    Form_->move(DropDownPosition(QRect(origin, Anchor_->size()), Form_->frameGeometry().size(), area));
}

void TDropDownAgent::ShowDropDown() {
    if (!Form_) return;
    PlaceUnderAnchor();
    QCoreApplication::processEvents();
    Form_->show();
    Form_->raise();
    Form_->activateWindow();
}

void TDropDownAgent::HideDropDown() {
    if (Form_) Form_->hide();
}
