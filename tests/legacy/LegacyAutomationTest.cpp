// The current edition's automation object over a book of the legacy layout
// through the legacy data module's cursor: the cursor, the name lookups and
// the change log's writes, with 32-bit ids refused beyond their range; and
// the built VelmoraV5 serving its own object on a bus, driven by gdbus.

#include "LegacyTestBook.h"
#include "Startup.h"

#include "../exchange/PrivateBus.h"
#include "automation/ComChangeLogXml.h"
#include "automation/ComServer.h"
#include "automation/ComVuvevuZadudiri.h"
#include "automation/IntfVuvevuZadudiri.h"
#include "settings/GlobalVar.h"

#include <QDBusPendingCall>

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <QTest>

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

// The main window's side, as far as the test looks at it: the editors it opens.
class TEditorHost : public IVuvevuZadudiriHost {
public:
    QStringList Opened;
    int GetSelectedPeopleCount() override { return 0; }
    int GetListedPeopleCount() override { return 0; }
    int GetSelectedCompaniesCount() override { return 0; }
    int GetListedCompaniesCount() override { return 0; }
    void ShowApplication() override {}
    void RestoreApplication() override {}
    void MinimizeApplication() override {}
    void RefreshNavigators() override {}
    void ClearPeopleEdit() override {}
    void ClearCompanyEdit() override {}
    QString GetContactsEmails(bool, const QString&) override { return {}; }
    void BeginCategories() override {}
    void EndCategories() override {}
    void DoAction(const QString&, const QString&) override {}
    bool IsShowInProgress() override { return false; }
    void SetDeferredShowIndex(int) override {}
    void SetDeferredViewId(qint64) override {}
    void ShowPerson(qint64 Id) override { Opened << QStringLiteral("person %1").arg(Id); }
    void ShowCompany(qint64 Id) override { Opened << QStringLiteral("company %1").arg(Id); }
    void QuickViewContact(qint64) override {}
    QString GetContactHtml(qint64) override { return {}; }
    void SearchContactsByDate(const QString&, const QDate&, const QDate&) override {}
    int SearchBirthdaysByPeriod(const QString&) override { return 0; }
    int SearchBirthdaysBetween(int, int, int, int) override { return 0; }
};

// The start-up's automation over an open legacy book: until a main window
// hands itself in, the window methods answer an error; after, they reach
// it. With DisableCOM it does not go on the bus.
TEST_F(LegacyAutomationTest, TheStartUpServesTheBookAndAMainWindowTakesTheWindowMethodsOver) {
    if (QStandardPaths::findExecutable(u"dbus-daemon"_qs).isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    const legacy::TLegacyId ann = AddPerson(u"Ann Lee"_qs);
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"services"_qs));
    TPrivateBus bus(folder.path());
    ASSERT_FALSE(bus.Address().isEmpty());
    TStationSettings settings;
    legacy::TLegacyBook book;
    book.Settings = &settings;
    book.Dm = std::move(dm);
    {
        legacy::TLegacyAutomation automation(book, TStartMode::smStandalone);
        automation.SetConnection(bus.Connect());
        ASSERT_TRUE(automation.Serve()) << automation.FailureText().toStdString();
        const QDBusConnection client = bus.Connect(u"legacy-client"_qs);
        const auto call = [&](const QString& method, const QVariantList& args) {
            QDBusMessage message = QDBusMessage::createMethodCall(kAutomationService, kAutomationObjectPath,
                                                                  kAutomationInterface, method);
            message.setArguments(args);
            QDBusPendingCall pending = client.asyncCall(message);
            EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 20000));
            return pending.reply();
        };
        EXPECT_EQ(call(u"GetPeopleCount"_qs, {}).arguments().value(0).toInt(), 1);
        const QDBusMessage early = call(u"ViewContact"_qs, {int(ann)});
        EXPECT_EQ(early.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(early.errorMessage(), u"The main window of the address book is not open yet."_qs);
        TEditorHost host;
        automation.SetHost([&] { return &host; });
        EXPECT_EQ(call(u"ViewContact"_qs, {int(ann)}).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(host.Opened, QStringList{QStringLiteral("person %1").arg(ann)});
        QDBusConnection::disconnectFromBus(u"legacy-client"_qs);
    }
    settings.DisableCOM = true;
    legacy::TLegacyAutomation off(book, TStartMode::smStandalone);
    off.SetConnection(bus.Connect());
    EXPECT_FALSE(off.Serve());
    EXPECT_FALSE(ComServer()->Serving());
    dm = std::move(book.Dm);
    book.Settings = nullptr;
}

#ifdef VELMORA_LEGACY_PROGRAM
// The built VelmoraV5 on a legacy book, started as a user starts it, under a
// session bus of the test's own (dbus-run-session), and gdbus, a client
// program of its own, driving it: create, find, set and read a field, read
// the change log, ask for what the legacy object has not. A second start in
// the same session hands over to the first and ends; a copy of another
// session (its own runtime folder) finds the bus name taken, says so and
// runs on without automation, one with automation off does not try; SIGTERM
// ends each with exit 0 and the first's book holds what the client wrote.
TEST(LegacyProgramBus, GdbusDrivesARunningVelmoraV5) {
    for (const char* tool : {"dbus-run-session", "dbus-daemon", "gdbus"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) GTEST_SKIP() << "no " << tool;
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkdir(u"run"_qs));
    QFile::setPermissions(home.filePath(u"run"_qs), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString book = home.filePath(u"book.fdb"_qs), other = home.filePath(u"other.fdb"_qs);
    for (const QString& path : {book, other}) {
        ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Paths reach the script as its arguments, never as script text.
    const QString script = uR"sh(v5="$1"; dir="$2"
"$v5" changedir "$dir" changedb "$3" 2>"$dir/first.err" &
pid=$!
call() { m="$1"; shift; gdbus call --session --dest org.velmora.AddressBook --object-path /VuvevuZadudiri --method "org.velmora.IVuvevuZadudiri.$m" "$@" 2>&1; }
i=0
until call Test >/dev/null; do i=$((i+1)); [ $i -gt 200 ] && break; sleep 0.1; done
echo "create=$(call CreateContact 'Ann Lee')"
echo "again=$(call CreateContact 'Ann Lee')"
echo "id=$(call GetContactID 0)"
echo "find=$(call FindName 'Ann Lee')"
echo "set=$(call SetField "'Home\\\\Phone'" "'555-1234'")"
echo "get=$(call GetField "'Home\\\\Phone'")"
echo "log=$(call GetChangeLogXML 0.0)"
echo "deleteall=$(call DeleteAllContacts)"
"$v5" changedir "$dir" changedb "$4" 2>"$dir/second.err"
echo "second=$?"
book2="$4"
other() { mkdir -p "$dir/$1/run" && chmod 700 "$dir/$1/run"
  XDG_RUNTIME_DIR="$dir/$1/run" "$v5" changedir "$dir/$1" changedb "$book2" 2>"$dir/$1.err" &
  p=$!; sleep 4; kill -TERM $p; wait $p; echo "$1=$?"; }
other taken
mkdir -p "$dir/off" && printf '[General]\nDisableCOM=1\n' > "$dir/off/main.ini"
other off
kill -TERM $pid
wait $pid
echo "first=$?"
)sh"_qs;
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_qs, home.path());
    env.insert(u"XDG_RUNTIME_DIR"_qs, home.filePath(u"run"_qs));
    env.insert(u"XDG_DATA_HOME"_qs, home.filePath(u"data"_qs));
    env.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
    run.setProcessEnvironment(env);
    run.start(u"dbus-run-session"_qs, {u"--"_qs, u"sh"_qs, u"-c"_qs, script, u"sh"_qs,
                                       QStringLiteral(VELMORA_LEGACY_PROGRAM), home.path(), book, other});
    ASSERT_TRUE(run.waitForFinished(120000));
    QMap<QString, QString> said;
    for (const QString& line : QString::fromUtf8(run.readAllStandardOutput()).split(u'\n'))
        if (line.contains(u'=')) said[line.section(u'=', 0, 0)] = line.section(u'=', 1);
    const auto errors = [&](const char* name) {
        QFile file(home.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    SCOPED_TRACE(errors("first.err").toStdString());
    EXPECT_EQ(said.value(u"create"_qs), u"(0,)"_qs);
    EXPECT_EQ(said.value(u"again"_qs), u"(1,)"_qs);
    EXPECT_EQ(said.value(u"id"_qs), u"(1,)"_qs);
    EXPECT_EQ(said.value(u"find"_qs), u"(true,)"_qs);
    EXPECT_EQ(said.value(u"set"_qs), u"()"_qs);
    EXPECT_EQ(said.value(u"get"_qs), u"('555-1234',)"_qs);
    const QString log = said.value(u"log"_qs);
    EXPECT_TRUE(log.contains(u"<SourceVersion>5.2.2</SourceVersion><Changes><New><C ID=\"1\" IsCompany=\"0\">"
                             u"<Field Name=\"FullName\" Section=\"\">Ann Lee</Field>"_qs)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"<Field Name=\"Phone\" Section=\"Home\">555-1234</Field></C></New>"_qs)) << log.toStdString();
    EXPECT_TRUE(said.value(u"deleteall"_qs).contains(u"UnknownMethod"_qs)) << said.value(u"deleteall"_qs).toStdString();
    EXPECT_EQ(said.value(u"second"_qs), u"0"_qs);
    EXPECT_TRUE(errors("second.err").contains(u"already running"_qs)) << errors("second.err").toStdString();
    EXPECT_EQ(said.value(u"taken"_qs), u"0"_qs);
    EXPECT_TRUE(errors("taken.err").contains(u"already serves automation on the session bus as org.velmora.AddressBook"_qs))
        << errors("taken.err").toStdString();
    // With automation off (DisableCOM) the program does not go on the bus.
    EXPECT_EQ(said.value(u"off"_qs), u"0"_qs);
    EXPECT_FALSE(errors("off.err").contains(u"automation"_qs)) << errors("off.err").toStdString();
    EXPECT_EQ(said.value(u"first"_qs), u"0"_qs);

    // The book, closed in order, holds what the client wrote.
    legacy::TGDm dm;
    dm.SetDatabase(book);
    dm.OpenConnection();
    dm.OpenRead(u"select count(*) from People"_qs);
    EXPECT_EQ(dm.QryRead->Fields(0).AsInteger(), 1);
    dm.OpenRead(u"select FieldValue from SectionFields where PeopleId=1 and SectionName='Home' and FieldName='Phone'"_qs);
    EXPECT_EQ(dm.QryRead->Fields(0).AsString(), u"555-1234"_qs);
    dm.Disconnect();
}
#endif

}  // namespace
