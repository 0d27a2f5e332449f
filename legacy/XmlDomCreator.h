#pragma once
// The legacy edition's contacts XML writer: contacts of a legacy book in the
// contacts XML format the current edition reads (header 1.4, Preference as
// Key=Value lines, 32-bit ids). Document, header, saving and Base64 are the
// current edition's; only the statements of the legacy layout are its own.
//
//   legacy::TXmlDomCreator writer;  writer.SetDataModule(GDm);  writer.SetOptions(options);
//   writer.CreateAllContactsDocument();
//   if (writer.SaveToFile(path) != 0) report();

#include "DataAbstract.h"
#include "xml/ContactXmlBase.h"
#include "xml/XMLAgent.h"

#include <QStringList>

class TStationSettings;

namespace legacy {

class TGDm;

class TXmlDomCreator : public TContactXMLBase {
public:
    TXmlDomCreator();

    void SetDataModule(TGDm* dataModule) { DataModule = dataModule; }
    // Preferences and the folder of linked files; StationSettings when not set.
    void SetSettings(TStationSettings* settings) { Settings = settings; }
    void SetMyselfId(TLegacyId id) { MyselfId = id; }
    void SetOptions(const TXmlExportOptions& options) { Options = options; }
    void SetMaxEmbeddedSize(qint64 bytes) { MaxEmbeddedSize = bytes; }

    // Settings, Myself, then one Contacts element with a Contact per id, in
    // list order. Ids outside the legacy range raise EAppError.
    void CreateContactsDocument(const QStringList& ids);
    // Every contact of the book, persons and companies, in the database's order.
    void CreateAllContactsDocument();
    TXmlNode CreateContactDocument(TLegacyId id);
    TXmlNode CreateDocumentFromNode(TXmlNode node);
    TXmlNode AddContact(TLegacyId id);
    void AddSettings();
    void AddMyself();
    void AddCategoryTree(bool isCompany, TXmlNode parent);
    void AddMailMerge(TXmlNode contactNode, TLegacyId id);

    TGDm* DataModule = nullptr;
    TStationSettings* Settings = nullptr;
    TLegacyId MyselfId = 0;
    TXmlExportOptions Options;
    qint64 MaxEmbeddedSize;

private:
    TGDm& Dm() const;
    TStationSettings* CurrentSettings() const;
    TXmlNode NewContactsNode();
    void AddSections(TXmlNode contact, TLegacyId id);
    void AddFieldPhoto(TXmlNode field, const QString& value) const;
    void AddLinks(TXmlNode contact, TLegacyId id);
    void AddCategories(TXmlNode contact, TLegacyId id);
    void AddCategoryLevel(bool isCompany, TLegacyId parentId, TXmlNode parent, int depth);
    // The path of a category as the current reader splits it: names with "/"
    // or a double quote in double quotes, each followed by "/".
    QString CategoryPath(TLegacyId id);
};

} // namespace legacy
