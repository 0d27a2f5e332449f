#pragma once
// What the file importers (vCard, LDIF, Eudora, Windows contact files) share
// around the import framework of ComImportX: where their templates lie, how a
// source file is read, and the hand-off of each finished document to the XML
// reader, gathered into one result for the import dialog.
//
//   const TFileImportContext context = TFileImportContext::FromSettings(sink, factory);
//   const TFileImportResult result = ImportVCardFiles(files, true, context);
//   if (!result.ErrorText.isEmpty()) ShowWarning(result.ErrorText);
//   DefineCategoriesOfContacts(result.Outcome.PeopleIds);

#include "import/ComImportX.h"
#include "import/ReaderSupport.h"

#include <QByteArray>
#include <QString>

class ICoreFormFactory;
class IContactSink;

struct TFileImportContext {
    IContactSink* Sink = nullptr;
    ICoreFormFactory* FormFactory = nullptr;
    // The folder of the import templates and the LDIF mapping (the working
    // directory's templates/), with a trailing "/" or without.
    QString TemplatesDir;
    // The code page of 8-bit sources (`AnsiCodePage`).
    quint32 AnsiCodePage = 0;
    // The templates the program ships (its Dataset/templates), which place
    // what a working directory's template of an older version lacks; empty
    // when there are none.
    QString ShippedTemplatesDir;
    // The files of the import, which the record of how far it came names
    // (HandToXmlReader); none, no record.
    QStringList SourceFiles;

    // The station's working directory and code page.
    static TFileImportContext FromSettings(IContactSink& Sink, ICoreFormFactory* FormFactory);
    // TemplatesDir + Name, found without regard to letter case when the exact
    // name is missing.
    QString TemplatePath(const QString& Name) const;
    // The shipped template of that name, or empty when there is none.
    QString ShippedTemplatePath(const QString& Name) const;
};

struct TFileImportResult {
    int FilesRead = 0;       // files the importer could read (or convert)
    int Contacts = 0;        // Contact elements handed to the reader
    // Per file, in order, the Contact elements it gave (sources that tell
    // it); with Outcome.ElementIds, the contacts of each file.
    QList<int> ContactsPerFile;
    // What the reader wrote, summed over every hand-off: AddedIds are the
    // contacts this import created (for undo), PeopleIds and CompanyIds those
    // added or updated (for categories and refreshing).
    TImportOutcome Outcome;
    // The problems of the run, one after the other, each naming the file and
    // its line or card; empty when every record was read.
    QString ErrorText;
};

// The bytes of a source file; raises EAppError naming the file when it cannot be read.
QByteArray ReadImportFile(const QString& FileName);
// A template document of the templates folder (standard-import template or mapping).
std::shared_ptr<TXmlDocument> LoadImportTemplate(const TFileImportContext& Context, const QString& Name);
// The name of a source file as problems quote it (without its folder).
QString ImportFileLabel(const QString& FileName);

// Hands the importer's document to the XML reader when it holds any contact
// and adds the outcome to Result.
void HandOnContacts(const TXToContacts& Importer, const TFileImportContext& Context, TFileImportResult& Result);


// The problems a reader reported, each as "file: line n: message; " in ErrorText.
void NoteReadProblems(QString& ErrorText, const QString& Label, const QList<TReadProblem>& Problems);
// Takes the contact built last out of the document, for a record that failed
// part-way: it is left out whole rather than stored in part.
void DropContactInProgress(TXToContacts& Importer);
// Whether the bytes of a picture held in a source decode as a whole picture:
// a format the system reads, read without a failure, and for JPEG, PNG, GIF
// and BMP not cut short (their end marker, or the size they give, is there).
// Bytes of a format the system does not know count as whole: they cannot be
// judged.
bool PictureDecodesWhole(const QByteArray& Bytes);
// Puts a contact of the document in the category of a list or group it is a
// member of (LDIF groupOfNames, a vCard group): the name is one level, cut to
// fit the book; a category the contact has already is not added again.
void AddListCategory(TXmlNode Contact, const QString& ListName);
