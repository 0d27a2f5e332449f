// Several users on one book: 4 clients saving contacts and 4 reading them,
// each on a connection of its own, for a bounded time, on a Firebird server
// beside the same work on the embedded engine (the floor). A save is what
// the editor does: a new person with two sections and three fields, or an
// edit of one of a few shared contacts behind the check that nobody changed
// it since it was read (a conflict is counted and given up, as the user is
// told). A read takes a contact whole in one transaction and checks it.
// After each run every committed save is checked with SQL: none lost, none
// half written.
//   velmora_bench_serverload [ROUNDS] [SECONDS]
// The server is the one the VELMORA_TEST_FB_* variables name, or else one of
// the run's own, started with tools/fb-private-server.sh.
#include "data/DmG.h"
#include "db/ContactVersion.h"
#include "db/DatabaseErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kWriters = 4;
constexpr int kReaders = 4;
constexpr int kShared = 40;   // contacts every writer may edit

struct TBook {
    QString Database;   // as the connection is given it
    QString User;
    QString Password;
};

std::unique_ptr<TGDm> Open(const TBook& book) {
    auto dm = std::make_unique<TGDm>();
    dm->SetUser(book.User);
    dm->SetPassword(book.Password);
    dm->SetDatabase(book.Database);
    dm->OpenConnection();
    return dm;
}

struct TCounts {
    std::atomic<long> Saved{0};      // committed saves
    std::atomic<long> Conflicts{0};  // edits refused: another user changed the contact
    std::atomic<long> Errors{0};     // any other failure
    std::atomic<long> Reads{0};
    std::atomic<long> Torn{0};       // reads that found a contact half written
    std::mutex Lock;
    std::vector<qint64> NewIds;      // persons whose save was committed
    QString FirstError;
};

void NoteError(TCounts& counts, const QString& text) {
    ++counts.Errors;
    std::lock_guard<std::mutex> lock(counts.Lock);
    if (counts.FirstError.isEmpty()) counts.FirstError = text;
}

// A shared contact: its title and its phone carry the same edit number,
// written in one save; a read that sees them differ saw half a save.
void MakeSharedContacts(const TBook& book, std::vector<qint64>& ids, std::vector<qint64>& phones) {
    auto dm = Open(book);
    TTransactionGuard t(*dm);
    for (int i = 0; i < kShared; ++i) {
        const TContactId id = dm->Writes().InsertPerson(QStringLiteral("Shared Contact %1").arg(i), QStringLiteral("Contact %1").arg(i),
                                               QStringLiteral("Shared"), QString(), QStringLiteral("S"), QStringLiteral("0"),
                                               QString());
        const TSectionId home = dm->Writes().InsertSection(QStringLiteral("Home"), QString(), 1, id);
        phones.push_back(dm->Writes().InsertField(QStringLiteral("Phone"), QStringLiteral("0"), 0, home, id).Value);
        ids.push_back(id.Value);
    }
    t.Commit();
}

void Writer(const TBook& book, int client, const std::vector<qint64>& shared, const std::vector<qint64>& phones,
            const std::atomic<bool>& stop, TCounts& counts) {
    try {
        auto dm = Open(book);
        std::mt19937 random(1000 + client);
        long n = 0;
        while (!stop) {
            ++n;
            if (random() % 2) {
                const QString name = QStringLiteral("Load Person %1-%2").arg(client).arg(n);
                try {
                    TTransactionGuard t(*dm);
                    const TContactId id = dm->Writes().InsertPerson(name, QStringLiteral("Person %1-%2").arg(client).arg(n),
                                                           QStringLiteral("Load"), QString(), QStringLiteral("L"),
                                                           QString(), QStringLiteral("saved by a benchmark client"));
                    const TSectionId home = dm->Writes().InsertSection(QStringLiteral("Home"), QString(), 1, id);
                    const TSectionId work = dm->Writes().InsertSection(QStringLiteral("Work"), QString(), 2, id);
                    dm->Writes().InsertField(QStringLiteral("Phone"), QStringLiteral("555 %1").arg(n), 0, home, id);
                    dm->Writes().InsertField(QStringLiteral("Email"), name.toLower().replace(u' ', u'.') + QStringLiteral("@example.org"), 1, home, id);
                    dm->Writes().InsertField(QStringLiteral("Phone"), QStringLiteral("556 %1").arg(n), 0, work, id);
                    t.Commit();
                    ++counts.Saved;
                    std::lock_guard<std::mutex> lock(counts.Lock);
                    counts.NewIds.push_back(id.Value);
                } catch (const Exception& e) {
                    NoteError(counts, ExceptionReport(e));
                }
                continue;
            }
            // An edit: the contact is read, then saved behind the check.
            const int which = int(random() % shared.size());
            const TContactVersion loaded = ReadContactVersion(*dm, shared[which]);
            const QString edit = QStringLiteral("%1.%2").arg(client).arg(n);
            try {
                TTransactionGuard t(*dm);
                LockUnchangedContact(*dm, shared[which], loaded);
                dm->ExecSql(QStringLiteral("update People set Title = ? where Id = ?"), {edit, shared[which]});
                dm->ExecSql(QStringLiteral("update SectionFields set FieldValue = ? where Id = ?"), {edit, phones[which]});
                t.Commit();
                ++counts.Saved;
            } catch (const Exception& e) {
                if (ErrorIsUpdateConflict(e)) ++counts.Conflicts;
                else NoteError(counts, ExceptionReport(e));
            }
        }
        dm->Disconnect();
    } catch (const Exception& e) {
        NoteError(counts, ExceptionReport(e));
    }
}

void Reader(const TBook& book, int client, const std::vector<qint64>& shared, const std::atomic<bool>& stop,
            TCounts& counts) {
    try {
        auto dm = Open(book);
        std::mt19937 random(2000 + client);
        while (!stop) {
            // One snapshot for the whole contact, as one read of the editor sees it.
            qint64 id = shared[random() % shared.size()];
            if (random() % 2) {
                std::lock_guard<std::mutex> lock(counts.Lock);
                if (!counts.NewIds.empty()) id = counts.NewIds[random() % counts.NewIds.size()];
            }
            try {
                TTransactionGuard t(*dm);
                const auto person = dm->OpenQuery(QStringLiteral("select FullName, Title from People where Id = ?"), {id});
                const auto fields = dm->OpenQuery(
                    QStringLiteral("select s.Name, f.FieldName, f.FieldValue from Sections s join SectionFields f on "
                                   "f.SectionId = s.Id where s.ContactId = ? order by s.OrderNo, f.OrderNo"),
                    {id});
                t.Commit();
                ++counts.Reads;
                const QString name = person->FieldByName(QStringLiteral("FullName")).AsString();
                const bool whole = name.startsWith(QLatin1String("Shared"))
                                       ? fields->RecordCount() == 1 &&
                                             fields->FieldByName(QStringLiteral("FieldValue")).AsString() ==
                                                 person->FieldByName(QStringLiteral("Title")).AsString()
                                       : fields->RecordCount() == 3;
                if (!whole) ++counts.Torn;
            } catch (const Exception& e) {
                NoteError(counts, ExceptionReport(e));
            }
        }
        dm->Disconnect();
    } catch (const Exception& e) {
        NoteError(counts, ExceptionReport(e));
    }
}

struct TRun {
    double Seconds = 0;
    long Saved = 0, Conflicts = 0, Errors = 0, Reads = 0, Torn = 0;
    long Lost = 0, HalfWritten = 0, Strays = 0;
    QString FirstError;
    double WritesPerSecond() const { return Saved / Seconds; }
};

// After the run, with SQL: every committed new person is there with its two
// sections and three fields, nothing else of the run is, and every shared
// contact's title and phone carry one edit.
void Verify(const TBook& book, TCounts& counts, TRun& run) {
    auto dm = Open(book);
    const auto q = dm->OpenQuery(QStringLiteral(
        "select p.Id, (select count(*) from Sections s where s.ContactId = p.Id), "
        "(select count(*) from SectionFields f where f.ContactId = p.Id) from People p "
        "where p.FullName starting with 'Load Person '"));
    QHash<qint64, QPair<int, int>> found;
    for (q->First(); !q->Eof(); q->Next()) found.insert(q->Fields(0).AsLargeInt(), {q->Fields(1).AsInteger(), q->Fields(2).AsInteger()});
    for (const qint64 id : counts.NewIds) {
        const auto it = found.constFind(id);
        if (it == found.constEnd()) ++run.Lost;
        else if (it->first != 2 || it->second != 3) ++run.HalfWritten;
    }
    run.Strays = long(found.size()) - long(counts.NewIds.size()) + run.Lost;
    const auto shared = dm->OpenQuery(QStringLiteral(
        "select p.Title, f.FieldValue from People p join SectionFields f on f.ContactId = p.Id "
        "where p.FullName starting with 'Shared Contact '"));
    for (shared->First(); !shared->Eof(); shared->Next())
        if (shared->Fields(0).AsString() != shared->Fields(1).AsString()) ++run.HalfWritten;
    if (shared->RecordCount() != kShared) run.Lost += kShared - shared->RecordCount();
    dm->Disconnect();
}

TRun RunClients(const TBook& book, double seconds) {
    std::vector<qint64> shared, phones;
    MakeSharedContacts(book, shared, phones);
    TCounts counts;
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kWriters; ++i)
        clients.emplace_back(Writer, std::cref(book), i, std::cref(shared), std::cref(phones), std::cref(stop), std::ref(counts));
    for (int i = 0; i < kReaders; ++i)
        clients.emplace_back(Reader, std::cref(book), i, std::cref(shared), std::cref(stop), std::ref(counts));
    std::this_thread::sleep_for(std::chrono::milliseconds(int(seconds * 1000)));
    stop = true;
    for (std::thread& t : clients) t.join();
    TRun run;
    run.Seconds = timer.elapsed() / 1000.0;
    run.Saved = counts.Saved;
    run.Conflicts = counts.Conflicts;
    run.Errors = counts.Errors;
    run.Reads = counts.Reads;
    run.Torn = counts.Torn;
    run.FirstError = counts.FirstError;
    Verify(book, counts, run);
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The server of the VELMORA_TEST_FB_* variables, or one started for this run:
// a shell that sources tools/fb-private-server.sh starts it, waits for a line
// on its input and then stops it, so the server ends as its child.
struct TServer {
    QString HostName, Password, DataFolder;
    QString OwnFolder;   // set when this run started it
    QProcess Shell;
    bool Start() {
        if (!qEnvironmentVariableIsEmpty("VELMORA_TEST_FB_PORT")) {
            HostName = qEnvironmentVariable("VELMORA_TEST_FB_HOST") + u'/' + qEnvironmentVariable("VELMORA_TEST_FB_PORT");
            Password = qEnvironmentVariable("VELMORA_TEST_FB_PASSWORD");
            DataFolder = qEnvironmentVariable("VELMORA_TEST_FB_DATA");
            return true;
        }
        OwnFolder = QDir::tempPath() + QStringLiteral("/velmora-bench-server-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(OwnFolder);
        Shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Shell.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("source \"$1\" && fb_server_start \"$2\" && cat \"$2/env\" && echo started && read -r _; "
                                    "fb_server_stop \"$2\""),
                     QStringLiteral("bash"), QStringLiteral(VELMORA_SOURCE_DIR "/tools/fb-private-server.sh"), OwnFolder});
        QString line;
        while (Shell.waitForReadyRead(60000) || Shell.canReadLine()) {
            while (Shell.canReadLine()) {
                const QString text = QString::fromUtf8(Shell.readLine()).trimmed().remove(QStringLiteral("export "));
                const QString value = text.section(u'=', 1);
                if (text == QLatin1String("started")) return !HostName.isEmpty();
                if (text.startsWith(QLatin1String("VELMORA_TEST_FB_PORT="))) HostName = QStringLiteral("127.0.0.1/") + value;
                else if (text.startsWith(QLatin1String("VELMORA_TEST_FB_PASSWORD="))) Password = value;
                else if (text.startsWith(QLatin1String("VELMORA_TEST_FB_DATA="))) DataFolder = value;
            }
            if (Shell.state() == QProcess::NotRunning) break;
        }
        std::fprintf(stderr, "the private server did not start\n");
        return false;
    }
    ~TServer() {
        if (OwnFolder.isEmpty()) return;
        Shell.write("\n");
        Shell.closeWriteChannel();
        if (!Shell.waitForFinished(30000)) Shell.kill();
        QDir(OwnFolder).removeRecursively();
    }
};

void Print(const char* engine, const TRun& r) {
    std::printf("%-8s %6.0f saves/s  %6.0f reads/s  conflicts %ld  errors %ld  torn reads %ld  lost %ld  half-written %ld  "
                "strays %ld\n",
                engine, r.WritesPerSecond(), r.Reads / r.Seconds, r.Conflicts, r.Errors, r.Torn, r.Lost, r.HalfWritten,
                r.Strays);
    if (!r.FirstError.isEmpty()) std::printf("         first error: %s\n", r.FirstError.left(300).toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double seconds = argc > 2 ? std::max(0.5, std::atof(argv[2])) : 3.0;
    TServer server;
    if (!server.Start()) return 1;
    QTemporaryDir local;
    std::vector<double> ratios;
    long damaged = 0;
    std::printf("%d writing and %d reading clients, %.1f s a run\n", kWriters, kReaders, seconds);
    for (int round = 1; round <= rounds; ++round) {
        const QString file = QStringLiteral("load-%1.fdb").arg(round);
        const QString embeddedPath = local.path() + u'/' + file;
        const QString serverPath = server.DataFolder + QStringLiteral("/bench-%1-").arg(QCoreApplication::applicationPid()) + file;
        for (const QString& path : {embeddedPath, serverPath}) {
            QFile::remove(path);
            if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path)) throw std::runtime_error("cannot copy the empty book");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        const TRun embedded = RunClients({embeddedPath, QStringLiteral("SYSDBA"), QString()}, seconds);
        const TRun onServer = RunClients({server.HostName + u':' + serverPath, QStringLiteral("SYSDBA"), server.Password}, seconds);
        std::printf("round %d\n", round);
        Print("embedded", embedded);
        Print("server", onServer);
        ratios.push_back(onServer.WritesPerSecond() / embedded.WritesPerSecond());
        for (const TRun* r : {&embedded, &onServer}) damaged += r->Lost + r->HalfWritten + r->Strays + r->Torn + r->Errors;
        QFile::remove(serverPath);
        QFile::remove(embeddedPath);
    }
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("ratio server_writes_vs_embedded = %.3f (range %.3f to %.3f over %d rounds)\n", Median(ratios), *low,
                *high, rounds);
    std::printf("lost, half-written or stray contacts, torn reads and errors: %ld (target 0)\n", damaged);
    return damaged == 0 ? 0 : 3;
}
