// An LDIF file of a mail program and a phone, through Tools > Import..., the
// Netscape/Mozilla/Thunderbird tab and its file dialog, in each edition
// started through its real start-up: every value of the file is in the book
// as the fixture's .book says (a list's own values in a company of its name,
// a labeled URI under its label, what no field reads in "More"), and the
// summary names the rest word for word.

#include "ImportRoad.h"

namespace {

using LdifImportRoad = TImportRoad;

TEST_P(LdifImportRoad, EveryValueOfAMailProgramsAndAPhonesEntriesIsInTheBook) {
    const QString fixture = TestDataPath(QStringLiteral("ldif/thunderbird-lists-phone.ldif"));
    const QString golden = QString::fromUtf8(ReadRoadFile(fixture + QStringLiteral(".book")));
    QMap<QString, QString> stored;
    QStringList summary;
    whileRunning = [&] {
        ImportThroughTheWindow(fixture, QStringLiteral("TabMozilla"));
        summary = prompter.Messages;
        stored = BookContacts(Exports(), Book(), StationSettings->GetFilesFolder());
    };
    EXPECT_EQ(Run(), 0);
    const QMap<QString, QString> expected = ContactsOfDump(golden);
    ASSERT_EQ(stored.keys(), expected.keys()) << summary.join(u'\n').toStdString();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(stored.value(it.key()).toStdString(), it.value().toStdString());
    }
    const QString said = golden.section(QStringLiteral("said: "), 1, 1).trimmed();
    EXPECT_EQ(summary, QStringList{said}) << summary.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Editions, LdifImportRoad,
                         ::testing::Combine(::testing::Values(TRoadEdition::Current, TRoadEdition::Legacy),
                                            ::testing::Values(TRoadMap::Shipped)),
                         RoadCaseName);

}  // namespace
