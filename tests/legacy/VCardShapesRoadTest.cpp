// Cards of shapes whose values are easily lost, written the way phones,
// desktop mail programs and the vCard 4.0 examples write them, each file
// through Tools > Import..., the vCard tab and its file dialog, in each
// edition started through its real start-up: the book holds what the
// fixtures' .book files say, each import's summary says what they say word
// for word, and a card written inside another is linked to the contact of
// the card that held it. The same over a working directory holding the
// first release's vCard import map, untouched or edited by the user.

#include "ImportRoad.h"

namespace {

const char* const kShapeFixtures[] = {"desktop-apple-shapes-30.vcf", "desktop-outlook-shapes-21.vcf", "rfc6350-shapes-40.vcf",
                                 "phone-android-custom-21.vcf", "versit-agent-21.vcf",           "phone-docomo-sjis-21.vcf"};

using VCardShapesRoad = TImportRoad;

TEST_P(VCardShapesRoad, EveryValueIsStoredOrNamedAndHeldCardsAreLinked) {
    QMap<QString, QString> expected;
    QList<QStringList> expectedSaid;
    for (const char* fixture : kShapeFixtures) {
        const QString book = QString::fromUtf8(ReadRoadFile(TestDataPath(QStringLiteral("vcard/%1.book").arg(QLatin1String(fixture)))));
        const QMap<QString, QString> contacts = ContactsOfDump(book);
        for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) expected.insert(it.key(), it.value());
        // What the summary said, then the problems named after it (none here).
        QStringList said;
        for (const QString& line : book.split(u'\n'))
            if (line.startsWith(QLatin1String("said: ")) && line.size() > 6) said << line.mid(6);
        expectedSaid << said;
    }

    QMap<QString, QString> stored;
    QList<QStringList> said;
    QStringList links;
    whileRunning = [&] {
        for (const char* fixture : kShapeFixtures) {
            ImportThroughTheWindow(TestDataPath(QStringLiteral("vcard/") + QLatin1String(fixture)));
            said << prompter.Messages;
        }
        stored = BookContacts(Exports(), Book(), StationSettings->GetFilesFolder());
        // Every link of the book, as "holder -> relationship: other".
        QMap<qint64, QString> names;
        Exports().ReadExportContacts(ParseIdList(BookIds(Book())), false,
                                     [&](const TExportContact& c) { names.insert(c.Id, c.FullName); });
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            for (bool companies : {false, true})
                for (const TRelationLink& link : Relations().LinksFromContact(TContactId(it.key()), companies))
                    links << it.value() + QStringLiteral(" -> ") + link.Relationship + QStringLiteral(": ") + link.FullName;
    };
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(stored.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (MapKind() == TRoadMap::FirstReleaseEdited) EXPECT_EQ(ValuesOf(stored.value(it.key())), ValuesOf(it.value()));
        else EXPECT_EQ(stored.value(it.key()).toStdString(), it.value().toStdString());
    }
    ASSERT_EQ(said.size(), std::size(kShapeFixtures));
    for (qsizetype i = 0; i < said.size(); ++i)
        EXPECT_EQ(said[i].join(u'\n').toStdString(), expectedSaid[i].join(u'\n').toStdString()) << kShapeFixtures[i];
    EXPECT_EQ(links, (QStringList{QStringLiteral("John M. Smith -> Agent: Fred Friday"),
                                  QStringLiteral("Mr. John Q. Public, Esq. -> Agent: Susan Thomas")}));
}

INSTANTIATE_TEST_SUITE_P(EditionsAndMaps, VCardShapesRoad,
                         ::testing::Combine(::testing::Values(TRoadEdition::Current, TRoadEdition::Legacy),
                                            ::testing::Values(TRoadMap::Shipped, TRoadMap::FirstRelease,
                                                              TRoadMap::FirstReleaseEdited)),
                         RoadCaseName);

}  // namespace
