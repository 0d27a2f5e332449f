#include "db/IndexBuild.h"

#include "db/DataAbstract.h"

#include <QFile>

#include <ibase.h>
#include <pthread.h>

#include <atomic>
#include <memory>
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

// What the calling thread and the thread of the statements share: the
// attachment's handle while it is open, for a stop to cancel what runs on it.
struct TApartRun {
    std::mutex Mutex;
    isc_db_handle Handle = 0;
    bool StopAsked = false;
    std::atomic<bool> Done{false};

    void Stop() {
        const std::lock_guard lock(Mutex);
        StopAsked = true;
        if (!Handle) return;
        ISC_STATUS_ARRAY status{};
        fb_cancel_operation(status, &Handle, fb_cancel_raise);
    }
    bool Stopping() {
        const std::lock_guard lock(Mutex);
        return StopAsked;
    }
};

TApartOutcome RunOne(isc_db_handle& handle, const QByteArray& statement) {
    ISC_STATUS_ARRAY status{};
    isc_tr_handle transaction = 0;
    // Read committed, so that a commit of another user meanwhile does not
    // stand in its way; no wait, so that an uncommitted one fails it at once.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_nowait, isc_tpb_read_committed,
                               isc_tpb_rec_version};
    if (isc_start_transaction(status, &transaction, 1, &handle, static_cast<unsigned short>(sizeof tpb), tpb) == 0 &&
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

void RunAll(TApartRun& run, const QByteArray& target, const QByteArray& login, const QList<QByteArray>& statements,
            QList<TApartOutcome>& outcomes) {
    // Its name tells what the program is doing (ps -L, /proc/PID/task).
    pthread_setname_np(pthread_self(), "index build");
    const auto rest = [&](TApartOutcome::Kind kind, const QString& message) {
        while (outcomes.size() < statements.size()) outcomes.append({kind, message});
    };
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    if (isc_attach_database(status, static_cast<short>(target.size()), target.constData(), &handle,
                            static_cast<short>(login.size()), login.constData()) != 0)
        return rest(TApartOutcome::Kind::Failed, StatusText(status));
    {
        const std::lock_guard lock(run.Mutex);
        run.Handle = handle;
    }
    for (const QByteArray& statement : statements) {
        if (run.Stopping()) break;
        outcomes.append(RunOne(handle, statement));
        if (outcomes.last().Result == TApartOutcome::Kind::Stopped) break;
    }
    rest(TApartOutcome::Kind::Stopped, {});
    {
        const std::lock_guard lock(run.Mutex);
        run.Handle = 0;
    }
    isc_detach_database(status, &handle);
}

} // namespace

QList<TApartOutcome> RunApart(const TDataModAbstract& Dm, const QStringList& Statements, const TApartWatch& Watch) {
    QList<TApartOutcome> outcomes;
    if (Statements.isEmpty()) return outcomes;
    const QByteArray target = QFile::encodeName(Dm.ConnectionTarget());
    const QByteArray login = LoginBlock(Dm.LoginUser(), Dm.Password());
    QList<QByteArray> statements;
    for (const QString& statement : Statements) statements << statement.toUtf8();
    // The thread starts with the caller's signal mask (the start-up keeps
    // the termination signals from the engine's threads).
    auto run = std::make_shared<TApartRun>();
    std::thread worker([run, target, login, statements, &outcomes] {
        RunAll(*run, target, login, statements, outcomes);
        run->Done = true;
    });
    if (Watch.Wait) Watch.Wait([run] { return run->Done.load(); }, [run] { run->Stop(); });
    worker.join();
    return outcomes;
}

int OtherAttachments(TDataModAbstract& Dm) {
    return Dm.OpenQuery(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                                       "CURRENT_CONNECTION and coalesce(MON$SYSTEM_FLAG, 0) = 0"))
        ->Fields(0)
        .AsInteger();
}
