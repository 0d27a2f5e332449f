/*
 * Checks both directions of the contact change log: reading what changed in a book since an anchor
 * time, and applying such a log to a book. The reading tests shift the fixture rows behind the
 * anchor, make one or more changes, and compare the XML or a short text summary of it. The
 * applying tests feed hand-built XML to a TSyncFacade and look at its id pairs, names and error
 * text, then at the book itself. Most of them run once for each edition, and the last test carries
 * a whole book between the editions.
 */
#include "automation/ComChangeLogReader.h"
#include "automation/ComSyncFacade.h"

#include "EditionBook.h"
#include "base/Clock.h"
#include "settings/GlobalVar.h"

#include <QTemporaryDir>

namespace {

// The starting time of the rows. Being older than the anchor, an untouched row stays out of the
// change log, so a case sees just the change it makes itself.
const QDateTime kBefore(QDate(2024, 1, 1), QTime(10, 0));
// A whole second without milliseconds. The cases that stamp a row 0 or 500 ms later rely on this
// to tell the anchor's own second from a later moment within it.
const QDateTime kAnchor(QDate(2024, 1, 1), QTime(12, 0));

// A negative count gives a moment before the anchor: After(-1000) is 11:59:59, After(1500) is
// 12:00:01.500.
QDateTime After(int msecs) { return kAnchor.addMSecs(msecs); }

// The fixture book, in the layout of the edition under test, with every
// row created and modified two hours before the anchor. Times are set with
// the database's own triggers off for the moment.
class SyncTest : public ::testing::TestWithParam<TEdition> {
public:
    // The table tests also call this by hand between two cases, so it has to build the complete
    // starting state and keep nothing from an earlier book.
    void SetUp() override {
        book = std::make_unique<TEditionBook>(GetParam());
        // Both dates are moved, since a creation date after the anchor alone would list the
        // contact as new.
        book->Stamp(QStringLiteral("update People set CreateDate=?, DateModified=?"), {kBefore, kBefore});
        // Fields carry a modification time of their own, and a late one lists the contact as
        // updated even when its People row is old.
        book->Stamp(QStringLiteral("update SectionFields set DateModified=?"), {kBefore});
    }
    // Resetting an empty pointer does nothing, so a call by hand followed by the framework's own
    // call does no harm.
    void TearDown() override { book.reset(); }
    // The helpers are public because the case tables reach them through a plain SyncTest
    // reference, which a test class derived from SyncTest could not use for protected members.
    void Stamp(const QString& sql, const SqlParams& params) { book->Stamp(sql, params); }
    void LogLostField(qint64 id, const char* section, const char* field, const QDateTime& at) {
        book->LogLostField(id, section, field, at);
    }
    void LogDeletion(qint64 id, const QDateTime& at) { book->LogDeletion(id, at); }
    // The version is taken from the book because the editions write different ones into the XML.
    QString ChangesSince(const QDateTime& anchor) {
        return TSyncFacade::GetChangeLogXML(book->ChangeLog(), anchor, book->ChangeLogVersion());
    }
    int PeopleCount() { return book->PeopleCount(); }

    // Public as well: some cases work on the book directly, for example to stamp a single field.
    std::unique_ptr<TEditionBook> book;
};

// Runs each SyncTest case table twice, against the current and the legacy layout. Expected values
// that differ between the two are chosen inside the tests.
INSTANTIATE_TEST_SUITE_P(Editions, SyncTest, ::testing::Values(TEdition::Current, TEdition::Legacy), TEditionParamName());

using namespace fixture_book;

// "Delete:99 New:1 Update:2,6[-Home/Fax]": the lists with their ids and,
// after an id, the fields it lost (a section field with no text).
QString Summary(const QString& markup) {
    // The XML goes through the project's own change log reader, so the lists and ids come out in
    // document order. A log without lists gives an empty string, which is what the cases with
    // nothing to report expect.
    QStringList lists;
    for (const TChangeLogList& list : ReadChangeLogText(markup).Lists) {
        QStringList ids;
        for (const TChangeLogEntry& entry : list.Entries) {
            QString id = entry.IdText;
            // The section has to be filled for a loss: an empty property such as MidName has no
            // section and must not be reported as a lost field.
            for (const TChangeLogField& f : entry.Fields)
                if (!f.Section.isEmpty() && f.Value.isEmpty()) id += QStringLiteral("[-%1/%2]").arg(f.Section, f.Name);
            ids << id;
        }
        // Update is the fallback for a kind that is neither Delete nor New.
        const char* kind = list.Kind == TChangeLogList::TKind::Delete ? "Delete"
                           : list.Kind == TChangeLogList::TKind::New  ? "New"
                                                                      : "Update";
        lists << QLatin1String(kind) + QLatin1Char(':') + ids.join(u',');
    }
    return lists.join(u' ');
}

// Each row makes one change to a fresh book and names the lists expected from it. Together the
// rows fix which time stamp or log row leads to which list, and where the boundary at the anchor
// lies.
TEST_P(SyncTest, TheReaderListsWhatHappenedAfterTheAnchor) {
    struct Case {
        const char* name;
        // Takes the fixture as an argument, so the lambdas capture nothing and work on whichever
        // book the loop has just built.
        std::function<void(SyncTest&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing", [](SyncTest&) {}, ""},
        {"created (and modified too)",
         [](SyncTest& t) {
             // The later modification at two seconds adds no Update entry: a contact created after
             // the anchor is listed under New alone.
             t.Stamp(u"update People set CreateDate=?, DateModified=? where Id=1"_qs, {After(1000), After(2000)});
         },
         "New:1"},
        {"row changed", [](SyncTest& t) { t.Stamp(u"update People set DateModified=? where Id=2"_qs, {After(1000)}); },
         "Update:2"},
        {"field changed",
         [](SyncTest& t) { t.book->StampField(Zoe, "Personal", "Birthday", After(1000)); },
         "Update:3"},
        {"field removed", [](SyncTest& t) { t.LogLostField(2, "Home", "Fax", After(1000)); }, "Update:2[-Home/Fax]"},
        {"deleted", [](SyncTest& t) { t.LogDeletion(99, After(1000)); }, "Delete:99"},
        {"created, then a field removed",
         [](SyncTest& t) {
             // Creation does not hide a loss. The contact is listed under New for its CreateDate
             // and again under Update for the field logged one second later.
             t.Stamp(u"update People set CreateDate=? where Id=1"_qs, {After(1000)});
             t.LogLostField(1, "Work", "Fax", After(2000));
         },
         "New:1 Update:1[-Work/Fax]"},
        {"a row change of a contact without fields",
         [](SyncTest& t) { t.Stamp(u"update People set DateModified=? where Id=6"_qs, {After(1000)}); }, "Update:6"},
        {"changed and lost a field: listed twice",
         [](SyncTest& t) {
             // The row change and the loss give two entries for contact 2, the first without the
             // lost field and the second with it. They are not merged, although both happened at
             // the same moment.
             t.Stamp(u"update People set DateModified=? where Id=2"_qs, {After(1000)});
             t.LogLostField(2, "Home", "Fax", After(1000));
         },
         "Update:2,2[-Home/Fax]"},
        {"a field removed and added again is no loss",
         [](SyncTest& t) { t.LogLostField(2, "Home", "Phone", After(1000)); }, "Update:2"},
        {"half a second into the anchor's second counts",
         [](SyncTest& t) { t.Stamp(u"update People set CreateDate=? where Id=1"_qs, {After(500)}); }, "New:1"},
        {"the anchor's whole second does not",
         [](SyncTest& t) { t.Stamp(u"update People set CreateDate=? where Id=1"_qs, {After(0)}); }, ""},
        {"log rows from before the anchor",
         [](SyncTest& t) {
             // Both log tables are covered here: a deletion and a lost field one second before the
             // anchor leave the result empty.
             t.LogDeletion(98, After(-1000));
             t.LogLostField(2, "Home", "Fax", After(-1000));
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once for the whole test. Rebuilding the book here
        // keeps the stamps and log rows of one case out of the next.
        TearDown();
        SetUp();
        c.change(*this);
        EXPECT_EQ(Summary(ChangesSince(kAnchor)), QLatin1String(c.expected));
    }
}

TEST_P(SyncTest, AnEntryHoldsTheSixPropertiesThenTheFieldsInTheirOrder) {
    // Contact 1 is a person with properties and fields, contact 6 a company without fields, so
    // both shapes of an entry appear in one Update list.
    Stamp(u"update People set DateModified=? where Id in (1, 6)"_qs, {After(1000)});
    const QString xml = ChangesSince(kAnchor);
    // The expected text runs from the root element straight into Update: with nothing deleted or
    // created, neither a Delete nor a New element is written.
    const QString head = u"<VelmoraChangeLog><LastAnchor>2024-01-01 12:00:00</LastAnchor><Source>Velmora</Source>"
                         u"<SourceVersion>"_qs +
                         (book->IsLegacy() ? u"5.2.2"_qs : TStationSettings::GetProgramVersion()) +
                         u"</SourceVersion><Changes><Update>"_qs;
    EXPECT_TRUE(xml.startsWith(head)) << xml.toStdString();
    // A property has an empty Section, and one without text still appears as an empty element,
    // here MidName. The line break inside the notes is kept, and the sectioned fields start right
    // after the sixth property.
    EXPECT_TRUE(xml.contains(
        u"<C ID=\"1\" IsCompany=\"0\"><Field Name=\"FullName\" Section=\"\">John Smith</Field>"
        u"<Field Name=\"Surname\" Section=\"\">Smith</Field><Field Name=\"GivenName\" Section=\"\">John</Field>"
        u"<Field Name=\"MidName\" Section=\"\"/><Field Name=\"Title\" Section=\"\">Dr.</Field>"
        u"<Field Name=\"Notes\" Section=\"\">Met at the fair.\nSecond line.</Field>"
        u"<Field Name=\"Phone\" Section=\"Home\">+1 (555) 010-2030</Field>"_qs))
        << xml.toStdString();
    // Two fields with the same section and name are both written, one after the other. The closing
    // tag in the expected text makes them the last fields of the entry.
    EXPECT_TRUE(xml.contains(u"<Field Name=\"Country\" Section=\"Home\">USA</Field>"
                             u"<Field Name=\"Email\" Section=\"Work\">j.smith@acme.example</Field>"
                             u"<Field Name=\"Email\" Section=\"Work\">jsmith@acme.example</Field></C>"_qs));
    // Without fields the entry still holds its six properties, five of them empty. Matching the
    // end of the document also proves that contact 6 comes last and that nothing follows the
    // Update list.
    EXPECT_TRUE(xml.endsWith(u"<C ID=\"6\" IsCompany=\"1\"><Field Name=\"FullName\" Section=\"\">Beta Corp</Field>"
                             u"<Field Name=\"Surname\" Section=\"\"/><Field Name=\"GivenName\" Section=\"\"/>"
                             u"<Field Name=\"MidName\" Section=\"\"/><Field Name=\"Title\" Section=\"\"/>"
                             u"<Field Name=\"Notes\" Section=\"\"/></C></Update></Changes></VelmoraChangeLog>"_qs))
        << xml.toStdString();
}

// Several contacts changed and several losses at once: every entry holds the
// fields of its own contact only, and the losses of its own contact in the
// order they were logged (the fields of all contacts of a list are read at once).
TEST_P(SyncTest, EachEntryHoldsItsOwnFieldsAndLosses) {
    Stamp(u"update People set DateModified=? where Id=2"_qs, {After(1000)});
    book->StampField(Zoe, "Personal", "Birthday", After(1000));
    book->StampField(Acme, "Office", "City", After(1000));
    // Contact 2 loses two fields with a loss of contact 5 logged in between, so grouping by
    // contact is needed to get both into one entry.
    LogLostField(Ann, "Home", "Fax", After(2000));
    LogLostField(Acme, "Office", "Fax", After(1500));
    LogLostField(Ann, "Home", "Mobile", After(3000));
    // Logged before the anchor, so contact 1 must not appear in the result.
    LogLostField(John, "Home", "Fax", After(-1000));
    // The id 99 belongs to no contact in the book. The loss has no entry to go into and is left
    // out.
    LogLostField(99, "Home", "Fax", After(1000));
    QStringList entries;
    for (const TChangeLogList& list : ReadChangeLogText(ChangesSince(kAnchor)).Lists)
        for (const TChangeLogEntry& entry : list.Entries) {
            QStringList fields;
            // Fields without a section are the properties and are skipped. A lost field has no
            // value, so it ends in a bare equals sign, as in "Home/Fax=".
            for (const TChangeLogField& f : entry.Fields)
                if (!f.Section.isEmpty()) fields << QStringLiteral("%1/%2=%3").arg(f.Section, f.Name, f.Value);
            entries << entry.IdText + QLatin1Char(' ') + fields.join(u' ');
        }
    // The order is row change (2), field changes (3 and 5), then losses (2 and 5). The loss entry
    // of contact 2 comes before that of contact 5, although the loss of contact 5 has the earlier
    // time. Entries made for a change do not mention the losses.
    EXPECT_EQ(entries, (QStringList{
                           u"2 Home/Email=ann@example.org Home/Birthday=1975-01-02 Home/Phone=555-0199"_qs,
                           u"3 Personal/Birthday=1990-06-15"_qs,
                           u"5 Office/Street=10 Industrial Road Office/City=Shelbyville Office/Zip=54321 "
                           u"Office/Country=USA Office/Phone=555 0100"_qs,
                           u"2 Home/Email=ann@example.org Home/Birthday=1975-01-02 Home/Phone=555-0199 Home/Fax= "
                           u"Home/Mobile="_qs,
                           u"5 Office/Street=10 Industrial Road Office/City=Shelbyville Office/Zip=54321 "
                           u"Office/Country=USA Office/Phone=555 0100 Office/Fax="_qs,
                       }));
}

// An anchor this early asks for the full book: the six contacts come as New, whatever their dates
// say.
TEST_P(SyncTest, AnAnchorOfDayHundredOrLessListsEveryContactAsNew) {
    // This deletion and the loss below are newer than the anchors used here, yet neither shows up:
    // a full listing has no Delete or Update part.
    LogDeletion(99, After(1000));
    LogLostField(2, "Home", "Fax", After(1000));
    EXPECT_EQ(Summary(ChangesSince(OleDateToDateTime(0))), u"New:1,2,3,4,5,6"_qs);
    // Day 100 itself, 1900-04-09, still counts as a full listing.
    EXPECT_EQ(Summary(ChangesSince(OleDateToDateTime(100.0))), u"New:1,2,3,4,5,6"_qs);
    // A null time is treated like day 0.
    EXPECT_EQ(Summary(ChangesSince(QDateTime())), u"New:1,2,3,4,5,6"_qs);
}

// Checks the conversion in both directions: the whole part counts days from 1899-12-30, and the
// fraction is the time of day.
TEST(OleDateTest, DaysSinceTheEndOf1899) {
    struct Case {
        double ole;
        QDateTime time;
    };
    // The negative value shows the special rule: the sign belongs to the day part, and the
    // fraction still counts forward from midnight. So -1.25 is one day back, 1899-12-29, plus a
    // quarter day, 06:00, and not 18:00 on the 28th.
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {100.0, QDateTime(QDate(1900, 4, 9), QTime(0, 0))},
        {45292.5, QDateTime(QDate(2024, 1, 1), QTime(12, 0))},
        {45292.75, QDateTime(QDate(2024, 1, 1), QTime(18, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OleDateToDateTime(c.ole), c.time) << c.ole;
        // The way back is compared with the small tolerance for doubles, the way forward exactly.
        EXPECT_DOUBLE_EQ(DateTimeToOleDate(c.time), c.ole) << c.ole;
    }
}

// Wraps list elements into a document. Source and SourceVersion are left out, so the applying
// tests also show that the updater works without them.
QString Log(const QString& changes) {
    return u"<VelmoraChangeLog><LastAnchor>2024-01-01 12:00:00</LastAnchor><Changes>"_qs + changes +
           u"</Changes></VelmoraChangeLog>"_qs;
}

// The id is a text, because a New entry carries the sender's id, such as "s1", while an Update
// entry needs a local number.
QString Person(const QString& id, const QString& fields) {
    return u"<C ID=\""_qs + id + u"\" IsCompany=\"0\">"_qs + fields + u"</C>"_qs;
}

// The arguments come as section, then name, while the markup has the name first. The value is put
// in unescaped, so it must already be valid XML text. A null string gives an element without text.
QString Field(const char* section, const char* name, const QString& value) {
    return QStringLiteral("<Field Name=\"%1\" Section=\"%2\">%3</Field>")
        .arg(QLatin1String(name), QLatin1String(section), value);
}

// A New entry whose name is a word of 200 characters, its given name and
// surname 150 each: longer than a name part's column.
QString LongNamedPerson() {
    return Person(u"s8"_qs, Field("", "FullName", QString(200, u'w')) + Field("", "GivenName", QString(150, u'g')) +
                                Field("", "Surname", QString(150, u's')) + Field("", "MidName", QString()));
}

// Each case is one change log. An entry that fails is undone whole and
// logged, and the entries before and after it stay applied; the pairs name
// the New entries that were.
TEST_P(SyncTest, TheUpdaterAppliesOrRefusesEachCase) {
    struct Case {
        const char* name;
        QString changes;
        QStringList pairs;        // %1 stands for the one contact the run created
        QStringList logParts;     // texts the log holds; none: no log at all
        std::function<void(SyncTest&)> check;
    };
    // The fixture has six contacts and its first new one gets id 101, which the counts and columns
    // below build on.
    const Case cases[] = {
        {"exact match of the four name parts",
         u"<New>"_qs +
             Person(u"s1"_qs, Field("", "FullName", u"Ann Lee"_qs) + Field("", "Surname", u"Lee"_qs) +
                                  Field("", "GivenName", u"Ann"_qs) + Field("", "MidName", QString()) +
                                  Field("Home", "Phone", u"555-7777"_qs)) +
             u"</New>"_qs,
         {u"2=s1"_qs}, {},
         [](SyncTest& t) {
             // The count stays at six: the New entry was merged into contact 2, whose full name,
             // surname, given name and empty middle name all match.
             EXPECT_EQ(t.PeopleCount(), 6);
             EXPECT_EQ(t.book->FieldOf(u"Ann Lee"_qs, u"Home\\Phone"_qs), u"555-7777"_qs);
         }},
        {"empty name",
         u"<New>"_qs + Person(u"s2"_qs, Field("", "Notes", u"no name"_qs)) + u"</New>"_qs, {},
         {u"The contact record from server has empty name. Server ID: s2"_qs},
         [](SyncTest& t) { EXPECT_EQ(t.PeopleCount(), 6); }},
        {"a surname alone names the contact: a generated name, or the parts where the layout makes none",
         u"<New>"_qs + Person(u"s3"_qs, Field("", "Surname", u"Doe"_qs) + Field("", "FullName", u" "_qs)) +
             u"</New>"_qs,
         {u"%1=s3"_qs}, {},
         [](SyncTest& t) {
             // A full name of one blank counts as missing. The generated name ends in the fixed
             // clock time, 2024-01-02 03:04:05.678 written as 240102030405678. The other layout
             // falls back on the surname.
             EXPECT_EQ(t.book->Column(101, "FullName"),
                       t.book->SyncWrites().GeneratesMissingFullName() ? u"vCardFnEmpty240102030405678"_qs : u"Doe"_qs);
             EXPECT_EQ(t.book->Column(101, "Surname"), u"Doe"_qs);
             EXPECT_EQ(t.PeopleCount(), 7);
         }},
        {"a one-word name longer than a name part is stored whole, its parts cut to their columns",
         u"<New>"_qs + LongNamedPerson() + u"</New>"_qs, {u"%1=s8"_qs}, {},
         [](SyncTest& t) {
             // The full name keeps its 200 characters, while the 150 characters of each name part
             // are cut to 100.
             EXPECT_EQ(t.book->Column(101, "FullName"), QString(200, u'w'));
             EXPECT_EQ(t.book->Column(101, "GivenName"), QString(100, u'g'));
             EXPECT_EQ(t.book->Column(101, "Surname"), QString(100, u's'));
             EXPECT_EQ(t.PeopleCount(), 7);
             // The same entry again finds the contact by its name as stored.
             TSyncFacade again(t.book->SyncWrites());
             // A second facade starts with an empty pair list, so the pair checked next comes from
             // this run. The incoming parts have 150 characters and the stored ones 100, and the
             // match must still succeed instead of adding an eighth contact.
             again.UpdateWithChangeLogXML(Log(u"<New>"_qs + LongNamedPerson() + u"</New>"_qs));
             EXPECT_EQ(again.NewIdPairs(), QStringList{u"101=s8"_qs}) << again.GetErrorMessages().toStdString();
             EXPECT_EQ(t.PeopleCount(), 7);
         }},
        {"unknown update id",
         u"<Update>"_qs + Person(u"555"_qs, Field("", "Title", u"X"_qs)) + u"</Update>"_qs, {}, {},
         [](SyncTest& t) { EXPECT_EQ(t.PeopleCount(), 6); }},
        {"a non-numeric id ends its list; the lists before it stay",
         u"<New>"_qs + Person(u"s4"_qs, Field("", "FullName", u"New Person"_qs)) + u"</New><Update>"_qs +
             Person(u"x1"_qs, Field("", "Title", u"X"_qs)) + Person(u"1"_qs, Field("", "Title", u"Prof."_qs)) +
             u"</Update>"_qs,
         {u"%1=s4"_qs}, {u"EConvertError~'x1' is not a valid integer value with LocalID for updating.0"_qs},
         [](SyncTest& t) {
             EXPECT_EQ(t.PeopleCount(), 7);
             // The entry for contact 1 came after the bad id in the same list, so it was not
             // reached and the title is unchanged.
             EXPECT_EQ(t.book->Column(John, "Title"), u"Dr."_qs);
         }},
        {"a failing update entry is undone whole; the next one is applied",
         u"<Update>"_qs + Person(u"2"_qs, Field("", "Title", u"Prof."_qs) + Field("Home", "Phone", u"999"_qs) +
                                              Field("", "Nickname", u"Annie"_qs)) +
             Person(u"1"_qs, Field("", "Title", u"Prof."_qs)) + u"</Update>"_qs,
         {}, {u"with name Ann Lee Section/Field/Value /Nickname/Annie"_qs,
              u"EAppError~Fail to update for <C ID=\"2\""_qs, u" with LocalID for updating.2"_qs},
         [](SyncTest& t) {
             // The entry fails at Nickname, a name without a section that is not one of the
             // properties. The title and phone ahead of it must be taken back too.
             EXPECT_EQ(t.book->Column(Ann, "Title"), QString());
             EXPECT_NE(t.book->FieldOf(u"Ann Lee"_qs, u"Home\\Phone"_qs), u"999"_qs);
             EXPECT_EQ(t.book->Column(John, "Title"), u"Prof."_qs);
         }},
        {"a failing new entry leaves no contact; the next one is added and paired",
         u"<New>"_qs +
             Person(u"s5"_qs, Field("", "FullName", u"Eve Stone"_qs) + Field("Home", "Phone", u"555-1"_qs) +
                                  Field("", "Nickname", u"Evie"_qs)) +
             Person(u"s6"_qs, Field("", "FullName", u"Max Muster"_qs)) +
             Person(u"s7"_qs, Field("", "FullName", u"Ann Lee"_qs) + Field("", "Surname", u"Lee"_qs) +
                                  Field("", "GivenName", u"Ann"_qs) + Field("", "MidName", QString()) +
                                  Field("", "Nickname", u"Annie"_qs)) +
             u"</New>"_qs,
         {u"102=s6"_qs},
         {u"Try to add contact from server, contact name: ,  Eve Stone"_qs,
          u"Try to update contact from server, contact name: Lee,Ann  Ann Lee"_qs},
         [](SyncTest& t) {
             // The failed contact had already used up id 101. Undoing the entry does not give the
             // number back, so the next contact gets 102. The third entry matched contact 2 and
             // failed as an update, so it has no pair.
             EXPECT_EQ(t.book->Cursor().FindName(u"Eve Stone"_qs), -1);
             EXPECT_EQ(t.book->Cursor().FindName(u"Max Muster"_qs), 102);
             EXPECT_EQ(t.PeopleCount(), 7);
         }},
        {"a failed delete is logged; the deletions around it stay",
         u"<Delete><D ID=\"2\"/><D ID=\"5\"/><D ID=\"6\"/></Delete>"_qs, {}, {u" with LocalID for deletion.5"_qs},
         [](SyncTest& t) {
             // A missing contact has an empty name. Contacts 2 and 6 are gone and 5 stayed, which
             // leaves four of six.
             EXPECT_EQ(t.book->SyncWrites().GetContactName(Ann), QString());
             EXPECT_EQ(t.book->SyncWrites().GetContactName(Acme), u"Acme Ltd"_qs);
             EXPECT_EQ(t.book->SyncWrites().GetContactName(Beta), QString());
             EXPECT_EQ(t.PeopleCount(), 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Pins the time so that the generated full name can be compared as a fixed text.
        SetClock([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678)); });
        // Contact 5 refuses to be deleted.
        book->Db().ExecSql(u"create exception E_KEEP 'This contact stays.'"_qs);
        // The trigger makes the database itself refuse the deletion of contact 5, so the failure
        // arises in the middle of the run and not in a check before it.
        book->Db().ExecSql(u"create trigger People_Keep for People before delete as begin "
                           u"if (old.Id = 5) then exception E_KEEP; end"_qs);
        TSyncFacade facade(book->SyncWrites());
        facade.UpdateWithChangeLogXML(Log(c.changes));
        // The fixed clock is taken away before the checks, so a failing check cannot leave it in
        // place for later tests.
        SetClock({});
        // Whether entries failed or not, the run must end with no transaction left open.
        EXPECT_FALSE(book->Db().InTransaction());
        QStringList pairs;
        // Turns "%1=s1" into "101=s1". A pair with a literal id, such as "102=s6", has no place
        // marker and is taken as it stands.
        for (const QString& p : c.pairs) pairs << (p.contains(u"%1"_qs) ? p.arg(101) : p);
        EXPECT_EQ(facade.NewIdPairs(), pairs);
        // A case without expected texts demands an empty log, so an unexpected message fails it.
        if (c.logParts.isEmpty()) {
            EXPECT_EQ(facade.GetErrorMessages(), QString());
        }
        for (const QString& part : c.logParts)
            EXPECT_TRUE(facade.GetErrorMessages().contains(part)) << facade.GetErrorMessages().toStdString();
        c.check(*this);
    }
}

// One log with all three kinds of list, checked through the facade's counts and names and then in
// the book.
TEST_P(SyncTest, NamesAndCountsOfAnAppliedLog) {
    book->SetEnableSyncLog(true);
    TSyncFacade facade(book->SyncWrites());
    facade.UpdateWithChangeLogXML(Log(u"<Delete><D ID=\"6\"/><D ID=\"77\"/></Delete><Update>"_qs +
                                      Person(u"1"_qs, Field("", "Title", u"Prof."_qs) +
                                                          Field("Home", "Email", QString())) +
                                      u"</Update><New>"_qs + Person(u"s9"_qs, Field("", "FullName", u"Eve Stone"_qs)) +
                                      u"</New>"_qs));
    // Only contact 6 existed, so the id 77 is neither counted nor named, and it is not an error
    // either.
    EXPECT_EQ(facade.DeletedCount(), 1);
    // Each name is followed by a carriage return and line feed, the last one too.
    EXPECT_EQ(facade.GetDeletedNames(), u"Beta Corp\r\n"_qs);
    EXPECT_EQ(facade.UpdatedCount(), 1);
    EXPECT_EQ(facade.GetUpdatedNames(), u"John Smith\r\n"_qs);
    EXPECT_EQ(facade.AddedCount(), 1);
    EXPECT_EQ(facade.GetAddedNames(), u"Eve Stone\r\n"_qs);
    EXPECT_EQ(facade.GetErrorMessages(), QString());
    // The id that no longer existed still leaves its deletion log row.
    EXPECT_EQ(book->Db().OpenRead(u"select %1 from DeletionLog"_qs.arg(book->LogColumn())), 2);
    EXPECT_EQ(book->Column(John, "Title"), u"Prof."_qs);
    // The Update entry carried this field without text, which empties it in the book.
    EXPECT_EQ(book->FieldOf(u"John Smith"_qs, u"Home\\Email"_qs), QString());
    EXPECT_EQ(book->Cursor().FindName(u"Eve Stone"_qs), 101);
}

TEST_P(SyncTest, ADocumentThatCannotBeReadChangesNothing) {
    TSyncFacade facade(book->SyncWrites());
    // The text breaks off inside New, so it already fails in the XML parser, with that parser's
    // error type.
    EXPECT_THROW(facade.UpdateWithChangeLogXML(u"<VelmoraChangeLog><Changes><New>"_qs), EXmlError);
    try {
        // This one is well-formed, but New stands directly under the root. A try block is used
        // here because the message is checked as well as the type.
        facade.UpdateWithChangeLogXML(u"<VelmoraChangeLog><New/></VelmoraChangeLog>"_qs);
        // Reached only if the call returns without an error.
        ADD_FAILURE() << "no error";
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(), u"There is no element Changes in the XML."_qs);
    }
    EXPECT_EQ(PeopleCount(), 6);
}

// A whole book read from a book of one edition and applied to an empty book
// of either edition: every contact with its properties and fields arrives,
// and the pairs lead back to the contacts they came from.
class SyncTravelTest : public ::testing::TestWithParam<std::tuple<TEdition, TEdition>> {};

// Combines the editions to four pairs, including the two where source and target are the same. The
// first value is the source, the second the target.
INSTANTIATE_TEST_SUITE_P(Editions, SyncTravelTest,
                         ::testing::Combine(::testing::Values(TEdition::Current, TEdition::Legacy),
                                            ::testing::Values(TEdition::Current, TEdition::Legacy)),
                         [](const ::testing::TestParamInfo<std::tuple<TEdition, TEdition>>& info) {
                             return EditionName(std::get<0>(info.param)) + "To" + EditionName(std::get<1>(info.param));
                         });

TEST_P(SyncTravelTest, ABookTravelsFromOneDatabaseToAnother) {
    TEditionBook from(std::get<0>(GetParam()));
    // Day 0 as the anchor makes the log a full listing, with the contacts under New.
    const QString xml = TSyncFacade::GetChangeLogXML(from.ChangeLog(), OleDateToDateTime(0), from.ChangeLogVersion());
    // The second argument makes a book without the fixture's contacts, so what is found in it
    // afterwards came from the log.
    TEditionBook to(std::get<1>(GetParam()), false);
    TSyncFacade facade(to.SyncWrites());
    const QStringList pairs = facade.UpdateWithChangeLogXML(xml);
    EXPECT_EQ(pairs.size(), 6);
    EXPECT_EQ(facade.GetErrorMessages(), QString());
    EXPECT_EQ(to.BookText(), from.BookText());
    for (const QString& pair : pairs) {
        const QStringList ids = pair.split(u'=');
        // Stops the test here if a pair is malformed, because the next line reads both halves by
        // index.
        ASSERT_EQ(ids.size(), 2);
        // A pair is the id in the target, an equals sign, and the id in the source. The names are
        // compared because the numbers need not be equal in the two books.
        EXPECT_EQ(to.SyncWrites().GetContactName(ids[0].toLongLong()), from.SyncWrites().GetContactName(ids[1].toLongLong()));
    }
}

}  // namespace
