#include "db/IndexBuild.h"

#include "base/Exceptions.h"
#include "db/DataAbstract.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <ibase.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

QString StatusText(const ISC_STATUS* status) {
    QStringList lines;
    char line[1024];
    const ISC_STATUS* next = status;
    while (fb_interpret(line, sizeof line, &next) > 0) lines << QString::fromUtf8(line);
    return lines.join(QStringLiteral("; "));
}

// The status holds this error code somewhere in its chain.
bool Holds(const ISC_STATUS* status, ISC_STATUS code) {
    for (const ISC_STATUS* s = status; *s != isc_arg_end;) {
        if (s[0] == isc_arg_gds && s[1] == code) return true;
        s += (s[0] == isc_arg_cstring) ? 3 : 2;
    }
    return false;
}

QByteArray LoginBlock(const QString& user, const QString& password) {
    QByteArray dpb;
    dpb += char(isc_dpb_version1);
    const auto add = [&dpb](char item, const QByteArray& value) {
        dpb += item;
        dpb += char(value.size());
        dpb += value;
    };
    add(char(isc_dpb_user_name), user.toUtf8().left(255));
    if (!password.isEmpty()) add(char(isc_dpb_password), password.toUtf8().left(255));
    add(char(isc_dpb_lc_ctype), QByteArrayLiteral("UTF8"));
    return dpb;
}

// The engine's id of an open attachment; 0 when it cannot tell.
qint64 AttachmentIdOf(isc_db_handle& handle) {
    ISC_STATUS_ARRAY status{};
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char answer[32] = {};
    if (isc_database_info(status, &handle, sizeof items, items, sizeof answer, answer) != 0 ||
        answer[0] != isc_info_attachment_id)
        return 0;
    const short length = short(isc_vax_integer(answer + 1, 2));
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(answer + 3), length);
}

TApartOutcome RunOne(isc_db_handle& handle, const QByteArray& statement, bool readOnly) {
    ISC_STATUS_ARRAY status{};
    isc_tr_handle transaction = 0;
    // Read committed, so that a commit of another user meanwhile does not
    // stand in its way; no wait, so that an uncommitted one fails it at
    // once. A read-only one holds back nothing of others (the engine
    // counts it as committed from its start).
    static const char writeTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_nowait, isc_tpb_read_committed,
                                    isc_tpb_rec_version};
    static const char readTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_nowait, isc_tpb_read_committed,
                                   isc_tpb_rec_version};
    const char* tpb = readOnly ? readTpb : writeTpb;
    const auto tpbSize = static_cast<unsigned short>(readOnly ? sizeof readTpb : sizeof writeTpb);
    if (isc_start_transaction(status, &transaction, 1, &handle, tpbSize, tpb) == 0 &&
        isc_dsql_execute_immediate(status, &handle, &transaction, 0, statement.constData(), SQL_DIALECT_V6,
                                   nullptr) == 0 &&
        isc_commit_transaction(status, &transaction) == 0)
        return {TApartOutcome::Kind::Done, {}};
    TApartOutcome outcome;
    outcome.Message = StatusText(status);
    outcome.Result = Holds(status, isc_cancelled)       ? TApartOutcome::Kind::Stopped
                     : Holds(status, isc_lock_conflict) ? TApartOutcome::Kind::Locked
                                                        : TApartOutcome::Kind::Failed;
    if (transaction) {
        ISC_STATUS_ARRAY ignored{};
        isc_rollback_transaction(ignored, &transaction);
    }
    return outcome;
}

} // namespace

// What the calling thread and the thread of the statements share: the
// attachment's handle while it is open, for a stop to cancel what runs on it.
struct TApartRun::TShared {
    std::mutex Mutex;
    isc_db_handle Handle = 0;
    bool StopAsked = false;
    // Why the statements were stopped, for the outcome of the one under way.
    TApartOutcome::Kind StopKind = TApartOutcome::Kind::Stopped;
    std::atomic<bool> Done{false};
    std::atomic<qint64> AttachmentId{0};
    QList<TApartOutcome> Outcomes;
    std::thread Worker;

    void Stop(TApartOutcome::Kind kind) {
        const std::lock_guard lock(Mutex);
        if (StopAsked) return;
        StopAsked = true;
        StopKind = kind;
        if (!Handle) return;
        ISC_STATUS_ARRAY status{};
        fb_cancel_operation(status, &Handle, fb_cancel_raise);
    }
    bool Stopping(TApartOutcome::Kind* kind = nullptr) {
        const std::lock_guard lock(Mutex);
        if (kind) *kind = StopKind;
        return StopAsked;
    }

    void Run(const QByteArray& target, const QByteArray& login, const QList<QByteArray>& statements,
             TApartRun::TOptions options) {
        // Its name tells what the program is doing (ps -L, /proc/PID/task).
        pthread_setname_np(pthread_self(), options.ThreadName);
        if (options.Background) setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
        const auto rest = [&](TApartOutcome::Kind kind, const QString& message) {
            while (Outcomes.size() < statements.size()) Outcomes.append({kind, message});
        };
        ISC_STATUS_ARRAY status{};
        isc_db_handle handle = 0;
        if (isc_attach_database(status, static_cast<short>(target.size()), target.constData(), &handle,
                                static_cast<short>(login.size()), login.constData()) != 0)
            return rest(TApartOutcome::Kind::Failed, StatusText(status));
        AttachmentId = AttachmentIdOf(handle);
        {
            const std::lock_guard lock(Mutex);
            Handle = handle;
        }
        TApartOutcome::Kind why = TApartOutcome::Kind::Stopped;
        for (const QByteArray& statement : statements) {
            if (Stopping(&why)) break;
            Outcomes.append(RunOne(handle, statement, options.ReadOnly));
            if (Outcomes.last().Result == TApartOutcome::Kind::Stopped) {
                // The stop's reason is the statement's.
                Stopping(&why);
                Outcomes.last().Result = why;
                break;
            }
        }
        rest(why, {});
        {
            const std::lock_guard lock(Mutex);
            Handle = 0;
        }
        isc_detach_database(status, &handle);
    }
};

TApartRun::TApartRun(const TDataModAbstract& Dm, const QStringList& Statements, TOptions Options)
    : shared_(std::make_shared<TShared>()) {
    const QByteArray target = QFile::encodeName(Dm.ConnectionTarget());
    const QByteArray login = LoginBlock(Dm.LoginUser(), Dm.Password());
    QList<QByteArray> statements;
    for (const QString& statement : Statements) statements << statement.toUtf8();
    // The thread starts with the caller's signal mask (the start-up keeps
    // the termination signals from the engine's threads).
    shared_->Worker = std::thread([shared = shared_, target, login, statements, Options] {
        shared->Run(target, login, statements, Options);
        shared->Done = true;
    });
}

TApartRun::~TApartRun() {
    Stop();
    if (shared_->Worker.joinable()) shared_->Worker.join();
}

void TApartRun::Stop(TApartOutcome::Kind Why) { shared_->Stop(Why); }

bool TApartRun::Done() const { return shared_->Done.load(); }

qint64 TApartRun::AttachmentId() const { return shared_->AttachmentId.load(); }

const QList<TApartOutcome>& TApartRun::Outcomes() {
    if (shared_->Worker.joinable()) shared_->Worker.join();
    return shared_->Outcomes;
}

namespace {
// How often the connection looks for other users while statements run apart.
constexpr int kLookEveryMs = 200;
} // namespace

QList<TApartOutcome> RunApart(TDataModAbstract& Dm, const QStringList& Statements, const TApartWatch& Watch) {
    if (Statements.isEmpty()) return {};
    TApartRun run(Dm, Statements, {false, false, "index build"});
    QElapsedTimer looked;
    looked.start();
    // Whether the statements have ended; meanwhile, now and then, whether
    // another user came to the book.
    bool arrived = false;
    const auto done = [&] {
        if (run.Done()) return true;
        if (!arrived && looked.elapsed() >= kLookEveryMs) {
            looked.restart();
            const qint64 apart = run.AttachmentId();
            try {
                if (apart != 0 && OtherAttachments(Dm, apart) > 0) arrived = true;
            } catch (const Exception&) {
                // The connection cannot look: the statements go on as they would.
            }
            if (arrived) run.Stop(TApartOutcome::Kind::OthersArrived);
        }
        return false;
    };
    if (Watch.Wait) Watch.Wait(done, [&run] { run.Stop(); });
    while (!done()) QThread::msleep(20);
    return run.Outcomes();
}

int OtherAttachments(TDataModAbstract& Dm, qint64 Besides) {
    // Whether this login sees every user's attachments; only they can tell
    // that no one else is there.
    const auto seer = Dm.OpenQuery(QStringLiteral(
        "select iif(current_user = 'SYSDBA' or current_role = 'RDB$ADMIN' or current_user = mon$owner, 1, 0) "
        "from mon$database"));
    if (seer->Fields(0).AsInteger() == 0) return 1;
    return Dm.OpenQuery(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                                       "CURRENT_CONNECTION and MON$ATTACHMENT_ID <> ? and "
                                       "coalesce(MON$SYSTEM_FLAG, 0) = 0"),
                        {Besides})
        ->Fields(0)
        .AsInteger();
}
