#include "SectionsModel.h"

#include "data/IntfDataModule.h"

#include <algorithm>

bool TFieldState::IsModified() const {
    return Name != OldName || TrimUnicode(Value) != TrimUnicode(OldValue) || Moved;
}

bool TSectionState::IsEmpty() const {
    if (!Notes.isEmpty()) return false;
    for (const TFieldState& field : Fields)
        if (!field.Value.isEmpty()) return false;
    return true;
}

void TSectionsModel::Load(IDataModule& dm, TContactId contactId) { Load(dm.ContactData(), contactId); }

TSectionsSaveResult TSectionsModel::Save(IDataModule& dm, TContactId contactId, bool changeLog) const {
    return Save(dm.ContactData(), contactId, changeLog);
}

void TSectionsModel::Load(IContactData& data, TContactId contactId) {
    Sections.clear();
    for (const TSectionRecord& stored : data.LoadContactSections(contactId)) {
        TSectionState section;
        section.Id = stored.Id;
        section.IsNew = false;
        section.Name = section.OldName = stored.Name;
        section.Notes = stored.Notes;
        section.StoredOrderNo = stored.OrderNo;
        for (const TFieldRecord& storedField : stored.Fields) {
            TFieldState field;
            field.Id = storedField.Id;
            field.IsNew = false;
            field.Name = field.OldName = storedField.Name;
            field.Value = field.OldValue = storedField.Value;
            field.StoredOrderNo = storedField.OrderNo;
            section.Fields << field;
        }
        Sections << section;
    }
}

TSectionsSaveResult TSectionsModel::Save(IContactData& writes, TContactId contactId, bool changeLog) const {
    TSectionsSaveResult result;
    result.Sections.resize(Sections.size());
    // Walking up from the bottom, a removed section leaves the order numbers
    // of those above it as they are; stored numbers may have gaps.
    for (qsizetype i = Sections.size() - 1; i >= 0; --i) {
        const TSectionState& s = Sections[i];
        TSectionsSaveResult::TSectionDone& done = result.Sections[i];
        done.OrderNo = int(i);
        done.Fields.resize(s.Fields.size());

        const TStoredSection stored{contactId, TSectionId(s.Id), s.OldName, s.StoredOrderNo};
        // A name the user cleared removes a stored section; a new one stays
        // unwritten. A section stored without a name (a migrated book can hold
        // one) keeps its rows: only emptying them removes it.
        const bool nameCleared = TrimUnicode(s.Name).isEmpty() && (s.IsNew || !TrimUnicode(s.OldName).isEmpty());
        if (nameCleared) {
            if (!s.IsNew) {
                writes.DeleteSection(stored, changeLog);
                done.Removed = true;
            }
            continue;
        }
        if (s.IsEmpty()) {
            if (!s.IsNew) writes.DeleteSection(stored, changeLog);
            done.Removed = true;
            continue;
        }

        qint64 sectionId = s.Id;
        if (s.IsNew) {
            sectionId = writes.InsertSection(s.Name, s.Notes, done.OrderNo, contactId).Value;
            done.NewId = sectionId;
            done.Written = true;
        } else if (s.IsModified() || done.OrderNo != s.StoredOrderNo) {
            writes.UpdateSection(stored, s.Name, s.Notes, done.OrderNo);
            done.Written = true;
        }
        // The section as this save leaves it, for the fields it gains.
        const TStoredSection written{contactId, TSectionId(sectionId), s.IsNew || done.Written ? s.Name : s.OldName,
                                     done.Written ? done.OrderNo : s.StoredOrderNo};

        // Once anything of the section is written, every row that stays takes
        // its place on screen as its order number: a row kept at a stored
        // number (after a gap, a tie, or rows removed above it) would
        // otherwise load in another place than the one shown.
        const bool renumber = done.Written || std::any_of(s.Fields.cbegin(), s.Fields.cend(), [](const TFieldState& f) {
            return f.IsNew ? !f.Value.isEmpty() : f.IsModified();
        });
        int orderNo = 0;   // counts the rows that stay
        for (qsizetype j = 0; j < s.Fields.size(); ++j) {
            const TFieldState& f = s.Fields[j];
            TSectionsSaveResult::TFieldDone& fieldDone = done.Fields[j];
            if (f.IsNew) {
                if (!f.Value.isEmpty()) {
                    fieldDone.NewId = writes.InsertField(written, f.Name, f.Value, orderNo).Value;
                    fieldDone.Written = true;
                    fieldDone.OrderNo = orderNo;
                }
                ++orderNo;
                continue;
            }
            if (!f.IsModified() && !s.IsModified() && !(renumber && orderNo != f.StoredOrderNo)) {
                ++orderNo;
                continue;
            }
            const TStoredField storedField{stored, TFieldId(f.Id), f.OldName, f.OldValue, f.StoredOrderNo};
            if (!TrimLowChars(f.Value).isEmpty()) {
                writes.UpdateField(storedField, written.Name, f.Name, f.Value, orderNo);
                fieldDone.Written = true;
                fieldDone.OrderNo = orderNo;
                ++orderNo;
                continue;
            }
            writes.DeleteField(storedField);
            if (changeLog) writes.LogFieldDeletion(contactId, s.Name, f.OldName);
            fieldDone.Removed = true;
        }
    }
    return result;
}

void TSectionsModel::Apply(const TSectionsSaveResult& result) {
    for (qsizetype i = Sections.size() - 1; i >= 0; --i) {
        if (i >= result.Sections.size()) continue;
        const auto& done = result.Sections[i];
        if (done.Removed) {
            Sections.removeAt(i);
            continue;
        }
        TSectionState& s = Sections[i];
        if (s.IsNew && !done.Written) continue;   // left unwritten: still new
        if (done.NewId) s.Id = done.NewId;
        s.IsNew = false;
        s.OldName = TrimLowChars(s.Name);
        s.NotesModified = false;
        s.StoredOrderNo = done.OrderNo;
        for (qsizetype j = s.Fields.size() - 1; j >= 0; --j) {
            if (j >= done.Fields.size()) continue;
            const auto& fieldDone = done.Fields[j];
            if (fieldDone.Removed) {
                s.Fields.removeAt(j);
                continue;
            }
            if (!fieldDone.Written) continue;
            TFieldState& f = s.Fields[j];
            if (fieldDone.NewId) f.Id = fieldDone.NewId;
            f.IsNew = false;
            f.OldName = f.Name;
            f.OldValue = f.Value;
            f.StoredOrderNo = fieldDone.OrderNo;
            f.Moved = false;
        }
    }
}

TSectionState& TSectionsModel::AddSection(const QString& name) {
    TSectionState section;
    section.Name = name;
    Sections << section;
    return Sections.last();
}

int TSectionsModel::IndexOf(const QString& name) const {
    for (qsizetype i = 0; i < Sections.size(); ++i)
        if (Sections[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}
