#pragma once
// The sync updater: applies an incoming change log to the database. It
// deletes the contacts listed under Delete, creates (or finds by their exact
// name) those under New and changes those under Update, and answers with the
// "LocalID=ServerID" pairs of the New entries, counts, the names of the
// contacts added, updated and deleted, and a log of what it refused.
//
//   TSyncUpdater updater(writes);   // writes: the edition's ISyncWrites
//   updater.ApplyChanges(document);
//   reply(updater.NewIdPairs(), updater.GetLogText());
//
// Each entry is written whole or not at all: it runs behind a savepoint of
// its own, and an entry that fails (a property name that is none of the six,
// a field the database refuses, a contact it will not create, a deletion that
// fails) is undone, logged, and the next entry follows; the writes before and
// after it stay. A contact is never stored without a name: an entry that
// gives no full name (or a blank one) takes a generated name where the
// layout makes one, else the one its name parts make. A New entry without
// any name is logged and skipped, and an Update of a contact that does not
// exist is skipped silently. An ID of an Update or Delete entry that is no
// number (or no id of the layout) is logged and ends its list. An error that
// no list handles (the connection lost, say) ends the run and passes on.
//
// The log and the names add up over the runs of one updater; each count is
// that of the last run of its list; the pairs are those of the last run.

#include "automation/ComChangeLogXml.h"

#include <QStringList>

#include <functional>

class ISyncWrites;
class TXmlDocument;

class TSyncUpdater {
public:
    explicit TSyncUpdater(ISyncWrites& writes);

    // Raises EAppError "There is no element Changes in the XML." before
    // anything is written.
    void ApplyChanges(const TXmlDocument& document);
    void ApplyChanges(const TChangeLog& changes);

    const QStringList& NewIdPairs() const { return pairs_; }
    // Each logged line followed by CR LF; empty when nothing was logged.
    QString GetLogText() const;

    int AddedCount() const { return addedCount_; }
    int UpdatedCount() const { return updatedCount_; }
    int DeletedCount() const { return deletedCount_; }
    // One full name followed by CR LF per contact.
    const QString& AddedNames() const { return addedNames_; }
    const QString& UpdatedNames() const { return updatedNames_; }
    const QString& DeletedNames() const { return deletedNames_; }

private:
    void ApplyDeleteList(const TChangeLogList& list);
    void ApplyNewList(const TChangeLogList& list);
    void ApplyUpdateList(const TChangeLogList& list);
    // False after a failing field, which is logged.
    bool ApplyEntry(const TChangeLogEntry& entry, qint64 id, const QString& nameForEmpty);
    // Runs one entry's writes behind a savepoint: false, with none of them
    // left, when apply answers false.
    bool Whole(const std::function<bool()>& apply);
    void Log(const QString& line) { log_ << line; }

    // The name of a contact whose entry gives none: a generated one where the
    // layout makes one, else the one the entry's name parts make (given,
    // middle and surname; empty without them, and the book refuses it).
    QString NameForEmpty(const TChangeLogEntry& entry) const;

    ISyncWrites& writes_;
    QStringList pairs_;
    QStringList log_;
    int addedCount_ = 0;
    int updatedCount_ = 0;
    int deletedCount_ = 0;
    QString addedNames_;
    QString updatedNames_;
    QString deletedNames_;
};

// "vCardFnEmpty" and the time as yyMMddhhmmsszzz (from the program's clock):
// the name given to a contact that arrives without a full name, where the
// layout generates one.
QString GeneratedContactName();
