/*
 * Finds the row or section that holds the keyboard by climbing from the application's focused
 * widget through its parents, and ignores a focus outside the given window. FocusedField,
 * FocusedSection and AddFieldAtFocus ask afresh on every call. TSectionsFocus instead keeps what
 * it found: which kind of box, the caret, the places in the lists and the stored ids. Its
 * constructor has to run while the old widgets still stand, and Restore then looks up the new
 * widgets by id first and by place second.
 */
#include "SectionFocus.h"

#include "FrameSection.h"
#include "FrameSections.h"
#include "base/Messages.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace {
// The search starts at w itself, so a focused frame finds itself, and a null w gives null.
template <class T>
T* AncestorOfType(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* found = qobject_cast<T*>(w)) return found;
    return nullptr;
}

QWidget* FocusInside(QWidget* Window) {
    QWidget* focused = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself and does not look across window borders, so a
    // focus on Window itself or in a separate dialog counts as none.
    if (!focused || !Window || !Window->isAncestorOf(focused)) return nullptr;
    return focused;
}
} // namespace

TFrmField* FocusedField(QWidget* Window) { return AncestorOfType<TFrmField>(FocusInside(Window)); }

TFrmSection* FocusedSection(QWidget* Window) {
    QWidget* focused = FocusInside(Window);
    // The row's own Section link comes first; the parents are searched only when there is no row
    // or its link is null.
    if (TFrmField* row = AncestorOfType<TFrmField>(focused); row && row->Section) return row->Section;
    return AncestorOfType<TFrmSection>(focused);
}

void InformSelectSectionFirst(const QString& Purpose) {
    ShowMessageDlg(TranslateText(QStringLiteral("Please select a section or a section field first in order to ") +
                                 Purpose),
                   TMsgDlgType::mtInformation, mbOK);
}

TFrmField* AddFieldAtFocus(QWidget* Window) {
    TFrmField* row = FocusedField(Window);
    TFrmSection* section = row ? row->Section : FocusedSection(Window);
    if (!section) {
        InformSelectSectionFirst(QStringLiteral("add a new field."));
        return nullptr;
    }
    if (!row) section->ResetFieldPosition();
    TFrmField* added = section->AddField(QString(), QString(), 0);
    QComboBox* label = added->GetLabelBox();
    // A list that is already down is left as it is, without moving the focus again.
    if (!label->view()->isVisible()) {
        label->setFocus();
        label->showPopup();
    }
    return added;
}

namespace {
int CaretIn(QWidget* box) {
    // In an editable combo box the caret belongs to the inner line edit; one without a line edit
    // falls through to 0.
    if (auto* label = qobject_cast<QComboBox*>(box); label && label->lineEdit()) box = label->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(box)) return line->cursorPosition();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) return memo->textCursor().position();
    return 0;
}

void PutCaret(QWidget* box, int caret) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->setCursorPosition(std::min(caret, int(line->text().size())));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) {
        QTextCursor cursor = memo->textCursor();
        // characterCount includes the closing paragraph mark, so the last valid position is one
        // less: an empty memo counts 1 and allows only 0.
        cursor.setPosition(std::min(caret, memo->document()->characterCount() - 1));
        memo->setTextCursor(cursor);
    }
}
} // namespace

TSectionsFocus::TSectionsFocus(QWidget* Window, const TFrmSections& Sections) {
    QWidget* focused = FocusInside(Window);
    if (!focused) return;
    Row = AncestorOfType<TFrmField>(focused);
    Section = Row ? Row->Section : AncestorOfType<TFrmSection>(focused);
    if (!Section) return;
    for (int i = 0; i < Sections.SectionCount(); ++i)
        if (Sections.GetSection(i) == Section) SectionIndex = i;
    // Leaving before Box is set keeps it at BoxNone, and that is how Restore knows that nothing
    // was kept.
    if (SectionIndex < 0) return;
    if (Row) {
        for (int j = 0; j < Section->FieldCount(); ++j)
            if (Section->GetField(j) == Row) RowIndex = j;
        QWidget* label = Row->GetLabelBox();
        // The focus may be in the line edit inside the label's combo box, hence the ancestor test.
        // Whatever is neither label nor memo counts as the value.
        Box = label == focused || label->isAncestorOf(focused) ? BoxLabel
              : Row->GetMemoBox() == focused                    ? BoxMemo
                                                                : BoxValue;
    } else {
        Box = Section->GetNotesBox() == focused ? BoxSectionNotes : BoxSectionName;
    }
    Caret = CaretIn(focused);
    NoteStoredIds();
}

// Both pointers turn null once their widgets are destroyed, so a call after the reload changes
// nothing. To pick up ids given by a save, it must run before the old rows go.
void TSectionsFocus::NoteStoredIds() {
    if (Section) SectionId = Section->Id;
    if (Row) RowId = Row->Id;
}

bool TSectionsFocus::Restore(const TFrmSections& Sections) const {
    if (Box == BoxNone || Sections.SectionCount() == 0) return false;
    TFrmSection* section = nullptr;
    // Only ids above 0 are searched for; otherwise an unsaved section with id 0 would match the
    // first other one with 0.
    for (int i = 0; i < Sections.SectionCount() && SectionId > 0; ++i)
        if (Sections.GetSection(i)->Id == SectionId) section = Sections.GetSection(i);
    // The place is capped at the last section: index 3 with two sections left gives 1.
    if (!section) section = Sections.GetSection(std::min(SectionIndex, Sections.SectionCount() - 1));
    QWidget* box = nullptr;
    TFrmField* row = nullptr;
    // A section without rows goes this way whichever box was kept, because the clamp below needs
    // at least one row.
    if (Box == BoxSectionName || Box == BoxSectionNotes || section->FieldCount() == 0) {
        box = Box == BoxSectionNotes ? static_cast<QWidget*>(section->GetNotesBox()) : section->GetNameBox();
    } else {
        for (int j = 0; j < section->FieldCount() && RowId > 0; ++j)
            if (section->GetField(j)->Id == RowId) row = section->GetField(j);
        // A row the save removed (its value was emptied): the one in its place.
        if (!row) row = section->GetField(std::clamp(RowIndex, 0, section->FieldCount() - 1));
        // Value or memo is chosen by what the row is now, not by which of the two had the focus
        // before.
        box = Box == BoxLabel ? static_cast<QWidget*>(row->GetLabelBox())
              : row->IsMultiLine ? static_cast<QWidget*>(row->GetMemoBox())
                                 : row->GetEditBox();
    }
    if (row && box == row->GetEditBox()) row->FocusValueWithoutPicker();
    else box->setFocus(Qt::OtherFocusReason);
    PutCaret(Box == BoxLabel ? static_cast<QComboBox*>(box)->lineEdit() : box, Caret);
    return true;
}
