#pragma once
// The legacy edition's contacts XML writer: contacts of a legacy book in the
// contacts XML format the current edition reads (header 1.4, Preference as
// Key=Value lines, 32-bit ids). The walk, document, header, saving and
// Base64 are the current edition's writer; only the statements of the
// legacy layout, given as its statement source, are its own.
//
//   legacy::TXmlDomCreator writer;  writer.SetDataModule(GDm);  writer.SetOptions(options);
//   writer.CreateAllContactsDocument();
//   if (writer.SaveToFile(path) != 0) report();

#include "DataAbstract.h"
#include "xml/XMLAgent.h"

#include <QStringList>

class TStationSettings;

namespace legacy {

class TGDm;

// The legacy layout's statements for the writer.
class TLegacyXmlSource : public TContactXmlSource {
public:
    TLegacyXmlSource();
    TIdList ParseIds(const QStringList& ids) override;
    QString FieldAction(const QString& fieldName) override;
    void ForEachChildCategory(qint64 parentId, bool isCompany,
                              const std::function<void(qint64, const QString&)>& fn) override;
    TDataModAbstract& Connection() override;
    std::unique_ptr<TReadQuery> PredefinedSections() override;
    void AddPredefinedFields(TXmlNode list) override;
    void AddPreference(TXmlDocument& document, TXmlNode preference) override;
    std::unique_ptr<TReadQuery> Layouts() override;
    QString LabelGroups() override;
    QString FilesFolder() override;

    TGDm* DataModule = nullptr;
    TStationSettings* Settings = nullptr;   // StationSettings when not set

private:
    TGDm& Dm() const;
    TStationSettings* CurrentSettings() const;
};

class TXmlDomCreator : public ::TXmlDomCreator {
public:
    TXmlDomCreator();

    void SetDataModule(TGDm* dataModule) { Source.DataModule = dataModule; }
    // Preferences and the folder of linked files; StationSettings when not set.
    void SetSettings(TStationSettings* settings) { Source.Settings = settings; }

    // Every contact of the book, persons and companies, in the database's
    // order: into the document, or as its text straight to out (see
    // WriteContactsDocument). False when Progress stopped it.
    bool CreateAllContactsDocument();
    bool WriteAllContactsDocument(QIODevice& out);
    // The ids of every contact, in the database's order.
    QStringList AllContactIds();

    TLegacyXmlSource Source;
};

} // namespace legacy
