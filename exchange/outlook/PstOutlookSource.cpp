/*
 * Gets the contacts folder of an Outlook data file by running a separate reader program and
 * decoding what it writes to its output. ContactsFolder checks how the run ended, then ReadTree
 * rebuilds the tree, which is returned only when complete.
 */
#include "outlook/PstOutlookSource.h"

#include "launch/Launcher.h"
#include "base/MessageText.h"
#include "base/Messages.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>

namespace {

QString Shown(const QString& FileName) { return QuotedValue(QDir::toNativeSeparators(FileName)); }

// The folder tree the reader wrote, when it is whole.
bool ReadTree(const QByteArray& Output, TOutlookFolder& Root) {
    QDataStream stream(Output);
    // The stream version fixes the byte format, so the program that writes the tree must use the
    // same one.
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 head = 0, tail = 0;
    stream >> head;
    if (head != kOutlookStreamHead) return false;
    stream >> Root >> tail;
    // Output cut short fails on the status or the tail, and extra bytes fail on atEnd. Root may be
    // partly filled by then, so it must be dropped on false.
    return stream.status() == QDataStream::Ok && tail == kOutlookStreamTail && stream.atEnd();
}

} // namespace

QString TPstOutlookSource::ReaderProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/VelmoraPstReader");
}

TOutlookFolder TPstOutlookSource::ContactsFolder() {
    const QString program = ReaderProgram();
    if (!QFileInfo(program).isExecutable())
        throw EAppError(QStringLiteral("The reader of Outlook data files %1 is missing.").arg(Shown(program)));
    // An absolute path begins with "/", so the reader never takes it for an option.
    const TProcessResult run = Launcher().RunWithProgress(
        program, {QFileInfo(FileName_).absoluteFilePath()},
        TranslateText(QStringLiteral("Reading the Outlook data file %1 ...")).arg(Shown(FileName_)));
    if (!run.Started)
        throw EAppError(QStringLiteral("The reader of Outlook data files %1 could not be started.").arg(Shown(program)));
    // Tested before the crash and the exit code, so a cancelled run is not reported as a damaged
    // file.
    if (run.Cancelled) throw EAppError(TranslateText(QStringLiteral("Reading the Outlook data file was cancelled.")));
    if (!run.Crashed && run.ExitCode == 2)
        throw EOutlookFileError(
            QStringLiteral("The file %1 is not an Outlook data file (.pst), or it is damaged. Nothing was imported.")
                .arg(FileName_));
    TOutlookFolder root;
    // ReadTree runs only after a normal end with code 0.
    if (run.Crashed || run.ExitCode != 0 || !ReadTree(run.Output, root))
        throw EOutlookFileError(TranslateText(QStringLiteral("This Outlook data file is damaged: %1. Nothing was "
                                                             "imported from it."))
                                    .arg(Shown(FileName_)));
    return root;
}
