#pragma once
// The sync updater: applies an incoming change log to the database. It
// deletes the contacts listed under Delete, creates (or finds by their exact
// name) those under New and changes those under Update, and answers with the
// "LocalID=ServerID" pairs of the New entries, counts, the names of the
// contacts added, updated and deleted, and a log of what it refused.
//
//   TSyncUpdater updater(*GDm);
//   updater.ApplyChanges(document);     // raises ESyncError when nothing was applied
//   reply(updater.NewIdPairs(), updater.GetLogText());
//
// One change log is applied in one transaction. A failure (an ID that is no
// number, a property name that is none of the six, a deletion or another
// statement that fails) undoes the whole log and raises ESyncError with the
// log lines of the run; the counts, names and pairs then stay as they were
// before it. Two refusals only skip their entry, with a log line, and let the
// rest be applied: a New entry without any name, and a New entry whose
// contact the database would not create (its name taken, say). An Update of
// a contact that does not exist is skipped silently.
//
// The log and the names add up over the runs of one updater; each count is
// that of the last run of its list; the pairs are those of the last run.

#include "automation/ComChangeLogXml.h"

#include <QStringList>

class TGDm;
class TXmlDocument;

class ESyncError : public EAppError {
public:
    using EAppError::EAppError;
    QString ClassName() const override { return QStringLiteral("ESyncError"); }
};

class TSyncUpdater {
public:
    explicit TSyncUpdater(TGDm& dm);

    // Raises EAppError "There is no element Changes in the XML." before
    // anything is written, and ESyncError after a failed run.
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
    void SetProperty(qint64 id, const QString& name, const QString& value, const QString& nameForEmpty);
    void Log(const QString& line) { log_ << line; }
    void Fail(const QString& line);

    TGDm& dm_;
    QStringList pairs_;
    QStringList log_;
    int addedCount_ = 0;
    int updatedCount_ = 0;
    int deletedCount_ = 0;
    QString addedNames_;
    QString updatedNames_;
    QString deletedNames_;
    bool failed_ = false;
};

// "vCardFnEmpty" and the time as yyMMddhhmmsszzz (from the program's clock):
// the name given to a contact that arrives without a full name.
QString GeneratedContactName();
