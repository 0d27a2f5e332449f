#pragma once
// Keys a window answers wherever its focus is: Escape closes it as its
// Close button does (the button's own handler runs, so a window that asks or
// stores something on closing does so here too); a window without one is
// closed as its frame's close button closes it.
//
//   CloseOnEscape(this, BnClose);

class QAbstractButton;
class QWidget;

void CloseOnEscape(QWidget* Window, QAbstractButton* CloseButton = nullptr);
