#pragma once
// The sections and fields of one contact as the editor holds them, and their
// save. The list order is the screen order; a save writes only what changed
// and reports what it did, and that report is applied after the commit, so a
// rolled-back save leaves the state exactly as it was.
//
//   TSectionsModel model;  model.Load(dm.ContactData(), TContactId(1));
//   TSectionsSaveResult done = model.Save(dm.ContactData(), id, changeLog);   // inside a transaction
//   dm.Connection().Commit();  model.Apply(done);
//
// Every write names the stored section or field by all it was loaded with
// (id, names, value, order number), so a layout without ids finds it too.

#include "base/Trim.h"
#include "data/ContactTypes.h"

#include <QList>
#include <QString>

class IContactData;
class IDataModule;

struct TFieldState {
    qint64 Id = 0;
    bool IsNew = true;
    QString Name;
    QString Value;
    QString OldName;    // name and value as stored
    QString OldValue;
    int StoredOrderNo = 0;
    bool Moved = false; // its place among the rows changed since it was loaded

    // A name that differs exactly, a value that differs once both are trimmed,
    // or a new place.
    bool IsModified() const;
};

struct TSectionState {
    qint64 Id = 0;
    bool IsNew = true;
    QString Name;
    QString OldName;
    QString Notes;
    bool NotesModified = false;
    int StoredOrderNo = 0;
    QList<TFieldState> Fields;

    bool IsModified() const { return TrimLowChars(Name) != OldName || NotesModified; }
    // Nothing worth keeping: no field holds a value and there are no notes.
    // A value without a label counts, so that pasted lines are kept.
    bool IsEmpty() const;
};

// What one save did, by the indexes of the state it was computed from.
struct TSectionsSaveResult {
    struct TFieldDone {
        qint64 NewId = 0;     // set when the field was inserted
        bool Removed = false;
        bool Written = false; // inserted or updated
        int OrderNo = 0;      // written with it
    };
    struct TSectionDone {
        qint64 NewId = 0;
        bool Removed = false;
        int OrderNo = 0;
        bool Written = false;
        QList<TFieldDone> Fields;
    };
    QList<TSectionDone> Sections;
};

class TSectionsModel {
public:
    // One entry per stored section of the contact, in stored order, each with
    // its fields in stored order; replaces the current state.
    void Load(IContactData& data, TContactId contactId);
    void Load(IDataModule& dm, TContactId contactId);

    // Writes the state, from the last section up to the first, with order
    // numbers from the list positions. Starts no transaction: the caller
    // wraps it in one. The state itself is not changed.
    TSectionsSaveResult Save(IContactData& data, TContactId contactId, bool changeLog) const;
    TSectionsSaveResult Save(IDataModule& dm, TContactId contactId, bool changeLog) const;
    // Takes a committed save into the state: removed entries go, new ids are
    // kept, and everything written counts as stored from now on.
    void Apply(const TSectionsSaveResult& result);

    TSectionState& AddSection(const QString& name);
    int IndexOf(const QString& name) const;   // without regard to case; -1 when none

    QList<TSectionState> Sections;
};
