#pragma once
// The contacts of an Outlook data file (.pst) read with libpst: every folder
// of contacts with the folders below it, each item's properties under
// Outlook's names. The file is read whole when the tree is asked for; a file
// that is not a .pst, or a damaged one, raises EAppError and gives nothing.

#include "ComImportOutlook.h"

class TPstOutlookSource : public IOutlookSource {
public:
    explicit TPstOutlookSource(QString FileName) : FileName_(std::move(FileName)) {}
    // A data file names no Outlook version; it holds pictures like 2003 on.
    QString Version() const override { return QStringLiteral("12.0"); }
    // A root without items whose folders are the file's contacts folders.
    TOutlookFolder ContactsFolder() override;

private:
    QString FileName_;
};
