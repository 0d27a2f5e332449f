/*
 * Fills a contacts database with repeatable made-up data for timing XML exports, and reads round
 * count and book sizes from the command line. FillBook works in one transaction: field rules and
 * categories go in first, then each contact's own row, sections with fields, link and category.
 * The legacy flag picks both the SQL text and the shape of the value lists, so a statement and its
 * Run call must change together. Values derive from the contact's number, so the same count gives
 * the same book.
 */
#pragma once
// The book the contacts XML benchmarks export, in either layout (see
// FillBook).

#include "BenchBook.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

// Keep this a multiple of ten: FillBook gives the lower half to persons and the upper half to
// companies, and groups both halves by fives.
inline constexpr int kCategories = 20;

// The command line of these benchmarks: [ROUNDS] [--sizes N,N,...], each
// over the default it is given.
inline void ReadRoundsAndSizes(int argc, char** argv, int& rounds, std::vector<int>& sizes) {
    // "--sizes 100,1000" replaces the whole list and consumes the following argument through ++i.
    // A round count is raised to at least 1, so text that is no number, read as 0, gives one
    // round.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--sizes") && i + 1 < argc) {
            sizes.clear();
            for (const QString& s : QString::fromLocal8Bit(argv[++i]).split(u',')) sizes.push_back(s.toInt());
        } else {
            rounds = std::max(1, arg.toInt());
        }
    }
}

// One prepared insert, run row by row.
class TInsert {
public:
    TInsert(QSqlDatabase& db, const QString& sql) : q_(db) {
        if (!q_.prepare(sql)) throw std::runtime_error(q_.lastError().text().toStdString());
    }
    void Run(const QVariantList& values) {
        // Binding goes by position, so the list needs one value for each question mark, in the
        // order of the SQL.
        for (int i = 0; i < values.size(); ++i) q_.bindValue(i, values[i]);
        if (!q_.exec()) throw std::runtime_error(q_.lastError().text().toStdString());
    }

private:
    QSqlQuery q_;
};

// A book of count contacts in either layout: every tenth a company, the
// others persons with an e-mail address and a mobile number and a home
// address (map fields), every third person choosing its home address for
// its mail, every fifth its company's; every fourth person works at a
// company (a link), every contact is in one of twenty categories (two
// levels).
inline void FillBook(const QString& path, int count, bool legacy) {
    OnBenchConnection(path, QStringLiteral("bench-fill"), [&](QSqlDatabase& db) {
        db.transaction();
        {
            // The inner block destroys the queries before db.commit() runs, so no statement is
            // still open when the transaction ends. A failing insert throws past the commit.
            QSqlQuery q(db);
            const QString rules = legacy ? QStringLiteral("ValidateRules") : QStringLiteral("PredefinedFields");
            for (const char* row : {"'Street', 'street', 'map'", "'City', 'city', 'map'", "'Zip', 'zip', 'map'",
                                    "'Email', 'email', 'email'", "'Mobile', 'phone', 'phone'"})
                if (!q.exec(QStringLiteral("insert into %1 (FieldName, FieldType, FieldAction) values (%2)")
                                .arg(rules, QString::fromLatin1(row))))
                    throw std::runtime_error(q.lastError().text().toStdString());
            TInsert category(db, legacy ? QStringLiteral("insert into Categories (Id, Category, IsCompany, OrderNo, "
                                                         "ParentId) values (?, ?, ?, ?, ?)")
                                        : QStringLiteral("insert into Categories (Id, Name, IsCompany, OrderNo, "
                                                         "ParentId) values (?, ?, ?, ?, ?)"));
            // The first of each five is the parent: 1, 6, 11 and 16 get ParentId 0, while 7 gets 7
            // - 6 % 5 = 6. Parents go in before their children.
            for (int c = 1; c <= kCategories; ++c)
                category.Run({c, QStringLiteral("Group %1").arg(c), c > kCategories / 2 ? 1 : 0, c,
                              c % 5 == 1 ? 0 : c - (c - 1) % 5});
            TInsert people(db, QStringLiteral("insert into People (Id, FullName, Surname, GivenName, Initial, "
                                              "IsCompany, LevelBit, Mailing, MailingIsOrg) values (?, ?, ?, ?, ?, ?, "
                                              "1, ?, ?)"));
            TInsert section(db, legacy ? QStringLiteral("insert into Sections (PeopleId, Name, SectionMemo, OrderNo) "
                                                        "values (?, ?, '', ?)")
                                       : QStringLiteral("insert into Sections (Id, ContactId, Name, Notes, OrderNo) "
                                                        "values (?, ?, ?, '', ?)"));
            TInsert field(db, legacy ? QStringLiteral("insert into SectionFields (PeopleId, SectionName, FieldName, "
                                                      "FieldValue, OrderNo) values (?, ?, ?, ?, ?)")
                                     : QStringLiteral("insert into SectionFields (Id, ContactId, SectionId, FieldName, "
                                                      "FieldValue, OrderNo) values (?, ?, ?, ?, ?, ?)"));
            TInsert link(db, legacy ? QStringLiteral("insert into PeopleCompany (Main, SubEntry, Relat) values (?, ?, ?)")
                                    : QStringLiteral("insert into ContactsRelationships (ContactId, Other, Relationship) "
                                                     "values (?, ?, ?)"));
            TInsert member(db, legacy ? QStringLiteral("insert into PeopleCategory (PeopleId, CategoryId) values (?, ?)")
                                      : QStringLiteral("insert into PeopleCategory (ContactId, CategoryId) values (?, ?)"));
            qint64 sectionId = 0, fieldId = 0;
            // The new layout ties fields to their section by sectionId, the legacy one by contact
            // and section name, so there a contact needs a different name for each section. Both
            // ids run on through the whole book, while n restarts at 1 in each section.
            const auto addSection = [&](qint64 contact, const QString& name, int order,
                                        std::initializer_list<std::pair<const char*, QString>> fields) {
                ++sectionId;
                if (legacy) section.Run({contact, name, order});
                else section.Run({sectionId, contact, name, order});
                int n = 0;
                for (const auto& [fieldName, value] : fields) {
                    ++n;
                    if (legacy) field.Run({contact, name, QString::fromLatin1(fieldName), value, n});
                    else field.Run({++fieldId, contact, sectionId, QString::fromLatin1(fieldName), value, n});
                }
            };
            for (qint64 i = 1; i <= count; ++i) {
                const bool company = i % 10 == 0;
                // The company a person works at: the next one in the book.
                const qint64 employer = qMin<qint64>((i / 10 + 1) * 10, count - count % 10);
                const QString given = company ? QString() : QStringLiteral("Given%1").arg(i);
                // Surnames start over in larger books: contact 998 gets Surname1, like contact 1.
                const QString surname = company ? QString() : QStringLiteral("Surname%1").arg(i % 997);
                const QString name = company ? QStringLiteral("Company %1").arg(i) : given + u' ' + surname;
                // The companies lend their office address.
                const QString mailing = company ? QStringLiteral("Office") : i % 3 == 0 ? QStringLiteral("Home") : QString();
                // MailingIsOrg stores the employer's id, not a plain flag, and 0 when this is
                // false.
                const bool companyMail = !company && i % 5 == 0 && employer > 0;
                people.Run({i, name, surname, given, name.left(1), company ? 1 : 0, mailing, companyMail ? employer : 0});
                if (!company)
                    addSection(i, QStringLiteral("Personal"), 1,
                               {{"Email", QStringLiteral("person%1@example.org").arg(i)},
                                {"Mobile", QStringLiteral("+1 555 %1").arg(i, 6, 10, QChar(u'0'))}});
                addSection(i, company ? QStringLiteral("Office") : QStringLiteral("Home"), 2,
                           {{"Street", QStringLiteral("%1 Main Street").arg(i)}, {"City", QStringLiteral("Springfield")},
                            {"Zip", QStringLiteral("%1").arg(10000 + i % 90000)}});
                if (!company && i % 4 == 0 && employer > 0) link.Run({i, employer, QStringLiteral("works at")});
                // Person 13 goes to category 1 + 3 = 4, company 20 to 11 + 0 = 11.
                member.Run({i, company ? kCategories / 2 + 1 + i % (kCategories / 2) : 1 + i % (kCategories / 2)});
            }
        }
        db.commit();
    });
}
