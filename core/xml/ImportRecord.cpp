#include "xml/ImportRecord.h"

#include "base/MessageText.h"
#include "base/Messages.h"
#include "base/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kSection = "[Import]";

// The records this process keeps now: one of this very run is that of an
// import under way here, unless none is.
int OwnRecords = 0;

QString RecordPath(const QString& workingDir) {
    return workingDir.isEmpty() ? QString() : QDir(workingDir).filePath(kImportRecordFile);
}

// ---- Who wrote a record: a run of a process on a boot

QByteArray FirstLineOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readLine(256).trimmed();
}

QByteArray BootId() {
    static const QByteArray id = FirstLineOf(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return id;
}

// The time the process started, in clock ticks after the boot; empty when
// there is no such process.
QByteArray StartTimeOf(qint64 pid) {
    if (pid <= 0) return {};
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    // "pid (name) state ppid ...": the name may hold blanks and parentheses;
    // the start time is the 22nd field, the 20th after the name.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return rest.size() > 19 ? rest[19] : QByteArray();
}

struct TRun {
    qint64 Process = 0;
    QByteArray Boot, Started;
    static TRun Own() {
        static const TRun own{QCoreApplication::applicationPid(), BootId(),
                              StartTimeOf(QCoreApplication::applicationPid())};
        return own;
    }
    bool operator==(const TRun&) const = default;
    // Whether the run still goes on: the same process on the same boot.
    // A record without its boot and start time (of an earlier version) is
    // told by its process id alone.
    bool Lives() const {
        if (Process <= 0) return false;
        if (Boot.isEmpty() && Started.isEmpty()) return ProcessRuns(Process);
        return Boot == BootId() && !Started.isEmpty() && StartTimeOf(Process) == Started;
    }
};

// ---- The record's file

// The keys of the record's section, as the file holds them; nothing when
// what lies under the name is no regular file of a record's size (a FIFO, a
// device, a folder, a link, a huge file), or cannot be read.
std::optional<QHash<QByteArray, QString>> ReadRecord(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    // Not blocking: opening a FIFO waits for a writer otherwise.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    QByteArray text;
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kImportRecordMaxBytes;
    if (whole) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kImportRecordMaxBytes)
            text.append(buffer, got);
        whole = got == 0 && text.size() <= kImportRecordMaxBytes;
    }
    ::close(fd);
    if (!whole) return std::nullopt;
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    QHash<QByteArray, QString> keys;
    bool inSection = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inSection = line.compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inSection || eq <= 0) continue;
        const QByteArray key = line.left(eq).trimmed().toLower();
        if (!keys.contains(key)) keys.insert(key, QString::fromUtf8(line.mid(eq + 1)));
    }
    return keys;
}

TRun RunOf(const QHash<QByteArray, QString>& keys) {
    return {keys.value("process").trimmed().toLongLong(), keys.value("boot").trimmed().toLatin1(),
            keys.value("started").trimmed().toLatin1()};
}

// A count of the record: a whole number from 0 on; nothing otherwise.
std::optional<int> CountOf(const QHash<QByteArray, QString>& keys, const QByteArray& key) {
    bool ok = false;
    const int n = keys.value(key).trimmed().toInt(&ok);
    return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

TImportRecord::TImportRecord(const QString& workingDir, const QString& file, const QString& book, int total)
    : TImportRecord(workingDir, QStringList{file}, book, total) {}

TImportRecord::TImportRecord(const QString& workingDir, const QStringList& files, const QString& book, int total)
    : path_(RecordPath(workingDir)), file_(files.value(0)), book_(book), more_(int(qMax<qsizetype>(0, files.size() - 1))),
      total_(total) {
    ++OwnRecords;
    Write(0, false);
}

TImportRecord::~TImportRecord() {
    Remove();
    --OwnRecords;
}

void TImportRecord::Committed(int done) { Write(done, false); }

void TImportRecord::Keep() {
    Write(done_, true);
    path_.clear();
}

std::function<void(int, int, bool)> TImportRecord::Follower() {
    return [this](int settled, int, bool whole) {
        // Once whole, nothing is cut off any more (the summary may still show).
        if (whole) Remove();
        else Committed(settled);
    };
}

void TImportRecord::Write(int done, bool linked) {
    done_ = done;
    if (path_.isEmpty()) return;
    const TRun own = TRun::Own();
    QByteArray text = kSection + '\n';
    const auto line = [&text](const char* key, const QString& value) {
        text += QByteArray(key) + '=' + value.toUtf8() + '\n';
    };
    line("File", file_);
    if (more_ > 0) line("More", QString::number(more_));
    line("Book", book_);
    line("Done", QString::number(done));
    line("Total", QString::number(total_));
    line("Process", QString::number(own.Process));
    line("Boot", QString::fromLatin1(own.Boot));
    line("Started", QString::fromLatin1(own.Started));
    if (linked) line("Linked", QStringLiteral("1"));
    // A name with a line break would make keys of its own: no record then.
    bool written = !file_.contains(u'\n') && !file_.contains(u'\r') && !book_.contains(u'\n') && !book_.contains(u'\r');
    if (written) {
        // Written beside it and renamed over it: the name never holds half a
        // record, and a link under the name is replaced, not written through.
        QTemporaryFile temporary(path_ + QStringLiteral(".XXXXXX"));
        written = temporary.open() && temporary.write(text) == text.size() && temporary.flush() &&
                  ::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path_).constData()) == 0;
        if (written) temporary.setAutoRemove(false);
    }
    if (!written) {
        // A working directory that cannot be written: the import goes on,
        // and no record is kept.
        if (const auto keys = ReadRecord(path_); keys && RunOf(*keys) == own) QFile::remove(path_);
        path_.clear();
    }
}

void TImportRecord::Remove() {
    if (path_.isEmpty()) return;
    if (const auto keys = ReadRecord(path_); keys && RunOf(*keys) == TRun::Own()) QFile::remove(path_);
    path_.clear();
}

void SayCutOffImport(const QString& workingDir, const QString& book) {
    const QString path = RecordPath(workingDir);
    const std::optional<QHash<QByteArray, QString>> keys = ReadRecord(path);
    if (!keys || keys->value("book") != book) return;
    // An import under way (in this process or another) is not cut off.
    const TRun run = RunOf(*keys);
    // A record of this process's id without the rest (of an earlier version)
    // is this run's when this run keeps one.
    const bool thisRun = run == TRun::Own() || (run.Process == TRun::Own().Process && run.Boot.isEmpty() && run.Started.isEmpty());
    if (thisRun ? OwnRecords > 0 : run.Lives()) return;
    QString file = QuotedValue(keys->value("file"));
    if (const std::optional<int> more = CountOf(*keys, "more"); more && *more > 0)
        file = TranslateText(QStringLiteral("%1 (and %2 more files read with it)")).arg(file, QString::number(*more));
    const std::optional<int> done = CountOf(*keys, "done"), total = CountOf(*keys, "total");
    const bool linked = keys->value("linked").trimmed() == QLatin1String("1");
    // Said once: the record goes before the message shows.
    QFile::remove(path);
    QString text;
    if (!done || !total || *total == 0 || *done > *total)
        text = TranslateText(QStringLiteral("The import of %1 was cut off before it was done (the program was stopped "
                                            "before it could finish, or the computer went off), and how far it came is not known. What it brought "
                                            "before is in the address book. Import the file again to bring in the rest."))
                   .arg(file);
    else if (*done == 0)
        text = (linked ? TranslateText(QStringLiteral("The import of %1 ended before the first of its %2 contacts was in "
                                                      "the address book: the program was ended before it was done. "
                                                      "Nothing of it is there. Import the file again."))
                       : TranslateText(QStringLiteral("The import of %1 was cut off before the first of its %2 contacts "
                                                      "was in the address book (the program was stopped before it could "
                                                      "finish, or the computer went off): nothing of it is there. "
                                                      "Import the file again.")))
                   .arg(file, QString::number(*total));
    else if (linked)
        text = TranslateText(QStringLiteral("The import of %1 ended after %2 of %3 contacts: the program was ended "
                                            "before it was done. What those %2 contacts brought is in the address "
                                            "book, with the links between them and their mailing addresses. Import the "
                                            "file again to bring in the rest."))
                   .arg(file, QString::number(*done), QString::number(*total));
    else
        text = TranslateText(QStringLiteral("The import of %1 ended after %2 of %3 contacts, cut off before it was "
                                            "done (the program was stopped before it could finish, or the computer "
                                            "went off). What those %2 "
                                            "contacts brought is in the address book, but not yet the links between "
                                            "contacts and the mailing addresses, which the import makes at its end. "
                                            "Import the file again to bring in the rest."))
                   .arg(file, QString::number(*done), QString::number(*total));
    ShowMessageDlg(text, TMsgDlgType::mtWarning, mbOK);
}
