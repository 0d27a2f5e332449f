#pragma once
// Shows a window as a borderless drop-down under a control of another window
// and hides it again as soon as it loses the activation: another window of
// the program becomes active, or the program itself is left.
//   auto* agent = new TDropDownAgent(initials, button);   // dies with initials
//   agent->ShowDropDown();

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QWindow;

class TDropDownAgent : public QObject {
    Q_OBJECT
public:
    // The form owns the agent.
    TDropDownAgent(QWidget* DropDownForm, QWidget* AnchorControl);

    // Where a form of FormSize goes under an anchor that covers Anchor (global
    // coordinates) on a screen whose usable area is Screen: below the anchor,
    // moved left to stay on the screen, above the anchor when it would pass
    // the bottom.
    static QPoint DropDownPosition(const QRect& Anchor, const QSize& FormSize, const QRect& Screen);

    virtual void PlaceUnderAnchor();
    virtual void AttachForm(QWidget* Form, QWidget* Anchor);
    virtual void ShowDropDown();
    virtual void HideDropDown();

    QWidget* DropDownForm() const { return Form_; }
    QWidget* AnchorControl() const { return Anchor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FocusWindowChanged(QWindow* window);

    QPointer<QWidget> Form_;
    QPointer<QWidget> Anchor_;
    QMetaObject::Connection FocusConnection_;
    QMetaObject::Connection StateConnection_;
};
