#pragma once
// The scrolling container of a contact's section frames, stacked top to
// bottom; the screen order is the order the save writes. It loads the
// sections of a contact and writes them inside the editor's save transaction;
// what a save did reaches the frames only once the editor has committed, so
// a failed save leaves the screen as it was.
//
//   frame->LoadContactSections(dm.ContactData(), id);
//   frame->SaveSections(dm.ContactData());  dm.Connection().Commit();  frame->CommitSaved();

#include "FrameSection.h"
#include "SectionsModel.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class IContactData;
class IPredefinedData;
class QVBoxLayout;

// The frames' settings taken from the preferences in force; the rows look
// their fields up in Predefined.
TEditorSettings EditorSettingsFromPreferences(IPredefinedData* Predefined = nullptr);

class TFrmSections : public QScrollArea {
    Q_OBJECT
public:
    using TFieldActionEvent = TFrmSection::TFieldActionChanged;
    using TMapActionEvent = TFrmSection::TMapAction;
    using TFieldEvent = std::function<void(const QString& FieldName, const QString& FieldValue)>;
    using TChangeEvent = TFrmSection::TChange;

    explicit TFrmSections(QWidget* owner = nullptr);
    ~TFrmSections() override;

    void SetContactId(qint64 Id) { ContactId = Id; }
    void SetOnMapAction(TMapActionEvent Handler) { OnMapAction = std::move(Handler); }
    void SetOnActionPluginMenu(TFieldEvent Handler) { OnActionPluginMenu = std::move(Handler); }
    void SetOnFieldEnter(TFrmSection::TFieldEnter Handler) { OnFieldEnter = std::move(Handler); }

    // Replaces the frames by the stored sections of the contact, one frame per
    // stored section; OnFieldLoaded hears of every field.
    void LoadContactSections(IContactData& data, qint64 contactId);
    // A frame without fields at the end; SectionId is kept as its id.
    TFrmSection* LoadSection(const QString& Name, bool IsNew, qint64 SectionId);
    TFrmSection* AddSection(const QString& Name) { return LoadSection(Name, true, 0); }
    void ClearSections();

    int SectionCount() const { return int(Sections.size()); }
    TFrmSection* GetSection(int Index) const { return Sections.value(Index); }
    QString GetSectionName(int Index) const;
    int IndexOfSection(const TFrmSection* Section) const;
    // The first frame whose name equals Name without regard to case.
    TFrmSection* FindSection(const QString& Name) const;
    void MoveSectionUp(TFrmSection* Section);
    void MoveSectionDown(TFrmSection* Section);

    // What the frames hold, as the save sees it.
    TSectionsModel Snapshot() const;
    // Writes every section and field of ContactId; starts no transaction.
    void SaveSections(IContactData& data);
    // After the caller's commit: removed frames and rows go, new ones keep their ids.
    void CommitSaved();
    // After the caller's rollback: the save is forgotten.
    void DiscardSaved();

    qint64 ContactId = -1;
    bool ChangeLogEnabled = false;
    // Handed to every row (see TEditorSettings::Predefined).
    IPredefinedData* Predefined = nullptr;
    TFieldActionEvent OnFieldActionChanged;
    TMapActionEvent OnMapAction;
    TFieldEvent OnFieldLoaded;
    TChangeEvent OnChange;
    TFrmSection::TFieldEnter OnFieldEnter;
    TFieldEvent OnActionPluginMenu;

private:
    TFrmSection* AddFrame(const TSectionState& state);
    void DeleteFrames();
    void PlaceFrames();

    QWidget* Stack = nullptr;
    QVBoxLayout* StackLayout = nullptr;
    QList<TFrmSection*> Sections;
    // The save waiting for the commit, with the frames and rows it was taken from.
    struct TPendingSave {
        TSectionsSaveResult Result;
        QList<QPointer<TFrmSection>> Frames;
        QList<QList<QPointer<TFrmField>>> Rows;
    };
    std::optional<TPendingSave> Pending;
};
