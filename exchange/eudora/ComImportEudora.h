#pragma once
// Eudora address books (nndbase.txt and the books of the NickName folder) as
// persons: each nickname with its addresses and the tags and notes of its
// note line. The standard-import template templates/ImportEudora.xml says
// which section and field each standard property goes to, and the shipped
// one where the working directory's has no field for one; this unit decides
// which tag of a record feeds which standard property.
//
//   const TFileImportResult result = ImportEudoraFiles({folder + "/nndbase.txt"}, context);
//
// A book that is UTF-8 text is read as UTF-8; any other in the code page of
// the preferences (windows-1252 where that is UTF-8), as ImportCodePage says. Inside tags and notes the byte 0x03 stands for a line break: it
// becomes "; " in single values and separates the items of the lists.

#include "import/ComImportFiles.h"
#include "eudora/EudoraReader.h"

class TEudoraToContacts : public TStandardsToContacts {
public:
    void SetCodePage(quint32 CodePage) { CodePage_ = CodePage; }

    // Loads the template (once), starts from an empty Contacts element and
    // adds one person per record of the file; a file that cannot be read raises.
    void ImportFile(const QString& FileName);
    // The records of one book's bytes; Label names the file in ErrorText.
    void ImportBytes(const QByteArray& Bytes, const QString& Label);
    // The same after the contacts already in the document (several books
    // in one import); returns the number of contacts the book gave.
    int AddBook(const QByteArray& Bytes, const QString& Label);

private:
    // Utf8: the book is UTF-8 text.
    void AddRecord(const TEudoraRecord& Record, bool Utf8, const QString& Label);

    quint32 CodePage_ = 0;
    bool TemplateLoaded_ = false;
    TSectionsOfFieldAndEnum Effective_;   // the template's mapping and the shipped one's for what it lacks
};

// The Eudora source of the import dialog: the books through
// templates/ImportEudora.xml into one document, handed to the database as
// one import; ContactsPerFile tells which of its contacts each book gave.
// Raises only for a template that is missing or wrong.
TFileImportResult ImportEudoraFiles(const QStringList& FileNames, const TFileImportContext& Context);
// The category a book's contacts go into: the file name up to ".txt", and
// "Eudora" for the default book nndbase.txt.
QString EudoraBookName(const QString& FileName);
