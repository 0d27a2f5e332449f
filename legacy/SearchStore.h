#pragma once
// The searches of the search windows on the legacy layout: the condition
// search (names, notes, two field conditions, the kind; no categories), its
// three ready searches, the quick search and the birthday search, over
// People, Sections (PeopleId, SectionMemo), SectionFields (PeopleId) and
// ValidateRules. Every typed text, field name, date and date format is a
// bound value.
//
// The quick search reads the fields in no order while they give few hits,
// and else walks the contacts in the order of their names and stops after
// the hits the window lists (TQuickSearchHits). A text typed on is looked
// for among the hits of the one before, once all of them were read: the
// layout keeps no index of the values, and reading every field again for
// each keystroke would cost most of a second in a large book. In a book of
// WalkOnlyFrom contacts or more, reading every field of the mode once costs
// more than a keystroke may take: such a search walks down the names for
// WalkMs, where a text that many contacts hold finds its first screenful in
// order; the rest comes from a scan of the fields of the mode, a range of
// contact ids at a time (TQuickSearchScan), which finds a hit wherever it
// lies: the keystroke lists what it met within KeystrokeMs, and the window's
// idle turns the rest, each hit in its place among the names. The hits are
// those of the read of every field all the same.
//
// The condition search differs from the current layout's in one point of its
// statement: a date condition on the first field stands on People joined
// with its SectionFields rows, so a contact with two such fields in the range
// is listed twice. The period search by modification joins the fields too: a
// contact without any field row is not found by it.
//
//   legacy::TSearchStore& searches = dm.Searches();
//   searches.SearchContacts(conditions);

#include "data/IntfContactSearches.h"
#include "data/SearchStore.h"

namespace legacy {

class TGDm;

// The statements that differ from the current layout's; rows Id, FullName,
// IsCompany. The period search by creation is the current layout's.
TSearchStatement BuildContactSearch(const TContactSearchConditions& Conditions);
TSearchStatement BuildModifiedBetween(QDate First, QDate Last, TSearchKind Kind);
// The SIMILAR TO pattern of a value whose digits contain the digits given
// (0-9 only), whatever characters stand between them: what the quick search
// by phone asks of a value in place of purephone(value) containing them.
QString PhoneDigitsPattern(const QString& digits);

class TSearchStore : public IContactSearches {
public:
    explicit TSearchStore(TGDm& dm) : dm_(dm) {}

    QList<TContactSearchHit> SearchContacts(const TContactSearchConditions& Conditions) override;
    QList<TContactSearchHit> SearchModifiedBetween(QDate First, QDate Last, TSearchKind Kind) override;
    QList<TContactSearchHit> SearchCreatedBetween(QDate First, QDate Last, TSearchKind Kind) override;
    QList<TContactSearchHit> SearchWithoutCategory(TSearchKind Kind) override;
    std::unique_ptr<IQuickSearchHits> QuickSearch(int Mode, const QString& Text) override;
    void ForgetQuickSearch() override { kept_.reset(); }
    // The rows the quick search walks down the names before its bounded
    // read: a text that one contact in twenty holds has a screenful among them.
    static constexpr int WalkFirstRows = 1200;
    // How long a keystroke reads in a large book, and how long of that it
    // walks down the names before the scan (see above).
    static constexpr int KeystrokeWalkMs = 40;
    static constexpr int KeystrokeNamesMs = 15;
    // The books that count as large, by the contact ids handed out, and the
    // keystroke's reading; tests set them.
    qint64 WalkOnlyFrom = 20000;
    int KeystrokeMs = KeystrokeWalkMs;
    int WalkMs = KeystrokeNamesMs;
    // The quick search's statements, and the hits among the fields of the
    // contacts given alone.
    TQuickSearchStatements QuickSearchStatements(int Mode, const QString& Text);
    // The scan of a large book's quick search (ids: those handed out).
    TQuickSearchScan QuickSearchScan(int Mode, const QString& Text, qint64 Ids);
    QList<TQuickSearchHit> QuickSearchAmong(int Mode, const QString& Text, const QList<qint64>& Contacts);
    QList<TQuickSearchHit> BirthdaysBetween(const QString& FieldName, int Month1, int Day1, int Month2,
                                            int Day2) override;
    // The field names of ValidateRules, reloaded on every call.
    QStringList SearchFieldNames() override;
    QString SearchFieldType(const QString& FieldName) override;
    bool SearchesByCategory() const override { return false; }

private:
    struct TQuickConditions;
    TQuickConditions QuickConditions(int Mode, const QString& Text);
    // The contact ids handed out, which tell a large book.
    qint64 IdsHandedOut();
    // Whether an index finds the fields of a contact (the scan reads by it).
    bool FieldsByContact();
    TGDm& dm_;
    std::shared_ptr<TQuickSearchKept> kept_;
};

} // namespace legacy
