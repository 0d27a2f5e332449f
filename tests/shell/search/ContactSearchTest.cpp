// The contact search as a user fills its conditions: typed text taken as it
// stands (quotes, "%" and "_" are no wildcards), field and date conditions,
// categories any or all, the kind, and the ready searches over their periods.
#include "search/ContactSearch.h"
#include "search/FormPeriod.h"
#include "FormPeople.h"
#include "FrameSections.h"
#include "search/FormQuickSearch.h"
#include "search/FormSearchContacts.h"
#include "StartupFixture.h"
#include "TestDatabase.h"
#include "base/Exceptions.h"
#include "data/SearchStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QTimer>
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>

#include <set>

namespace {

// Four contacts whose data overlap on purpose, so that a wrong condition brings in a neighbour.
// Ann is in all three categories, Bob in the first two, Acme in the first and Carol in none, which
// gives "any", "all" and "without category" different answers.
class ContactSearch : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Ann and Bob are near twins for the wildcard cases. Read as a LIKE pattern, "0% c" would
        // fit both "100% cotton" and "1000 cotton", and "n_o" both "ann_o" and "anxo"; taken as
        // plain text, each fits Ann alone.
        ann = AddContact(QStringLiteral("Ann O'Hara"), false, QStringLiteral("likes 100% cotton"),
                         {{"Email", "ann_o@example.org"}, {"Birthday", "1990-06-15"}, {"City", "Springfield"}});
        bob = AddContact(QStringLiteral("Bob Smith"), false, QStringLiteral("likes 1000 cotton"),
                         {{"Email", "anxo@example.org"}, {"Birthday", "1985-12-31"}, {"Phone", "+1 (555) 123-4567"}});
        carol = AddContact(QStringLiteral("Carol Hidden"), false, QString(), {{"Email", "carol@example.org"}});
        // Carol moves to level 2, so the default conditions pass her over and a LevelMask of 2
        // finds her alone.
        gdm->ExecSql(QStringLiteral("update People set LevelBit = 2 where Id = ?"), {carol});
        acme = AddContact(QStringLiteral("Acme O'Hara Ltd"), true, QString(), {{"Phone", "555 0100"}});
        // The order matters: the tests name categories by their index in cats, so 0 is "A/", 1 is
        // "B/" and 2 is "C/".
        for (const char* name : {"A/", "B/", "C/"}) cats << gdm->Categories().FindOrAddCategoryPath(QString::fromLatin1(name), false);
        for (qint64 cat : cats) gdm->Categories().AddContactToCategory(TContactId(ann), cat);
        gdm->Categories().AddContactToCategory(TContactId(bob), cats[0]);
        gdm->Categories().AddContactToCategory(TContactId(bob), cats[1]);
        gdm->Categories().AddContactToCategory(TContactId(acme), cats[0]);
    }
    // Stores a contact with one section, "Personal", and its fields numbered from 0 in the order
    // given. The notes go in by their own statement, because the insert takes just the name and
    // the kind. Returns the bare id for use as a query parameter.
    qint64 AddContact(const QString& name, bool company, const QString& notes,
                      std::initializer_list<std::pair<const char*, const char*>> fields) {
        const TContactId id = gdm->Writes().InsertNamedContact(name, company);
        gdm->ExecSql(QStringLiteral("update People set Notes = ? where Id = ?"), {notes, id.Value});
        const TSectionId section = gdm->Writes().InsertSection(QStringLiteral("Personal"), QString(), 0, id);
        int order = 0;
        for (const auto& [field, value] : fields)
            gdm->Writes().InsertField(QString::fromLatin1(field), QString::fromLatin1(value), order++, section, id);
        return id.Value;
    }
    // Runs a built statement with its own parameters and gathers the Id column. Being a set, the
    // result says nothing about the order of the rows or about a contact that comes twice.
    std::set<qint64> Hits(const TSearchStatement& s) {
        std::set<qint64> ids;
        auto query = gdm->OpenQuery(s.Sql, s.Params);
        for (query->First(); !query->Eof(); query->Next()) ids.insert(query->FieldByName(QStringLiteral("Id")).AsLargeInt());
        return ids;
    }
    // Turns indexes into cats into the text form in which the conditions hold category ids. An
    // index must be from 0 to 2.
    QStringList Ids(std::initializer_list<int> indexes) {
        QStringList ids;
        for (int i : indexes) ids << QString::number(cats[i]);
        return ids;
    }
    qint64 ann = 0, bob = 0, carol = 0, acme = 0;
    QList<qint64> cats;
};

// A text condition; the field type and the dates keep their defaults. An empty name makes the
// search look in the fields of any name.
TFieldCondition TextField(const char* name, const char* text) {
    TFieldCondition f;
    f.FieldName = QString::fromLatin1(name);
    f.Text = QString::fromLatin1(text);
    return f;
}

// A condition on the Birthday field. Both ends count: a range from 15 June to 15 June holds a
// birthday on the 15th.
TFieldCondition DateField(QDate begin, QDate end, bool ignoreYear) {
    TFieldCondition f;
    f.FieldName = QStringLiteral("Birthday");
    f.FieldType = QStringLiteral("bday");
    f.Begin = begin;
    f.End = end;
    f.IgnoreYear = ignoreYear;
    return f;
}

TEST_F(ContactSearch, ConditionSetsFindTheirContacts) {
    // Powers of two, so that a row can state its expected contacts as a sum of bits; 0 stands for
    // no hit.
    enum Who { Ann = 1, Bob = 2, Carol = 4, Acme = 8 };
    struct Case {
        const char* what;
        std::function<void(TContactSearchConditions&)> set;
        int expected;
    };
    // Rows that set no Kind search people: "O'Hara" finds Ann, and Acme joins her once Kind is
    // Both. With the year ignored, a range may run over the year end: 30 December to 5 January
    // holds Bob's 31 December. From 1 March to 1 March of the next year the range covers the whole
    // calendar, so Ann and Bob both match.
    const Case cases[] = {
        {"no condition, both kinds: every visible contact", [](auto& c) { c.Kind = TSearchKind::Both; }, Ann | Bob | Acme},
        {"the hidden contact under its own level", [](auto& c) { c.LevelMask = 2; }, Carol},
        {"a quote in the name", [](auto& c) { c.Name = QStringLiteral("O'Hara"); }, Ann},
        {"a quote in the name, both kinds", [](auto& c) { c.Name = QStringLiteral("O'Hara"); c.Kind = TSearchKind::Both; }, Ann | Acme},
        {"companies only", [](auto& c) { c.Kind = TSearchKind::Companies; }, Acme},
        {"'%' in the notes is a percent sign", [](auto& c) { c.Notes = QStringLiteral("0% c"); }, Ann},
        {"'%' alone matches no note without it", [](auto& c) { c.Notes = QStringLiteral("%"); }, Ann},
        {"'_' in a field value is an underscore", [](auto& c) { c.Field1 = TextField("Email", "n_o"); }, Ann},
        {"a value without a field name searches every field", [](auto& c) { c.Field1 = TextField("", "anxo"); }, Bob},
        {"a field name of another field finds nothing", [](auto& c) { c.Field1 = TextField("Phone", "anxo"); }, 0},
        {"two field conditions both hold", [](auto& c) {
             // Both conditions name the same field. "example" is in the addresses of Ann and Bob,
             // "ann" in Ann's alone, so Bob would stay if the two were joined by "or".
             c.Field1 = TextField("Email", "example");
             c.Field2 = TextField("Email", "ann");
         }, Ann},
        {"a quote in a field value", [](auto& c) { c.Field1 = TextField("", "'"); }, 0},
        {"date range of another year", [](auto& c) { c.Field1 = DateField(QDate(2000, 6, 1), QDate(2000, 6, 30), false); }, 0},
        {"date range of the birth year", [](auto& c) { c.Field1 = DateField(QDate(1990, 6, 1), QDate(1990, 6, 30), false); }, Ann},
        {"date range ending the day before", [](auto& c) { c.Field1 = DateField(QDate(1990, 6, 1), QDate(1990, 6, 14), false); }, 0},
        {"the year ignored", [](auto& c) { c.Field1 = DateField(QDate(2000, 6, 15), QDate(2000, 6, 15), true); }, Ann},
        {"the year ignored across the year end", [](auto& c) { c.Field1 = DateField(QDate(2000, 12, 30), QDate(2001, 1, 5), true); }, Bob},
        {"a year or more ignoring the year holds every birthday", [](auto& c) { c.Field1 = DateField(QDate(2000, 3, 1), QDate(2001, 3, 1), true); }, Ann | Bob},
        {"the display format written with m for the month", [](auto& c) {
             // In a Qt format "mm" means minutes. Unless it is turned into months, 1990-06-15 is
             // not read as a day in June and the range misses Ann.
             c.DateFormat = QStringLiteral("yyyy-mm-dd");
             c.Field1 = DateField(QDate(1990, 6, 1), QDate(1990, 6, 30), false);
         }, Ann},
        {"a date and a text condition", [](auto& c) {
             // The whole year with the year ignored lets both birthdays through; "field" within
             // "Springfield" then keeps Ann, as Bob has no City.
             c.Field1 = DateField(QDate(2000, 1, 1), QDate(2000, 12, 31), true);
             c.Field2 = TextField("City", "field");
         }, Ann},
        {"any of three categories", [this](auto& c) { c.CategoryIds = Ids({0, 1, 2}); }, Ann | Bob},
        {"all of three categories", [this](auto& c) { c.CategoryIds = Ids({0, 1, 2}); c.MatchAny = false; }, Ann},
        {"all of two categories", [this](auto& c) { c.CategoryIds = Ids({0, 1}); c.MatchAny = false; }, Ann | Bob},
        {"any category, companies", [this](auto& c) { c.CategoryIds = Ids({0}); c.Kind = TSearchKind::Companies; }, Acme},
    };
    // Ties the bits of the table to the ids that SetUp got from the database.
    const std::pair<int, qint64> who[] = {{Ann, ann}, {Bob, bob}, {Carol, carol}, {Acme, acme}};
    for (const Case& test : cases) {
        // Fresh conditions for each row, so that nothing set by one row reaches the next.
        TContactSearchConditions c;
        test.set(c);
        std::set<qint64> expected;
        // For example, Ann | Bob is 3: bits 1 and 2 are set, so the ids of Ann and Bob are
        // expected, while 4 and 8 drop out.
        for (auto [bit, id] : who)
            if (test.expected & bit) expected.insert(id);
        EXPECT_EQ(Hits(BuildContactSearch(c)), expected) << test.what;
    }
}

TEST_F(ContactSearch, CategoryIdThatIsNoNumberRefusesTheSearch) {
    TContactSearchConditions c;
    // Category ids arrive as text. Put into a list of ids as it stands, this one would close the
    // bracket and add a condition that holds for every row.
    c.CategoryIds = {QStringLiteral("1) or (1=1")};
    // The building itself must throw, before there is a statement to run.
    EXPECT_THROW(BuildContactSearch(c), EAppError);
}

// The last day counts in full and the next midnight is already outside. Bob at 23:59:59 on 10
// March is in the range that ends on the 10th; Ann, one second later, comes in when the range ends
// on the 11th.
TEST_F(ContactSearch, ModifiedBetweenEndsAtTheLastSecondOfTheLastDay) {
    // The triggers go off first, so that the DateModified values written below are the ones the
    // searches meet.
    gdm->ExecScript(QStringLiteral("alter trigger People_BU inactive"));
    gdm->ExecScript(QStringLiteral("alter trigger SectionFields_BU inactive"));
    // Fields and contacts all go back to the year 2000, outside the ranges searched here. A hit
    // can then come only from a time set afterwards.
    gdm->ExecScript(QStringLiteral("update SectionFields set DateModified = '2000-01-01 00:00:00'"));
    gdm->ExecScript(QStringLiteral("update People set DateModified = '2000-01-01 00:00:00'"));
    gdm->ExecSql(QStringLiteral("update People set DateModified = '2024-03-10 23:59:59' where Id = ?"), {bob});
    gdm->ExecSql(QStringLiteral("update People set DateModified = '2024-03-11 00:00:00' where Id = ?"), {ann});
    // One second before the range begins on 1 March; 2024 is a leap year, so 29 February is the
    // day before.
    gdm->ExecSql(QStringLiteral("update People set DateModified = '2024-02-29 23:59:59' where Id = ?"), {carol});
    EXPECT_EQ(Hits(BuildModifiedBetween(QDate(2024, 3, 1), QDate(2024, 3, 10), TSearchKind::People)),
              std::set<qint64>{bob});
    EXPECT_EQ(Hits(BuildModifiedBetween(QDate(2024, 3, 1), QDate(2024, 3, 11), TSearchKind::Both)),
              (std::set<qint64>{ann, bob}));
    // The fields' own times count too.
    gdm->ExecSql(QStringLiteral("update SectionFields set DateModified = '2024-03-05 12:00:00' where ContactId = ?"),
                 {acme});
    // Acme's own time is still in 2000, so this hit can come only from its field. A range from a
    // day to the same day covers that whole day.
    EXPECT_EQ(Hits(BuildModifiedBetween(QDate(2024, 3, 5), QDate(2024, 3, 5), TSearchKind::Companies)),
              std::set<qint64>{acme});
    // A contact without any field is found by its own time.
    const qint64 dora = gdm->Writes().InsertNamedContact(QStringLiteral("Dora Fieldless"), false).Value;
    // She has no section and no field. A search that reached contacts only through their fields
    // would lose her.
    gdm->ExecSql(QStringLiteral("update People set DateModified = '2024-03-05 08:00:00' where Id = ?"), {dora});
    // Acme's field has a time on the same day; the kind keeps Acme out.
    EXPECT_EQ(Hits(BuildModifiedBetween(QDate(2024, 3, 5), QDate(2024, 3, 5), TSearchKind::People)),
              std::set<qint64>{dora});
}

TEST_F(ContactSearch, WithoutCategoryListsTheKindsContactsOutsideEveryCategory) {
    // Carol is listed although she is on level 2: unlike the default conditions, this search does
    // not leave her out.
    EXPECT_EQ(Hits(BuildWithoutCategory(TSearchKind::People)), (std::set<qint64>{carol}));
    EXPECT_EQ(Hits(BuildWithoutCategory(TSearchKind::Companies)), std::set<qint64>{});
}

// The user's display format has to become one that Qt reads as a date. Month letters become "M",
// day and year letters become lower case, and quoted text stays as it is.
TEST(DateReaderFormat, MonthsAsTheDatabaseReadsThem) {
    struct Case {
        const char* display;
        const char* reader;
    };
    // The last row shows the quotes at work: the "d" and "e" of 'de' are left alone, while "mmmm"
    // outside them becomes "MMMM".
    const Case cases[] = {{"yyyy-MM-dd", "yyyy-MM-dd"}, {"yyyy-mm-dd", "yyyy-MM-dd"}, {"DD.MM.YYYY", "dd.MM.yyyy"},
                          {"d 'de' mmmm yyyy", "d 'de' MMMM yyyy"}};
    for (const Case& c : cases) EXPECT_EQ(DateReaderFormat(QString::fromLatin1(c.display)), QString::fromLatin1(c.reader));
}

// The quick search over the fixture book: four modes, from two characters
// on, the hidden contact included (no visibility mask), one hit per value.
class QuickSearch : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        // Comes after the base SetUp, which provides gdm, and before the first text is typed,
        // since typing starts a search.
        window.SetDataSources(&gdm->Searches(), &gdm->Lookups());
    }
    // The rows as the user reads them, the name and then the value in brackets, in the order of
    // the list.
    QStringList Hits() const {
        QStringList hits;
        for (int row = 0; row < window.LstPeople->count(); ++row) hits << window.LstPeople->item(row)->text();
        return hits;
    }
    TFmQuickSearch window;
};

TEST_F(QuickSearch, FourModesFromTwoCharactersOn) {
    struct Case {
        int mode;
        const char* text;
        QStringList hits;
    };
    // Phone mode compares digits alone. "+1 (555) 010-2030" becomes 15550102030, which holds both
    // "5550" and "0102"; "555 0100" becomes 5550100, which holds "5550" but not "0102".
    const Case cases[] = {
        {TFmQuickSearch::AnyField, "Springfield", {"John Smith (Springfield)"}},
        {TFmQuickSearch::AnyField, "54321", {"Acme Ltd (54321)"}},
        {TFmQuickSearch::Phone, "5550", {"Acme Ltd (555 0100)", "Ann Lee (555-0199)", "John Smith (+1 (555) 010-2030)"}},
        {TFmQuickSearch::Phone, "0102", {"John Smith (+1 (555) 010-2030)"}},
        {TFmQuickSearch::Email, "acme.example", {"John Smith (j.smith@acme.example)", "John Smith (jsmith@acme.example)"}},
        {TFmQuickSearch::Email, "hidden", {"Hidden Person (hidden@example.net)"}},
        {TFmQuickSearch::Address, "Road", {"Acme Ltd (10 Industrial Road)"}},
        // City is no map field in this book.
        {TFmQuickSearch::Address, "Springfield", {}},
        {TFmQuickSearch::Email, "Springfield", {}},
    };
    for (const Case& c : cases) {
        window.StartSearch(c.mode);
        // Setting the text runs the search at once, so the list can be read on the next line
        // without waiting for events.
        window.EdSearch->setText(QString::fromLatin1(c.text));
        // Hits come by name; one name's values in any order.
        QStringList hits = Hits(), expected = c.hits;
        // John Smith has two addresses whose order is not fixed, so both lists are sorted. The
        // other modes are compared in list order, which checks the order by name as well.
        if (c.mode == TFmQuickSearch::Email) hits.sort(), expected.sort();
        EXPECT_EQ(hits, expected) << c.mode << " " << c.text;
    }
    // Below two characters nothing is searched: the last hits stay.
    window.StartSearch(TFmQuickSearch::Phone);
    window.EdSearch->setText(QStringLiteral("0199"));
    ASSERT_EQ(Hits(), QStringList{QStringLiteral("Ann Lee (555-0199)")});
    // All three visible numbers contain a "0", so a search for it would have changed the list. The
    // single old hit shows that none was run.
    window.EdSearch->setText(QStringLiteral("0"));
    EXPECT_EQ(Hits(), QStringList{QStringLiteral("Ann Lee (555-0199)")});
    // Two characters are enough: 5550100, 5550199 and 15550102030 all contain "01".
    window.EdSearch->setText(QStringLiteral("01"));
    EXPECT_EQ(Hits().size(), 3);
    // Starting again in the same mode empties the text and keeps the hits;
    // in Address mode the phone hits go.
    window.StartSearch(TFmQuickSearch::Phone);
    EXPECT_TRUE(window.EdSearch->text().isEmpty());
    EXPECT_EQ(Hits().size(), 3);
    window.StartSearch(TFmQuickSearch::Address);
    EXPECT_EQ(window.ComboBox1->currentText(), QStringLiteral("Address"));
    EXPECT_TRUE(window.EdSearch->text().isEmpty());
    EXPECT_TRUE(Hits().isEmpty());
}

// From the start-up: the Search command opens the window, typed text finds
// the contact, companies show with "* ".
TEST_F(Startup, SearchCommandsOpenTheSearchWindowAndTheQuickSearch) {
    // These outlive the lambda, which fills them while the application runs; they are checked
    // after Run returns. A failed ASSERT leaves just the lambda, and the starting values then make
    // the later checks fail too.
    QStringList texts;
    bool enabled = false, quickVisible = false;
    int quickMode = -1;
    whileRunning = [&] {
        GDm->Writes().InsertNamedContact(QStringLiteral("Ann 50%_O'Hara"), false);
        // The decoy: with "%" and "_" as wildcards, "50%_" would match "50x O'Hara" as well.
        GDm->Writes().InsertNamedContact(QStringLiteral("Ann 50x O'Hara"), false);
        GDm->Writes().InsertNamedContact(QStringLiteral("O'Hara 50%_Works"), true);
        // Looks among the window's direct children only, so an action of the same name deeper down
        // would not be taken for the command.
        QAction* command = shown->findChild<QAction*>(QStringLiteral("A_SearchContacts"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(command, nullptr);
        enabled = command->isEnabled();
        command->trigger();
        auto* search = shown->FormFactory()->FindForm<TFmSearchContacts>();
        ASSERT_NE(search, nullptr);
        search->EdName->setText(QStringLiteral("50%_"));
        // The entries of the range box must stand in the order of TSearchKind, because its value
        // is used as the index. The same holds for the modes of the quick search, checked below.
        search->ComboRange->setCurrentIndex(int(TSearchKind::Both));
        search->BnSearch->click();
        for (int row = 0; row < search->LstPeople->count(); ++row) texts << search->LstPeople->item(row)->text();

        shown->findChild<QAction*>(QStringLiteral("A_SearchAddress"), Qt::FindDirectChildrenOnly)->trigger();
        auto* quick = shown->FormFactory()->FindForm<TFmQuickSearch>();
        ASSERT_NE(quick, nullptr);
        quickMode = quick->ComboBox1->currentIndex();
        quickVisible = quick->isVisible();
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(quickMode, int(TFmQuickSearch::Address));
    EXPECT_TRUE(quickVisible);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("* O'Hara 50%_Works"), QStringLiteral("Ann 50%_O'Hara")}));
}

// Answers the period dialog once it is up: the two dates and OK, or Cancel
// without dates.
void AnswerPeriod(std::optional<std::pair<QDate, QDate>> period) {
    // The timer is set before the dialog exists and fires inside the dialog's own event loop, so
    // call AnswerPeriod before the action that opens it; afterwards would be too late, as the
    // modal dialog blocks. The period is captured by value because this function has returned by
    // then.
    QTimer::singleShot(0, [period] {
        auto* dialog = qobject_cast<TFmPeriod*>(QApplication::activeModalWidget());
        // If no period dialog is up, nothing is clicked, and the results checked by the test show
        // it.
        if (!dialog) return;
        if (!period) return dialog->BnCancel->click();
        dialog->EdStartDate->setDate(period->first);
        dialog->EdEndDate->setDate(period->second);
        dialog->BnOK->click();
    });
}

// From the start-up: the ready searches ask for the period through the
// factory, the date search runs through the factory, and Delete leaves the
// editor's contact alone while the editor keeps it.
TEST_F(Startup, SearchWindowReadySearchesDateSearchAndDelete) {
    QStringList modified, afterCancel, byDate;
    QString nameAfterReady, fieldAfterDate;
    bool dateShown = false, ignoreYear = false, dialogStartedToday = false;
    bool annKept = false, annDeleted = false;
    QStringList messages;
    whileRunning = [&] {
        const TContactId ann = GDm->Writes().InsertNamedContact(QStringLiteral("Ann Search"), false);
        const TSectionId section = GDm->Writes().InsertSection(QStringLiteral("Personal"), QString(), 0, ann);
        // Ann alone gets a birthday, so the date search below can tell her from Bob.
        GDm->Writes().InsertField(QStringLiteral("Birthday"), QStringLiteral("1990-06-15"), 0, section, ann);
        GDm->Writes().InsertNamedContact(QStringLiteral("Bob Search"), false);
        GDm->Writes().InsertNamedContact(QStringLiteral("Co Search"), true);
        auto* search = shown->FormFactory()->ShowSearch();
        ASSERT_NE(search, nullptr);
        auto names = [search] {
            QStringList list;
            for (int row = 0; row < search->LstPeople->count(); ++row) list << search->LstPeople->item(row)->text();
            return list;
        };
        // Leaves "Co Search" out of the ready searches, although it is stored at the same time as
        // the other two.
        search->ComboRange->setCurrentIndex(int(TSearchKind::People));
        // Typed in so that the test can see the ready search empty it again.
        search->EdName->setText(QStringLiteral("Search"));
        const QDate today = QDate::currentDate();
        // Queued before the timer of AnswerPeriod, so it reads the dates the dialog opened with
        // before the answer changes them. The captures by reference hold because trigger() below
        // does not return until the dialog is closed.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TFmPeriod*>(QApplication::activeModalWidget());
            dialogStartedToday = dialog && dialog->EdStartDate->date() == today && dialog->EdEndDate->date() == today;
        });
        AnswerPeriod(std::pair{today.addDays(-1), today});
        search->A_ContactsModifiedBetween->trigger();
        modified = names();
        nameAfterReady = search->EdName->text();
        // Cancel must leave the earlier hits in the list, so afterCancel is compared with
        // modified.
        AnswerPeriod(std::nullopt);
        search->A_ContactsCreatedBetween->trigger();
        afterCancel = names();

        // Ann was born in 1990 and the range lies in 2001, so she is found only because the year
        // is ignored. The false returned does not mean that nothing was found: she is in the list
        // read next.
        EXPECT_FALSE(shown->FormFactory()->SearchContactsByDate(QStringLiteral("Birthday"), QDate(2001, 6, 10),
                                                                QDate(2001, 6, 20)));
        byDate = names();
        fieldAfterDate = search->LkField->currentText();
        // isHidden tells the panel's own state, whereas isVisible would also depend on the windows
        // around it.
        dateShown = !search->Panel1->isHidden();
        ignoreYear = search->ChkIgnoreYear->isChecked();

        // The user keeps editing Ann (her name emptied, so her editor cannot
        // save): nothing is deleted. Then the user drops the changes and
        // she is deleted.
        TFmPeople* editor = shown->FormFactory()->ShowPerson(ann.Value);
        ASSERT_NE(editor, nullptr);
        editor->EdFullName->clear();
        // Reports the change by hand, as no section was edited here.
        editor->Sections()->OnChange(nullptr);
        // The date search left Ann alone in the list, so selecting all selects just her.
        search->LstPeople->selectAll();
        prompter.Buttons.clear();
        // The answers are used up in order, and the clearing before keeps leftovers from shifting
        // them. The two deletions part at the third answer: mrYes here, mrNo below.
        prompter.Buttons << mrYes << mrOk << mrYes << mrNo;
        search->A_Delete->trigger();
        bool isCompany = true;
        // Three places must agree: the list still shows her, the database still has her and the
        // editor still holds her. The result of GetIsCompany serves as the test for existence; the
        // kind it fills in is not looked at.
        annKept = search->LstPeople->count() == 1 && GDm->Lookups().GetIsCompany(ann.Value, isCompany) &&
                  editor->GetContactId() == ann.Value;
        search->LstPeople->selectAll();
        prompter.Buttons.clear();
        prompter.Buttons << mrYes << mrOk << mrNo;
        search->A_Delete->trigger();
        // The reverse in all three places: the row is gone, the contact is gone and the editor has
        // let go of her id.
        annDeleted = search->LstPeople->count() == 0 && !GDm->Lookups().GetIsCompany(ann.Value, isCompany) &&
                     editor->GetContactId() != ann.Value;
        // Copied out so that the prompts shown can be printed if one of the last two checks fails.
        messages = prompter.Messages;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(dialogStartedToday);
    EXPECT_EQ(modified, (QStringList{QStringLiteral("Ann Search"), QStringLiteral("Bob Search")}));
    EXPECT_TRUE(nameAfterReady.isEmpty());
    EXPECT_EQ(afterCancel, modified);
    EXPECT_EQ(byDate, QStringList{QStringLiteral("Ann Search")});
    EXPECT_EQ(fieldAfterDate, QStringLiteral("Birthday"));
    EXPECT_TRUE(dateShown);
    EXPECT_TRUE(ignoreYear);
    EXPECT_TRUE(annKept) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(annDeleted) << messages.join(u'\n').toStdString();
}

} // namespace
