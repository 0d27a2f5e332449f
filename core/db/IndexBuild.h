#pragma once
// Statements that change a book's layout and may run for minutes (the
// engine builds a new index when its CREATE INDEX is committed), run apart
// from the program's connection: on an attachment of their own to the same
// book, on a thread of their own, each in a transaction that does not wait
// for locks. Another user's uncommitted write to the table makes it fail at
// once instead of waiting for that user, and the caller's thread stays free
// to show the wait and to stop it; a stopped statement is undone whole.
//
//   TApartWatch watch;
//   watch.Wait = [](auto done, auto stop) { /* run the event loop until done() */ };
//   const QList<TApartOutcome> outcomes = RunApart(dm, {"CREATE INDEX ..."}, watch);

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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
        Done,      // committed
        Locked,    // another transaction holds what it needs (nothing waited for)
        Stopped,   // asked to stop before or while it ran; nothing of it stays
        Failed,    // refused for another reason (Message says which)
    };
    Kind Result = Kind::Failed;
    QString Message;
};

// Runs each statement of Statements in turn, on an attachment of its own
// to the book that Dm's connection opens (its login), as described above;
// one outcome per statement, in their order. Nothing is said to the user.
QList<TApartOutcome> RunApart(const TDataModAbstract& Dm, const QStringList& Statements, const TApartWatch& Watch);

// The user attachments to Dm's book other than Dm's own connection, as the
// engine's monitoring tables list them for Dm's login (a login that is
// neither an administrator nor the book's owner sees only its own).
int OtherAttachments(TDataModAbstract& Dm);
