// The search window over the legacy data module, on a book of the legacy
// layout: the conditions as a user fills them in (with quotes and non-ASCII
// text in each), the window without a category condition, and the ready
// searches over their periods.
#include "../../legacy/LegacyTestBook.h"

#include "FormFactory.h"
#include "search/FormSearchContacts.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks contact searching end to end on a small book that is built afresh for each test. Some
// tests fill the window's widgets and compare the listed texts; others ask the search store
// directly; the last opens the window through the form factory. The fixture shares one set of
// contacts among them, chosen so that each lacks something another has. The order of setup
// matters: field rules go in first, then the cached lists are read again, and the window is made
// last, on top of the data module and the global StationSettings.
class LegacySearchTest : public LegacyBookTest {
protected:
    void SetUp() override {
        LegacyBookTest::SetUp();
        settings = std::make_unique<TStationSettings>();
        StationSettings = settings.get();
        AddRule(QStringLiteral("Fête d'anniversaire"), QStringLiteral("bday"));
        AddRule(QStringLiteral("Ville d'Été"), QStringLiteral("text"));
        AddRule(QStringLiteral("E-mail"), QStringLiteral("email"));
        // Reads the lists again now that the three rules exist; the window made below offers
        // exactly these three as its fields.
        dm->LoadCachedLists();

        siobhan = AddPerson(QStringLiteral("Siobhán O'Neill"));
        dm->ExecSql(QStringLiteral("update People set Notes = ? where Id = ?"), {QStringLiteral("Bürger's notes"), siobhan});
        AddLegacyField(siobhan, QStringLiteral("Personal"), QStringLiteral("E-mail"), QStringLiteral("s.o'neill@exämple.ie"));
        AddLegacyField(siobhan, QStringLiteral("Personal"), QStringLiteral("Fête d'anniversaire"), QStringLiteral("1990-06-15"));
        AddLegacyField(siobhan, QStringLiteral("Personal"), QStringLiteral("Ville d'Été"), QStringLiteral("Düsseldorf"));
        // A second town in another section, with notes on the section itself. It lets the cases
        // tell section notes from contact notes, and conditions met in one section from conditions
        // met across a contact's sections.
        AddLegacyField(siobhan, QStringLiteral("Bureau d'Été"), QStringLiteral("Ville d'Été"), QStringLiteral("Köln"),
                       QStringLiteral("Grüße 'aus' Köln"));

        zoe = AddPerson(QStringLiteral("Zoë D'Arcy"));
        AddLegacyField(zoe, QStringLiteral("Personal"), QStringLiteral("E-mail"), QStringLiteral("zoë@example.org"));
        AddLegacyField(zoe, QStringLiteral("Personal"), QStringLiteral("Fête d'anniversaire"), QStringLiteral("1985-12-31"));
        // The same birthday again in a second section: a search that joins contacts to their
        // fields yields Zoë twice, which the date cases and the birthday test count on.
        AddLegacyField(zoe, QStringLiteral("Autre"), QStringLiteral("Fête d'anniversaire"), QStringLiteral("1985-12-31"));
        AddLegacyField(zoe, QStringLiteral("Personal"), QStringLiteral("Ville d'Été"), QStringLiteral("Çeşme"));

        // Outside the working region: found by no condition.
        const legacy::TLegacyId hidden = AddPerson(QStringLiteral("Åsa O'Neill-Dürr"));
        dm->ExecSql(QStringLiteral("update People set Notes = ? where Id = ?"), {QStringLiteral("Bürger's notes"), hidden});
        AddLegacyField(hidden, QStringLiteral("Personal"), QStringLiteral("Ville d'Été"), QStringLiteral("Düsseldorf"));
        AddLegacyField(hidden, QStringLiteral("Personal"), QStringLiteral("Fête d'anniversaire"), QStringLiteral("1990-06-15"));
        // This contact shares notes, town and birthday with Siobhán, so a condition that forgot
        // the region would show up as an extra row beside hers.
        dm->ExecSql(QStringLiteral("update People set LevelBit = 2 where Id = ?"), {hidden});

        cafe = AddCompany(QStringLiteral("Café O'Brien & Söhne"));
        AddLegacyField(cafe, QStringLiteral("Büro"), QStringLiteral("Ville d'Été"), QStringLiteral("Düsseldorf"));

        search = std::make_unique<TFmSearchContacts>();
        search->SetDataSources(&dm->Searches(), dm.get(), dm.get());
        search->SetFormFactory(nullptr);
    }
    // Takes things down in the reverse order of SetUp: the window holds pointers to the data
    // module and goes first, then the global pointer is cleared before the settings it points to
    // are freed, and the base fixture ends last.
    void TearDown() override {
        search.reset();
        StationSettings = nullptr;
        settings.reset();
        LegacyBookTest::TearDown();
    }
    // Keeps the rows in list order with repeats, so a comparison with it also checks sorting and
    // how often a contact is listed.
    QStringList Listed() const {
        QStringList texts;
        for (int row = 0; row < search->LstPeople->count(); ++row) texts << search->LstPeople->item(row)->text();
        return texts;
    }
    // Setting the edit text does not change a combo box's current index, so the item is looked up
    // and selected too. A name that is not in the list gives -1, which selects nothing.
    static void Field(QComboBox* box, const QString& name) {
        box->setEditText(name);
        box->setCurrentIndex(box->findText(name));
    }

    std::unique_ptr<TStationSettings> settings;
    std::unique_ptr<TFmSearchContacts> search;
    legacy::TLegacyId siobhan = 0, zoe = 0, cafe = 0;
};

} // namespace

// Runs a table of cases through one window. The range index stands for people (0), companies (1)
// or both (2), and a case that does not set it searches people.
TEST_F(LegacySearchTest, ConditionsAsTheUserFillsThemIn) {
    // The window puts "* " before a company's name, so the expected text of the café differs from
    // its stored name.
    const QString sio = QStringLiteral("Siobhán O'Neill"), zoë = QStringLiteral("Zoë D'Arcy"),
                  café = QStringLiteral("* Café O'Brien & Söhne");
    const QString ville = QStringLiteral("Ville d'Été"), fete = QStringLiteral("Fête d'anniversaire");
    using F = TFmSearchContacts;
    struct Case {
        const char* what;
        // Gets the window as an argument and changes just the widgets its case is about; the loop
        // below has already reset the others it needs.
        std::function<void(F&)> fill;
        QStringList expected;
    };
    const auto dates = [](QDateEdit* begin, QDateEdit* end, QCheckBox* ignore, QDate b, QDate e, bool ignoreYear) {
        begin->setDate(b);
        end->setDate(e);
        ignore->setChecked(ignoreYear);
    };
    const Case cases[] = {
        {"an empty form lists every visible person", [](F&) {}, {sio, zoë}},
        {"an empty form, both kinds", [](F& f) { f.ComboRange->setCurrentIndex(2); }, {café, sio, zoë}},
        {"a name with a quote and an accent", [](F& f) { f.EdName->setText(QStringLiteral("án O'N")); }, {sio}},
        {"a name part with a quote, both kinds",
         [](F& f) {
             // "O'" is in "O'Brien" and "O'Neill" but not in "D'Arcy", so Zoë stays out although
             // her name has a quote too.
             f.EdName->setText(QStringLiteral("O'"));
             f.ComboRange->setCurrentIndex(2);
         },
         {café, sio}},
        {"companies by a non-ASCII name",
         [](F& f) {
             f.EdName->setText(QStringLiteral("Söhne"));
             f.ComboRange->setCurrentIndex(1);
         },
         {café}},
        {"the contact's notes", [](F& f) { f.EdNotes->setText(QStringLiteral("Bürger's")); }, {sio}},
        {"a section's notes", [](F& f) { f.EdNotes->setText(QStringLiteral("Grüße 'aus'")); }, {sio}},
        {"a quote in a notes text no one has", [](F& f) { f.EdNotes->setText(QStringLiteral("'; --")); }, {}},
        {"a value in a named field",
         [&](F& f) {
             // Three contacts hold "Düsseldorf" in this field: Siobhán, the one outside the region
             // and the café. With people as the range, Siobhán alone remains; the next case adds
             // the café by widening the range.
             Field(f.LkField, ville);
             f.EdText->setText(QStringLiteral("Düssel"));
         },
         {sio}},
        {"a value in a named field, both kinds",
         [&](F& f) {
             Field(f.LkField, ville);
             f.EdText->setText(QStringLiteral("Düssel"));
             f.ComboRange->setCurrentIndex(2);
         },
         {café, sio}},
        {"a value with a quote in any field", [](F& f) { f.EdText->setText(QStringLiteral("o'neill@exä")); }, {sio}},
        {"a field name without a value adds no condition", [&](F& f) { Field(f.LkField, ville); }, {sio, zoë}},
        {"both text fields hold",
         [&](F& f) {
             // "Köln" is in the section "Bureau d'Été" and the e-mail in "Personal": the two
             // conditions must hold for one contact, not within one section.
             Field(f.LkField, ville);
             f.EdText->setText(QStringLiteral("Köln"));
             Field(f.LkField2, QStringLiteral("E-mail"));
             f.EdText2->setText(QStringLiteral("o'neill"));
         },
         {sio}},
        {"the second text field does not hold",
         [&](F& f) {
             // Siobhán has the "Köln" and Zoë has the "zoë" address; as no single contact has
             // both, nothing is listed.
             Field(f.LkField, ville);
             f.EdText->setText(QStringLiteral("Köln"));
             Field(f.LkField2, QStringLiteral("E-mail"));
             f.EdText2->setText(QStringLiteral("zoë"));
         },
         {}},
        {"a date range of the first field",
         [&](F& f) {
             Field(f.LkField, fete);
             dates(f.EdDateBegin, f.EdDateEnd, f.ChkIgnoreYear, QDate(1990, 6, 1), QDate(1990, 6, 30), false);
         },
         {sio}},
        {"a date range of another year finds no one",
         [&](F& f) {
             Field(f.LkField, fete);
             dates(f.EdDateBegin, f.EdDateEnd, f.ChkIgnoreYear, QDate(2000, 6, 1), QDate(2000, 6, 30), false);
         },
         {}},
        {"the first field's date, year ignored, on the joined rows: twice for two fields",
         [&](F& f) {
             // With the year ignored the span runs from 30 December to 5 January, so its end comes
             // earlier in the calendar than its beginning. 31 December 1985 must still fall
             // inside, and 15 June 1990 outside.
             Field(f.LkField, fete);
             dates(f.EdDateBegin, f.EdDateEnd, f.ChkIgnoreYear, QDate(2000, 12, 30), QDate(2001, 1, 5), true);
         },
         {zoë, zoë}},
        {"the second field's date, year ignored: once",
         [&](F& f) {
             // The same span and the same two birthday fields as in the case before, but asked
             // through the second condition, which must not multiply the rows.
             Field(f.LkField2, fete);
             dates(f.EdDateBegin2, f.EdDateEnd2, f.ChkIgnoreYear2, QDate(2000, 12, 30), QDate(2001, 1, 5), true);
         },
         {zoë}},
        {"a first-field date and a second-field text",
         [&](F& f) {
             // A whole year with the year ignored takes in both Siobhán's and Zoë's birthdays; the
             // town "Çeş" then leaves Zoë, still listed once for each of her two birthday fields.
             Field(f.LkField, fete);
             dates(f.EdDateBegin, f.EdDateEnd, f.ChkIgnoreYear, QDate(2000, 1, 1), QDate(2000, 12, 31), true);
             Field(f.LkField2, ville);
             f.EdText2->setText(QStringLiteral("Çeş"));
         },
         {zoë, zoë}},
        {"every condition at once",
         [&](F& f) {
             f.EdName->setText(QStringLiteral("Siobhán"));
             f.EdNotes->setText(QStringLiteral("Grüße"));
             Field(f.LkField, fete);
             // The range is a single day, so both of its ends must count as inside: 15 June 2024
             // matches 15 June 1990 once the year is ignored.
             dates(f.EdDateBegin, f.EdDateEnd, f.ChkIgnoreYear, QDate(2024, 6, 15), QDate(2024, 6, 15), true);
             Field(f.LkField2, ville);
             f.EdText2->setText(QStringLiteral("Köln"));
         },
         {sio}},
    };
    for (const Case& c : cases) {
        // The cases share one window, so it is reset before each fill. The kind and the first
        // field's dates are set here by hand, so that a case does not depend on what the one
        // before it left there.
        search->ClearConditions();
        search->ComboRange->setCurrentIndex(0);
        search->EdDateBegin->setDate(QDate::currentDate());
        search->EdDateEnd->setDate(QDate::currentDate());
        search->ChkIgnoreYear->setChecked(false);
        c.fill(*search);
        search->A_Search->trigger();
        // EXPECT lets the loop go on after a mismatch, and the case's text names the one that
        // failed.
        EXPECT_EQ(Listed(), c.expected) << c.what;
        // Categories and Delete only for one kind with hits.
        const bool single = search->ComboRange->currentIndex() != 2;
        EXPECT_EQ(search->A_Delete->isEnabled(), single && !c.expected.isEmpty()) << c.what;
    }
}

TEST_F(LegacySearchTest, TheWindowHasNoCategoryConditionAndItsFieldsAreTheRules) {
    // isVisible is false for every child of a window that is not shown. Without this call the
    // checks for hidden parts would pass for no reason and those for visible ones would fail.
    search->show();
    EXPECT_FALSE(search->CategoryConditions->isVisible());
    EXPECT_EQ(search->LkField->count(), 3);
    EXPECT_GE(search->LkField2->findText(QStringLiteral("Fête d'anniversaire")), 0);
    // A date field shows the date panel; Clear keeps the panels as they are
    // and sets the types back to any.
    Field(search->LkField, QStringLiteral("Fête d'anniversaire"));
    EXPECT_TRUE(search->Panel1->isVisible());
    EXPECT_FALSE(search->EdText->isVisible());
    Field(search->LkField, QStringLiteral("Ville d'Été"));
    EXPECT_FALSE(search->Panel1->isVisible());
    // The type follows from the rule of the chosen field, without a search having been run.
    EXPECT_EQ(search->Conditions().Field1.FieldType, QStringLiteral("text"));

    // The date search the factory runs: people only, the year ignored.
    search->ComboRange->setCurrentIndex(2);
    // 15 June lies between 10 and 20 June, whatever the year. The result is false although a
    // person is listed, so it does not tell whether there were hits.
    EXPECT_FALSE(search->SearchByDate(QStringLiteral("Fête d'anniversaire"), QDate(2031, 6, 10), QDate(2031, 6, 20)));
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("Siobhán O'Neill")});
    // The panel was hidden when the town field was chosen above; the date search itself has to
    // select the birthday field and bring it back.
    EXPECT_TRUE(search->Panel1->isVisible());
}

TEST_F(LegacySearchTest, ReadySearchesOverTheirPeriods) {
    legacy::TSearchStore& searches = dm->Searches();
    // Sorts the names so that the checks do not depend on the store's order. QString sorts by code
    // unit, which puts "Zoë" before "Åsa" and "Ña" in the expected lists. Repeats are kept and
    // would fail a check.
    const auto names = [](const QList<TContactSearchHit>& hits) {
        QStringList out;
        for (const TContactSearchHit& h : hits) out << h.FullName;
        out.sort();
        return out;
    };
    // The modification period ends at the last second of its last day; a
    // contact without field rows is not found by it, whatever its own time.
    const legacy::TLegacyId bare = AddPerson(QStringLiteral("Ña Bare"));
    // The book keeps these times itself; the fixture sets them past its triggers.
    for (const char* trigger : {"People_BU", "SectionFields_BU"})
        dm->ExecSql(QStringLiteral("alter trigger %1 inactive").arg(QLatin1String(trigger)));
    dm->ExecSql(QStringLiteral("update People set DateModified = ?, CreateDate = ? where Id = ?"),
                {QDateTime(QDate(2020, 3, 1), QTime(12, 0)), QDateTime(QDate(2020, 3, 1), QTime(12, 0)), bare});
    // The last second of 2 March for Siobhán and, in the next statement, midnight of 3 March for
    // Zoë: one second apart, on either side of the period's end.
    dm->ExecSql(QStringLiteral("update SectionFields set DateModified = ? where PeopleId = ?"),
                {QDateTime(QDate(2020, 3, 2), QTime(23, 59, 59)), siobhan});
    dm->ExecSql(QStringLiteral("update SectionFields set DateModified = ? where PeopleId = ?"),
                {QDateTime(QDate(2020, 3, 3), QTime(0, 0, 0)), zoe});
    // The creation time is set on the contact itself, so Zoë is inside the creation period while
    // her fields are outside the modification period.
    dm->ExecSql(QStringLiteral("update People set CreateDate = ? where Id = ?"),
                {QDateTime(QDate(2020, 3, 2), QTime(23, 59, 59)), zoe});
    EXPECT_EQ(names(searches.SearchModifiedBetween(QDate(2020, 3, 1), QDate(2020, 3, 2), TSearchKind::People)),
              QStringList({QStringLiteral("Siobhán O'Neill")}));
    // Unlike the modification search, this one finds the contact without fields. Siobhán keeps the
    // creation time she got in SetUp, which is outside the period.
    EXPECT_EQ(names(searches.SearchCreatedBetween(QDate(2020, 3, 1), QDate(2020, 3, 2), TSearchKind::People)),
              QStringList({QStringLiteral("Zoë D'Arcy"), QStringLiteral("Ña Bare")}));
    EXPECT_TRUE(searches.SearchCreatedBetween(QDate(2020, 3, 1), QDate(2020, 3, 2), TSearchKind::Companies).isEmpty());

    // Without category: of the kind, regions not asked.
    const qint64 friends = dm->FindOrAddCategoryPath(QStringLiteral("Amis d'Été/"), false);
    // Siobhán becomes the one contact with a category, which is why the next list has every other
    // person, the one outside the region included.
    dm->AddContactsToCategory(legacy::TLegacyId(friends), {QString::number(siobhan)});
    EXPECT_EQ(names(searches.SearchWithoutCategory(TSearchKind::People)),
              QStringList({QStringLiteral("Zoë D'Arcy"), QStringLiteral("Åsa O'Neill-Dürr"), QStringLiteral("Ña Bare")}));
    EXPECT_EQ(names(searches.SearchWithoutCategory(TSearchKind::Companies)),
              QStringList({QStringLiteral("Café O'Brien & Söhne")}));
}

TEST_F(LegacySearchTest, QuickSearchAndBirthdaysReadTheLegacyFields) {
    AddRule(QStringLiteral("Phone"), QStringLiteral("phone"));
    AddRule(QStringLiteral("Rue"), QStringLiteral("text"), QStringLiteral("map"));
    // The two rules were added after SetUp had read the lists, so they are read once more before
    // the searches.
    dm->LoadCachedLists();
    AddLegacyField(zoe, QStringLiteral("Personal"), QStringLiteral("Phone"), QStringLiteral("+44 (20) 7946-0958"));
    AddLegacyField(cafe, QStringLiteral("Büro"), QStringLiteral("Rue"), QStringLiteral("12 Rue d'Été"));
    legacy::TSearchStore& searches = dm->Searches();
    // Reads the hits in batches of ten until an empty batch marks the end, so a search without
    // hits must still return an object to read from.
    const auto hits = [&](int mode, const QString& text) {
        QStringList out;
        const std::unique_ptr<IQuickSearchHits> found = searches.QuickSearch(mode, text);
        for (QList<TQuickSearchHit> some = found->Next(10); !some.isEmpty(); some = found->Next(10))
            for (const TQuickSearchHit& h : some) out << h.FullName + u'=' + h.FieldValue;
        return out;
    };
    // "d'Été" is also part of a field name and a section name in the book; the one hit shows that
    // values are searched and those names are not.
    EXPECT_EQ(hits(0, QStringLiteral("d'Été")), QStringList{QStringLiteral("Café O'Brien & Söhne=12 Rue d'Été")});
    // The separators differ: the text has a blank where the stored number has a hyphen. Both come
    // down to the digits 794609.
    EXPECT_EQ(hits(1, QStringLiteral("7946 09")), QStringList{QStringLiteral("Zoë D'Arcy=+44 (20) 7946-0958")});
    EXPECT_EQ(hits(2, QStringLiteral("o'neill")), QStringList{QStringLiteral("Siobhán O'Neill=s.o'neill@exämple.ie")});
    EXPECT_EQ(hits(3, QStringLiteral("Rue d'")), QStringList{QStringLiteral("Café O'Brien & Söhne=12 Rue d'Été")});
    // Both e-mail addresses contain an "x", so the empty result comes from the mode and not from
    // the text.
    EXPECT_TRUE(hits(4, QStringLiteral("x")).isEmpty());
    // Birthdays of visible persons in a span across the year end.
    const QList<TQuickSearchHit> birthdays = searches.BirthdaysBetween(QStringLiteral("Fête d'anniversaire"), 12, 30, 1, 2);
    // ASSERT stops the test here if the size is wrong, as the next line reads the first element.
    // 31 December lies in the span from 30 December to 2 January.
    ASSERT_EQ(birthdays.size(), 2);   // two fields of Zoë's
    EXPECT_EQ(birthdays[0].FullName, QStringLiteral("Zoë D'Arcy"));
}

TEST_F(LegacySearchTest, TheLegacyFactoryOpensTheWindowOnTheLegacyBook) {
    search.reset();   // the factory's window is the only one
    legacy::TFormFactory factory(dm.get());
    TFmSearchContacts* window = factory.ShowSearch();
    ASSERT_NE(window, nullptr);
    // The question is whether the part would show if its window did, so the answer does not depend
    // on the window being on screen.
    EXPECT_FALSE(window->CategoryConditions->isVisibleTo(window));
    window->EdName->setText(QStringLiteral("O'"));
    window->ComboRange->setCurrentIndex(2);
    window->Search();
    QStringList texts;
    for (int row = 0; row < window->LstPeople->count(); ++row) texts << window->LstPeople->item(row)->text();
    EXPECT_EQ(texts, QStringList({QStringLiteral("* Café O'Brien & Söhne"), QStringLiteral("Siobhán O'Neill")}));
    // A second request while the window is open gives the same window and not another one.
    EXPECT_EQ(factory.ShowSearch(), window);
    window->BnClose->click();
    // Carries out now any deletion that closing the window has posted, while the factory and the
    // data module still exist. The test runs no event loop that would do it later, and the window
    // pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
