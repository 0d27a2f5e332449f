#pragma once
// What the search windows ask: the contact search by conditions and its
// ready searches, the quick search in its four modes, the birthday search,
// and the fields a search can name. Every typed text is a bound value: "%",
// "_" and quotes are searched as they stand. Each layout's data module gives
// its own.
//
//   TContactSearchConditions c;  c.LevelMask = 1;  c.Name = QStringLiteral("O'Hara");
//   for (const TContactSearchHit& hit : searches.SearchContacts(c)) show(hit);

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The kind of contact a search covers (the items of the window's Range box).
enum class TSearchKind { People = 0, Companies = 1, Both = 2 };

// One field condition: text in a named field (any field when the name is
// empty), or for a date field ("date" or "bday") the date between Begin and
// End, the year ignored on request.
struct TFieldCondition {
    QString FieldName;
    QString FieldType = QStringLiteral("any");
    QString Text;
    QDate Begin, End;
    bool IgnoreYear = false;
};

struct TContactSearchConditions {
    qint64 LevelMask = 1;
    QString Name, Notes;
    TFieldCondition Field1, Field2;
    // The display format the date field values are stored in ("yyyy-MM-dd"
    // and "yyyy-mm-dd" alike: d, m and y are read without regard to case).
    QString DateFormat = QStringLiteral("yyyy-MM-dd");
    // Decimal category ids; MatchAny: in any of them, otherwise in all.
    QStringList CategoryIds;
    bool MatchAny = true;
    TSearchKind Kind = TSearchKind::People;
};

// A contact a search found.
struct TContactSearchHit {
    qint64 Id = 0;
    QString FullName;
    bool IsCompany = false;
};

// A contact with the value of its field that matched (quick search, birthdays).
struct TQuickSearchHit {
    qint64 Id = 0;
    QString FullName;
    QString FieldValue;
};

// The hits of one quick search in the order of the full names, then of the
// contact ids and values, each (contact, value) once, handed out a few at a
// time so that the first ones show before the last are found.
class IQuickSearchHits {
public:
    virtual ~IQuickSearchHits() = default;
    // The next hits, Max of them while there are; an empty list at the end.
    QList<TQuickSearchHit> Next(int Max) { return Next(Max, 0); }
    // The same, but the reading stops once it has taken Milliseconds (0: no
    // limit), with fewer hits or none, and AtEnd still false: an idle turn of
    // the window is kept short, however far apart the hits lie.
    virtual QList<TQuickSearchHit> Next(int Max, int Milliseconds) = 0;
    virtual bool AtEnd() const = 0;
};

class IContactSearches {
public:
    virtual ~IContactSearches() = default;

    // The condition search over visible contacts, by full name. A category
    // id that is not a number refuses the search.
    virtual QList<TContactSearchHit> SearchContacts(const TContactSearchConditions& Conditions) = 0;
    // The ready searches (every level): contacts or their fields modified from
    // the first day's start to the last second of the last day; contacts
    // created then; contacts of the kind without a category.
    virtual QList<TContactSearchHit> SearchModifiedBetween(QDate First, QDate Last, TSearchKind Kind) = 0;
    virtual QList<TContactSearchHit> SearchCreatedBetween(QDate First, QDate Last, TSearchKind Kind) = 0;
    virtual QList<TContactSearchHit> SearchWithoutCategory(TSearchKind Kind) = 0;

    // Mode 0 any field, 1 phone, 2 e-mail, 3 address; no hits for another mode.
    // While the user types on, a text that contains the one searched just
    // before (a number whose digits contain its digits) is looked for among
    // that search's hits, once every one of them was read.
    virtual std::unique_ptr<IQuickSearchHits> QuickSearch(int Mode, const QString& Text) = 0;
    // A new quick search begins (the window opened again): the next text is
    // looked for in the whole book, which may have changed since.
    virtual void ForgetQuickSearch() {}

    // Visible persons whose date field falls in the span (months 1-12, days
    // 1-31); a span ending before its start runs across the year end.
    virtual QList<TQuickSearchHit> BirthdaysBetween(const QString& FieldName, int Month1, int Day1, int Month2,
                                                    int Day2) = 0;

    // The predefined field names a condition can name, and the type of one
    // ("any" for a name that is no predefined field).
    virtual QStringList SearchFieldNames() = 0;
    virtual QString SearchFieldType(const QString& FieldName) = 0;

    // Whether the condition search takes categories (CategoryIds, MatchAny);
    // a layout without it leaves them unread, and the window offers none.
    virtual bool SearchesByCategory() const { return true; }
};
