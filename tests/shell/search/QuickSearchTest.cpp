// The quick search against the searches it stands for: the same hits in the
// same order whether they come from the bounded read or, for many hits, from
// the ordered one; the digits the database keeps for the phone search.
#include "search/FormQuickSearch.h"
#include "TestDatabase.h"
#include "data/DmG.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace {

// The searches as the data module's statements state them, digits by purephone.
const char* const kStatedSearches[] = {
    "select distinct people.ID, Fullname, FieldValue from sectionfields, people where "
    "sectionfields.contactId=people.id and  fieldvalue containing ? Order by FullName",
    "select distinct people.ID, Fullname, FieldValue from people, sectionfields,  PredefinedFields where "
    "people.id=sectionfields.contactId and sectionfields.fieldname=PredefinedFields.fieldname  and "
    "PredefinedFields.fieldtype='phone' and purephone(fieldvalue) containing  ?  Order by FullName",
    "select distinct people.ID, Fullname, FieldValue from people, sectionfields,  PredefinedFields where "
    "people.id=sectionfields.contactId and sectionfields.fieldname=PredefinedFields.fieldname  and "
    "(PredefinedFields.fieldtype='email' or PredefinedFields.fieldtype='aemail') and fieldvalue containing  ? "
    "Order by FullName",
    "select distinct people.ID, Fullname, FieldValue from people, sectionfields,  PredefinedFields where "
    "people.id=contactid and sectionfields.fieldname=PredefinedFields.fieldname  and "
    "PredefinedFields.fieldAction='map' and fieldvalue containing  ?  Order by FullName",
};

// The hits with the values of one name in one order: the stated searches
// order by name only.
QStringList ValuesSortedPerName(QStringList hits) {
    auto name = [](const QString& hit) { return hit.left(hit.indexOf(QStringLiteral(" ("))); };
    for (qsizetype start = 0, end = 0; start < hits.size(); start = end) {
        for (end = start + 1; end < hits.size() && name(hits[end]) == name(hits[start]); ++end) {}
        std::sort(hits.begin() + start, hits.begin() + end);
    }
    return hits;
}

constexpr int kMany = TContactLookups::QuickSearchBound + 100;

class QuickSearchHits : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        window.SetDataSources(&gdm->Searches(), &gdm->Lookups());
        // A company named as a person, both with a matching number; one value twice.
        annCo = Add(QStringLiteral("Ann Lee"), true, {"+44 20 7946 0123"});
        gdm->InsertField(QStringLiteral("Phone"), QStringLiteral("7946 0123 9"), 9, gdm->InsertSection(
            QStringLiteral("Mobile"), QString(), 9, TContactId(Ann)), TContactId(Ann));
        for (const char* section : {"Home", "Work"}) {
            const TSectionId s = gdm->InsertSection(QString::fromLatin1(section), QString(), 1, TContactId(Zoe));
            gdm->InsertField(QStringLiteral("Phone"), QStringLiteral("020 7946 0123"), 1, s, TContactId(Zoe));
        }
        gdm->StartTransaction();
        for (int i = 0; i < kMany; ++i)
            Add(QStringLiteral("Bulk %1").arg(kMany - i, 4, 10, QLatin1Char('0')), i % 7 == 0,
                {QStringLiteral("+49 30 5550 %1").arg(i, 4, 10, QLatin1Char('0'))});
        gdm->Commit();
    }
    qint64 Add(const QString& name, bool company, const QStringList& phones) {
        const TContactId id = gdm->InsertNamedContact(name, company);
        const TSectionId s = gdm->InsertSection(QStringLiteral("Home"), QString(), 1, id);
        int order = 1;
        for (const QString& phone : phones) gdm->InsertField(QStringLiteral("Phone"), phone, order++, s, id);
        return id.Value;
    }
    QStringList Stated(int mode, const QString& text) {
        QStringList hits;
        auto q = gdm->OpenQuery(QString::fromLatin1(kStatedSearches[mode]), {text});
        for (q->First(); !q->Eof(); q->Next())
            hits << q->FieldByName("FullName").AsString() + " (" + q->FieldByName("FieldValue").AsString() + ")";
        return hits;
    }
    QStringList Listed() const {
        QStringList hits;
        for (int row = 0; row < window.LstPeople->count(); ++row) hits << window.LstPeople->item(row)->text();
        return hits;
    }
    QStringList Search(int mode, const QString& text) {
        window.StartSearch(mode);
        window.EdSearch->setText(text);
        window.ReadAllHits();
        return Listed();
    }
    qint64 annCo = 0;
    TFmQuickSearch window;
};

TEST_F(QuickSearchHits, SameHitsInTheSameOrderAsTheStatedSearches) {
    struct Case {
        int mode;
        const char* text;
        int count;   // -1: more than the bound, read from the ordered statement
    };
    const Case cases[] = {
        {TFmQuickSearch::Phone, "79460123", 3},    // the number without separators
        {TFmQuickSearch::Phone, "7946-0123", 0},   // the digits are compared, not the separators
        {TFmQuickSearch::Phone, "7946 0123", 0},
        {TFmQuickSearch::Phone, "+44", 0},
        {TFmQuickSearch::Phone, "4420", 1},
        {TFmQuickSearch::Phone, "4601", 3},        // in the middle of the number
        {TFmQuickSearch::Phone, "01239", 2},
        {TFmQuickSearch::Phone, "0100", 12},
        {TFmQuickSearch::Phone, "98765432", 0},
        {TFmQuickSearch::Phone, "5550", -1},
        {TFmQuickSearch::Phone, "3055", -1},
        {TFmQuickSearch::Phone, "55500", 1000},    // within the bound, listed a screenful at once
        {TFmQuickSearch::AnyField, "ndustri", 1},  // in the middle of a value, any letter case
        {TFmQuickSearch::AnyField, "7946 0123", 3},
        {TFmQuickSearch::AnyField, "30 5550 ", -1},
        {TFmQuickSearch::AnyField, "30 5550 0", 1000},
        {TFmQuickSearch::AnyField, "no such value", 0},
        {TFmQuickSearch::Email, "ACME.example", 2},
        {TFmQuickSearch::Address, "road", 1},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QStringList stated = Stated(c.mode, text);
        window.StartSearch(c.mode);
        window.EdSearch->setText(text);
        const bool many = c.count < 0 || c.count > TFmQuickSearch::FirstHits;
        EXPECT_EQ(window.Reading(), many) << c.mode << " " << c.text;
        if (many) EXPECT_EQ(window.LstPeople->count(), TFmQuickSearch::FirstHits) << c.text;
        window.ReadAllHits();
        EXPECT_EQ(ValuesSortedPerName(Listed()), ValuesSortedPerName(stated)) << c.mode << " " << c.text;
        if (c.count >= 0) EXPECT_EQ(stated.size(), c.count) << c.mode << " " << c.text;
        else EXPECT_GT(stated.size(), TContactLookups::QuickSearchBound) << c.text;
    }
    // The values of one name by contact id, then by value; a value held twice once.
    EXPECT_EQ(Search(TFmQuickSearch::Phone, QStringLiteral("79460123")),
              (QStringList{"Ann Lee (7946 0123 9)", "Ann Lee (+44 20 7946 0123)", "Zoë Brown (020 7946 0123)"}));
    EXPECT_EQ(Search(TFmQuickSearch::Email, QStringLiteral("acme")),
              (QStringList{"John Smith (j.smith@acme.example)", "John Smith (jsmith@acme.example)"}));
}

TEST_F(QuickSearchHits, DigitsFollowTheValueThroughChangesAndDeletion) {
    const qint64 field = gdm->OpenQuery("select Id from SectionFields where ContactId = ?", {annCo})
                             ->FieldByName("Id").AsLargeInt();
    auto suffixes = [&] {
        return gdm->OpenQuery("select count(*) as n from PhoneSuffixes where FieldId = ?", {field})
            ->FieldByName("n").AsInteger();
    };
    EXPECT_EQ(suffixes(), 11);   // the endings of two digits or more
    gdm->ExecSql("execute procedure UPDATE_FIELD(?, 'Phone', '(0)161 496 0000', 1)", {field});
    EXPECT_EQ(suffixes(), 10);
    EXPECT_EQ(Search(TFmQuickSearch::Phone, QStringLiteral("4420")), QStringList{});
    EXPECT_EQ(Search(TFmQuickSearch::Phone, QStringLiteral("01614960")), QStringList{"Ann Lee ((0)161 496 0000)"});
    // The automation's phone search reads the same digits.
    std::unique_ptr<TReadQuery> q;
    EXPECT_EQ(gdm->SearchByPhone(QStringLiteral("01614960"), q), 1);
    gdm->ExecSql("update SectionFields set FieldValue = 'none' where Id = ?", {field});
    EXPECT_EQ(suffixes(), 0);
    gdm->ExecSql("update SectionFields set FieldValue = '12' where Id = ?", {field});
    gdm->ExecSql("execute procedure Delete_Contact(?)", {annCo});
    EXPECT_EQ(suffixes(), 0);
    EXPECT_EQ(ValuesSortedPerName(Search(TFmQuickSearch::Phone, QStringLiteral("4601"))),
              ValuesSortedPerName(Stated(TFmQuickSearch::Phone, "4601")));
}

TEST_F(QuickSearchHits, NewerTextEndsTheReadingOfTheOlder) {
    window.StartSearch(TFmQuickSearch::Phone);
    window.EdSearch->setText(QStringLiteral("55"));
    ASSERT_TRUE(window.Reading());
    window.EdSearch->setText(QStringLiteral("4601"));
    for (int turn = 0; turn < 100; ++turn) QCoreApplication::processEvents();
    EXPECT_FALSE(window.Reading());
    EXPECT_EQ(ValuesSortedPerName(Listed()), ValuesSortedPerName(Stated(TFmQuickSearch::Phone, "4601")));
    // Idle turns list the rest of many hits.
    window.EdSearch->setText(QStringLiteral("5550"));
    for (int turn = 0; turn < 100 && window.Reading(); ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(ValuesSortedPerName(Listed()), ValuesSortedPerName(Stated(TFmQuickSearch::Phone, "5550")));
}

// A book made before the digits were kept: the phone search reads them by
// purephone, with the same hits.
TEST_F(QuickSearchHits, BookWithoutKeptDigits) {
    const QStringList before = Search(TFmQuickSearch::Phone, QStringLiteral("4601"));
    gdm->ExecScript(QStringLiteral("drop trigger SectionFields_Suffixes"));
    gdm->ExecScript(QStringLiteral("drop trigger SectionFields_Digits"));
    gdm->ExecScript(QStringLiteral("drop table PhoneSuffixes"));
    gdm->ExecScript(QStringLiteral("alter table SectionFields drop PhoneDigits"));
    EXPECT_EQ(Search(TFmQuickSearch::Phone, QStringLiteral("4601")), before);
    EXPECT_EQ(ValuesSortedPerName(Search(TFmQuickSearch::Phone, QStringLiteral("5550"))),
              ValuesSortedPerName(Stated(TFmQuickSearch::Phone, "5550")));
    std::unique_ptr<TReadQuery> q;
    EXPECT_EQ(gdm->SearchByPhone(QStringLiteral("4601"), q), 3);
}

} // namespace
