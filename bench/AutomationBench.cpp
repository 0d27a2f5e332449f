// The automation object's costs on a book of 10,000 persons, each beside a
// floor measured in the same run:
// - one call through the bus, made as a client program makes it (an
//   asynchronous call answered while a local event loop runs): Test, which
//   does nothing, and GetPeopleCount, which counts the persons (the cursor
//   reads their ids when it is first used), beside a bare QtDBus echo call (a
//   trivial object exported on the same connection as the automation object
//   and called the same way); for the count the floor is the echo call plus
//   a bare count(*) of the persons in this process; and the count followed
//   by LocatePeople(0) and GetName, whose first use of the cursor reads the
//   persons' ids in the order of their upper-cased names, beside three echo
//   calls and the three statements bare (and, as a figure, the same ids
//   sorted, as a book without the index of the upper-cased names gives them);
// - GetChangeLogXML over the 10,000 contacts, all changed after the anchor
//   (and, beside it, all new: the anchor 0; and, as a figure alone, all
//   changed with a lost field each), beside the bare statements that
//   read the same rows, fetched whole on the data module's connection: the
//   People rows (the six properties, id and company flag) and every field
//   with its section name, in contact order.
// The server is the program's own (TComServer serving TVuvevuZadudiriBus) on
// a dbus-daemon the benchmark starts for itself; the server and the client
// connections both live on the main thread.
//   velmora_bench_automation [ROUNDS]
#include "BenchBook.h"
#include "automation/ComChangeLogReader.h"
#include "automation/ComServer.h"
#include "automation/ComSyncFacade.h"
#include "automation/ComVuvevuZadudiri.h"
#include "PrivateBus.h"
#include "base/Clock.h"
#include "data/DmG.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kContacts = 10000;
const QString kEchoPath = QStringLiteral("/Echo");
const QString kEchoInterface = QStringLiteral("org.velmora.Echo");

// The bare object: no admission, no data module.
class TEcho : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmora.Echo")
public slots:
    int Echo(int value) { return value; }
};

// Every person gets a Personal section (Email, Mobile) and a Home section
// (Street, City, Zip), written by the data module as the editor writes them.
void AddSections(TGDm& dm) {
    dm.Writes().RunInTransaction([&] {
        for (qint64 id = 1; id <= kContacts; ++id) {
            const TContactId contact(id);
            const TSectionId personal = dm.Writes().InsertSection(QStringLiteral("Personal"), QString(), 1, contact);
            dm.Writes().InsertField(QStringLiteral("Email"), QStringLiteral("person%1@example.org").arg(id), 1, personal, contact);
            dm.Writes().InsertField(QStringLiteral("Mobile"), QStringLiteral("+1 555 %1").arg(id, 6, 10, QChar(u'0')), 2, personal,
                           contact);
            const TSectionId home = dm.Writes().InsertSection(QStringLiteral("Home"), QString(), 2, contact);
            dm.Writes().InsertField(QStringLiteral("Street"), QStringLiteral("%1 Main Street").arg(id), 1, home, contact);
            dm.Writes().InsertField(QStringLiteral("City"), QStringLiteral("Springfield"), 2, home, contact);
            dm.Writes().InsertField(QStringLiteral("Zip"), QString::number(10000 + id % 90000), 3, home, contact);
        }
    });
}

// The reply of one call, waited for with a local event loop running, so that
// the server on this thread answers it.
QDBusMessage Await(const QDBusConnection& client, const QDBusMessage& call) {
    QDBusPendingCall pending = client.asyncCall(call, 120000);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (pending.isError()) throw std::runtime_error(pending.error().message().toStdString());
    return pending.reply();
}

double Seconds(const std::function<void()>& fn) {
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e9;
}

// One call of the automation object.
QDBusMessage CallAutomation(const QDBusConnection& client, const QString& method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(kAutomationService, kAutomationObjectPath, kAutomationInterface,
                                                       method);
    call.setArguments(args);
    return Await(client, call);
}

// Microseconds per call, over Calls calls after one that is not counted.
double MicrosPerCall(const QDBusConnection& client, const QString& path, const QString& interface,
                     const QString& method, const QVariantList& args, int calls) {
    QDBusMessage call = QDBusMessage::createMethodCall(kAutomationService, path, interface, method);
    call.setArguments(args);
    Await(client, call);
    return Seconds([&] {
               for (int i = 0; i < calls; ++i) Await(client, call);
           }) *
           1e6 / calls;
}

// The rows of the statement, fetched whole on the data module's connection
// (the one the change reader reads through); the number of rows. Every
// value is looked at.
int FetchWhole(TGDm& dm, const QString& sql, const SqlParams& params, qint64& checksum) {
    const auto q = dm.OpenQuery(sql, params);
    for (const QVector<QVariant>& row : q->Rows())
        for (const QVariant& value : row) checksum += value.toString().size();
    return q->RecordCount();
}

// The floor of a change log: the contacts' rows chosen by peopleWhere and
// all fields with their section names, in contact order.
void BareChangeLogReads(TGDm& dm, const QString& peopleWhere, const SqlParams& params) {
    qint64 checksum = 0;
    const int people = FetchWhole(
        dm, QStringLiteral("select Id, IsCompany, FullName, Surname, GivenName, MidName, Title, Notes from People where ") +
                peopleWhere + QStringLiteral(" order by Id"),
        params, checksum);
    FetchWhole(dm,
               QStringLiteral("select Sections.ContactId, Sections.Name, SectionFields.FieldName, SectionFields.FieldValue "
                              "from SectionFields join Sections on Sections.Id = SectionFields.SectionId "
                              "order by Sections.ContactId, Sections.OrderNo, SectionFields.OrderNo"),
               {}, checksum);
    if (people != kContacts || checksum == 0) throw std::runtime_error("the bare reads miss rows");
}

void CheckLog(const QString& xml, const char* list, int entries = kContacts) {
    if (xml.count(QStringLiteral("<C ID=")) != entries || !xml.contains(QLatin1String(list)))
        throw std::runtime_error("the change log misses contacts");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    try {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.fdb"));
        if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path)) throw std::runtime_error("cannot copy the empty book");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        FillBenchBook(path, kContacts);

        TGDm dm;
        GDm = &dm;
        dm.SetDatabase(path);
        if (!dm.Connect()) throw std::runtime_error("cannot connect");
        AddSections(dm);
        // The anchor: a whole second after every contact and field was
        // written; then every contact's row changes.
        const QDateTime anchor = WholeSeconds(QDateTime::currentDateTime()).addSecs(1);
        while (QDateTime::currentDateTime() <= anchor.addMSecs(50)) QThread::msleep(20);
        dm.Writes().RunInTransaction([&] { dm.ExecScript(QStringLiteral("update People set Notes = 'Changed in the bench'")); });

        // The program's server on a bus of the benchmark's own.
        QDir().mkpath(dir.filePath(QStringLiteral("services")));
        TPrivateBus bus(dir.path());
        if (bus.Address().isEmpty()) throw std::runtime_error("no dbus-daemon");
        TEcho echo;
        CreateComServer(TStartMode::smStandalone);
        ComServer()->SetInteractive(false);
        ComServer()->SetConnection(bus.Connect());
        ComServer()->AddClassFactory({.Create = [&dm]() -> std::unique_ptr<QObject> {
            return std::make_unique<TVuvevuZadudiriBus>(TVuvevuZadudiri([&dm] { return &dm.Cursor(); }, [&dm] { return &dm.ChangeLog(); },
                                                                        [&dm] { return &dm.SyncWrites(); }, [] { return nullptr; }));
        }});
        InitComServer();
        if (!ComServer()->Serving()) throw std::runtime_error("the automation object is not served");
        if (!bus.Connect().registerObject(kEchoPath, kEchoInterface, &echo, QDBusConnection::ExportAllSlots))
            throw std::runtime_error("the echo object is not served");

        std::vector<double> testRatios, countRatios, firstNameRatios, changedRatios, allRatios;
        {
            const QDBusConnection client = bus.Connect(QStringLiteral("bench-client"));
            for (int r = 0; r < rounds; ++r) {
                const double echoUs = MicrosPerCall(client, kEchoPath, kEchoInterface, QStringLiteral("Echo"), {7}, 2000);
                const double testUs =
                    MicrosPerCall(client, kAutomationObjectPath, kAutomationInterface, QStringLiteral("Test"), {}, 2000);
                const double countUs = MicrosPerCall(client, kAutomationObjectPath, kAutomationInterface,
                                                     QStringLiteral("GetPeopleCount"), {}, 20);
                qint64 checksum = 0;
                const double statementUs =
                    Seconds([&] {
                        for (int i = 0; i < 20; ++i)
                            if (FetchWhole(dm, QStringLiteral("select count(*) from people where iscompany=0"), {},
                                           checksum) != 1)
                                throw std::runtime_error("the count's statement gives no row");
                    }) *
                    1e6 / 20;
                // The count, then the first person and its name, call by
                // call: the first use of the cursor after the count reads the
                // persons' ids in the order of their upper-cased names.
                double callUs[3] = {};
                for (int i = 0; i < 5; ++i) {
                    callUs[0] += Seconds([&] { CallAutomation(client, QStringLiteral("GetPeopleCount"), {}); });
                    callUs[1] += Seconds([&] { CallAutomation(client, QStringLiteral("LocatePeople"), {0}); });
                    callUs[2] += Seconds([&] { CallAutomation(client, QStringLiteral("GetName"), {}); });
                }
                for (double& us : callUs) us *= 1e6 / 5;
                const double countAndNameUs = callUs[0] + callUs[1] + callUs[2];
                // Its floor: three echo calls and the three statements bare.
                const QString ids = QStringLiteral("select ID from people where iscompany=0 Order by upper(FullName)");
                const double idsUs = Seconds([&] {
                                         for (int i = 0; i < 5; ++i)
                                             if (FetchWhole(dm, ids, {}, checksum) != kContacts)
                                                 throw std::runtime_error("the ids' statement misses persons");
                                     }) *
                                     1e6 / 5;
                const double nameUs =
                    Seconds([&] {
                        for (int i = 0; i < 20; ++i)
                            FetchWhole(dm, QStringLiteral("select FullName from people where Id=?"), {1}, checksum);
                    }) *
                    1e6 / 20;
                // The same ids sorted, as the engine gives them without the
                // index of the upper-cased names (the expression differs from
                // the index's, so that the engine cannot walk it).
                const double sortedUs =
                    Seconds([&] {
                        for (int i = 0; i < 5; ++i)
                            FetchWhole(dm,
                                       QStringLiteral(
                                           "select ID from people where iscompany=0 Order by upper(FullName || '')"),
                                       {}, checksum);
                    }) *
                    1e6 / 5;
                testRatios.push_back(testUs / echoUs);
                countRatios.push_back(countUs / (echoUs + statementUs));
                firstNameRatios.push_back(countAndNameUs / (3 * echoUs + statementUs + idsUs + nameUs));
                std::printf("round %d: echo %.1f us, Test %.1f us; GetPeopleCount %.0f us, a bare count %.0f us; the "
                            "count, LocatePeople(0) and GetName %.0f us (%.0f + %.0f + %.0f us), the ids and the name "
                            "bare %.0f + %.0f us; the ids sorted without their index %.0f us\n",
                            r + 1, echoUs, testUs, countUs, statementUs, countAndNameUs, callUs[0], callUs[1], callUs[2],
                            idsUs, nameUs, sortedUs);
            }

            const SqlParams changedParams{anchor, anchor};
            const QString changedWhere = QStringLiteral("CreateDate <= ? and DateModified > ?");
            const QDateTime allAnchor = OleDateToDateTime(0);
            for (int r = 0; r < rounds; ++r) {
                QString xml;
                const double floorChanged = Seconds([&] { BareChangeLogReads(dm, changedWhere, changedParams); });
                const double changed = Seconds([&] { xml = TSyncFacade::GetChangeLogXML(dm.ChangeLog(), anchor); });
                CheckLog(xml, "<Update>");
                QDBusMessage call = QDBusMessage::createMethodCall(kAutomationService, kAutomationObjectPath,
                                                                   kAutomationInterface, QStringLiteral("GetChangeLogXML"));
                call.setArguments({DateTimeToOleDate(anchor)});
                QString onBus;
                const double changedOnBus =
                    Seconds([&] { onBus = Await(client, call).arguments().value(0).toString(); });
                if (onBus != xml) throw std::runtime_error("the bus gave another change log");
                const double floorAll =
                    Seconds([&] { BareChangeLogReads(dm, QStringLiteral("CreateDate > ?"), {allAnchor}); });
                const double all = Seconds([&] { xml = TSyncFacade::GetChangeLogXML(dm.ChangeLog(), allAnchor); });
                CheckLog(xml, "<New>");
                changedRatios.push_back(changed / floorChanged);
                allRatios.push_back(all / floorAll);
                std::printf("round %d: changed since the anchor %.0f ms (on the bus %.0f ms, %lld characters), "
                            "bare reads %.0f ms; all (anchor 0) %.0f ms, bare reads %.0f ms\n",
                            r + 1, changed * 1e3, changedOnBus * 1e3, qlonglong(onBus.size()), floorChanged * 1e3,
                            all * 1e3, floorAll * 1e3);
            }
        }
        // Beside the ratios: every contact also lost a field after the anchor
        // (a field deletion log of 10,000 rows), so each stands twice under Update.
        dm.Writes().RunInTransaction([&] {
            for (int id = 1; id <= kContacts; ++id)
                dm.ExecSql(QStringLiteral("insert into FieldDeletionLog (ContactId, SectionName, FieldName, ChangeTime) "
                                          "values (?, 'Home', 'Fax', ?)"),
                           {id, anchor.addSecs(1)});
        });
        QString lostXml;
        const double withLost = Seconds([&] { lostXml = TSyncFacade::GetChangeLogXML(dm.ChangeLog(), anchor); });
        CheckLog(lostXml, "<Field Name=\"Fax\" Section=\"Home\"/>", 2 * kContacts);
        std::printf("changed and each with a lost field: %.0f ms\n", withLost * 1e3);
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-client"));
        ReportRatio("automation_test_call_vs_echo", testRatios, " (target <= 1.5)");
        ReportRatio("automation_count_call_vs_echo_and_count", countRatios, " (target <= 1.5)");
        ReportRatio("automation_count_then_first_name_vs_echo_and_statements", firstNameRatios, " (target <= 1.5)");
        ReportRatio("change_log_10000_changed_vs_bare_reads", changedRatios, " (target <= 2)");
        ReportRatio("change_log_10000_all_vs_bare_reads", allRatios, " (target <= 2)");

        bus.Connect().unregisterObject(kEchoPath);
        ReleaseComServer();
        dm.Disconnect();
        GDm = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

#include "AutomationBench.moc"
