#include "xml/ImportXml.h"

#include "base/Messages.h"
#include "data/IntfContactSink.h"
#include "xml/XmlToContacts.h"

bool ImportXmlFile(const QString& FileName, IContactSink& Sink, ICoreFormFactory* FormFactory,
                   TXmlImportResult& Result, const std::function<void()>& Pump) {
    Result = TXmlImportResult();
    if (FileName.isEmpty()) return true;
    try {
        TXmlToContacts reader;
        reader.SetXmlDocument(std::make_shared<TXmlDocument>());
        reader.SetContactSink(&Sink);
        reader.SetFormFactory(FormFactory);
        reader.SetMessagePump(Pump);
        reader.LoadFromFile(FileName);
        if (reader.HasSettings() &&
            ShowMessageDlg(TranslateText(QStringLiteral(
                               "There exist settings in the XML file which may overwrite settings of the address "
                               "book database. You may then need to restart the program to make the settings take "
                               "effect. Will you import the settings?")),
                           TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes)
            reader.ImportSettings();
        Result.Added = reader.ImportContacts();
        Result.PeopleIds = reader.ImportedPeopleIds();
        Result.CompanyIds = reader.ImportedCompanyIds();
        return true;
    } catch (const Exception& e) {
        ShowMessageDlg(FailureReport(e, QStringLiteral("   while importing contacts from XML.")), TMsgDlgType::mtError,
                       mbOK);
        return false;
    }
}
