#pragma once
// A new contact written whole by a sink (IContactSink::InsertContact, one
// statement where the contact fits one) beside the same contact written row
// by row through the sink's single inserts, on either layout: the contacts
// to try, the row-by-row writer, the rows of a contact as text, and a
// trigger that refuses a field value so that a contact fails half-way.

#include "data/IntfContactSink.h"
#include "db/DataAbstract.h"
#include "db/DatabaseErrors.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <QSqlRecord>
#include <functional>
#include <vector>

struct TNewContactCase {
    const char* What;
    TNewContact Contact;
    bool OneStatement = true;   // else it is too large for one
};

inline TNewContact::TSection NewSection(const QString& name, int orderNo, QList<TNewContact::TField> fields,
                                        const QString& notes = QString()) {
    return {name, notes, orderNo, std::move(fields)};
}

// Sections 1..count named "S<i>", each with one field.
inline QList<TNewContact::TSection> ManySections(int count, const QString& lastValue = QStringLiteral("v")) {
    QList<TNewContact::TSection> sections;
    for (int i = 1; i <= count; ++i)
        sections << NewSection(QStringLiteral("S%1").arg(i), i,
                               {{QStringLiteral("Phone"), i == count ? lastValue : QString::number(5550100 + i), 1}});
    return sections;
}

// The contacts to write, the two categories given linked where a contact
// has categories.
inline std::vector<TNewContactCase> NewContactCases(qint64 categoryA, qint64 categoryB) {
    std::vector<TNewContactCase> cases;
    {
        TNewContact c;
        c.FullName = QStringLiteral("Mary Jane Watson");
        c.Surname = QStringLiteral("Watson");
        c.GivenName = QStringLiteral("Mary");
        c.MidName = QStringLiteral("Jane");
        c.Title = QStringLiteral("Dr.");
        c.Notes = QStringLiteral("Line 1\nLine 2");
        c.LevelBit = 6;
        c.MailingSection = QStringLiteral("Home");
        c.CategoryIds = {categoryA, categoryB};
        c.Sections = {NewSection(QStringLiteral("Home"), 0,
                                 {{QStringLiteral("Phone"), QStringLiteral("+1 (555) 010-0123"), 0},
                                  {QStringLiteral("Email"), QStringLiteral("mary@example.org"), 1},
                                  {QStringLiteral("Phone"), QStringLiteral("555 0199"), 2}},
                                 QStringLiteral("memo\nof two lines")),
                      NewSection(QStringLiteral("Work"), 1, {{QStringLiteral("City"), QStringLiteral("New York"), 0}})};
        c.SelfLinks = {QStringLiteral("Myself"), QStringLiteral("-1")};
        cases.push_back({"a person with every part", c});
    }
    {
        TNewContact c;
        c.IsCompany = true;
        c.FullName = QStringLiteral("Gamma Inc");
        c.Surname = QStringLiteral("Ignored");   // a company has no name parts
        c.Title = QStringLiteral("Ignored too");
        c.Initial = QStringLiteral("X");
        c.Notes = QStringLiteral("Supplier");
        c.CategoryIds = {categoryB};
        c.Sections = {NewSection(QStringLiteral("Office"), 0, {{QStringLiteral("Phone"), QStringLiteral("555-0100"), 0}})};
        cases.push_back({"a company", c});
    }
    {
        TNewContact c;
        c.FullName = QStringLiteral("\tZoë\nBrookfield ");
        c.Surname = QStringLiteral("Brookfield\r\n");
        c.GivenName = QString(120, u'Z');   // longer than its column
        c.Sections = {NewSection(QStringLiteral("Ho\tme\n"), 0,
                                 {{QStringLiteral("\nPh\tone"), QStringLiteral("1\n2"), 0},
                                  {QStringLiteral("Note"), QStringLiteral("李小龙 𠮷野家 ") + QString(680, u'x'), 1}})};
        cases.push_back({"names on one line, parts cut, values whole", c});
    }
    {
        TNewContact c;
        c.FullName = QStringLiteral("Long Notes");
        c.Notes = QString(3000, u'n');
        c.LevelBit = qint64(1) << 40;   // beyond a 32-bit region mask
        c.Sections = {NewSection(QStringLiteral("Home"), 0, {}, QString(2100, u's'))};
        cases.push_back({"notes of thousands of characters", c});
    }
    {
        TNewContact c;
        c.FullName = QStringLiteral("Only A Name");
        cases.push_back({"a name alone", c});
    }
    {
        TNewContact c;
        c.FullName = QStringLiteral("Many Sections");
        c.Sections = ManySections(40);
        c.CategoryIds = {categoryA};
        cases.push_back({"more sections than one statement holds", c, false});
    }
    {
        TNewContact c;
        c.FullName = QStringLiteral("Longest Notes");
        c.Notes = QString(9000, u'n');
        c.Sections = {NewSection(QStringLiteral("Home"), 0, {{QStringLiteral("Phone"), QStringLiteral("1"), 0}})};
        cases.push_back({"notes longer than a statement's text", c, false});
    }
    return cases;
}

// The contact written as the importer wrote it before contacts went whole:
// each row by the sink's own insert.
inline TContactId InsertRowByRow(IContactSink& sink, const TNewContact& c) {
    const TContactId id = c.IsCompany ? sink.InsertCompany(c.FullName, c.Initial, c.Notes)
                                      : sink.InsertPerson(c.FullName, c.Surname, c.GivenName, c.MidName, c.Initial,
                                                          c.Title, c.Notes);
    if (c.LevelBit) sink.SetContactLevelBit(id, *c.LevelBit);
    for (const qint64 category : c.CategoryIds) sink.AddContactToCategory(id, category);
    for (const TNewContact::TSection& section : c.Sections) {
        const TSectionId handle = sink.InsertSection(section.Name, section.Notes, section.OrderNo, id);
        for (const TNewContact::TField& field : section.Fields)
            sink.InsertField(field.Name, field.Value, field.OrderNo, handle, id);
    }
    for (const QString& link : c.SelfLinks) sink.AddRelationship(link, id, id);
    if (c.MailingSection) sink.SetMailing(id, *c.MailingSection, 0);
    return id;
}

// The rows sql reads (params), one line each, without the columns named in
// skip (ids) and without times, which differ from write to write.
inline QString RowsText(TDataModAbstract& db, const QString& sql, const SqlParams& params, const QStringList& skip) {
    QStringList lines;
    const auto rows = db.OpenQuery(sql, params);
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QStringList values;
        for (int i = 0; i < rows->FieldCount(); ++i) {
            const QString name = rows->FieldNames()[i].toUpper();
            const TField field = rows->Fields(i);
            if (skip.contains(name) || field.Value().typeId() == QMetaType::QDateTime) continue;
            values << name + u'=' + (field.IsNull() ? QStringLiteral("<null>") : field.AsString());
        }
        lines << values.join(u' ');
    }
    return lines.join(u'\n');
}

// The statements fn sends through db.
inline int StatementsSent(TDataModAbstract& db, const std::function<void()>& fn) {
    int sent = 0;
    db.OnStatement = [&](const QString&, const SqlParams&) { ++sent; };
    try {
        fn();
    } catch (...) {
        db.OnStatement = nullptr;
        throw;
    }
    db.OnStatement = nullptr;
    return sent;
}

// A trigger of the book's SectionFields that refuses the value "refused",
// as a constraint would, after the contact's earlier rows went in.
inline void RefuseTheFieldValueRefused(TDataModAbstract& db) {
    db.ExecSql(QStringLiteral("create exception E_TEST_REFUSED 'The value is refused'"));
    db.ExecSql(QStringLiteral("create trigger Test_Refuse for SectionFields active before insert position 90 as "
                              "begin if (new.FieldValue = 'refused') then exception E_TEST_REFUSED; end"));
}

// Each case written row by row (then rolled back) and whole: the whole one
// went in one statement where it fits one, and Rows (a contact's rows as
// text) tell the same of both.
inline void ExpectEachCaseStoredWholeAsRowByRow(TDataModAbstract& db, IContactSink& sink, qint64 categoryA,
                                                qint64 categoryB, const std::function<QString(TContactId)>& Rows) {
    for (const TNewContactCase& c : NewContactCases(categoryA, categoryB)) {
        SCOPED_TRACE(c.What);
        db.StartTransaction();
        const QString expected = Rows(InsertRowByRow(sink, c.Contact));
        db.Rollback();

        db.StartTransaction();
        TContactId id(0);
        const int statements = StatementsSent(db, [&] { id = sink.InsertContact(c.Contact); });
        db.Commit();
        EXPECT_EQ(Rows(id), expected);
        if (c.OneStatement) EXPECT_EQ(statements, 1);
        else EXPECT_GT(statements, 1);
    }
}

// In one transaction, a contact kept, then one that fits a statement and one
// that does not, each refused at its last field (RefuseTheFieldValueRefused
// in place): each refusal is an error that leaves Counts (the rows of the
// book's tables) as they were, and the kept contact is committed.
inline void ExpectRefusedContactsLeaveNoRows(TDataModAbstract& db, IContactSink& sink, qint64 category,
                                             const std::function<QString()>& Counts) {
    TNewContact kept;
    kept.FullName = QStringLiteral("Kept Before");
    kept.CategoryIds = {category};
    kept.Sections = ManySections(2);
    db.StartTransaction();
    sink.InsertContact(kept);
    const QString before = Counts();
    for (const int sections : {3, 40}) {
        SCOPED_TRACE(sections);
        TNewContact refused;
        refused.FullName = QStringLiteral("Refused %1").arg(sections);
        refused.CategoryIds = {category};
        refused.SelfLinks = {QStringLiteral("Myself")};
        refused.Sections = ManySections(sections, QStringLiteral("refused"));
        EXPECT_THROW(sink.InsertContact(refused), EDatabaseError);
        EXPECT_EQ(Counts(), before);
    }
    db.Commit();
    EXPECT_EQ(Counts(), before);
    EXPECT_EQ(db.OpenRead(QStringLiteral("select Id from People where FullName = 'Kept Before'")), 1);
}
