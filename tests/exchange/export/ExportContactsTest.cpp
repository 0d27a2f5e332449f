// What the exporters read: a selection with gaps, lone and missing ids, an
// id twice and more values than one statement takes comes out in its order
// with the rows that the contact-by-contact join reads, and the cards'
// addresses are the ones GetAddressFields assembles.

#include "vcard/ComExportVCard.h"
#include "data/ExportStore.h"
#include "data/IntfExportLookups.h"
#include "TestDatabase.h"
#include "base/XmlDom.h"
#include "data/DmG.h"
#include "data/MailingStore.h"

#include <algorithm>

namespace {

// The lookups of a layout that keys sections by their contact and name, over
// the current tables.
class TByNameStore : public TExportStore {
public:
    explicit TByNameStore(TDataModAbstract& db) : TExportStore(db, Statements()) {}

private:
    static TExportStatements Statements() {
        TExportStatements s;
        s.Sections = u"select Name, ContactId, Name, OrderNo from Sections where "_qs;
        s.SectionsWithNotes = u"select Name, ContactId, Name, OrderNo, Notes from Sections where "_qs;
        s.Fields = u"select (select Name from Sections where Sections.Id = SectionFields.SectionId), ContactId, "
                   "FieldName, FieldValue, OrderNo from SectionFields where "_qs;
        s.SectionsByName = true;
        return s;
    }
};

class ExportContactsTest : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        // Map fields of every type, two street lines and an extended one.
        gdm->ExecScript(u"update PredefinedFields set FieldAction = 'map' where FieldName in ('City', 'Zip', 'Country')"_qs);
        for (const char* row : {"'Street2', 'street'", "'Extra', 'extadr'", "'Line', 'address'", "'Spot', 'geo'",
                                "'Province', 'region'"})
            gdm->ExecScript(u"insert into PredefinedFields (FieldName, FieldType, FieldAction) values (%1, 'map')"_qs.arg(
                QString::fromLatin1(row)));
        // John's second address: its fields stored against their order (the
        // ids run the other way), and an empty street line between two.
        const TSectionId work{2};
        gdm->Writes().InsertField(u"Street2"_qs, u"Floor 3"_qs, 5, work, TContactId{John});
        gdm->Writes().InsertField(u"Street"_qs, QString(), 4, work, TContactId{John});
        gdm->Writes().InsertField(u"Street"_qs, u"Acme Plaza 5"_qs, 3, work, TContactId{John});
        gdm->Writes().InsertField(u"Extra"_qs, u"c/o Acme"_qs, 3, work, TContactId{John});
        gdm->Writes().InsertField(u"City"_qs, u"Capital"_qs, 6, work, TContactId{John});
        gdm->Writes().InsertField(u"Spot"_qs, u"1.5,2.5"_qs, 7, work, TContactId{John});
        gdm->Writes().InsertField(u"Province"_qs, u"North"_qs, 8, work, TContactId{John});
        // Ann: a section without fields, and a one-line address.
        gdm->Writes().InsertSection(u"Empty"_qs, u"Only notes"_qs, 0, TContactId{Ann});
        const TSectionId office = gdm->Writes().InsertSection(u"Office"_qs, QString(), 2, TContactId{Ann});
        gdm->Writes().InsertField(u"Line"_qs, u"1 Main St, Springfield"_qs, 1, office, TContactId{Ann});
        // Contacts whose ids leave gaps, far from the others.
        for (const qint64 id : {40, 41, 43, 60, 5000}) {
            gdm->ExecSql(u"insert into People (Id, FullName, Surname, GivenName, Initial, IsCompany, LevelBit) "
                         "values (?, ?, 'Gap', ?, 'G', 0, 1)"_qs,
                         {id, u"Gap %1"_qs.arg(id), u"G%1"_qs.arg(id)});
            const TSectionId home = gdm->Writes().InsertSection(u"Home"_qs, QString(), 1, TContactId{id});
            gdm->Writes().InsertField(u"Street"_qs, u"%1 Gap Road"_qs.arg(id), 1, home, TContactId{id});
            gdm->Writes().InsertField(u"City"_qs, u"Gapton"_qs, 2, home, TContactId{id});
        }
    }

    // The rows of one contact as one join reads them, the database ordering them.
    QList<TExportField> JoinedRows(qint64 id) {
        QList<TExportField> rows;
        const auto q = gdm->OpenQuery(
            u"select Sections.Name, Sections.Notes, SectionFields.FieldName, SectionFields.FieldValue, "
            "PredefinedFields.FieldType, PredefinedFields.FieldAction from Sections "
            "left join SectionFields on SectionFields.SectionId = Sections.Id "
            "left join PredefinedFields on PredefinedFields.FieldName = SectionFields.FieldName "
            "where Sections.ContactId = ? "
            "order by Sections.OrderNo, Sections.Id, SectionFields.OrderNo, SectionFields.Id"_qs,
            {id});
        const auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
        for (const QVector<QVariant>& r : q->Rows())
            rows.append({text(r[0]), text(r[1]), text(r[2]), text(r[3]), text(r[4]), text(r[5])});
        return rows;
    }

    // The selection: gaps, missing ids, John twice, and so many far missing
    // ids that the reads take several statements.
    TIdList Selection() {
        TIdList ids{Acme, 999, John, 43, 40, John, 5000, Ann, 60, 7777777, 41, Zoe};
        for (qint64 k = 0; k < 450; ++k) ids.insert(ids.size() / 2, 1000000 + 1000 * k);
        return ids;
    }

    // The contact as the join and the People row give it.
    void ExpectAsJoined(const TExportContact& c, bool sectionNotes) {
        const auto people = gdm->OpenQuery(u"select FullName, GivenName, Surname from People where Id = ?"_qs, {c.Id});
        ASSERT_EQ(c.Found, people->RecordCount() == 1) << c.Id;
        if (!c.Found) {
            EXPECT_TRUE(c.Fields.isEmpty());
            return;
        }
        EXPECT_EQ(c.FullName, people->Rows()[0][0].toString());
        EXPECT_EQ(c.GivenName, people->Rows()[0][1].toString());
        EXPECT_EQ(c.Surname, people->Rows()[0][2].toString());
        const QList<TExportField> expected = JoinedRows(c.Id);
        ASSERT_EQ(c.Fields.size(), expected.size()) << c.Id;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const TExportField& got = c.Fields[i];
            const TExportField& want = expected[i];
            EXPECT_EQ(got.Section, want.Section) << c.Id << " row " << i;
            EXPECT_EQ(got.SectionNotes, sectionNotes ? want.SectionNotes : QString()) << c.Id << " row " << i;
            EXPECT_EQ(got.Field, want.Field) << c.Id << " row " << i;
            EXPECT_EQ(got.Value, want.Value) << c.Id << " row " << i;
            EXPECT_EQ(got.Type, want.Type) << c.Id << " row " << i;
            EXPECT_EQ(got.Action, want.Action) << c.Id << " row " << i;
        }
    }

    // Everything the read gave of each contact, in order.
    static QStringList Digest(const TExportContact& c) {
        QStringList d{QString::number(c.Id), c.Found ? u"found"_qs : u"missing"_qs, c.IsCompany ? u"company"_qs : QString(),
                      c.FullName, c.GivenName, c.MidName, c.Surname, c.Title, c.Notes};
        for (const TExportField& f : c.Fields)
            d << QStringList{f.Section, f.SectionNotes, f.Field, f.Value, f.Type, f.Action}.join(u'|');
        return d;
    }
    QList<QStringList> Read(const TIdList& ids, bool sectionNotes) { return Read(gdm->Exports(), ids, sectionNotes); }
    static QList<QStringList> Read(IExportLookups& lookups, const TIdList& ids, bool sectionNotes) {
        QList<QStringList> read;
        lookups.ReadExportContacts(ids, sectionNotes, [&](const TExportContact& c) { read << Digest(c); });
        return read;
    }
};

TEST_F(ExportContactsTest, BatchesReadWhatTheJoinReadsInTheOrderOfTheSelection) {
    const TIdList ids = Selection();
    for (const bool sectionNotes : {true, false}) {
        TIdList seen;
        gdm->Exports().ReadExportContacts(ids, sectionNotes, [&](const TExportContact& c) {
            seen << c.Id;
            ExpectAsJoined(c, sectionNotes);
        });
        EXPECT_EQ(seen, ids);
    }
    // The section without fields is there, with its notes.
    gdm->Exports().ReadExportContacts({Ann}, true, [&](const TExportContact& c) {
        ASSERT_FALSE(c.Fields.isEmpty());
        EXPECT_EQ(c.Fields[0].Section, u"Empty"_qs);
        EXPECT_TRUE(c.Fields[0].Field.isEmpty());
        EXPECT_EQ(c.SectionNotes(u"Empty"_qs), u"Only notes"_qs);
    });
    gdm->Exports().ReadExportContacts({}, false, [](const TExportContact&) { ADD_FAILURE() << "no contact asked for"; });
}

TEST_F(ExportContactsTest, CardAddressesAreTheOnesGetAddressFieldsAssembles) {
    const TVCardMap map = TVCardMap::FromDocument(TXmlDocument::Parse(uR"(<VelmoraVCard><lines>
        <line type="a" a="map" s="Home" vch="ADR;HOME"/><line type="a" a="map" s="Work" vch="ADR;WORK"/>
        <line type="a" a="map" s="Office" vch="ADR;WORK"/><line type="a" a="map" s="None" vch="ADR"/>
        </lines></VelmoraVCard>)"_qs));
    QStringList ids;
    for (const qint64 id : Selection()) ids << QString::number(id);
    for (const int order : {0, 1, 2, 3, 7}) {
        int cards = 0;
        ReadVCardContacts(gdm->Exports(), map, ids, order, [&](const TVCardContact& card) {
            if (!card.Found) return;
            ++cards;
            ASSERT_EQ(card.Addresses.size(), 4);
            for (const TVCardAddress& a : card.Addresses) {
                TAddressParts want;
                gdm->Mailing().GetAddressFields(card.Id, a.Section, order, want);
                const QStringList got{a.Parts.Address, a.Parts.ExtendedAddress, a.Parts.Street, a.Parts.City,
                                      a.Parts.Region,  a.Parts.Zip,             a.Parts.Nation, a.Parts.Geo};
                const QStringList expected{want.Address, want.ExtendedAddress, want.Street, want.City,
                                           want.Region,  want.Zip,             want.Nation, want.Geo};
                EXPECT_EQ(got, expected) << card.Id << " " << a.Section.toStdString() << " order " << order;
            }
        });
        EXPECT_EQ(cards, 10);   // John twice
    }
    // The two addresses of one contact, each from its own section's lines.
    TAddressParts work;
    ReadVCardContacts(gdm->Exports(), map, {QString::number(John)}, 0, [&](const TVCardContact& card) {
        work = card.AddressOf(u"Work"_qs);
        EXPECT_EQ(card.AddressOf(u"Home"_qs).Street, u"1 Main Street"_qs);
    });
    EXPECT_EQ(work.Street, u"Acme Plaza 5, Floor 3"_qs);
    EXPECT_EQ(work.ExtendedAddress, u"c/o Acme"_qs);
    EXPECT_EQ(work.City, u"Capital"_qs);
}

// A selection that takes (nearly) every id of the book reads the tables
// without condition and drops the rows of the contacts not chosen; one with
// a contact of the book beyond it, or with too many ids left out, reads by
// conditions. Both give what the join reads.
TEST_F(ExportContactsTest, TheWholeBookIsReadWithoutConditions) {
    gdm->ExecSql(u"delete from People where Id >= 40"_qs);
    QStringList sent;
    gdm->OnStatement = [&](const QString& sql, const SqlParams&) {
        if (sql.contains(u"from People"_qs) || sql.contains(u"from Sections"_qs) || sql.contains(u"from SectionFields"_qs))
            sent << sql;
    };
    const auto conditioned = [&] {
        return std::any_of(sent.cbegin(), sent.cend(), [](const QString& sql) {
            return sql.contains(u" between "_qs) || sql.contains(u" in ("_qs);
        });
    };
    struct TCase {
        const char* name;
        TIdList ids;
        bool whole;
    };
    const TCase cases[] = {
        {"every contact, one twice", {Zoe, John, Beta, Ann, John, Hidden, Acme}, true},
        {"one left out", {Beta, John, Ann, Acme, Zoe}, true},
        {"half left out", {Beta, John, Acme}, false},
    };
    for (const TCase& c : cases) {
        for (const bool sectionNotes : {true, false}) {
            sent.clear();
            TIdList seen;
            gdm->Exports().ReadExportContacts(c.ids, sectionNotes, [&](const TExportContact& contact) {
                seen << contact.Id;
                ExpectAsJoined(contact, sectionNotes);
            });
            EXPECT_EQ(seen, c.ids) << c.name;
            EXPECT_EQ(conditioned(), !c.whole) << c.name;
        }
    }
    // A contact beyond the selection: the same contacts, read by conditions;
    // so too on a layout that keys sections by name.
    TByNameStore byName(*gdm);
    const QList<QStringList> before = Read(cases[0].ids, true);
    sent.clear();
    const QList<QStringList> byNameBefore = Read(byName, cases[0].ids, true);
    EXPECT_FALSE(conditioned());
    gdm->ExecSql(u"insert into People (Id, FullName, Surname, GivenName, Initial, IsCompany, LevelBit) "
                 "values (7, 'Seventh', 'Seventh', 'S', 'S', 0, 1)"_qs);
    sent.clear();
    EXPECT_EQ(Read(cases[0].ids, true), before);
    EXPECT_TRUE(conditioned());
    sent.clear();
    EXPECT_EQ(Read(byName, cases[0].ids, true), byNameBefore);
    EXPECT_TRUE(conditioned());
    gdm->OnStatement = nullptr;
}

// A read started while another hands out its contacts keeps memory of its
// own: neither disturbs the other, and the next read reuses what was kept.
TEST_F(ExportContactsTest, AReadInsideAnotherLeavesItsContactsAlone) {
    const TIdList ids = Selection();
    const QList<QStringList> alone = Read(ids, true);
    const QList<QStringList> ann = Read({Ann}, false);
    QList<QStringList> outer, inner;
    gdm->Exports().ReadExportContacts(ids, true, [&](const TExportContact& c) {
        const QStringList before = Digest(c);
        inner = Read({Ann}, false);
        EXPECT_EQ(inner, ann);
        EXPECT_EQ(Digest(c), before);
        outer << Digest(c);
    });
    EXPECT_EQ(outer, alone);
    // After a larger read, a small one gives only its own contact.
    EXPECT_EQ(Read({Ann}, false), ann);
    EXPECT_EQ(Read(ids, true), alone);
}

} // namespace
