#pragma once
// The scrolling container of a contact's sections. It holds the sections and
// their fields in screen order, loads them for a contact and writes them
// inside the editor's save transaction; what a save did is taken into the
// state only once the editor has committed, so a failed save changes nothing.
//
//   frame->LoadContactSections(*GDm, id);
//   frame->SaveSections();  GDm->Commit();  frame->CommitSaved();

#include "SectionsModel.h"

#include <QScrollArea>

#include <functional>
#include <optional>

class TGDm;

class TFrmSections : public QScrollArea {
    Q_OBJECT
public:
    using TFieldActionEvent = std::function<void(const QString& Action, const QString& Value)>;
    using TMapActionEvent =
        std::function<void(const QString& Address, const QString& ExtendedAddress, const QString& Street,
                           const QString& Suburb, const QString& City, const QString& Region, const QString& Zip,
                           const QString& Nation, const QString& Geo)>;
    using TFieldEvent = std::function<void(const QString& FieldName, const QString& FieldValue)>;
    using TChangeEvent = std::function<void(QObject* Sender)>;

    explicit TFrmSections(QWidget* owner = nullptr);
    ~TFrmSections() override;

    void SetContactId(qint64 Id) { ContactId = Id; }
    void SetOnMapAction(TMapActionEvent Handler) { OnMapAction = std::move(Handler); }
    void SetOnActionPluginMenu(TFieldEvent Handler) { OnActionPluginMenu = std::move(Handler); }

    // Replaces the sections by the stored ones of the contact; OnFieldLoaded
    // hears of every field.
    void LoadContactSections(TGDm& dm, qint64 contactId);
    void ClearSections();

    int SectionCount() const { return int(Model.Sections.size()); }
    QString GetSectionName(int Index) const { return Model.Sections.value(Index).Name; }
    TSectionState& GetSection(int Index) { return Model.Sections[Index]; }
    // The first section whose name equals Name without regard to case; -1 when none.
    int FindSection(const QString& Name) const { return Model.IndexOf(Name); }
    // A new, empty section at the end (or the existing one of that name when asked).
    TSectionState& AddSection(const QString& Name);
    void MoveSectionUp(int Index);
    void MoveSectionDown(int Index);

    // Writes every section and field of ContactId; starts no transaction.
    void SaveSections(TGDm& dm);
    // After the caller's commit: removed sections and fields go, new ones keep their ids.
    void CommitSaved();
    // After the caller's rollback: the save is forgotten.
    void DiscardSaved() { Pending.reset(); }

    TSectionsModel Model;
    qint64 ContactId = -1;
    bool ChangeLogEnabled = false;
    TFieldActionEvent OnFieldActionChanged;
    TMapActionEvent OnMapAction;
    TFieldEvent OnFieldLoaded;
    TChangeEvent OnChange;
    TFieldEvent OnActionPluginMenu;

private:
    std::optional<TSectionsSaveResult> Pending;
};
