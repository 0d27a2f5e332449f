// The sync updater of the current edition applying change logs to a book of
// the legacy layout through the legacy data module's sync writes: the
// layout's own rules (no generated name, the split-name match) and its
// 32-bit ids, refused at the entry when they do not fit.

#include "LegacyTestBook.h"

#include "automation/ComSyncFacade.h"

namespace {

using legacy::TLegacyId;

class LegacySyncTest : public LegacyBookTest {
protected:
    QStringList Apply(const QString& lists) {
        TSyncFacade facade(dm->SyncWrites());
        const QStringList pairs =
            facade.UpdateWithChangeLogXML(u"<VelmoraChangeLog><Changes>"_qs + lists + u"</Changes></VelmoraChangeLog>"_qs);
        log = facade.GetErrorMessages();
        return pairs;
    }
    static QString Entry(const QString& id, const QString& fields) {
        return u"<C ID=\""_qs + id + u"\" IsCompany=\"0\">"_qs + fields + u"</C>"_qs;
    }
    static QString Field(const char* section, const char* name, const QString& value) {
        return QStringLiteral("<Field Name=\"%1\" Section=\"%2\">%3</Field>")
            .arg(QLatin1String(name), QLatin1String(section), value);
    }
    QString Row(TLegacyId id, const char* column) {
        dm->OpenRead(QStringLiteral("select %1 from People where Id=?").arg(QLatin1String(column)), {id});
        return dm->QryRead->Fields(0).AsString();
    }

    QString log;
};

TEST_F(LegacySyncTest, ANewEntryWithoutAFullNameIsNamedByItsPartsAndFindsAContactByItsSplitName) {
    const TLegacyId ann = AddPerson(u"Ann Lee"_qs);
    ASSERT_EQ(Row(ann, "Surname"), u"Lee"_qs);

    // No contact has the four parts; the split name alone finds Ann, who takes the new full name.
    const QStringList matched = Apply(u"<New>"_qs +
                                      Entry(u"s1"_qs, Field("", "FullName", u"Ann B. Lee"_qs) + Field("", "Surname", u"Lee"_qs) +
                                                         Field("", "GivenName", u"Ann"_qs) + Field("Home", "Phone", u"555"_qs)) +
                                      u"</New>"_qs);
    EXPECT_EQ(matched, QStringList{QString::number(ann) + u"=s1"_qs}) << log.toStdString();
    EXPECT_EQ(Row(ann, "FullName"), u"Ann B. Lee"_qs);

    // Name parts without a full name (or with a blank one) name the new
    // contact: no contact is stored without a name (the current layout
    // generates one instead).
    const QStringList created =
        Apply(u"<New>"_qs + Entry(u"s2"_qs, Field("", "Surname", u"Doe"_qs)) +
              Entry(u"s3"_qs, Field("", "FullName", u"  "_qs) + Field("", "GivenName", u"Jane"_qs) +
                                  Field("", "MidName", u"Q"_qs) + Field("", "Surname", u"Roe"_qs)) +
              u"</New>"_qs);
    ASSERT_EQ(created.size(), 2) << log.toStdString();
    const TLegacyId doe = created[0].section(u'=', 0, 0).toInt();
    EXPECT_NE(doe, ann);
    EXPECT_EQ(Row(doe, "FullName"), u"Doe"_qs);
    EXPECT_EQ(Row(doe, "Surname"), u"Doe"_qs);
    const TLegacyId roe = created[1].section(u'=', 0, 0).toInt();
    EXPECT_EQ(Row(roe, "FullName"), u"Jane Q Roe"_qs);
    EXPECT_EQ(Row(roe, "GivenName"), u"Jane"_qs);

    // An update that blanks a full name and gives no parts to name the
    // contact by is refused whole; the contact keeps its name and its title.
    Apply(u"<Update>"_qs + Entry(QString::number(ann), Field("", "Title", u"Dr"_qs) + Field("", "FullName", u" "_qs)) +
          u"</Update>"_qs);
    EXPECT_TRUE(log.contains(u"Fail to update for"_qs)) << log.toStdString();
    EXPECT_EQ(Row(ann, "FullName"), u"Ann B. Lee"_qs);
    EXPECT_EQ(Row(ann, "Title"), QString());
    EXPECT_EQ(Count(u"select count(*) from People where trim(FullName) = ''"_qs), 0);
}

// A company (or a person known by a full name alone) has empty name parts:
// an entry of that kind that matches no full name is a new contact, not the
// first contact whose parts are empty as well.
TEST_F(LegacySyncTest, AnEntryWithoutSurnameAndGivenNameIsNotMatchedBySplitName) {
    const TLegacyId acme = AddCompany(u"Acme"_qs);
    const TLegacyId beta = AddCompany(u"Beta"_qs);
    // As a company that came by a change log keeps them: empty, not missing.
    dm->ExecSql(u"update People set Surname='', GivenName='', MidName=''"_qs);
    const QStringList pairs =
        Apply(u"<New><C ID=\"c1\" IsCompany=\"1\">"_qs + Field("", "FullName", u"Gamma"_qs) +
              Field("Office", "Phone", u"777"_qs) + u"</C>"_qs +
              Entry(u"p1"_qs, Field("", "FullName", u"Cher"_qs) + Field("", "Surname", QString()) +
                                  Field("", "GivenName", QString())) +
              u"</New>"_qs);
    ASSERT_EQ(pairs.size(), 2) << log.toStdString();
    for (const QString& pair : pairs) {
        const TLegacyId id = pair.section(u'=', 0, 0).toInt();
        EXPECT_NE(id, acme);
        EXPECT_NE(id, beta);
    }
    EXPECT_EQ(Row(acme, "FullName"), u"Acme"_qs);
    EXPECT_EQ(Row(beta, "FullName"), u"Beta"_qs);
    EXPECT_EQ(Count(u"select count(*) from SectionFields where PeopleId in (?, ?)"_qs, {acme, beta}), 0);
    EXPECT_EQ(Count(u"select count(*) from People where FullName in ('Gamma', 'Cher')"_qs), 2);
}

// An id that does not fit is logged and ends its list, as an id that is no
// number does; what came before it stays applied.
TEST_F(LegacySyncTest, AnIdBeyondThirtyTwoBitsEndsItsListAndWhatCameBeforeStays) {
    const TLegacyId ann = AddPerson(u"Ann Lee"_qs);
    const QString tooBig = QString::number(qint64(1) << 33);
    int run = 0;
    for (const QString& list : {u"<Update>"_qs + Entry(tooBig, Field("", "Title", u"Dr"_qs)) + u"</Update>"_qs,
                                u"<Delete><D ID=\""_qs + tooBig + u"\"/></Delete>"_qs}) {
        SCOPED_TRACE(list.toStdString());
        const QString title = u"Prof %1"_qs.arg(++run);
        const QStringList pairs = Apply(u"<Update>"_qs + Entry(QString::number(ann), Field("", "Title", title)) +
                                        u"</Update>"_qs + list);
        EXPECT_TRUE(pairs.isEmpty());
        EXPECT_EQ(Row(ann, "Title"), title) << "the entry before it stays applied";
        EXPECT_TRUE(log.contains(tooBig + u"' is not a valid id"_qs)) << log.toStdString();
    }
    EXPECT_EQ(Count(u"select count(*) from People"_qs), 1);
}

}  // namespace
