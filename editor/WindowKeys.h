#pragma once
// Keys a window answers wherever its focus is: Escape closes it as its
// Close button does (the button's own handler runs, so a window that asks or
// stores something on closing does so here too); a window without one is
// closed as its frame's close button closes it.
//
// A window inside the main window (its child windows share the main
// window's menu bar) can have its own mnemonics come first: while it has the
// keyboard, Alt and a letter underlined in one of its buttons or labels act
// there, and reach the menu bar only when none of its own has that letter.
//
//   CloseOnEscape(this, BnClose);
//   OwnMnemonicsFirst(this);

class QAbstractButton;
class QWidget;

void CloseOnEscape(QWidget* Window, QAbstractButton* CloseButton = nullptr);
void OwnMnemonicsFirst(QWidget* Window);
