/*
 * Loads the document, opens a progress record for it, then has one reader bring in the settings,
 * if the user agrees, and the contacts. The reader's commit callback drives both the record and
 * Result.Whole. The counts and ids are filled in once the import returns; an Exception becomes an
 * error box and false.
 */
#include "xml/ImportXml.h"

#include "base/Messages.h"
#include "data/IntfContactSink.h"
#include "db/DataAbstract.h"
#include "settings/GlobalVar.h"
#include "xml/ImportRecord.h"
#include "xml/XmlToContacts.h"

bool ImportXmlFile(const QString& FileName, IContactSink& Sink, ICoreFormFactory* FormFactory,
                   TXmlImportResult& Result, const std::function<void()>& Pump) {
    // Reset before the name is tested, so a reused Result carries nothing over; an empty name
    // gives true with Whole still false.
    Result = TXmlImportResult();
    if (FileName.isEmpty()) return true;
    try {
        const auto document = std::make_shared<TXmlDocument>();
        TXmlToContacts reader;
        reader.SetXmlDocument(document);
        reader.SetContactSink(&Sink);
        reader.SetFormFactory(FormFactory);
        reader.SetMessagePump(Pump);
        reader.LoadFromFile(FileName);
        const int total =
            int(document->DocumentElement().FirstChild(QStringLiteral("Contacts")).Children().size());
        // Built after loading, so a file that fails to load writes no record. A throw later on
        // destroys it, and with it the record, before the error box shows.
        TImportRecord record(StationSettings ? StationSettings->WorkingDir : QString(), FileName,
                             Sink.Connection().DatabaseName, total);
        reader.SetOnCommitted([&](int settled, int, bool whole) {
            Result.Whole = whole;
            // Once whole, nothing is cut off any more (the summary may still show).
            if (whole) record.Remove();
            else record.Committed(settled);
        });
        if (reader.HasSettings() &&
            ShowMessageDlg(TranslateText(QStringLiteral(
                               "There exist settings in the XML file which may overwrite settings of the address "
                               "book database. You may then need to restart the program to make the settings take "
                               "effect. Will you import the settings?")),
                           TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes)
            reader.ImportSettings();
        Result.Added = reader.ImportContacts();
        Result.Failed = reader.FailedContacts();
        // Has to come before the return, where the record's destructor would remove it.
        if (reader.CutOff()) record.Keep();
        Result.PeopleIds = reader.ImportedPeopleIds();
        Result.CompanyIds = reader.ImportedCompanyIds();
        return true;
    } catch (const Exception& e) {
        // The callback may have set Whole before the throw.
        Result.Whole = false;
        ShowMessageDlg(FailureReport(e, QStringLiteral("   while importing contacts from XML.")), TMsgDlgType::mtError,
                       mbOK);
        return false;
    }
}
