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
    TContactXmlStore(TDataModAbstract& db, TPredefinedStore& predefined, TContactLookups& lookups,
                     TCategoryStore& categories, TMailingStore& mailing)
        : db_(db), predefined_(predefined), lookups_(lookups), categories_(categories), mailing_(mailing) {}

    TIdList ParseIds(const QStringList& ids) override;
    std::unique_ptr<TReadQuery> ContactRow(qint64 id) override;
    std::unique_ptr<TReadQuery> Sections(qint64 id) override;
    QString FieldAction(const QString& fieldName) override;
    std::unique_ptr<TReadQuery> Links(qint64 id, bool companies) override;
    QList<QPair<qint64, QString>> Categories(qint64 id) override;
    void ForEachChildCategory(qint64 parentId, bool isCompany,
                              const std::function<void(qint64, const QString&)>& fn) override;
    bool MailingFields(qint64 id, QStringList& names, QStringList& values, QString& section, QString& org) override;
    bool MailingChoice(qint64 id, QString& section, QString& org) override;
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
    TContactLookups& lookups_;
    TCategoryStore& categories_;
    TMailingStore& mailing_;
};

// A statement source of the current layout over the data module (which
// outlives it), owned by the caller: for the writers of windows that are
// handed a source (the quick views).
std::unique_ptr<TContactXmlSource> NewCurrentBookSource(TGDm& dataModule);
