#pragma once
// The statement source of the contacts XML writer: the statements that read
// a set of contacts at once, by the columns the writer reads, and the few
// parts each layout writes its own way. One writer (TXmlDomCreator) serves
// both layouts; each layout gives its source (TContactXmlStore for the
// current one).
//
//   TXmlDomCreator writer;  writer.SetSource(&source);  writer.CreateContactsDocument(ids);

#include "base/XmlDom.h"
#include "db/DataAbstract.h"
#include "db/IdList.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

// The statements that read the rows of a set of contacts, a few statements
// for the whole set. Each holds "%1" where the ids of the set go, as bound
// values ("?, ?, ..."), as often as it needs them; the first column of each
// is the id of the contact the row belongs to, and the rows of one contact
// come in the order in which the writer writes them. The rows of Sections
// and MailingFields are put in order by the writer instead, by the contact
// and then the integer columns their order lists (ascending, null first;
// rows alike in all of them keep the order the statement gives): the
// engine sorts their wide rows whole, which costs more than the rest of
// the reading.
struct TContactXmlStatements {
    // Id, FullName, IsCompany, GivenName, SurName, MidName, Title, Notes,
    // LevelBit, Mailing, MailingIsOrg: the contacts' own rows.
    QString Contacts;
    // ContactId, Name, SectionMemo, SectionKey, FieldName, FieldValue: the
    // sections in order and each section's fields in order; a section
    // without fields gives one row with neither field column.
    QString Sections;
    QList<int> SectionsOrder;
    // ContactId, FullName, Relat, ID: the linked companies, by name.
    QString Companies;
    // ContactId, FullName, Relat, ID, GivenName, Surname, Midname: the
    // linked persons, by name.
    QString Persons;
    // ContactId, CategoryId: each contact's categories, by the category's own name.
    QString Memberships;
    // Id, Name, ParentId: every category of the book (no "%1").
    QString Categories;
    // ContactId, FieldName, FieldValue: the map fields of the section that
    // each contact names as its mailing section, in field order.
    QString MailingFields;
    QList<int> MailingFieldsOrder;
};

// The same rows of the whole book, each table read whole, without condition
// or order (TContactXmlBook puts them in order as the statements above give
// them): for a selection of (nearly) the whole book, whose rows they read at
// a fraction of the cost. The first column of each is the contact.
struct TContactXmlWholeStatements {
    // The columns of TContactXmlStatements::Contacts.
    QString People;
    // ContactId, Name, SectionMemo, OrderNo, and the section's id where the
    // layout has one (by which its fields name it): what settles equal order
    // numbers, else the order in which the rows are stored.
    QString Sections;
    // ContactId, Section (its id, or its name), FieldName, FieldValue,
    // OrderNo, and the field's id where the layout has one, as for Sections.
    QString Fields;
    // ContactId, Other, Relat: the links, whichever kind the other is; links
    // to others of one name in the order in which they are stored.
    QString Links;
    // ContactId, CategoryId.
    QString Memberships;
    // FieldName, FieldAction: the predefined fields.
    QString Predefined;
    // Fields name their section by its name: they belong to the contact's
    // first section of that name, and those without such a section to one
    // of their own after the others, a section per name (as Sections of
    // TContactXmlStatements gives them there).
    bool FieldsByName = false;
};

class TContactXmlSource {
public:
    virtual ~TContactXmlSource() = default;
    // Ids from outside; one that is not an id of the book refuses the list.
    virtual TIdList ParseIds(const QStringList& ids) = 0;
    // The action of a predefined field, empty for none.
    virtual QString FieldAction(const QString& fieldName) = 0;
    virtual void ForEachChildCategory(qint64 parentId, bool isCompany,
                                      const std::function<void(qint64 id, const QString& name)>& fn) = 0;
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

    TContactXmlStatements Statements;
    TContactXmlWholeStatements Whole;

    // Where the layouts' documents differ.
    bool CompanyIds = true;          // with Links, companies carry their ID too
    bool SectionNotesFirst = true;   // a Section's Notes before its Fields
    bool CategoryTreeIds = true;     // with Links, the Settings' category trees carry ids
    // Each SectionKey value is a section of its own; otherwise consecutive
    // rows of one Name are one section.
    bool SectionKeys = false;
    // An id of no contact refuses the document; otherwise such a contact
    // is written with empty names.
    bool MissingContactRaises = false;
};
