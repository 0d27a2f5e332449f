#pragma once
// The row and section that the focus is in, for the windows that edit
// sections without being a contact editor (predefined sections, template
// sections). Only widgets inside Window count.
//
//   if (TFrmSection* s = FocusedSection(this)) s->EditNotes("Notes");

#include <QPointer>
#include <QString>

class QWidget;
class TFrmField;
class TFrmSection;
class TFrmSections;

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

// Where the keyboard is among a contact's sections: the box of a row (its
// label, value or memo) or of a section (its name or notes), with the caret.
// A save that loads the sections anew finds it again there: by the ids the
// rows and sections are stored with, else by their places.
//
//   TSectionsFocus focus(this, *SectionsFrame);   // before the save
//   ... save ...; focus.NoteStoredIds();          // the rows still stand, with their ids
//   LoadSections(); focus.Restore(*SectionsFrame);
class TSectionsFocus {
public:
    // Keeps nothing when the focus is not in a section of Window.
    TSectionsFocus(QWidget* Window, const TFrmSections& Sections);
    void NoteStoredIds();
    // Gives the box its focus and caret back in the sections as they are
    // now; false when nothing was kept or no section is left.
    bool Restore(const TFrmSections& Sections) const;

private:
    enum TBox { BoxNone, BoxLabel, BoxValue, BoxMemo, BoxSectionName, BoxSectionNotes };
    TBox Box = BoxNone;
    int Caret = 0;
    QPointer<TFrmSection> Section;
    QPointer<TFrmField> Row;
    int SectionIndex = -1, RowIndex = -1;
    qint64 SectionId = 0, RowId = 0;
};
