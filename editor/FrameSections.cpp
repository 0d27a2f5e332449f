/*
 * Keeps a contact's sections as a column of frames and carries their contents between the store
 * and the screen. Loading fills a model, and each section state in it becomes a frame with its
 * rows; saving goes the other way, reading the widgets back into a model that writes itself. The
 * Sections list holds the order, and the layout is made to follow it. A save leaves its result in
 * Pending, matched to frames and rows by index, until CommitSaved applies it or DiscardSaved drops
 * it. Clearing the frames drops it too, as does starting another save.
 */
#include "FrameSections.h"

#include "base/Trim.h"
#include "base/Messages.h"
#include "data/IntfContactData.h"
#include "settings/EditorPreferences.h"
#include "settings/GlobalVar.h"
#include "settings/PreferenceColor.h"

#include <QVBoxLayout>

// A zero colour, an empty font name or a drop-down count of 0 or less counts as unset and leaves
// the default of TEditorSettings standing. The other preferences are taken over as they are.
// Without StationSettings, the display format and the files folder keep their defaults as well.
TEditorSettings EditorSettingsFromPreferences(IPredefinedData* Predefined) {
    const TPreferences& prefs = EditorPreferences();
    TEditorSettings settings;
    settings.Predefined = Predefined;
    settings.DateFormat = prefs.DateFormat;
    if (prefs.InsertedColor) settings.InsertedColor = PreferenceColor(prefs.InsertedColor);
    if (prefs.EditedColor) settings.EditedColor = PreferenceColor(prefs.EditedColor);
    if (prefs.FieldHighlightedColor) settings.FieldHighlightedColor = PreferenceColor(prefs.FieldHighlightedColor);
    if (!prefs.FieldValueFontName.isEmpty()) settings.FieldValueFontName = prefs.FieldValueFontName;
    settings.TabStopAtFieldName = prefs.TabStopAtFieldName;
    if (prefs.DropDownCount > 0) settings.DropDownCount = prefs.DropDownCount;
    settings.MapService = prefs.MapService;
    settings.AddressOrder = prefs.AddressOrder;
    if (StationSettings) {
        settings.DateDisplayFormat = StationSettings->GetDateDisplayFormat();
        settings.FilesFolder = StationSettings->GetFilesFolder();
    }
    return settings;
}

TFrmSections::TFrmSections(QWidget* owner) : QScrollArea(owner) {
    setObjectName(QStringLiteral("SectionsFrame"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    Stack = new QWidget(this);
    StackLayout = new QVBoxLayout(Stack);
    StackLayout->setContentsMargins(0, 0, 0, 0);
    StackLayout->setSpacing(0);
    // The stretch stays the last item and takes the spare height, so that a few short frames sit
    // at the top instead of spreading out.
    StackLayout->addStretch(1);
    setWidget(Stack);
}

// The handlers are not told: their owners may be gone while windows close.
TFrmSections::~TFrmSections() { DeleteFrames(); }

// The handlers hear empty strings while the frames still exist, so they can let go of the current
// field before it is deleted.
void TFrmSections::ClearSections() {
    if (OnFieldActionChanged) OnFieldActionChanged(QString(), QString());
    if (OnActionPluginMenu) OnActionPluginMenu(QString(), QString());
    DeleteFrames();
}

// The list is emptied before the first delete, so code reached from a dying frame finds no
// dangling pointers in it.
void TFrmSections::DeleteFrames() {
    const QList<TFrmSection*> frames = Sections;
    Sections.clear();
    for (TFrmSection* frame : frames) delete frame;
    Pending.reset();
}

// The handlers are copied into the frame here: one set on the container later reaches frames built
// afterwards, not those already on screen.
TFrmSection* TFrmSections::AddFrame(const TSectionState& state) {
    auto* frame = new TFrmSection(Stack, state.IsNew, state.Name, EditorSettingsFromPreferences(Predefined));
    frame->OnChange = OnChange;
    frame->SetOnFieldEnter(OnFieldEnter);
    frame->setProperty("Tag", state.Id);
    frame->setObjectName(QStringLiteral("S") + QString::number(state.Id));
    frame->SetId(state.Id);
    if (OnFieldActionChanged) frame->SetOnFieldActionChanged(OnFieldActionChanged);
    if (OnActionPluginMenu) frame->SetOnActionPluginMenu(OnActionPluginMenu);
    if (OnMapAction) frame->SetOnMapAction(OnMapAction);
    for (const TFieldState& field : state.Fields) {
        // AddField inserts below the current row and makes the new row current, so fields A, B, C
        // end up as rows A, B, C.
        TFrmField* row = frame->AddField(field.Name, field.Value, field.Id);
        row->StoredOrderNo = field.StoredOrderNo;
        // A stored field of a layout without ids has the id 0 too.
        if (!field.IsNew) row->SetIsNew(false);
        if (OnFieldLoaded) OnFieldLoaded(field.Name, field.Value);
    }
    frame->ResetFieldPosition();
    frame->SetNotes(state.Notes);
    // Equal numbers make IsOrderChanged false for a freshly loaded frame.
    frame->OrderNo = frame->StoredOrderNo = state.StoredOrderNo;
    frame->SetNotesTabOrder();
    Sections << frame;
    // Goes in just before the stretch: with two frames the layout counts 3 items, and the new
    // frame gets index 2.
    StackLayout->insertWidget(StackLayout->count() - 1, frame);
    frame->show();
    return frame;
}

void TFrmSections::LoadContactSections(IContactData& data, qint64 contactId) {
    ClearSections();
    ContactId = contactId;
    TSectionsModel model;
    model.Load(data, TContactId(contactId));
    for (const TSectionState& section : model.Sections) AddFrame(section);
}

TFrmSection* TFrmSections::LoadSection(const QString& Name, bool IsNew, qint64 SectionId) {
    TSectionState state;
    state.Name = Name;
    state.IsNew = IsNew;
    state.Id = SectionId;
    return AddFrame(state);
}

// An index out of range gives an empty name, since GetSection answers null for it.
QString TFrmSections::GetSectionName(int Index) const {
    const TFrmSection* frame = GetSection(Index);
    return frame ? frame->GetSectionName() : QString();
}

int TFrmSections::IndexOfSection(const TFrmSection* Section) const {
    return int(Sections.indexOf(const_cast<TFrmSection*>(Section)));
}

TFrmSection* TFrmSections::FindSection(const QString& Name) const {
    for (TFrmSection* frame : Sections)
        if (frame->GetSectionName().compare(Name, Qt::CaseInsensitive) == 0) return frame;
    return nullptr;
}

// Taking a widget out of the layout neither deletes nor reparents it. Once all frames are out, the
// stretch alone is left, and inserting at 0, 1, 2 pushes it back to the end.
void TFrmSections::PlaceFrames() {
    for (TFrmSection* frame : Sections) StackLayout->removeWidget(frame);
    for (qsizetype i = 0; i < Sections.size(); ++i) StackLayout->insertWidget(int(i), Sections[i]);
}

// Index 0 is already at the top and -1 is a frame not in the list; both leave the order alone.
void TFrmSections::MoveSectionUp(TFrmSection* Section) {
    const int index = IndexOfSection(Section);
    if (index <= 0) return;
    Sections.swapItemsAt(index, index - 1);
    PlaceFrames();
}

void TFrmSections::MoveSectionDown(TFrmSection* Section) {
    const int index = IndexOfSection(Section);
    if (index < 0 || index + 1 >= Sections.size()) return;
    Sections.swapItemsAt(index, index + 1);
    PlaceFrames();
}

TSectionsModel TFrmSections::Snapshot() const {
    TSectionsModel model;
    for (const TFrmSection* frame : Sections) {
        TSectionState state;
        state.Id = frame->Id;
        state.IsNew = frame->IsNew;
        state.Name = frame->GetSectionName();
        state.OldName = frame->OldName;
        state.Notes = frame->GetNotes();
        state.NotesModified = frame->IsNotesModified();
        state.StoredOrderNo = frame->StoredOrderNo;
        for (int j = 0; j < frame->FieldCount(); ++j) {
            const TFrmField* row = frame->GetField(j);
            TFieldState field;
            field.Id = row->Id;
            field.IsNew = row->IsNew;
            field.Name = row->GetFieldName();
            field.Value = row->GetFieldValue();
            field.OldName = row->OldFieldName;
            field.OldValue = row->OldFieldValue;
            field.StoredOrderNo = row->StoredOrderNo;
            // A row also counts as moved when its own place in the order is the same but a row
            // added or removed above has shifted it.
            field.Moved = row->Top() != row->StartTop;
            state.Fields << field;
        }
        model.Sections << state;
    }
    return model;
}

// Pending is set only at the end, so if the save throws, a later CommitSaved finds nothing to
// apply. Frames and rows are collected in the order Snapshot reads them, which is what lets the
// results be matched by index. The QPointers turn null if a widget is deleted before the commit.
void TFrmSections::SaveSections(IContactData& data) {
    Pending.reset();
    TPendingSave pending;
    pending.Result = Snapshot().Save(data, TContactId(ContactId), ChangeLogEnabled);
    for (TFrmSection* frame : Sections) {
        pending.Frames << frame;
        QList<QPointer<TFrmField>> rows;
        for (int j = 0; j < frame->FieldCount(); ++j) rows << frame->GetField(j);
        pending.Rows << rows;
    }
    Pending = std::move(pending);
}

void TFrmSections::DiscardSaved() { Pending.reset(); }

// Pending is moved out and reset first, so a second call does nothing.
void TFrmSections::CommitSaved() {
    if (!Pending) return;
    const TPendingSave pending = std::move(*Pending);
    Pending.reset();
    for (qsizetype i = 0; i < pending.Frames.size() && i < pending.Result.Sections.size(); ++i) {
        TFrmSection* frame = pending.Frames[i];
        if (!frame) continue;
        const auto& done = pending.Result.Sections[i];
        // Removing a frame shortens Sections but not pending.Frames, so the following results
        // still meet their own frames.
        if (done.Removed) {
            Sections.removeOne(frame);
            delete frame;
            continue;
        }
        if (frame->IsNew && !done.Written) continue;   // left unwritten: still new
        if (done.NewId) {
            frame->SetId(done.NewId);
            frame->setObjectName(QStringLiteral("S") + QString::number(done.NewId));
        }
        frame->SetIsNew(false);
        // IsModified compares the trimmed name with the stored one; an untrimmed copy such as
        // "Home " would make the section look edited right after its save.
        frame->OldName = TrimLowChars(frame->GetSectionName());
        frame->OrderNo = frame->StoredOrderNo = done.OrderNo;
        frame->GetNotesBox()->document()->setModified(false);
        const auto& rows = pending.Rows[i];
        // Walks the rows as they were at the save, not the live ones: if B of A, B, C is removed,
        // C moves to live index 1 while its result stays at index 2.
        for (qsizetype j = 0; j < rows.size() && j < done.Fields.size(); ++j) {
            TFrmField* row = rows[j];
            if (!row) continue;
            const auto& fieldDone = done.Fields[j];
            if (fieldDone.Removed) {
                frame->RemoveField(row);
                continue;
            }
            // An unwritten row keeps its old state, so a new one is still new at the next save.
            if (!fieldDone.Written) continue;
            if (fieldDone.NewId) row->Id = fieldDone.NewId;
            row->StoredOrderNo = fieldDone.OrderNo;
            row->MarkStored();
        }
        // Rows below a removed one moved up without being changed.
        for (int j = 0; j < frame->FieldCount(); ++j)
            if (TFrmField* row = frame->GetField(j); !row->IsNew) row->StartTop = row->Top();
    }
}
