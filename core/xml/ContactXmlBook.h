#pragma once
// The rows of a whole book as the contacts XML writer reads them, for a
// selection of (nearly) every contact: each table read whole, once, by the
// layout's whole statements (TContactXmlWholeStatements); the rows kept
// compact (their texts in one store, each name of a section or field once)
// and put in each contact's order as the writer's set statements give them,
// so that the writer makes its sets from them without a statement. Every
// contact of the book is kept, chosen or not: a link or a mailing address
// may name any of them.
//
//   TContactXmlBook book;
//   if (!book.Read(db, source.Whole, parts, [&] { return goOn(); })) return false;
//   TContactXmlSet::TContact contact;
//   if (book.Contact(id, contact)) ...

#include "data/IntfContactXmlSource.h"
#include "data/RowStore.h"
#include "xml/XMLAgent.h"

#include <QHash>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class TContactXmlBook {
public:
    // The most contacts a selection read this way holds; larger ones are
    // read in sets, so that the rows held (some 600 bytes a contact, texts
    // included) stay bounded.
    static constexpr qsizetype kMostContacts = 150000;

    // What is read besides the contacts and their sections.
    struct TParts {
        bool Links = false;
        bool Categories = false;
        bool Mailing = false;
    };

    // Reads the tables; goOn is asked after each chunk of rows, and false
    // from it ends the read (then false).
    bool Read(TDataModAbstract& db, const TContactXmlWholeStatements& statements, TParts parts,
              const std::function<bool()>& goOn);

    // The contact's own row; false for an id of no contact.
    bool Contact(qint64 id, TContactXmlSet::TContact& contact) const;
    // The sections in order, each section's fields in order.
    QList<TContactXmlSet::TSectionRow> Sections(qint64 id) const;
    // The links to companies (IsCompany 1) and to persons (0), each by the
    // other's name; links of one name in the order they are stored.
    void Links(qint64 id, QList<TContactXmlSet::TLink>& companies, QList<TContactXmlSet::TLink>& persons) const;
    // The ids of the categories the contact is in, as they are stored.
    QList<qint64> Memberships(qint64 id) const;
    // The names and values of the map fields of the contact's sections of
    // the name of its mailing section, in field order; empty for none.
    QPair<QStringList, QStringList> MailingFields(qint64 id) const;
    // The memory the rows hold, in bytes.
    std::size_t Bytes() const;

private:
    struct TStoredPerson {
        qint64 Id = 0;
        qint64 LevelBit = 0, MailingIsOrg = 0;
        TText FullName, GivenName, Surname, MidName, Title, Notes, Mailing;
        qint32 IsCompany = 0;
        bool IsCompanyNull = false, LevelBitNull = false;
    };
    struct TStoredSection {
        qint64 Order = 0;
        qint64 Tie = 0;     // the section's id, or where it is stored; a section of orphans: its rank
        qint32 Contact = 0;
        qint32 Name = -1;   // among the names; -1 for a section of orphans
        TText Memo;
    };
    struct TStoredField {
        qint64 Order = 0;
        qint64 Tie = 0;          // the field's id, or where it is stored
        // The section's id; by name, its name among the names.
        union {
            qint64 SectionId = 0;
            qint32 SectionName;
        };
        qint32 Contact = 0;
        qint32 Section = -1;     // in sections_; -1 for none
        qint32 Name = -1;
        TText Value;
    };
    struct TStoredLink {
        qint32 Contact = 0;
        qint32 Other = 0;   // place of the other contact
        TText Relat;
    };

    qint32 NameOf(const QVariant& value);
    QString NameText(qint32 name) const { return name < 0 ? QString() : names_[name]; }
    // Sections by contact and order, orphan fields in sections of their
    // own, each field in its section's place.
    void PutSectionsInOrder();
    // The range in fieldOrder_ of the contact's fields.
    std::pair<qint32, qint32> FieldsOf(qint32 contact) const;

    bool byName_ = false;
    TTextStore texts_;
    QStringList names_;
    QHash<QString, qint32> nameIndex_;
    // By name: the name without trailing blanks (as the engine compares
    // names), among the names.
    std::vector<qint32> storedNames_;
    // The rows in blocks, which grow without being copied.
    std::deque<TStoredPerson> people_;
    TPlaces places_;
    std::vector<qint32> placeTable_;
    std::deque<TStoredSection> sections_;
    std::deque<TStoredField> fields_;
    std::deque<TStoredLink> links_;
    std::deque<std::pair<qint32, qint64>> members_;   // contact, category
    // By contact: the sections in order; by section (in that order) the
    // fields in order; by contact the links in the order of the others'
    // names, and the memberships.
    std::vector<qint32> sectionOrder_, sectionStarts_, fieldOrder_, fieldStarts_;
    std::vector<qint32> linkOrder_, linkStarts_, memberOrder_, memberStarts_;
    // Names of the predefined map fields (without trailing blanks) and how
    // many predefined fields of the name say so.
    QHash<qint32, int> mapFields_;
};
