#pragma once
// Statements that change a book's layout and may run for minutes (the
// engine builds a new index when its CREATE INDEX is committed), run apart
// from the program's connection: on an attachment of their own to the same
// book, on a thread of their own, each in a transaction that does not wait
// for locks. Another user's uncommitted write to the table makes it fail at
// once instead of waiting for that user, and the caller's thread stays free
// to show the wait and to stop it; a stopped statement is undone whole.
// While the index builds, every other user's writes to its table wait: so
// the build is watched, and when another user opens the book meanwhile it
// stops at once, undone whole, instead of keeping that user waiting.
//
//   TApartWatch watch;
//   watch.Wait = [](auto done, auto stop) { /* run the event loop until done() */ };
//   const QList<TApartOutcome> outcomes = RunApart(dm, {"CREATE INDEX ..."}, watch);
//
// Long reads run apart the same way, started and left running (TApartRun):
// the page cache's read ahead (db/PageCache) is one.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDataModAbstract;

// How a caller follows the statements while they run.
struct TApartWatch {
    // Runs on the calling thread until Done gives true; Stop asks the
    // statements to stop (the one under way is undone, the later ones do
    // not run) and may be called more than once. Unset: the caller waits.
    std::function<void(const std::function<bool()>& Done, const std::function<void()>& Stop)> Wait;
};

struct TApartOutcome {
    enum class Kind {
        Done,           // committed
        Locked,         // another transaction holds what it needs (nothing waited for)
        Stopped,        // asked to stop before or while it ran; nothing of it stays
        OthersArrived,  // another user opened the book while it ran; stopped, nothing of it stays
        Failed,         // refused for another reason (Message says which)
    };
    Kind Result = Kind::Failed;
    QString Message;
};

// Runs each statement of Statements in turn, on an attachment of its own
// to the book that Dm's connection opens (its login), as described above;
// one outcome per statement, in their order. Every few tenths of a second
// meanwhile, Dm's connection looks whether a user other than these two
// attachments has the book open: then the statement under way stops and
// the later ones do not run (OthersArrived). Nothing is said to the user.
QList<TApartOutcome> RunApart(TDataModAbstract& Dm, const QStringList& Statements, const TApartWatch& Watch);

// The user attachments to Dm's book other than Dm's own connection (and
// the one named by Besides, a non-zero attachment id), as the engine's
// monitoring tables list them. Only an administrator (SYSDBA, or a login in
// the role RDB$ADMIN) and the book's owner see every user's attachments; the
// others see their own alone, and for them "no one else" cannot be told:
// they count as not alone, 1 at least.
int OtherAttachments(TDataModAbstract& Dm, qint64 Besides = 0);

// Statements run apart (as RunApart runs them, without the watch for other
// users) from the moment this is made, until they end or Stop is called;
// the destructor stops them and waits for the thread. ReadOnly runs them
// in read-only transactions that see what others committed and hold back
// nothing of theirs (read committed); otherwise each is a write that waits
// for no lock. Background: the thread runs at the lowest scheduling
// priority, so that the program's own work on the machine comes first.
class TApartRun {
public:
    struct TOptions {
        bool ReadOnly = false;
        bool Background = false;
        const char* ThreadName = "apart";
    };
    TApartRun(const TDataModAbstract& Dm, const QStringList& Statements, TOptions Options);
    ~TApartRun();
    TApartRun(const TApartRun&) = delete;
    TApartRun& operator=(const TApartRun&) = delete;

    // The statement under way is cancelled (undone), the later ones do not
    // run, their outcomes say Why; the thread ends soon after. May be called
    // more than once (the first call's reason stays).
    void Stop(TApartOutcome::Kind Why = TApartOutcome::Kind::Stopped);
    bool Done() const;
    // The engine's id of the attachment, once it is open (0 before, or
    // when it did not open).
    qint64 AttachmentId() const;
    // Waits for the thread; then one outcome per statement, in their order.
    const QList<TApartOutcome>& Outcomes();

private:
    struct TShared;
    std::shared_ptr<TShared> shared_;
};
