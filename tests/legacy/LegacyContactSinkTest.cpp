// The legacy sink writes a new contact whole (one statement where it fits
// one) in the legacy layout, with the rows its single inserts write, and a
// contact refused half-way leaves none of them.

#include "../core/data/NewContactCases.h"
#include "LegacyTestBook.h"


namespace {

class LegacyContactSinkTest : public LegacyBookTest {
protected:
    QString Text(const QString& sql) {
        dm->OpenRead(sql);
        return dm->QryRead->Fields(0).AsString();
    }
};

// The rows of a contact of the legacy layout as text, without ids and times.
QString LegacyContactRows(legacy::TGDm& dm, TContactId id) {
    const QStringList ids{"ID", "PEOPLEID", "MAIN"};
    const SqlParams p{legacy::LegacyIdOf(id.Value)};
    return RowsText(dm, "select * from People where Id=?", p, ids) + "\n" +
           RowsText(dm, "select Name, SectionMemo, OrderNo from Sections where PeopleId=? order by OrderNo, Name", p,
                    ids) +
           "\n" +
           RowsText(dm,
                    "select SectionName, FieldName, FieldValue, OrderNo from SectionFields where PeopleId=? order by "
                    "SectionName, OrderNo, FieldName, FieldValue",
                    p, ids) +
           "\n" + RowsText(dm, "select CategoryId from PeopleCategory where PeopleId=? order by CategoryId", p, ids) +
           "\n" +
           RowsText(dm,
                    "select iif(SubEntry = Main, 'itself', SubEntry) as LinkedTo, Relat from PeopleCompany where "
                    "Main=? order by Relat",
                    p, ids);
}

TEST_F(LegacyContactSinkTest, ANewContactGoesInOneStatementWithTheRowsItsSingleInsertsStore) {
    IContactSink& sink = dm->ContactSink();
    ExpectEachCaseStoredWholeAsRowByRow(*dm, sink, sink.FindOrAddCategoryPath("Friends/", false),
                                        sink.FindOrAddCategoryPath("Friends/School/", false),
                                        [&](TContactId id) { return LegacyContactRows(*dm, id); });
}

TEST_F(LegacyContactSinkTest, ANewContactRefusedHalfWayLeavesNoneOfItsRows) {
    RefuseTheFieldValueRefused(*dm);
    IContactSink& sink = dm->ContactSink();
    ExpectRefusedContactsLeaveNoRows(*dm, sink, sink.FindOrAddCategoryPath("Friends/", false), [&] {
        QStringList out;
        for (const char* table : {"People", "Sections", "SectionFields", "PeopleCategory", "PeopleCompany"})
            out << Text(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        return out.join(u' ');
    });
}

}  // namespace
