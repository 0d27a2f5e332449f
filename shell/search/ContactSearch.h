#pragma once
// The statements of the contact search window, every typed text a bound
// value: "%", "_" and quotes in a name, note or field value are searched as
// they stand (Firebird's "containing" has no wildcards).
//
//   TContactSearchConditions c;  c.LevelMask = 1;  c.Name = QStringLiteral("O'Hara");
//   const TSearchStatement s = BuildContactSearch(c);  GDm->OpenQuery(s.Sql, s.Params);

#include "db/DataAbstract.h"

#include <QDate>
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

// Rows: Id, FullName, IsCompany.
struct TSearchStatement {
    QString Sql;
    SqlParams Params;
};

// The condition search over visible contacts, by full name.
TSearchStatement BuildContactSearch(const TContactSearchConditions& Conditions);
// The ready searches (every level): contacts or their fields modified from the
// first day's start to the last second of the last day; contacts created then;
// contacts of the kind without a category.
TSearchStatement BuildModifiedBetween(QDate First, QDate Last, TSearchKind Kind);
TSearchStatement BuildCreatedBetween(QDate First, QDate Last, TSearchKind Kind);
TSearchStatement BuildWithoutCategory(TSearchKind Kind);
// A date display format as the database's date reader takes it: d, m and y
// in any case become d, M and y (quoted text stays as it is).
QString DateReaderFormat(const QString& DisplayFormat);

// A listed hit: the contact and the text its list shows.
struct TSearchHit {
    qint64 Id = 0;
    QString Text;
};
// The mail rule of the contact lists over hits: name and address of every
// contact with an address go to Names and Emails, the others' list texts
// (each followed by "; ") to NamesWithoutEmail; true when one was found.
bool HitEmails(const QList<TSearchHit>& Hits, QString& NamesWithoutEmail, QStringList& Names, QStringList& Emails);
// The plain-text lines of the contacts.
std::unique_ptr<QStringList> HitsAsText(const QList<TSearchHit>& Hits);
