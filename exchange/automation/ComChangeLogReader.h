#pragma once
// The change reader: collects from the database what happened after an
// anchor time and writes it into a change log (TChangeLogXml): the contacts
// deleted (DeletionLog), created (CreateDate), changed (their row or one of
// their fields modified, DateModified) and the contacts that lost fields
// (FieldDeletionLog). It only reads.
//
//   TChangeLogXml log(TStationSettings::GetProgramVersion());
//   log.InitDocument(TChangeLogXml::FormatAnchor(anchor));
//   TChangeLogReader reader(*GDm, anchor);
//   reader.SetChangeLogXml(&log);
//   reader.ReadChanges();
//
// The anchor counts in whole seconds: a contact created in the anchor's own
// second is not new. An anchor at or before 9 April 1900 (the OLE day 100)
// means "everything": all contacts under New, no deletions, no Update list.
// A contact can stand twice under Update: once for its changes and once more,
// with its deleted fields at the end, for the fields it lost.

#include <QDateTime>

class TChangeLogXml;
class TDataModAbstract;

// The OLE date (days since 30 December 1899, the fraction the time of day,
// local time) as a date and time, and back; they take whole milliseconds.
QDateTime OleDateToDateTime(double oleDate);
double DateTimeToOleDate(const QDateTime& time);

class TChangeLogReader {
public:
    TChangeLogReader(TDataModAbstract& db, const QDateTime& anchor);

    // The log to fill, InitDocument already called; not owned.
    void SetChangeLogXml(TChangeLogXml* log) { log_ = log; }
    // A failing statement passes its error on; the log then holds what was
    // written so far.
    void ReadChanges();

private:
    bool AnchorCountsChanges() const;
    void ReadDeletions();
    void ReadCreated();
    void ReadChanged();
    void ReadLostFields();

    TDataModAbstract& db_;
    QDateTime anchor_;
    TChangeLogXml* log_ = nullptr;
};
