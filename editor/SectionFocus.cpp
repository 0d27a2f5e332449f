#include "SectionFocus.h"

#include "FrameSection.h"
#include "base/Messages.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>

namespace {
template <class T>
T* AncestorOfType(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* found = qobject_cast<T*>(w)) return found;
    return nullptr;
}

QWidget* FocusInside(QWidget* Window) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !Window || !Window->isAncestorOf(focused)) return nullptr;
    return focused;
}
} // namespace

TFrmField* FocusedField(QWidget* Window) { return AncestorOfType<TFrmField>(FocusInside(Window)); }

TFrmSection* FocusedSection(QWidget* Window) {
    QWidget* focused = FocusInside(Window);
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
    if (!label->view()->isVisible()) {
        label->setFocus();
        label->showPopup();
    }
    return added;
}
