#include "FrameSections.h"

#include "DmG.h"

TFrmSections::TFrmSections(QWidget* owner) : QScrollArea(owner) {
    setObjectName(QStringLiteral("SectionsFrame"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

TFrmSections::~TFrmSections() = default;

void TFrmSections::ClearSections() {
    if (OnFieldActionChanged) OnFieldActionChanged(QString(), QString());
    if (OnActionPluginMenu) OnActionPluginMenu(QString(), QString());
    Model.Sections.clear();
    Pending.reset();
}

void TFrmSections::LoadContactSections(TGDm& dm, qint64 contactId) {
    ClearSections();
    ContactId = contactId;
    Model.Load(dm, TContactId(contactId));
    if (!OnFieldLoaded) return;
    for (const TSectionState& section : Model.Sections)
        for (const TFieldState& field : section.Fields) OnFieldLoaded(field.Name, field.Value);
}

TSectionState& TFrmSections::AddSection(const QString& Name) { return Model.AddSection(Name); }

void TFrmSections::MoveSectionUp(int Index) {
    if (Index > 0 && Index < SectionCount()) Model.Sections.swapItemsAt(Index, Index - 1);
}

void TFrmSections::MoveSectionDown(int Index) {
    if (Index >= 0 && Index + 1 < SectionCount()) Model.Sections.swapItemsAt(Index, Index + 1);
}

void TFrmSections::SaveSections(TGDm& dm) {
    Pending.reset();
    Pending = Model.Save(dm, TContactId(ContactId), ChangeLogEnabled);
}

void TFrmSections::CommitSaved() {
    if (!Pending) return;
    Model.Apply(*Pending);
    Pending.reset();
}
