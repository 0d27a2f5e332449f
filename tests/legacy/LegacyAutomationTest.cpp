// The current edition's automation object over a book of the legacy layout
// through the legacy data module's cursor: the cursor, the name lookups and
// the change log's writes, with 32-bit ids refused beyond their range.

#include "LegacyTestBook.h"

#include "automation/ComChangeLogXml.h"
#include "automation/ComVuvevuZadudiri.h"

namespace {

class LegacyAutomationTest : public LegacyBookTest {
protected:
    TVuvevuZadudiri Object() {
        return TVuvevuZadudiri([this] { return &dm->Cursor(); }, [this] { return &dm->ChangeLog(); },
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

TEST_F(LegacyAutomationTest, AnIdBeyondThirtyTwoBitsIsRefused) {
    TVuvevuZadudiri object = Object();
    const QString tooBig = QString::number(qint64(1) << 32);
    try {
        object.GetContactName(tooBig);
        ADD_FAILURE() << "an id beyond 32 bits was looked up";
    } catch (const EAppError& e) {
        EXPECT_TRUE(e.Message().contains(tooBig + u"' is not a valid id"_qs)) << e.Message().toStdString();
    }
}

TEST_F(LegacyAutomationTest, TheChangeLogListsTheLegacyBooksChangesSinceTheAnchor) {
    const legacy::TLegacyId ann = AddPerson(u"Ann Lee"_qs);
    const legacy::TLegacyId carl = AddPerson(u"Carl Berg"_qs);
    // Both stored long before the anchor.
    dm->ExecSql("alter trigger People_BU inactive");
    dm->ExecSql("update People set CreateDate='2020-01-01 00:00:00', DateModified='2020-01-01 00:00:00'");
    dm->ExecSql("alter trigger People_BU active");
    const QDateTime anchor(QDate(2024, 1, 1), QTime(0, 0));

    TVuvevuZadudiri object = Object();
    const qint64 bob = object.CreateContact(u"Bob Stone"_qs);
    ASSERT_GT(bob, 0);
    ASSERT_TRUE(object.FindName(u"Ann Lee"_qs));
    object.SetField(u"Home\\Phone"_qs, u"555"_qs);
    dm->SetEnableSyncLog(true);
    ASSERT_TRUE(dm->DeleteContact(carl));

    const TChangeLog log = ReadChangeLogText(object.GetChangeLogXML(anchor));
    QStringList lists;
    for (const TChangeLogList& list : log.Lists) {
        QStringList entries;
        for (const TChangeLogEntry& entry : list.Entries) {
            QString text = entry.IdText;
            for (const TChangeLogField& field : entry.Fields)
                if (!field.Section.isEmpty()) text += u' ' + field.Section + u'/' + field.Name + u'=' + field.Value;
            entries << text;
        }
        lists << QString::number(int(list.Kind)) + u':' + entries.join(u',');
    }
    EXPECT_EQ(lists, (QStringList{QString::number(int(TChangeLogList::TKind::Delete)) + u':' + QString::number(carl),
                                  QString::number(int(TChangeLogList::TKind::New)) + u':' + QString::number(bob),
                                  QString::number(int(TChangeLogList::TKind::Update)) + u':' + QString::number(ann) +
                                      u" Home/Phone=555"_qs}));
}

}  // namespace
