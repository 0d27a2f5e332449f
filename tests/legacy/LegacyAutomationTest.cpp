// The current edition's automation object over a book of the legacy layout
// through the legacy data module's cursor: the cursor, the name lookups and
// the change log's writes, with 32-bit ids refused beyond their range.

#include "LegacyTestBook.h"

#include "ComVuvevuZadudiri.h"

namespace {

class LegacyAutomationTest : public LegacyBookTest {
protected:
    TVuvevuZadudiri Object() {
        return TVuvevuZadudiri([this] { return &dm->Cursor(); }, [] { return nullptr; },
                               [this] { return &dm->SyncWrites(); }, [] { return nullptr; });
    }
};

TEST_F(LegacyAutomationTest, TheCursorWalksTheLegacyBook) {
    const legacy::TLegacyId zoe = AddPerson(u"Zoe Park"_qs);
    const legacy::TLegacyId ann = AddPerson(u"Ann Lee"_qs);
    TVuvevuZadudiri object = Object();

    EXPECT_EQ(object.GetPeopleCount(), 2);
    EXPECT_EQ(object.GetIds(), QString::number(ann) + u',' + QString::number(zoe));
    EXPECT_EQ(object.GetContactID(1), zoe);
    object.LocatePeople(1);
    EXPECT_EQ(object.GetName(), u"Zoe Park"_qs);

    const qint64 created = object.CreateContact(u"Max Frei"_qs);
    EXPECT_GT(created, 0);
    EXPECT_EQ(object.GetContactID(0), created);
    EXPECT_EQ(object.CreateContact(u"Max Frei"_qs), -2) << "the name is taken";
    EXPECT_TRUE(object.FindName(u"Ann Lee"_qs));
    EXPECT_EQ(object.GetContactName(QString::number(ann)), u"Ann Lee"_qs);
    object.SetField(u"Home\\Phone"_qs, u"555"_qs);
    EXPECT_EQ(object.GetField(u"Home\\Phone"_qs), u"555"_qs);
    EXPECT_EQ(object.GetExistingSectionNames().trimmed(), u"Home"_qs);
}

TEST_F(LegacyAutomationTest, IdsBeyondThirtyTwoBitsAndTheMissingOperationsAreRefused) {
    TVuvevuZadudiri object = Object();
    const QString tooBig = QString::number(qint64(1) << 32);
    try {
        object.GetContactName(tooBig);
        ADD_FAILURE() << "an id beyond 32 bits was looked up";
    } catch (const EAppError& e) {
        EXPECT_TRUE(e.Message().contains(u"32-bit"_qs)) << e.Message().toStdString();
    }
    EXPECT_THROW(object.GetChangeLogXML(QDateTime::currentDateTime()), EAppError) << "no change log reads yet";
}

}  // namespace
