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
    std::unique_ptr<TReadQuery> ContactRow(qint64 id) override;
    // Each Sections row is a section (SectionKey) and each field row comes
    // once, with the first section of its name: fields name their section
    // only by its name, so a join would give them once per section of that
    // name. Fields whose section row is missing follow, a section per name.
    std::unique_ptr<TReadQuery> Sections(qint64 id) override;
    QString FieldAction(const QString& fieldName) override;
    std::unique_ptr<TReadQuery> Links(qint64 id, bool companies) override;
    QList<QPair<qint64, QString>> Categories(qint64 id) override;
    void ForEachChildCategory(qint64 parentId, bool isCompany,
                              const std::function<void(qint64, const QString&)>& fn) override;
    bool MailingFields(qint64 id, QStringList& names, QStringList& values, QString& section, QString& org) override;
    bool MailingChoice(qint64 id, QString& section, QString& org) override;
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
    // The path of a category as the current reader splits it: names with "/"
    // or a double quote in double quotes, each followed by "/".
    QString CategoryPath(TLegacyId id);
};

class TXmlDomCreator : public ::TXmlDomCreator {
public:
    TXmlDomCreator();

    void SetDataModule(TGDm* dataModule) { Source.DataModule = dataModule; }
    // Preferences and the folder of linked files; StationSettings when not set.
    void SetSettings(TStationSettings* settings) { Source.Settings = settings; }

    // Every contact of the book, persons and companies, in the database's order.
    void CreateAllContactsDocument();

    TLegacyXmlSource Source;
};

} // namespace legacy
