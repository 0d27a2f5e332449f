#pragma once
// The statement source of the contacts XML writer: the rows it walks, by the
// column names it reads, and the few parts each layout writes its own way.
// One writer (TXmlDomCreator) serves both layouts; each layout gives its
// source (TContactXmlStore for the current one).
//
//   TXmlDomCreator writer;  writer.SetSource(&source);  writer.CreateContactsDocument(ids);

#include "base/XmlDom.h"
#include "db/DataAbstract.h"
#include "db/IdList.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

// The rows the writer walks, by the column names it reads.
class TContactXmlSource {
public:
    virtual ~TContactXmlSource() = default;
    // Ids from outside; one that is not an id of the book refuses the list.
    virtual TIdList ParseIds(const QStringList& ids) = 0;
    // FullName, IsCompany, GivenName, SurName, MidName, Title, Notes.
    virtual std::unique_ptr<TReadQuery> ContactRow(qint64 id) = 0;
    // Name, SectionMemo, FieldName, FieldValue: sections in order, their
    // fields in order. Each value of a SectionKey column, where the layout
    // gives one, is a section of its own; without it consecutive rows of one
    // Name are one section.
    virtual std::unique_ptr<TReadQuery> Sections(qint64 id) = 0;
    // The action of a predefined field, empty for none.
    virtual QString FieldAction(const QString& fieldName) = 0;
    // The linked companies (FullName, Relat, ID) or persons (also GivenName, Surname, Midname).
    virtual std::unique_ptr<TReadQuery> Links(qint64 id, bool companies) = 0;
    // The contact's categories: id and path ("/" between names, names holding "/" quoted).
    virtual QList<QPair<qint64, QString>> Categories(qint64 id) = 0;
    virtual void ForEachChildCategory(qint64 parentId, bool isCompany,
                                      const std::function<void(qint64 id, const QString& name)>& fn) = 0;
    virtual bool MailingFields(qint64 id, QStringList& names, QStringList& values, QString& section,
                               QString& org) = 0;
    // The mailing choice as stored, whether it gives an address or not: the
    // section's name, or the name of the company whose address serves;
    // false when the contact has made none.
    virtual bool MailingChoice(qint64 id, QString& section, QString& org) = 0;
    // The connection the statements run on.
    virtual TDataModAbstract& Connection() = 0;
    // SectionName, FieldName, OrderNo: the predefined sections by name, their fields in order.
    virtual std::unique_ptr<TReadQuery> PredefinedSections() = 0;
    // The Settings parts: the predefined fields into their list, the
    // Preference element's content, the layouts (Name, Profile).
    virtual void AddPredefinedFields(TXmlNode list) = 0;
    virtual void AddPreference(TXmlDocument& document, TXmlNode preference) = 0;
    virtual std::unique_ptr<TReadQuery> Layouts() = 0;
    // The predefined label groups as the book keeps them (XML); empty for none.
    virtual QString LabelGroups() = 0;
    // The folder of linked files; empty when there is none.
    virtual QString FilesFolder() = 0;

    // Where the layouts' documents differ.
    bool CompanyIds = true;          // with Links, companies carry their ID too
    bool SectionNotesFirst = true;   // a Section's Notes before its Fields
    bool CategoryTreeIds = true;     // with Links, the Settings' category trees carry ids
};

