#pragma once
// What an import keeps, while it runs, for the next start to tell should
// the import be cut off (the program killed, the computer gone off): a small
// hidden file in the working directory that names the file (or the first of
// the files read together), the book, how many of the import's contacts are
// through by now and how many there are, and the run that writes it. Every
// kind of import keeps it: the contacts XML file and every importer whose
// document the XML reader writes (vCard, CSV, LDIF, Eudora, Outlook, the
// contact file). It is written before the first contact, rewritten after
// each commit of the import, and removed once the import ends in the
// program, however it ends (what the import shows then says the rest), but
// for the program's own end stopping it (a termination request), which
// keeps it and notes that the links and mailing addresses of what came in
// were made. A record that a start finds is therefore one of an import that
// was cut off, and the contacts it counts are in the book.
//
// The record is read only as a regular file of a bounded size (never
// through a link), its numbers are checked, and it is replaced in one
// rename, never written through a link. A run is told from a living one by
// more than its process id: the boot and the process's start time go with
// it, so that an id given to another program since (after a reboot, or
// later on the same boot) does not hide the cut-off.
//
//   TImportRecord record(StationSettings->WorkingDir, fileName, dm.DatabaseName, total);
//   reader.SetOnCommitted([&](int done, int, bool whole) { if (!whole) record.Committed(done); });
//   ...
//   SayCutOffImport(StationSettings->WorkingDir, dm.DatabaseName);   // the next start, on its book

#include <QString>
#include <QStringList>

#include <functional>

// The record's name in the working directory.
inline const QString kImportRecordFile = QStringLiteral(".velmora-import.ini");
// A larger file under that name is none of ours, and is not read.
inline constexpr qint64 kImportRecordMaxBytes = 64 * 1024;

class TImportRecord {
public:
    // Writes the record with no contact in yet. Nothing is kept for an empty
    // working directory, nor where the record cannot be written: the import
    // goes on without it. Files: the files read together, the first named.
    TImportRecord(const QString& workingDir, const QString& file, const QString& book, int total);
    TImportRecord(const QString& workingDir, const QStringList& files, const QString& book, int total);
    // Remove().
    ~TImportRecord();
    TImportRecord(const TImportRecord&) = delete;
    TImportRecord& operator=(const TImportRecord&) = delete;

    // Done of the import's contacts are committed.
    void Committed(int done);
    // The import has ended in the program: the record goes (one that another
    // import wrote meanwhile stays).
    void Remove();
    // The import was cut off by the program's end after its last commit,
    // which made the links and mailing addresses of what had come in: the
    // record stays, saying so, for the next start to tell.
    void Keep();

    // Follows the reader's commits: each one counts in the record, and the
    // record goes once the import went through all its contacts.
    std::function<void(int Settled, int Total, bool Whole)> Follower();

private:
    void Write(int done, bool linked);

    QString path_;   // empty once nothing is kept
    QString file_, book_;
    int more_ = 0;   // files read with file_
    int total_ = 0;
    int done_ = 0;
};

// At a start, on the book just opened: the record of an import into this
// book that was cut off is told in a message ("The import of FILE ended
// after N of M contacts ...") and removed. Nothing is said when there is
// none, when it is of another book (it stays for that one), while the
// import it records still runs in another copy of the program (or in this
// one), or when what lies under the record's name is no record (not a
// regular file, too large).
void SayCutOffImport(const QString& workingDir, const QString& book);
