#pragma once
// The row and section that the focus is in, for the windows that edit
// sections without being a contact editor (predefined sections, template
// sections). Only widgets inside Window count.
//
//   if (TFrmSection* s = FocusedSection(this)) s->EditNotes("Notes");

#include <QString>

class QWidget;
class TFrmField;
class TFrmSection;

// The row that holds the focused control, or none.
TFrmField* FocusedField(QWidget* Window);
// The section of the focused row, or the section frame that holds the focus.
TFrmSection* FocusedSection(QWidget* Window);
// "Add Field": a new empty row at the top of the focused section, or below
// the row entered last when the focus is in a row; its label box takes the
// focus and drops its list down. With the focus elsewhere it tells the user
// to choose a section first and answers none.
TFrmField* AddFieldAtFocus(QWidget* Window);
// The information box of the commands that need a section or a row first;
// Purpose completes "... first in order to ".
void InformSelectSectionFirst(const QString& Purpose);
