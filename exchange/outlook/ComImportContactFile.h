#pragma once
// Windows contact files (.contact, one contact per XML file) as contacts: the
// style sheet templates/ImportVista.xsl rewrites each file into one Contact
// element of the contacts XML, and the importer gathers these under Contacts.
// The sheet runs under the rules of XslTransform (nothing written, no
// network), so a sheet from a translation pack cannot reach outside.
//
//   TVistaToContacts importer(templates + "/ImportVista.xsl");
//   int converted = importer.ConvertFiles(files);   // failures in ErrorText

#include "import/ComImportFiles.h"
#include "base/XslTransform.h"

class TVistaToContacts : public TXToContacts {
public:
    explicit TVistaToContacts(QString XslFileName) : XslFileName_(std::move(XslFileName)) {}

    // Starts from an empty Contacts element and empty ErrorText, converts each
    // file and returns the number converted. A file that cannot be read, is
    // no XML, whose transformation fails or is refused, or whose result is no
    // Contact with a name is left out with "file:class~message; " in ErrorText.
    int ConvertFiles(const QStringList& FileNames);
    // The code page of a file that declares UTF-8 (or no encoding) but is no
    // UTF-8 text: it is read in LegacyCodePage of it, and noted.
    void SetCodePage(quint32 CodePage) { CodePage_ = CodePage; }

private:
    const TXslStyleSheet& Sheet();
    void ConvertFile(const QString& FileName);

    QString XslFileName_;
    TXslStyleSheet Sheet_;
    quint32 CodePage_ = 0;
};

// The Windows contact file source of the import dialog: the files through
// templates/ImportVista.xsl into the database.
TFileImportResult ImportContactFiles(const QStringList& FileNames, const TFileImportContext& Context);
