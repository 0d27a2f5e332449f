/*
 * Reads the command line into one plain value and carries out the changedir step, with the stderr
 * line for a folder that was refused.
 */
#include "app/CommandLine.h"

#include "app/FormWorkingDir.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine cmd;
    // Assigning through the base reference fills only the inherited switch values; StartMode is
    // read from the same list separately.
    static_cast<TCommandLineValues&>(cmd) = ReadCommandLine(arguments, TEditionSwitches::Current);
    cmd.StartMode = StartModeFromArguments(arguments);
    return cmd;
}

std::optional<QString> ChangeWorkingDirectory(const QString& folder, const QString& programDir) {
    if (folder.isEmpty() || !QDir::setCurrent(folder)) return std::nullopt;
    // Read back from the process, so a relative folder comes out absolute.
    const QString current = QDir::currentPath();
    const QString program = QFileInfo(programDir).canonicalFilePath();
    if (!QFileInfo::exists(current + QStringLiteral("/main.ini")) && QFileInfo(current).canonicalFilePath() != program)
        TCopyDataAgent::CopyInitialData(current, programDir);
    // The root already ends in a slash.
    return current.endsWith(u'/') ? current : current + u'/';
}

void SayChangeDirRefused(const char* program, const QString& folder, const QString& workingDir) {
    std::fprintf(stderr, "%s: the folder \"%s\" given with changedir cannot be entered; the working directory stays %s\n",
                 program, folder.toLocal8Bit().constData(), workingDir.toLocal8Bit().constData());
}
