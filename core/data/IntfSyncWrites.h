#pragma once
// What the sync updater writes through: contacts found, created and deleted
// for an incoming change log, their fields and row properties, and the rule
// of the layout for a contact that arrives without a full name. Ids are
// 64-bit; a layout with narrower ids refuses one that does not fit.
//
//   writes.RunInTransaction([&] { writes.SyncSetField(id, "Home", "Phone", "555"); });

#include <QString>

#include <functional>

class ISyncWrites {
public:
    virtual ~ISyncWrites() = default;

    // Whether a missing or emptied full name is replaced by a generated one
    // (the current layout); otherwise it stays empty.
    virtual bool GeneratesMissingFullName() const = 0;
    // Whether deletions are logged for the change log (the EnableSyncLog preference).
    virtual bool SyncLogEnabled() const = 0;
    // fn in a transaction of its own, or behind a savepoint inside the
    // caller's; a failure undoes fn's statements and passes on.
    virtual void RunInTransaction(const std::function<void()>& fn) = 0;

    // Empty when there is no such contact.
    virtual QString GetContactName(qint64 id) = 0;
    virtual bool ContactExists(qint64 id) = 0;
    // The contact a new entry of these names stands for; 0 when there is none.
    virtual qint64 FindContactForSync(const QString& fullName, const QString& surname, const QString& givenName,
                                      const QString& midName) = 0;
    virtual qint64 CreateContactForSync(const QString& name, bool isCompany) = 0;
    // A deletion logged for the change log; false when it failed (nothing
    // of it stays), with failureText (when given) describing the failure.
    virtual bool DeleteContactForSync(qint64 id, QString* failureText) = 0;
    // Sets, adds or (for an empty value) removes the field in that section.
    virtual void SyncSetField(qint64 id, const QString& section, const QString& field, const QString& value) = 0;
    // One of the row properties FullName, Surname, GivenName, MidName, Title
    // and Notes (any other name raises EAppError), with the contact's initial
    // where the list's order follows that property (taken from value). An
    // empty FullName is stored as nameForEmpty.
    virtual void SetContactProperty(qint64 id, const QString& property, const QString& value,
                                    const QString& nameForEmpty) = 0;
    // Empties the deletion logs.
    virtual void ClearDeletionLogs() = 0;
};
