#pragma once
// The contacts XML writer's statements on the current layout.
//
//   TXmlDomCreator writer;  writer.SetSource(&GDm->XmlSource());

#include "data/IntfContactXmlSource.h"

#include <memory>

class TCategoryStore;
class TGDm;
class TContactLookups;
class TMailingStore;
class TPredefinedStore;

class TContactXmlStore : public TContactXmlSource {
public:
    // The lookups and the mailing store are the data module's; the writer
    // reads their rows through the set statements instead.
    TContactXmlStore(TDataModAbstract& db, TPredefinedStore& predefined, TContactLookups& lookups,
                     TCategoryStore& categories, TMailingStore& mailing);

    TIdList ParseIds(const QStringList& ids) override;
    QString FieldAction(const QString& fieldName) override;
    void ForEachChildCategory(qint64 parentId, bool isCompany,
                              const std::function<void(qint64, const QString&)>& fn) override;
    TDataModAbstract& Connection() override { return db_; }
    std::unique_ptr<TReadQuery> PredefinedSections() override;
    void AddPredefinedFields(TXmlNode list) override;
    void AddPreference(TXmlDocument& document, TXmlNode preference) override;
    std::unique_ptr<TReadQuery> Layouts() override;
    QString LabelGroups() override;
    QString FilesFolder() override;

private:
    TDataModAbstract& db_;
    TPredefinedStore& predefined_;
    TCategoryStore& categories_;
};

// A statement source of the current layout over the data module (which
// outlives it), owned by the caller: for the writers of windows that are
// handed a source (the quick views).
std::unique_ptr<TContactXmlSource> NewCurrentBookSource(TGDm& dataModule);
