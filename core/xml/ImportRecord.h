#pragma once
// What an import of a contacts XML file keeps, while it runs, for the next
// start to tell should the import be cut off (the program killed, the
// computer gone off): a small hidden file in the working directory that
// names the file, the book, how many of the file's contacts the book holds
// by now and how many the file has. It is written before the first contact,
// rewritten after each commit of the import, and removed once the import
// ends in the program, however it ends (what the import shows then says the
// rest), but for the program's own end stopping it (a termination request).
// A record that a start finds is therefore one of an import that was cut
// off, and the contacts it counts are in the book.
//
//   TImportRecord record(StationSettings->WorkingDir, fileName, dm.DatabaseName, total);
//   reader.SetOnCommitted([&](int done, int, bool whole) { if (!whole) record.Committed(done); });
//   ...
//   SayCutOffImport(StationSettings->WorkingDir, dm.DatabaseName);   // the next start, on its book

#include <QString>

// The record's name in the working directory.
inline const QString kImportRecordFile = QStringLiteral(".velmora-import.ini");

class TImportRecord {
public:
    // Writes the record with no contact in yet. Nothing is kept for an empty
    // working directory, nor where the record cannot be written: the import
    // goes on without it.
    TImportRecord(const QString& workingDir, const QString& file, const QString& book, int total);
    // Remove().
    ~TImportRecord();
    TImportRecord(const TImportRecord&) = delete;
    TImportRecord& operator=(const TImportRecord&) = delete;

    // Done of the file's contacts are committed.
    void Committed(int done);
    // The import has ended in the program: the record goes (one that another
    // import wrote meanwhile stays).
    void Remove();
    // The import was cut off by the program's end: the record stays, as the
    // last commit wrote it, for the next start to tell.
    void Keep() { path_.clear(); }

private:
    void Write(int done);

    QString path_;   // empty once nothing is kept
    QString file_, book_;
    int total_ = 0;
};

// At a start, on the book just opened: the record of an import into this
// book that was cut off is told in a message ("The import of FILE ended
// after N of M contacts ...") and removed. Nothing is said when there is
// none, when it is of another book (it stays for that one), or while the
// import it records still runs in another copy of the program.
void SayCutOffImport(const QString& workingDir, const QString& book);
