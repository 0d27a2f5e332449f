#pragma once
// Lookups, lists and searches of contacts. Lists and searches read visible
// contacts only where they say so (the LevelMask filter); lookups by id or
// name see every contact.
//
//   QList<TContactListRow> rows;
//   GDm->Lookups().FillContactList(rows, GDm->Lookups().QueryContactsInCategory(false, 0), false);

#include "data/ContactRecords.h"
#include "data/ContactTypes.h"
#include "data/DataModuleOptions.h"
#include "data/IntfContactLists.h"
#include "data/IntfContactLookups.h"
#include "data/IntfContactReports.h"
#include "db/DataAbstract.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>

// The statement of a contact list: its rows as (Id, shown text) in the
// order of the full names, and the number of its rows, with their values.
struct TContactListStatement {
    QString Rows;
    QString Count;
    SqlParams Params;
};

// The statements of one quick search (TFmQuickSearch), rows (Id, FullName,
// FieldValue). Few hits are read at once: Bounded gives at most Bound + 1
// rows in no order, through an index where the mode has one (a count within
// the bound means every hit). More hits are read a chunk at a time from
// Ordered, which walks the contacts in the order of their full names (and
// kinds) and so gives the first rows before it has found the last; a contact
// it walks past without a hit gives one row whose FieldValue is NULL, so that
// no single row lies far down the names from the last. ManyHits: the index
// counted more than the bound already, so that only Ordered is read.
// Bounded and Ordered give a value twice when a contact holds it twice; the
// hits are the distinct (contact, value) pairs.
// WalkFirst: Ordered is walked first for that many rows, and Bounded read
// only when they held fewer hits than a screenful (QuickSearchScreenful):
// for a layout that keeps no index of the values, where the bounded read
// must read the fields in storage order until it meets the bound.
struct TQuickSearchStatements {
    bool ManyHits = false;
    int Bound = 2000;   // TContactLookups::QuickSearchBound, or QuickSearchBoundFor the book
    int WalkFirst = 0;
    QString Bounded;
    SqlParams BoundedParams;
    QString Ordered;
    SqlParams OrderedParams;
};


// The links of the rows of q: the other contact's id in OtherColumn, then
// FullName, Relationship and IsCompany.
QList<TRelationLink> RelationLinks(TReadQuery& q, const QString& otherColumn);

class TContactLookups : public IContactLists, public IContactLookups, public IContactReports {
public:
    TContactLookups(TDataModAbstract& db, const TDataModulePreferences& options);

    // The known family names, for splitting East Asian names.
    void LoadSurnames();
    const QStringList& Surnames() const { return Surnames_; }

    // The contact last made current in the people or companies list; -1 for none.
    qint64 SelectedPersonId() const { return SelectedPersonId_; }
    void SetSelectedPersonId(qint64 id) override { SelectedPersonId_ = id; }
    qint64 SelectedCompanyId() const { return SelectedCompanyId_; }
    void SetSelectedCompanyId(qint64 id) override { SelectedCompanyId_ = id; }

    void GetInitials(QStringList& list, bool isCompany) override;
    // Contacts in any of the categories (ids as decimal texts); all of the kind when empty.
    std::unique_ptr<TReadQuery> QueryContactsInCategories(const QStringList& categoryIds, bool isCompany);
    // 0 or -1: all contacts of the kind.
    std::unique_ptr<TReadQuery> QueryContactsInCategory(bool isCompany, qint64 categoryId);
    std::unique_ptr<TReadQuery> QueryContactsByInitial(const QString& initial, bool isCompany);
    std::unique_ptr<TReadQuery> QueryUncategorizedContacts(bool isCompany);
    // Replaces the rows with one per query row and frees the query.
    void FillContactList(QList<TContactListRow>& list, std::unique_ptr<TReadQuery> query, bool isCompany);

    // The lists of the people and companies windows, read through a cursor
    // (TDataModAbstract::OpenCursor) a chunk at a time; the same contacts
    // as the queries above, by the same rules.
    TContactListStatement ListInCategory(bool isCompany, qint64 categoryId) const;
    TContactListStatement ListInCategories(const QStringList& categoryIds, bool isCompany) const;
    TContactListStatement ListByInitial(const QString& initial, bool isCompany) const;
    TContactListStatement ListUncategorized(bool isCompany) const;
    // The contacts of the kind whose full name contains the text (every level).
    // A text that at most NameSearchBound name endings start with is looked
    // up through them; any other walks the names in their order.
    static constexpr int NameSearchBound = 2000;
    TContactListStatement ListByName(const QString& text, bool isCompany) const;
    // One row of a list statement as a list row.
    static TContactListRow ListRowOf(const QVector<QVariant>& values);
    // A new list was read: no contact is current in it yet.
    void ListReplaced() override { SelectedPersonId_ = -1; }

    // IContactLists: the statements above read through a cursor, counted by their count statement.
    std::unique_ptr<IContactListRows> OpenContactsInCategory(bool isCompany, qint64 categoryId) override;
    std::unique_ptr<IContactListRows> OpenContactsInCategories(const QStringList& categoryIds,
                                                               bool isCompany) override;
    std::unique_ptr<IContactListRows> OpenContactsByInitial(const QString& initial, bool isCompany) override;
    std::unique_ptr<IContactListRows> OpenUncategorizedContacts(bool isCompany) override;
    std::unique_ptr<IContactListRows> OpenContactsByName(const QString& text, bool isCompany) override;
    std::unique_ptr<IContactListRows> OpenList(const TContactListStatement& statement);

    // Each search hands over its query and returns its row count. The phone
    // searches look for the digits of the text (PhoneDigitsOfText), so that
    // "555-01" finds "+1 555 0100".
    int SearchByEmail(const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchByPhone(const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchByFieldAction(const QString& action, const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchByFieldValue(const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchByName(const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchCompaniesByName(const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchPeopleByName(const QString& text, std::unique_ptr<TReadQuery>& result);
    // The quick search's statements for Mode 0 any field, 1 phone, 2 e-mail,
    // 3 address (fields with the map action); the same hits as the searches
    // above. Empty statements for another mode. The index is asked how many
    // hits there are, so that this reads the database.
    static constexpr int QuickSearchBound = 2000;
    // The hits the quick search lists at once (TFmQuickSearch::FirstHits).
    static constexpr int QuickSearchScreenful = 60;
    TQuickSearchStatements QuickSearchStatements(int mode, const QString& text);
    // The bound of the quick search's bounded read in a book of about that
    // many contacts: QuickSearchBound, or more in a large book, where the walk
    // in name order must pass by so many contacts for a screenful of hits
    // that reading every hit through the index costs less.
    static int QuickSearchBoundFor(qint64 contacts);
    // A new quick search begins: the counts remembered from the texts typed
    // before are dropped (see ManyRows).
    void ForgetQuickSearchCounts() { ManyRowsSeen_.clear(); }
    // The words of a search text, by which the words of the field values
    // are looked up (Words, FieldWords): the runs of ASCII letters and digits
    // and of characters beyond ASCII. A value that contains the text has a
    // word that contains each of them; one that starts with it where a
    // parting character (IsWordParting) comes before it in the text, ends
    // with it where one comes after it, and then is followed by the word
    // that starts with the next one.
    struct TSearchWord {
        QString Text;
        bool Starts = false;
        bool Ends = false;
        bool NextFollows = false;
    };
    static QList<TSearchWord> QuickSearchWords(const QString& text);
    // The digits 0-9 of a text, as the database keeps them of each value (purephone).
    static QString PhoneDigitsOfText(const QString& text);
    // The characters that part the words of the field values: blank, tab,
    // line ends and the ASCII punctuation.
    static bool IsWordParting(QChar c);
    // The characters of a word ending and of the next word's start kept.
    static constexpr int QuickSearchWordLength = 12;

    // Visible persons whose date field falls in the span (months 1-12, days
    // 1-31); a span ending before its start runs across the year end. Rows in QryRead.
    TReadQuery* QueryBirthdaysBetween(const QString& fieldName, int fromMonth, int fromDay, int toMonth, int toDay);
    // IContactReports: the report rows, one per field of the listed
    // contacts (one without a field for a contact that has none); each call
    // replaces them and returns PeopleReport().
    // ids: decimal ids joined by commas; one that is not a number refuses the call.
    TReadQuery& PrepareContactsReport(const QString& ids, bool isCompany) override;
    // condition: a ready SQL condition. Prefer the form with field names below.
    TReadQuery& PrepareContactsReportFiltered(const QString& ids, const QString& condition, bool isCompany);
    // Only the fields named by (section, field) pairs; no pair gives the contacts without fields.
    TReadQuery& PrepareContactsReportFiltered(const QString& ids, const QList<TSectionFieldName>& fields,
                                              bool isCompany) override;
    TReadQuery& PeopleReport() { return *QryPeopleReport_; }

    std::unique_ptr<TReadQuery> QueryContactSections(qint64 contactId);
    QStringList GetContactText(qint64 contactId) override;
    // Both empty when the contact has no e-mail field; "aemail" wins over "email".
    void GetNameAndEmail(qint64 contactId, QString& name, QString& email) override;
    QString GetContactName(qint64 contactId) override;
    qint64 FindPersonIdByName(const QString& fullName) override;    // -1 when none
    qint64 FindCompanyIdByName(const QString& fullName) override;   // -1 when none
    qint64 FindContactIdByNameParts(const QString& fullName, const QString& surname, const QString& givenName,
                                    const QString& midName);   // 0 when none
    // The stored sections of the contact in stored order, each with its fields
    // in stored order. Fields go by the id of their section, so that two
    // sections whose names differ only in letter case stay apart.
    QList<TSectionRecord> LoadContactSections(TContactId contactId);
    // The stored fields of one section in order.
    QList<TFieldRecord> LoadSectionFields(qint64 sectionId);
    // The ids of the persons of that full name, and of those whose name parts
    // match too.
    QList<qint64> PersonIdsByName(const QString& fullName);
    QList<qint64> PersonIdsByNameParts(const QString& fullName, const QString& givenName, const QString& surname,
                                       const QString& midName);
    // Whether any field holds exactly the value (a photo file's name).
    bool FieldValueExists(const QString& value);
    // The contact's People row in a query of its own (no row for a missing id).
    std::unique_ptr<TReadQuery> OpenContactRow(qint64 contactId);
    // The contact's People row in QryRead (no row for a missing id).
    TReadQuery* QueryContactRecord(qint64 contactId);
    // False for a missing contact, leaving isCompany as it was.
    bool GetIsCompany(qint64 contactId, bool& isCompany) override;
    // A "yyyy-mm-dd" field value; an invalid date-time when missing or no date.
    QDateTime GetDateFieldValue(qint64 contactId, const QString& fieldName) override;
    QString GetFieldText(qint64 contactId, const QString& fieldName) override;
    // The companies (companies true) or the persons this contact links to, by name.
    QList<TRelationLink> LinksFromContact(qint64 contactId, bool companies);
    // The contacts that link to this one: persons first, then companies, each by name.
    QList<TRelationLink> LinksToContact(qint64 contactId);
    // The relationship names in use, each once, in stored order.
    QStringList RelationshipNames();

private:
    bool FewNameHits(const QString& text) const;
    // Whether the probe counts more rows than the quick search's bound. A
    // probe that did is not run again for a while: typing on, the next text
    // mostly has the same words, and a way taken for one with many rows only
    // leads to the walk in name order, which finds every hit all the same.
    bool ManyRows(const QString& rows, const SqlParams& params, int bound = QuickSearchBound) const;
    // About how many contacts the book holds (the ids handed out), asked
    // again after a while.
    qint64 ContactsEstimate() const;

    TDataModAbstract& db_;
    const TDataModulePreferences& options_;
    std::unique_ptr<TReadQuery> QryPeopleReport_;
    QStringList Surnames_;
    mutable QHash<QString, qint64> ManyRowsSeen_;   // probe and values -> when, in ms of the clock below
    mutable QElapsedTimer ManyRowsClock_;
    mutable qint64 ContactsEstimate_ = -1;
    mutable qint64 ContactsEstimateAt_ = 0;   // in ms of ManyRowsClock_
    qint64 SelectedPersonId_ = -1;
    qint64 SelectedCompanyId_ = -1;
};
