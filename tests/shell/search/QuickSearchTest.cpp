// The quick search against the searches it stands for: the same hits in the
// same order whether they come from the bounded read or, for many hits, from
// the ordered one, and whether they are found through the words the database
// keeps of each value or by reading every value; the digits and words the
// database keeps for them.
#include "QuickSearchOrder.h"
#include "search/FormQuickSearch.h"
#include "TestDatabase.h"
#include "data/DmG.h"
#include "data/SearchStore.h"
#include "db/BookLayout.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>

#include <algorithm>
#include <vector>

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

// The hits of a stated search, as the window shows them.
QStringList StatedHits(TGDm& dm, int mode, const QString& text) {
    QStringList hits;
    auto q = dm.OpenQuery(QString::fromLatin1(kStatedSearches[mode]), {text});
    for (q->First(); !q->Eof(); q->Next())
        hits << q->FieldByName("FullName").AsString() + " (" + q->FieldByName("FieldValue").AsString() + ")";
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
        gdm->Writes().InsertField(QStringLiteral("Phone"), QStringLiteral("7946 0123 9"), 9, gdm->Writes().InsertSection(
            QStringLiteral("Mobile"), QString(), 9, TContactId(Ann)), TContactId(Ann));
        for (const char* section : {"Home", "Work"}) {
            const TSectionId s = gdm->Writes().InsertSection(QString::fromLatin1(section), QString(), 1, TContactId(Zoe));
            gdm->Writes().InsertField(QStringLiteral("Phone"), QStringLiteral("020 7946 0123"), 1, s, TContactId(Zoe));
        }
        gdm->StartTransaction();
        for (int i = 0; i < kMany; ++i)
            Add(QStringLiteral("Bulk %1").arg(kMany - i, 4, 10, QLatin1Char('0')), i % 7 == 0,
                {QStringLiteral("+49 30 5550 %1").arg(i, 4, 10, QLatin1Char('0'))});
        gdm->Commit();
    }
    qint64 Add(const QString& name, bool company, const QStringList& phones) {
        const TContactId id = gdm->Writes().InsertNamedContact(name, company);
        const TSectionId s = gdm->Writes().InsertSection(QStringLiteral("Home"), QString(), 1, id);
        int order = 1;
        for (const QString& phone : phones) gdm->Writes().InsertField(QStringLiteral("Phone"), phone, order++, s, id);
        return id.Value;
    }
    QStringList Stated(int mode, const QString& text) { return StatedHits(*gdm, mode, text); }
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
    // Every case of kSearchCases (of one mode, when given) lists the hits of
    // the stated search.
    void ExpectTheStatedHits(int onlyMode = -1);
    qint64 annCo = 0;
    TFmQuickSearch window;
};

struct TSearchCase {
    int mode;
    const char* text;
    int count;   // -1: more than the bound, read from the ordered statement
};

const TSearchCase kSearchCases[] = {
    {TFmQuickSearch::Phone, "79460123", 3},    // the number without separators
    {TFmQuickSearch::Phone, "7946-0123", 3},   // the digits of the text are compared, not its separators
    {TFmQuickSearch::Phone, "7946 0123", 3},
    {TFmQuickSearch::Phone, "(20) 7946", 2},
    {TFmQuickSearch::Phone, "+44 20", 1},
    {TFmQuickSearch::Phone, "5550-01", 100},
    {TFmQuickSearch::Phone, "ext.", 0},        // no digit: no number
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

void QuickSearchHits::ExpectTheStatedHits(int onlyMode) {
    for (const TSearchCase& c : kSearchCases) {
        if (onlyMode >= 0 && c.mode != onlyMode) continue;
        const QString text = QString::fromUtf8(c.text);
        // The stated phone search compares the digits with the text as given.
        QString digits;
        for (const QChar ch : text)
            if (ch >= u'0' && ch <= u'9') digits += ch;
        const QStringList stated = c.mode == TFmQuickSearch::Phone && digits.isEmpty()
                                       ? QStringList{}
                                       : Stated(c.mode, c.mode == TFmQuickSearch::Phone ? digits : text);
        window.StartSearch(c.mode);
        window.EdSearch->setText(text);
        const bool many = c.count < 0 || c.count > TFmQuickSearch::FirstHits;
        EXPECT_EQ(window.Reading(), many) << c.mode << " " << c.text;
        if (many) {
            EXPECT_EQ(window.LstPeople->count(), TFmQuickSearch::FirstHits) << c.text;
        }
        window.ReadAllHits();
        EXPECT_EQ(ValuesSortedPerName(Listed()), ValuesSortedPerName(stated)) << c.mode << " " << c.text;
        if (c.count >= 0) EXPECT_EQ(stated.size(), c.count) << c.mode << " " << c.text;
        else EXPECT_GT(stated.size(), TContactLookups::QuickSearchBound) << c.text;
    }
}

TEST_F(QuickSearchHits, SameHitsInTheSameOrderAsTheStatedSearches) {
    ExpectTheStatedHits();
    // The values of one name by contact id, then by value; a value held twice once.
    EXPECT_EQ(Search(TFmQuickSearch::Phone, QStringLiteral("79460123")),
              (QStringList{"Ann Lee (7946 0123 9)", "Ann Lee (+44 20 7946 0123)", "Zoë Brown (020 7946 0123)"}));
    EXPECT_EQ(Search(TFmQuickSearch::Email, QStringLiteral("acme")),
              (QStringList{"John Smith (j.smith@acme.example)", "John Smith (jsmith@acme.example)"}));
}

// The hits are sorted in the program as the database orders and compares its
// UTF8 texts: by code point (characters past U+FFFF after U+E000-U+FFFF, as
// their UTF-8 bytes sort), trailing blanks not counted.
TEST_F(QuickSearchHits, TextsCompareAsTheDatabaseOrdersThem) {
    const QStringList texts{QStringLiteral("a"), QStringLiteral("a  "), QStringLiteral("ab"), QStringLiteral("Z"),
                            QStringLiteral("z"), QStringLiteral("é"), QStringLiteral("ß"), QString(QChar(0xE000)),
                            QString(QChar(0xFFFD)), QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600b"),
                            QStringLiteral("a b"), QStringLiteral("")};
    QStringList selects;
    SqlParams params;
    for (const QString& text : texts) {
        selects << QStringLiteral("select cast(? as varchar(20)) as T from rdb$database");
        params << text;
    }
    const auto q = gdm->OpenQuery(QStringLiteral("select T from (") + selects.join(QStringLiteral(" union all ")) +
                                      QStringLiteral(") order by T"),
                                  params);
    QStringList database;
    for (q->First(); !q->Eof(); q->Next()) database << q->Fields(0).AsString();
    QStringList sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return CompareAsStored(a, b) < 0; });
    ASSERT_EQ(sorted.size(), database.size());
    for (qsizetype i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(CompareAsStored(sorted[i], database[i]), 0) << i << " " << qPrintable(sorted[i]);
    EXPECT_EQ(CompareAsStored(QStringLiteral("a"), QStringLiteral("a  ")), 0);
    EXPECT_LT(CompareAsStored(QString(QChar(0xFFFD)), QStringLiteral("\U0001F600")), 0);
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
    // A field renamed to one that holds no phone number is no longer searched as one.
    gdm->ExecSql("update SectionFields set FieldName = 'Remark' where Id = ?", {field});
    EXPECT_EQ(suffixes(), 10);
    EXPECT_EQ(Search(TFmQuickSearch::Phone, QStringLiteral("01614960")), QStringList{});
    EXPECT_EQ(Search(TFmQuickSearch::AnyField, QStringLiteral("01614960")), QStringList{});
    EXPECT_EQ(Search(TFmQuickSearch::AnyField, QStringLiteral("161 496")), QStringList{"Ann Lee ((0)161 496 0000)"});
    gdm->ExecSql("update SectionFields set FieldName = 'Phone' where Id = ?", {field});
    EXPECT_EQ(Search(TFmQuickSearch::Phone, QStringLiteral("01614960")), QStringList{"Ann Lee ((0)161 496 0000)"});
    // The automation's phone search reads the same digits.
    std::unique_ptr<TReadQuery> q;
    EXPECT_EQ(gdm->Lookups().SearchByPhone(QStringLiteral("01614960"), q), 1);
    EXPECT_EQ(gdm->Lookups().SearchByPhone(QStringLiteral("(0)161-496"), q), 1);
    EXPECT_EQ(gdm->Lookups().SearchByPhone(QStringLiteral("none"), q), 0);
    gdm->ExecSql("update SectionFields set FieldValue = 'none' where Id = ?", {field});
    EXPECT_EQ(suffixes(), 0);
    gdm->ExecSql("update SectionFields set FieldValue = '12' where Id = ?", {field});
    gdm->ExecSql("execute procedure Delete_Contact(?)", {annCo});
    EXPECT_EQ(suffixes(), 0);
    EXPECT_EQ(ValuesSortedPerName(Search(TFmQuickSearch::Phone, QStringLiteral("4601"))),
              ValuesSortedPerName(Stated(TFmQuickSearch::Phone, "4601")));
}

// A number typed on with a separator searches the same digits: its hits
// stay, without a statement; another digit, another mode or a new search
// reads again.
TEST_F(QuickSearchHits, ASeparatorTypedIntoANumberKeepsItsHits) {
    int sent = 0;
    gdm->OnStatement = [&sent](const QString&, const SqlParams&) { ++sent; };
    window.StartSearch(TFmQuickSearch::Phone);
    window.EdSearch->setText(QStringLiteral("7946"));
    const QStringList hits = Listed();
    ASSERT_EQ(hits.size(), 3);
    const int first = sent;
    EXPECT_GT(first, 0);
    for (const char* text : {"7946 ", "7946-", "(7946"}) {
        window.EdSearch->setText(QString::fromLatin1(text));
        EXPECT_EQ(sent, first) << text;
        EXPECT_EQ(Listed(), hits) << text;
    }
    // More digits are looked for among the hits of the number before.
    window.EdSearch->setText(QStringLiteral("7946-0"));
    EXPECT_EQ(sent, first);
    EXPECT_EQ(ValuesSortedPerName(Listed()), ValuesSortedPerName(Stated(TFmQuickSearch::Phone, "79460")));
    // The same text in another mode, or after the window starts again, is read again.
    int before = sent;
    window.ComboBox1->setCurrentIndex(TFmQuickSearch::AnyField);
    window.RunQuickSearch(QStringLiteral("7946-0"));
    EXPECT_GT(sent, before);
    window.StartSearch(TFmQuickSearch::AnyField);
    before = sent;
    window.EdSearch->setText(QStringLiteral("7946-0"));
    EXPECT_GT(sent, before);
    gdm->OnStatement = nullptr;
}

TEST_F(QuickSearchHits, NewerTextEndsTheReadingOfTheOlder) {
    window.StartSearch(TFmQuickSearch::Phone);
    window.EdSearch->setText(QStringLiteral("55"));
    ASSERT_TRUE(window.Reading());
    window.EdSearch->setText(QStringLiteral("4601"));
    // The idle turns come a millisecond apart.
    const auto idle = [] {
        QThread::msleep(2);
        QCoreApplication::processEvents();
    };
    for (int turn = 0; turn < 100; ++turn) idle();
    EXPECT_FALSE(window.Reading());
    EXPECT_EQ(ValuesSortedPerName(Listed()), ValuesSortedPerName(Stated(TFmQuickSearch::Phone, "4601")));
    // Idle turns list the rest of many hits.
    window.EdSearch->setText(QStringLiteral("5550"));
    for (int turn = 0; turn < 100 && window.Reading(); ++turn) idle();
    EXPECT_EQ(ValuesSortedPerName(Listed()), ValuesSortedPerName(Stated(TFmQuickSearch::Phone, "5550")));
}

// A number typed on is looked for among the values of the hits before, once
// all of them were read, with the hits of a search of its own; a number
// that holds no more digits, many hits, another mode or a window started
// again search the book.
TEST_F(QuickSearchHits, ANumberTypedOnIsLookedForAmongTheHitsBefore) {
    int sent = 0;
    gdm->OnStatement = [&sent](const QString&, const SqlParams&) { ++sent; };
    const auto typeOn = [&](const char* text, bool read) {
        const int before = sent;
        window.EdSearch->setText(QString::fromLatin1(text));
        window.ReadAllHits();
        EXPECT_EQ(sent > before, read) << text;   // before the stated search below
        EXPECT_EQ(ValuesSortedPerName(Listed()),
                  ValuesSortedPerName(Stated(TFmQuickSearch::Phone, TContactLookups::PhoneDigitsOfText(text))))
            << text;
    };
    window.StartSearch(TFmQuickSearch::Phone);
    typeOn("55", true);          // many hits: read down the names, never all kept
    typeOn("555", true);
    typeOn("5550 01", true);     // a hundred, every one read
    typeOn("5550 012", false);
    typeOn("5550 0123", false);
    typeOn("5550 012", true);    // fewer digits: more hits than those kept
    // A number added meanwhile is found once the window starts again.
    Add(QStringLiteral("Late Comer"), false, {QStringLiteral("5550 0123 7")});
    window.StartSearch(TFmQuickSearch::Phone);
    typeOn("5550 0123", true);
    window.StartSearch(TFmQuickSearch::Phone);
    typeOn("01237", true);
    EXPECT_TRUE(Listed().contains(QStringLiteral("Late Comer (5550 0123 7)")));
    gdm->OnStatement = nullptr;
}

// A book made before the endings of the digits kept their field's name:
// the phone search goes through the endings alone, with the same hits.
TEST_F(QuickSearchHits, BookWhoseDigitEndingsHaveNoFieldNames) {
    gdm->ExecScript(QStringLiteral("drop index IDX_PHONESUFFIXES_NAME"));
    gdm->ExecScript(QStringLiteral("drop trigger SectionFields_Suffixes"));
    gdm->ExecScript(QStringLiteral("alter table PhoneSuffixes drop FieldName"));
    ExpectTheStatedHits(TFmQuickSearch::Phone);
    // Such a book gets no index by the names it lacks.
    EXPECT_EQ(AddMissingIndexes(*gdm), QStringList());
}

// A book made before the endings had an index by their field's name: the
// phone search counts and reads them through the predefined fields, with
// the same hits, until the connection gives it the index.
TEST_F(QuickSearchHits, BookWithoutTheIndexOfEndingsByName) {
    gdm->ExecScript(QStringLiteral("drop index IDX_PHONESUFFIXES_NAME"));
    std::vector<QString> sent;
    gdm->OnStatement = [&sent](const QString& sql, const SqlParams&) { sent.push_back(sql); };
    ExpectTheStatedHits(TFmQuickSearch::Phone);
    gdm->OnStatement = nullptr;
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(),
                             [](const QString& sql) { return sql.contains(QLatin1String("IDX_PHONESUFFIXES_NAME")); }));
    EXPECT_EQ(AddMissingIndexes(*gdm), QStringList{QStringLiteral("IDX_PHONESUFFIXES_NAME")});
    sent.clear();
    gdm->OnStatement = [&sent](const QString& sql, const SqlParams&) { sent.push_back(sql); };
    ExpectTheStatedHits(TFmQuickSearch::Phone);
    gdm->OnStatement = nullptr;
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [](const QString& sql) { return sql.contains(QLatin1String("IDX_PHONESUFFIXES_NAME")); }));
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
    EXPECT_EQ(gdm->Lookups().SearchByPhone(QStringLiteral("4601"), q), 3);
}

// ---- The words of the values

// Values whose words the lookups must not lose: letter case beyond ASCII,
// parting characters, runs of blanks, quotes, the wildcards of LIKE, line
// ends and control characters, long words, characters beyond the Basic
// Multilingual Plane; fields of a type under a name that compares equal to
// the predefined one, and under one that does not.
class QuickSearchWords : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        const char* const fields[][2] = {
            {"Email", "O'Brien.Sons@Müller-Lüdenscheidt.example"},
            {"Email ", "zoë+news@Straße.example"},
            {"EMAIL", "upper@name.example"},
            {"Street", "Straße 5"},
            {"Street", "STRASSE 12"},
            {"Street", "Rue de l'Église 3"},
            {"Street", "50% Off_Now  Lane "},
            {"City", "ǅemal Σίσυφος İstanbul"},
            {"Memo", "line one\nline two"},
            {"Memo", "tab\there"},
            {"Memo", "x\x01y"},
            {"Memo", "📞 call +1 555 0100"},
            {"Memo", "Donaudampfschifffahrtsgesellschaftskapitän"},
            {"Memo", "12-12 12"},
            {"Memo", "a%b_c \"quoted\""},
            {"Memo", "ﬁne ﬂower"},
        };
        const TSectionId section = gdm->Writes().InsertSection(QStringLiteral("Odd"), QString(), 9, TContactId(Zoe));
        int order = 1;
        for (const auto& [name, value] : fields)
            gdm->Writes().InsertField(QString::fromUtf8(name), QString::fromUtf8(value), order++, section, TContactId(Zoe));
    }
    // Every hit, read as the window reads them.
    QStringList Hits(int mode, const QString& text) {
        TQuickSearchHits hits(*gdm, gdm->Lookups().QuickSearchStatements(mode, text));
        QStringList listed;
        for (QList<TQuickSearchHit> next = hits.Next(100); !next.isEmpty(); next = hits.Next(100))
            for (const TQuickSearchHit& hit : next) listed << hit.FullName + " (" + hit.FieldValue + ")";
        return listed;
    }
    QStringList Stated(int mode, const QString& text) { return StatedHits(*gdm, mode, text); }
};

TEST_F(QuickSearchWords, SameHitsAsEveryValueRead) {
    const char* const texts[] = {
        "müller", "MÜLLER-LÜ", "lüdenscheidt.ex", "o'brien", "'brien.", "n.sons@", "straße", "STRASSE", "strasse 1",
        "e 5", "ǆemal", "ǅ", "σίσυφος", "ΣΊΣ", "ος İst", "istanbul", "İst", "50%", "% off", "_now", "off_now",
        "  lane", "now lane", "lane ", "lane  ", "line one\nline", "one\nl", "e\nl", "tab\th", "x\x01y", "\x01",
        "x\x01", "📞", "📞 call", "call +1", "555 01", "0100", "dampfschifffahrtsgesellschaftsk",
        "gesellschaftskapitän", "Donaudampfschifffahrtsgesellschaftskapitän", "12-12", "12 12", "-12 1", "2-1",
        "a%b", "%b_", "\"quoted", "quoted\"", "ﬁne", "FINE", "e ﬂ", "ﬂo", "...", "  ", "%", "_", "'", "x",
        "example", "zoë+", "upper@", "news@straße.", "de l'É", "l'église 3",
    };
    int found = 0;
    for (const int mode : {TFmQuickSearch::AnyField, TFmQuickSearch::Email, TFmQuickSearch::Address}) {
        for (const char* t : texts) {
            const QString text = QString::fromUtf8(t);
            const QStringList stated = Stated(mode, text);
            EXPECT_EQ(ValuesSortedPerName(Hits(mode, text)).join(" | ").toStdString(),
                      ValuesSortedPerName(stated).join(" | ").toStdString())
                << mode << " '" << t << "'";
            found += int(stated.size());
        }
    }
    EXPECT_GT(found, 100);   // most texts find something: the results are not alike by being empty
    // A field name that equals the predefined one but for trailing blanks
    // is of its type, one in other letter case is not.
    const QStringList emails = Hits(TFmQuickSearch::Email, "example");
    EXPECT_TRUE(emails.contains("Zoë Brown (zoë+news@Straße.example)"));
    EXPECT_FALSE(emails.contains("Zoë Brown (upper@name.example)"));
    EXPECT_TRUE(Hits(TFmQuickSearch::AnyField, "example").contains("Zoë Brown (upper@name.example)"));
}

// The words follow each value through changes, renames and deletion, and a
// field renamed into a type is found as one of that type.
TEST_F(QuickSearchWords, WordsFollowTheValues) {
    const qint64 field = gdm->OpenQuery("select Id from SectionFields where FieldValue = 'tab' || ascii_char(9) || 'here'")
                             ->FieldByName("Id").AsLargeInt();
    auto words = [&] {
        QStringList list;
        auto q = gdm->OpenQuery("select v.Word, w.NextWord, w.FieldName from FieldWords w join Words v on v.Id = "
                                "w.WordId where w.FieldId = ? order by v.Word", {field});
        for (q->First(); !q->Eof(); q->Next())
            list << q->Fields(0).AsString() + "/" + q->Fields(1).AsString() + "/" + q->Fields(2).AsString();
        return list;
    };
    EXPECT_EQ(words(), (QStringList{"HERE//Memo", "TAB/HERE/Memo"}));
    gdm->ExecSql("execute procedure UPDATE_FIELD(?, 'Email', 'new.address@home.example', 1)", {field});
    EXPECT_EQ(words(), (QStringList{"ADDRESS/HOME/Email", "EXAMPLE//Email", "HOME/EXAMPLE/Email", "NEW/ADDRESS/Email"}));
    EXPECT_EQ(Hits(TFmQuickSearch::Email, "address@h"), QStringList{"Zoë Brown (new.address@home.example)"});
    EXPECT_EQ(Hits(TFmQuickSearch::AnyField, "tab"), QStringList{});
    gdm->ExecSql("update SectionFields set FieldValue = null where Id = ?", {field});
    EXPECT_EQ(words(), QStringList{});
    gdm->ExecSql("update SectionFields set FieldValue = 'Zoë again' where Id = ?", {field});
    gdm->ExecSql("execute procedure Delete_Contact(?)", {qint64(Zoe)});
    EXPECT_EQ(words(), QStringList{});
    EXPECT_EQ(gdm->OpenQuery("select count(*) from FieldWords w where not exists (select 1 from SectionFields f "
                             "where f.Id = w.FieldId)")->Fields(0).AsInteger(), 0);
    EXPECT_EQ(Hits(TFmQuickSearch::AnyField, "zoë"), QStringList{});
}

// The characters that part the words of a value in the database are those
// that the lookups take for parting ones.
TEST_F(QuickSearchWords, TheDatabasePartsWordsWhereTheLookupsDo) {
    const TSectionId section = gdm->Writes().InsertSection(QStringLiteral("Chars"), QString(), 10, TContactId(Ann));
    for (char16_t c = 1; c < 0x80; ++c) {
        const QString value = QStringLiteral("Q") + QChar(c) + QStringLiteral("Z");
        gdm->Writes().InsertField(QStringLiteral("Char"), value, int(c), section, TContactId(Ann));
        const int words =
            gdm->OpenQuery("select count(*) from FieldWords w join SectionFields f on f.Id = w.FieldId where "
                           "f.SectionId = ? and f.OrderNo = ?", {section.Value, int(c)})
                ->Fields(0)
                .AsInteger();
        const bool inWord = QChar(c).isLetterOrNumber();
        EXPECT_EQ(words, TContactLookups::IsWordParting(QChar(c)) ? 2 : 1) << int(c);
        if (inWord) {
            EXPECT_FALSE(TContactLookups::IsWordParting(QChar(c))) << int(c);
        }
    }
}

// A book made before the words were kept searches every value, with the
// same hits.
TEST_F(QuickSearchWords, BookWithoutKeptWords) {
    const QStringList before = Hits(TFmQuickSearch::AnyField, "straße");
    ASSERT_EQ(before.size(), 2);
    for (const char* drop : {"drop trigger SectionFields_Words", "drop trigger People_Words", "drop procedure Words_Of",
                             "drop procedure Word_Id", "drop table FieldWords", "drop table NameWords",
                             "drop table WordSuffixes", "drop table Words"})
        gdm->ExecSql(QString::fromLatin1(drop));
    EXPECT_EQ(Hits(TFmQuickSearch::AnyField, "straße"), before);
    EXPECT_EQ(ValuesSortedPerName(Hits(TFmQuickSearch::Address, "e 5")),
              ValuesSortedPerName(Stated(TFmQuickSearch::Address, "e 5")));
}

} // namespace
