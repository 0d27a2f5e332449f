#pragma once
// Reads a contacts XML file into the address book the way the import window
// and the start-up's migration switch both do: asks whether to take the
// file's settings, imports the contacts and reports a failure as an error box.
// While it runs, the working directory holds a record of how far it has come
// (ImportRecord.h), for the next start to tell should it be cut off.
//
//   TXmlImportResult result;
//   if (ImportXmlFile(path, sink, factory, result)) offerCategories(result.PeopleIds);

#include <QStringList>

#include <functional>

class ICoreFormFactory;
class IContactSink;

struct TXmlImportResult {
    // The import went through every contact of the file, links and mailing
    // addresses included (not cancelled, stopped or cut short by an error).
    bool Whole = false;
    int Added = 0;
    // The file's contacts that were gone through but could not be written
    // (TXmlToContacts::FailedContacts): a whole import may lack them.
    QStringList Failed;
    QStringList PeopleIds;    // persons added or updated, in file order
    QStringList CompanyIds;
};

// Nothing happens for an empty name. False when the import failed (the
// failure was shown); contacts committed before it stay.
bool ImportXmlFile(const QString& FileName, IContactSink& Sink, ICoreFormFactory* FormFactory,
                   TXmlImportResult& Result, const std::function<void()>& Pump = {});
