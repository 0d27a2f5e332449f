#include "xml/ImportRecord.h"

#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "base/Processes.h"
#include "settings/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

const QString kSection = QStringLiteral("Import");

// The records this process keeps now: one of its own process id is that of
// an import under way here, unless none is (then a killed run had that id).
int OwnRecords = 0;

QString RecordPath(const QString& workingDir) {
    return workingDir.isEmpty() ? QString() : QDir(workingDir).filePath(kImportRecordFile);
}

qint64 RecordedProcess(const TIniFile& ini) {
    return ini.ReadString(kSection, QStringLiteral("Process"), QString()).toLongLong();
}

} // namespace

TImportRecord::TImportRecord(const QString& workingDir, const QString& file, const QString& book, int total)
    : path_(RecordPath(workingDir)), file_(file), book_(book), total_(total) {
    ++OwnRecords;
    Write(0);
}

TImportRecord::~TImportRecord() {
    Remove();
    --OwnRecords;
}

void TImportRecord::Committed(int done) { Write(done); }

void TImportRecord::Write(int done) {
    if (path_.isEmpty()) return;
    try {
        TIniFile ini(path_);
        ini.EraseSection(kSection);
        ini.WriteString(kSection, QStringLiteral("File"), file_);
        ini.WriteString(kSection, QStringLiteral("Book"), book_);
        ini.WriteInteger(kSection, QStringLiteral("Done"), done);
        ini.WriteInteger(kSection, QStringLiteral("Total"), total_);
        ini.WriteString(kSection, QStringLiteral("Process"), QString::number(QCoreApplication::applicationPid()));
        ini.UpdateFile();
    } catch (const Exception&) {
        // A working directory that cannot be written (or a name with a line
        // break): the import goes on, and no record is kept.
        QFile::remove(path_);
        path_.clear();
    }
}

void TImportRecord::Remove() {
    if (path_.isEmpty()) return;
    if (RecordedProcess(TIniFile(path_)) == QCoreApplication::applicationPid()) QFile::remove(path_);
    path_.clear();
}

void SayCutOffImport(const QString& workingDir, const QString& book) {
    const QString path = RecordPath(workingDir);
    if (path.isEmpty() || !QFile::exists(path)) return;
    const TIniFile ini(path);
    if (ini.ReadString(kSection, QStringLiteral("Book"), QString()) != book) return;
    // An import under way (in this process or another) is not cut off.
    const qint64 process = RecordedProcess(ini);
    if (process == QCoreApplication::applicationPid() ? OwnRecords > 0 : ProcessRuns(process)) return;
    const QString file = ini.ReadString(kSection, QStringLiteral("File"), QString());
    const int done = ini.ReadInteger(kSection, QStringLiteral("Done"), 0);
    const int total = ini.ReadInteger(kSection, QStringLiteral("Total"), 0);
    // Said once: the record goes before the message shows.
    QFile::remove(path);
    ShowMessageDlg(TranslateText(QStringLiteral("The import of %1 ended after %2 of %3 contacts, cut off before it was "
                                                "done (the program was killed or the computer went off). What those "
                                                "%2 contacts brought is in the address book, but not yet the links "
                                                "between contacts and the mailing addresses, which the import makes at "
                                                "its end. Import the file again to bring in the rest."))
                       .arg(QuotedValue(file), QString::number(done), QString::number(total)),
                   TMsgDlgType::mtWarning, mbOK);
}
