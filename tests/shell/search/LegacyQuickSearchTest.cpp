// The quick search of the legacy edition against the searches it stands for:
// the same hits whether they come from the bounded read of every field or,
// for many hits, from the walk down the names; and the pattern that stands
// for purephone in the search by phone.
#include "../../legacy/LegacyTestBook.h"

#include "QuickSearchOrder.h"
#include "SearchStore.h"
#include "data/ContactLookups.h"
#include "search/FormQuickSearch.h"

#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace {

// The stated searches of the legacy layout, digits by purephone.
const char* const kStated[] = {
    "select distinct ID, Fullname, FieldValue from sectionfields, people where peopleid=id and fieldvalue "
    "containing ? Order by FullName",
    "select distinct ID, Fullname, FieldValue from people, sectionfields, validaterules where id=peopleid and "
    "sectionfields.fieldname=validaterules.fieldname and validaterules.fieldtype='phone' and purephone(fieldvalue) "
    "containing ? Order by FullName",
    "select distinct ID, Fullname, FieldValue from people, sectionfields, validaterules where id=peopleid and "
    "sectionfields.fieldname=validaterules.fieldname and (validaterules.fieldtype='email' or "
    "validaterules.fieldtype='aemail') and fieldvalue containing ? Order by FullName",
    "select distinct ID, Fullname, FieldValue from people, sectionfields, validaterules where id=peopleid and "
    "sectionfields.fieldname=validaterules.fieldname and validaterules.fieldAction='map' and fieldvalue containing ? "
    "Order by FullName",
};


constexpr int kMany = TContactLookups::QuickSearchBound + 100;

class LegacyQuickSearchTest : public LegacyBookTest {
protected:
    void SetUp() override {
        LegacyBookTest::SetUp();
        dm->ExecSql(QStringLiteral("delete from ValidateRules"));
        AddRule(QStringLiteral("Phone"), QStringLiteral("phone"));
        AddRule(QStringLiteral("Mobile"), QStringLiteral("phone"));
        AddRule(QStringLiteral("Email"), QStringLiteral("email"));
        AddRule(QStringLiteral("Street"), QStringLiteral("street"), QStringLiteral("map"));
        AddRule(QStringLiteral("City"), QStringLiteral("city"), QStringLiteral("map"));
        const legacy::TLegacyId ann = AddPerson(QStringLiteral("Ann Lee"));
        AddLegacyField(ann, QStringLiteral("Home"), QStringLiteral("Phone"), QStringLiteral("+44 (20) 7946-0123"));
        AddLegacyField(ann, QStringLiteral("Home"), QStringLiteral("Mobile"), QStringLiteral("7946 0123 9"));
        AddLegacyField(ann, QStringLiteral("Home"), QStringLiteral("Street"), QStringLiteral("Station Road 4"));
        const legacy::TLegacyId acme = AddCompany(QStringLiteral("Ann Lee"));
        AddLegacyField(acme, QStringLiteral("Office"), QStringLiteral("Phone"), QStringLiteral("020 7946 0123"));
        AddLegacyField(acme, QStringLiteral("Office"), QStringLiteral("Notes"), QStringLiteral("Industrial supplies"));
        const legacy::TLegacyId john = AddPerson(QStringLiteral("John Smith"));
        AddLegacyField(john, QStringLiteral("Work"), QStringLiteral("Email"), QStringLiteral("j.smith@acme.example"));
        AddLegacyField(john, QStringLiteral("Home"), QStringLiteral("Email"), QStringLiteral("jsmith@ACME.example"));
        AddLegacyField(john, QStringLiteral("Home"), QStringLiteral("City"), QStringLiteral("Leeds"));
        // Many contacts with a number each, every seventh a company, named
        // against the order in which they are stored.
        dm->ExecSql(QStringLiteral(
                        "execute block as declare i integer = 0; begin while (i < %1) do begin "
                        "insert into People (Id, FullName, Surname, GivenName, Initial, IsCompany) values "
                        "(1000 + :i, 'Bulk ' || lpad(%1 - :i, 4, '0'), '', '', 'B', iif(mod(:i, 7) = 0, 1, 0)); "
                        "insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values "
                        "(1000 + :i, 'Home', 'Phone', '+49 30 5550 ' || lpad(:i, 4, '0'), 1); "
                        "i = i + 1; end end")
                        .arg(kMany));
        window.SetDataSources(&dm->Searches(), dm.get());
    }
    QStringList Stated(int mode, const QString& text) {
        QStringList hits;
        auto q = dm->OpenQuery(QString::fromLatin1(kStated[mode]), {text});
        for (q->First(); !q->Eof(); q->Next())
            hits << q->FieldByName("FullName").AsString() + " (" + q->FieldByName("FieldValue").AsString() + ")";
        return hits;
    }
    QStringList Listed() const {
        QStringList hits;
        for (int row = 0; row < window.LstPeople->count(); ++row) hits << window.LstPeople->item(row)->text();
        return hits;
    }
    TFmQuickSearch window;
};

} // namespace

TEST_F(LegacyQuickSearchTest, SameHitsAsTheStatedSearchesFewOrMany) {
    struct Case {
        int mode;
        const char* text;
        int count;   // -1: more than the bound, walked down the names
    } const cases[] = {
        {TFmQuickSearch::Phone, "79460123", 3},
        {TFmQuickSearch::Phone, "(20) 7946", 2},
        {TFmQuickSearch::Phone, "4601", 3},
        {TFmQuickSearch::Phone, "98765432", 0},
        {TFmQuickSearch::Phone, "5550", -1},
        {TFmQuickSearch::Phone, "5550-01", 100},
        {TFmQuickSearch::Phone, "ext.", -1},   // no digit: every number, as purephone's empty text
        {TFmQuickSearch::AnyField, "ndustri", 1},
        {TFmQuickSearch::AnyField, "30 5550 ", -1},
        {TFmQuickSearch::AnyField, "30 5550 0", 1000},
        {TFmQuickSearch::Email, "ACME.example", 2},
        {TFmQuickSearch::Address, "road", 1},
        {TFmQuickSearch::Address, "eeds", 1},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QStringList stated =
            Stated(c.mode, c.mode == TFmQuickSearch::Phone ? TContactLookups::PhoneDigitsOfText(text) : text);
        window.StartSearch(c.mode);
        window.EdSearch->setText(text);
        const bool many = c.count < 0 || c.count > TFmQuickSearch::FirstHits;
        EXPECT_EQ(window.LstPeople->count(), many ? TFmQuickSearch::FirstHits : c.count) << c.mode << " " << c.text;
        window.ReadAllHits();
        EXPECT_EQ(ValuesSortedPerName(Listed()), ValuesSortedPerName(stated)) << c.mode << " " << c.text;
        if (c.count >= 0) EXPECT_EQ(stated.size(), c.count) << c.mode << " " << c.text;
        else EXPECT_GT(stated.size(), TContactLookups::QuickSearchBound) << c.text;
    }
    // The company and the person of one name each with its numbers.
    window.StartSearch(TFmQuickSearch::Phone);
    window.EdSearch->setText(QStringLiteral("79460123"));
    EXPECT_EQ(Listed(), (QStringList{"Ann Lee (+44 (20) 7946-0123)", "Ann Lee (7946 0123 9)", "Ann Lee (020 7946 0123)"}));
}

// Without an index on the values, a text typed on is looked for among the
// hits before once all of them were read: a number in their values, other
// texts in the fields of their contacts alone; the hits are those of the
// stated search all the same.
TEST_F(LegacyQuickSearchTest, ATextTypedOnIsLookedForAmongTheHitsBefore) {
    QStringList sent;
    dm->OnStatement = [&sent](const QString& sql, const SqlParams&) { sent << sql; };
    const auto typeOn = [&](int mode, const char* typed) {
        sent.clear();
        const QString text = QString::fromUtf8(typed);
        window.EdSearch->setText(text);
        window.ReadAllHits();
        const QStringList bySearch = sent;
        EXPECT_EQ(ValuesSortedPerName(Listed()),
                  ValuesSortedPerName(Stated(mode, mode == TFmQuickSearch::Phone ? TContactLookups::PhoneDigitsOfText(text)
                                                                                 : text)))
            << typed;
        return bySearch;
    };
    window.StartSearch(TFmQuickSearch::AnyField);
    EXPECT_FALSE(typeOn(TFmQuickSearch::AnyField, "30 5550 0").isEmpty());
    for (const char* text : {"30 5550 01", "30 5550 012", "30 5550 0123"})
        for (const QString& sql : typeOn(TFmQuickSearch::AnyField, text))
            EXPECT_TRUE(sql.contains(QLatin1String("p.Id in ("))) << text << ": " << sql.toStdString();
    window.StartSearch(TFmQuickSearch::Email);
    typeOn(TFmQuickSearch::Email, "acme");
    typeOn(TFmQuickSearch::Email, "acme.ex");
    window.StartSearch(TFmQuickSearch::Phone);
    EXPECT_FALSE(typeOn(TFmQuickSearch::Phone, "5550 01").isEmpty());
    EXPECT_TRUE(typeOn(TFmQuickSearch::Phone, "5550 012").isEmpty());
    EXPECT_TRUE(typeOn(TFmQuickSearch::Phone, "(5550) 0123").isEmpty());
    EXPECT_FALSE(typeOn(TFmQuickSearch::Phone, "550 0123").isEmpty());
    dm->OnStatement = nullptr;
}

TEST_F(LegacyQuickSearchTest, ThePhonePatternMatchesWherePurephoneContainsTheDigits) {
    const char* const values[] = {"+44 (20) 7946-0123", "7946 0123 9", "ext. 12", "1\n2\t3", "4a4b0c1",
                                  "٤٤٠١ 12",   // digits of another script are no digits
                                  "", "no digits", "0"};
    const char* const digits[] = {"4401", "12", "123", "0123", "", "0", "46", "9"};
    for (const char* value : values) {
        for (const char* d : digits) {
            const QString v = QString::fromUtf8(value), t = QString::fromLatin1(d);
            auto q = dm->OpenQuery(
                QStringLiteral("select iif(purephone(cast(? as varchar(700))) containing cast(? as varchar(700)), 1, 0), "
                               "iif(cast(? as varchar(700)) similar to cast(? as varchar(8191)), 1, 0) from rdb$database"),
                {v, t, v, legacy::PhoneDigitsPattern(t)});
            EXPECT_EQ(q->Fields(1).AsInteger(), q->Fields(0).AsInteger()) << value << " / " << d;
        }
    }
}

// In a large book a keystroke walks down the names for a while and lists
// what it met, a beginning of the list in its order; the rest comes from a
// scan of the fields a range of contact ids at a time, each hit put in its
// place among the names, and the hits are those of the stated search all
// the same: whether the walk lasts its while, ends at once or goes no
// further than a few names, and whatever the keystroke's while. The ids
// handed out stop short of the last contacts written, as another program
// may have left them, and a name comes twice (a person and a company) or
// is empty. Every book counts as large here.
TEST_F(LegacyQuickSearchTest, InALargeBookTheKeystrokeListsWhatTheWalkMetAndTheScanTheRest) {
    legacy::TSearchStore& searches = dm->Searches();
    searches.WalkOnlyFrom = 0;
    dm->ExecSql(QStringLiteral("set generator G_peopleIdGen1 to 2000"));
    dm->ExecSql(QStringLiteral("insert into People (Id, FullName, Surname, GivenName, Initial, IsCompany) values "
                               "(5000, '', '', '', '', 0)"));
    dm->ExecSql(QStringLiteral("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                               "values (5000, 'Home', 'Phone', '+49 30 5550 7777', 1)"));
    dm->ExecSql(QStringLiteral("insert into People (Id, FullName, Surname, GivenName, Initial, IsCompany) values "
                               "(5001, 'Bulk 0008', '', '', '', 1)"));
    dm->ExecSql(QStringLiteral("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                               "values (5001, 'Office', 'Phone', '+49 30 5550 0008', 1)"));
    QStringList sent;
    dm->OnStatement = [&sent](const QString& sql, const SqlParams&) { sent << sql; };
    struct Case {
        int mode;
        const char* text;
    } const cases[] = {
        {TFmQuickSearch::Phone, "79460123"},       {TFmQuickSearch::Phone, "(20) 7946"},
        {TFmQuickSearch::Phone, "5550"},           {TFmQuickSearch::Phone, "5550-01"},
        {TFmQuickSearch::Phone, "5550 7777"},      {TFmQuickSearch::Phone, "98765432"},
        {TFmQuickSearch::AnyField, "ndustri"},     {TFmQuickSearch::AnyField, "30 5550 0"},
        {TFmQuickSearch::AnyField, "5550 000"},    {TFmQuickSearch::Email, "ACME.example"},
        {TFmQuickSearch::Address, "road"},         {TFmQuickSearch::Address, "eeds"},
    };
    const auto inOrder = [](const QStringList& hits) {
        auto name = [](const QString& hit) { return hit.left(hit.indexOf(QStringLiteral(" ("))); };
        for (qsizetype i = 1; i < hits.size(); ++i)
            if (CompareAsStored(name(hits[i - 1]), name(hits[i])) > 0) return false;
        return true;
    };
    for (const int walkMs : {legacy::TSearchStore::KeystrokeNamesMs, 0, 1}) {
        for (const int keystrokeMs : {legacy::TSearchStore::KeystrokeWalkMs, 1}) {
            searches.WalkMs = walkMs;
            searches.KeystrokeMs = keystrokeMs;
            for (const Case& c : cases) {
                const QString text = QString::fromUtf8(c.text);
                SCOPED_TRACE(std::to_string(walkMs) + " ms of walk, " + std::to_string(keystrokeMs) +
                             " ms a keystroke, " + std::to_string(c.mode) + " " + c.text);
                window.StartSearch(c.mode);
                sent.clear();
                window.EdSearch->setText(text);
                for (const QString& sql : std::as_const(sent))
                    EXPECT_FALSE(sql.contains(QLatin1String("select first"))) << sql.toStdString();
                const QStringList first = Listed();
                EXPECT_LE(first.size(), TFmQuickSearch::FirstHits);
                EXPECT_TRUE(inOrder(first)) << first.join(u'\n').toStdString();
                window.ReadAllHits();
                const QStringList all = Listed();
                EXPECT_TRUE(inOrder(all));
                EXPECT_EQ(ValuesSortedPerName(all),
                          ValuesSortedPerName(Stated(c.mode, c.mode == TFmQuickSearch::Phone
                                                                 ? TContactLookups::PhoneDigitsOfText(text)
                                                                 : text)));
                if (walkMs == 0) {
                    EXPECT_TRUE(std::any_of(sent.cbegin(), sent.cend(), [](const QString& sql) {
                        return sql.contains(QLatin1String("between cast(? as bigint)"));
                    }));
                }
            }
        }
    }
    // Once every hit was read, a text typed on is looked for among them.
    window.StartSearch(TFmQuickSearch::AnyField);
    window.EdSearch->setText(QStringLiteral("30 5550 0"));
    window.ReadAllHits();
    sent.clear();
    window.EdSearch->setText(QStringLiteral("30 5550 01"));
    ASSERT_FALSE(sent.isEmpty());
    for (const QString& sql : std::as_const(sent))
        if (!sql.contains(QLatin1String("ValidateRules"))) {
            EXPECT_TRUE(sql.contains(QLatin1String("p.Id in ("))) << sql.toStdString();
        }
    window.ReadAllHits();
    EXPECT_EQ(ValuesSortedPerName(Listed()), ValuesSortedPerName(Stated(TFmQuickSearch::AnyField, QStringLiteral("30 5550 01"))));
    dm->OnStatement = nullptr;
}

// A book counts as large by the contact ids handed out.
TEST_F(LegacyQuickSearchTest, ABookIsLargeByTheIdsHandedOut) {
    QStringList sent;
    dm->OnStatement = [&sent](const QString& sql, const SqlParams&) { sent << sql; };
    const auto bounded = [&] {
        window.StartSearch(TFmQuickSearch::AnyField);
        sent.clear();
        window.EdSearch->setText(QStringLiteral("ndustri"));
        return std::any_of(sent.cbegin(), sent.cend(), [](const QString& sql) { return sql.contains(QLatin1String("select first")); });
    };
    EXPECT_TRUE(bounded());
    dm->ExecSql(QStringLiteral("set generator G_peopleIdGen1 to %1").arg(dm->Searches().WalkOnlyFrom));
    EXPECT_FALSE(bounded());
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("Ann Lee (Industrial supplies)")});
    dm->OnStatement = nullptr;
}
