#pragma once
// The contacts of an Outlook data file (.pst): every folder of contacts with
// the folders below it, each item's properties under Outlook's names. The
// file is read by a program of our own beside this one (VelmoraPstReader,
// over libpst) that hands the folders back over a pipe, so that a damaged
// file that brings the library down ends that reader and nothing else. A
// file that is no .pst, or one that is damaged, raises EOutlookFileError
// and gives nothing; the import goes on with its other files.

#include "outlook/ComImportOutlook.h"
#include "base/Exceptions.h"

// A file the reader could not read: its message names the file.
class EOutlookFileError : public EAppError {
public:
    using EAppError::EAppError;
    QString ClassName() const override { return QStringLiteral("EOutlookFileError"); }
};

class TPstOutlookSource : public IOutlookSource {
public:
    explicit TPstOutlookSource(QString FileName) : FileName_(std::move(FileName)) {}
    // A data file names no Outlook version; it holds pictures like 2003 on.
    QString Version() const override { return QStringLiteral("12.0"); }
    // A root without items whose folders are the file's contacts folders.
    TOutlookFolder ContactsFolder() override;

    // The reader program: beside the running one.
    static QString ReaderProgram();

private:
    QString FileName_;
};
