// Cards of phones and desktop programs in the code pages and forms they
// write, each file through Tools > Import..., the vCard tab and its file
// dialog, in each edition started through its real start-up: Shift_JIS
// names whose characters end in the byte of "\", Greek and Cyrillic cards
// that name their code page on one line only, a Ukrainian full name with a
// byte its page does not define, photos in Base64 without ENCODING and with
// a bare B, a data: URL with an escaped comma, UTF-16 without a byte order
// mark in either order. The book holds what each fixture's .book says, the
// summary says word for word what it says, and each picture in the files
// folder is the picture of the card, byte for byte.

#include "ImportRoad.h"

#include <QDirIterator>

namespace vcard_code_page_road {

const char* const kCodePageFixtures[] = {"phone-sjis-21.vcf",         "phone-greek-cyrillic-21.vcf", "phone-ukrainian-21.vcf",
                                 "phone-photo-noencoding-30.vcf", "phone-photo-b-21.vcf",     "desktop-datauri-40.vcf",
                                 "desktop-utf16le-30.vcf",    "desktop-utf16be-30.vcf"};

// The messages a .book says were shown, the empty one (no problem) left out.
QStringList SaidIn(const QString& book) {
    QStringList said;
    for (const QString& line : book.split(u'\n'))
        if (line.startsWith(QLatin1String("said: ")) && line.size() > 6) said << line.mid(6);
    return said;
}

using VCardCodePageRoad = TImportRoad;

TEST_P(VCardCodePageRoad, CardsOfEveryCodePageAndTheirPicturesReachTheBookAsWritten) {
    QMap<QString, QString> expected;
    QMap<QString, QStringList> expectedSaid, said;
    for (const char* fixture : kCodePageFixtures) {
        const QString book = QString::fromUtf8(ReadRoadFile(TestDataPath(QStringLiteral("vcard/%1.book").arg(QLatin1String(fixture)))));
        ASSERT_FALSE(book.isEmpty()) << fixture;
        const QMap<QString, QString> contacts = ContactsOfDump(book);
        for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) expected.insert(it.key(), it.value());
        expectedSaid.insert(QLatin1String(fixture), SaidIn(book));
    }
    QMap<QString, QString> stored;
    QString files;
    whileRunning = [&] {
        for (const char* fixture : kCodePageFixtures) {
            ImportThroughTheWindow(TestDataPath(QStringLiteral("vcard/") + QLatin1String(fixture)));
            said.insert(QLatin1String(fixture), prompter.Messages);
        }
        files = StationSettings->GetFilesFolder();
        stored = BookContacts(Exports(), Book(), files);
    };
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(stored.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(stored.value(it.key()).toStdString(), it.value().toStdString());
    }
    for (const char* fixture : kCodePageFixtures) {
        SCOPED_TRACE(fixture);
        EXPECT_EQ(said.value(QLatin1String(fixture)).join(u'\n').toStdString(),
                  expectedSaid.value(QLatin1String(fixture)).join(u'\n').toStdString());
    }
    // The pictures of the cards are in the files folder as they were written:
    // the photo of two cards, the logo of two.
    QMap<QByteArray, int> pictures;
    for (const char* picture : {"face.jpg", "logo.png"}) pictures.insert(ReadRoadFile(TestDataPath(QStringLiteral("vcard/") + QLatin1String(picture))), 0);
    for (QDirIterator it(files, QDir::Files); it.hasNext();) {
        const QByteArray bytes = ReadRoadFile(it.next());
        if (pictures.contains(bytes)) ++pictures[bytes];
    }
    EXPECT_EQ(pictures.values(), (QList<int>{2, 2}));
}

INSTANTIATE_TEST_SUITE_P(Editions, VCardCodePageRoad,
                         ::testing::Combine(::testing::Values(TRoadEdition::Current, TRoadEdition::Legacy),
                                            ::testing::Values(TRoadMap::Shipped)),
                         RoadCaseName);

}  // namespace vcard_code_page_road
