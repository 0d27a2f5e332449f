// Cards written the way seven other programs write them, in one file, through
// Tools > Import..., the vCard tab and its file dialog, in each edition
// started through its real start-up: every value of the cards but the
// writers' bookkeeping is in the book, as the fixtures' .book files say,
// and the summary names what was not stored. The same in a working
// directory holding the vCard import map of the first release: untouched,
// it becomes the shipped map when the program opens the directory; edited
// by the user, it stays, and the values it has no place for still arrive.
// A second file's summary counts every card of the file, and its progress
// window, shown from the first card on, is gone with the import when the
// summary comes, the same-name questions answered in between.

#include "ImportRoad.h"

namespace {

// The fixtures, the one whose second card has no name first: the book names
// that contact by its place in the file, as it did in its .book.
const char* const kFixtures[] = {"desktop-outlook-labels-21.vcf", "desktop-kde-30.vcf", "webmail-custom-30.vcf",
                                 "phone-ios-labels-30.vcf",       "rfc6350-kept-40.vcf", "phone-android-bytes-21.vcf",
                                 "desktop-thunderbird-40.vcf"};

using VCardImportRoad = TImportRoad;

TEST_P(VCardImportRoad, EveryValueOfOtherProgramsCardsIsInTheBookAndTheSummaryNamesTheRest) {
    // The fixtures as one file, and the book each gives on its own.
    QByteArray cards;
    QMap<QString, QString> expected;
    for (const char* fixture : kFixtures) {
        cards += ReadRoadFile(TestDataPath(QStringLiteral("vcard/") + QLatin1String(fixture)));
        const QMap<QString, QString> book =
            ContactsOfDump(QString::fromUtf8(ReadRoadFile(TestDataPath(QStringLiteral("vcard/%1.book").arg(QLatin1String(fixture))))));
        for (auto it = book.cbegin(); it != book.cend(); ++it) expected.insert(it.key(), it.value());
    }
    const QString file = root.filePath(QStringLiteral("everyone.vcf"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(cards);
    }
    QByteArray mapAtStart;
    QMap<QString, QString> stored;
    QStringList summary, counted;
    whileRunning = [&] {
        mapAtStart = ReadRoadFile(work + QStringLiteral("/templates/ImportVCard.xml"));
        ImportThroughTheWindow(file);
        summary = prompter.Messages;
        stored = BookContacts(Exports(), Book(), StationSettings->GetFilesFolder());
        if (MapKind() != TRoadMap::Shipped) return;
        // A second file of 23 cards: 18 new, 4 the book holds now (skipped
        // at the question), 1 cut off before its END:VCARD.
        QByteArray more;
        for (int i = 1; i <= 18; ++i) more += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Road Person " + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
        for (const char* name : {"Ingrid Vang", "Tor Lie", "Henrik Dahl", "Lucia Marchetti"})
            more += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + QByteArray(name) + "\r\nNOTE:again\r\nEND:VCARD\r\n";
        more += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut Off\r\n";
        const QString second = root.filePath(QStringLiteral("more.vcf"));
        QFile out(second);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(more);
        out.close();
        // Its progress shows from the first card on.
        dynamic_cast<TFormFactory*>(shown->FormFactory())->SetImportProgressDelay(0);
        progressSeen = false;
        prompter.OverProgress.clear();
        ImportThroughTheWindow(second);
        counted = prompter.Messages;
    };
    EXPECT_EQ(Run(), 0);

    // The first release's map: untouched it was the shipped one's by the
    // time the import read it; edited it stayed as the user left it.
    const QByteArray shippedMap = ReadRoadFile(QStringLiteral(VELMORA_DATASET_DIR "/templates/ImportVCard.xml"));
    EXPECT_EQ(mapAtStart, MapKind() == TRoadMap::FirstReleaseEdited ? workMap : shippedMap);

    ASSERT_EQ(stored.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (MapKind() == TRoadMap::FirstReleaseEdited) EXPECT_EQ(ValuesOf(stored.value(it.key())), ValuesOf(it.value()));
        else EXPECT_EQ(stored.value(it.key()).toStdString(), it.value().toStdString());
    }
    const QString said =
        "12 record(s) added; Repeated sections and fields were merged (0 section(s), 4 field(s)) in these contacts: " +
        QString::fromUtf8("Sofía Ibáñez") +
        ". Contacts without a name were added under a name made from what they hold: No name 2 (number 2 in the file). 10 value(s) without a place of their own were kept in section \"More\". Left out as the writing programs' own "
        "bookkeeping: CLASS, CLIENTPIDMAP, PRODID, REV, UID, X-ABADR, X-ABUID, X-ETAG, X-ID, "
        "X-KADDRESSBOOK-CRYPTOENCRYPTPREF, X-KADDRESSBOOK-CRYPTOPROTOPREF, X-KADDRESSBOOK-CRYPTOSIGNPREF, "
        "X-MS-OL-DEFAULT-POSTAL-ADDRESS, X-MS-OL-DESIGN, X-SHARED-PHOTO-DISPLAY-PREF.";
    ASSERT_EQ(summary.size(), 2) << summary.join(u'\n').toStdString();
    EXPECT_EQ(summary[0].toStdString(), said.toStdString());
    // The problem after it names its card and line.
    EXPECT_TRUE(summary[1].startsWith(QStringLiteral("everyone.vcf: card 11 (line 179): line 183 holds bytes that are not UTF-8")))
        << summary[1].toStdString();

    if (MapKind() != TRoadMap::Shipped) return;
    // 23 cards: 18 added, 4 skipped, 1 refused, and the one refused named.
    EXPECT_EQ(questions, 4);
    EXPECT_EQ(counted, (QStringList{QStringLiteral("18 record(s) added;4 record(s) skipped; 1 card refused;"),
                                    QStringLiteral("more.vcf: card 23 (line 93): the card has no END:VCARD; it was left out; ")}))
        << counted.join(u'\n').toStdString();
    // The progress window showed, and had gone with the import by the time
    // the summary and the problems were shown.
    EXPECT_TRUE(progressSeen);
    EXPECT_EQ(prompter.OverProgress, QStringList()) << prompter.OverProgress.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EditionsAndMaps, VCardImportRoad,
                         ::testing::Combine(::testing::Values(TRoadEdition::Current, TRoadEdition::Legacy),
                                            ::testing::Values(TRoadMap::Shipped, TRoadMap::FirstRelease,
                                                              TRoadMap::FirstReleaseEdited)),
                         RoadCaseName);

}  // namespace
