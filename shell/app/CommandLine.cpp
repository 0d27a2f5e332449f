#include "app/CommandLine.h"

#include "app/FormWorkingDir.h"

#include <QDir>
#include <QFileInfo>

TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine cmd;
    static_cast<TCommandLineValues&>(cmd) = ReadCommandLine(arguments, TEditionSwitches::Current);
    cmd.StartMode = StartModeFromArguments(arguments);
    return cmd;
}

std::optional<QString> ChangeWorkingDirectory(const QString& folder, const QString& programDir) {
    if (folder.isEmpty() || !QDir::setCurrent(folder)) return std::nullopt;
    const QString current = QDir::currentPath();
    const QString program = QFileInfo(programDir).canonicalFilePath();
    if (!QFileInfo::exists(current + QStringLiteral("/main.ini")) && QFileInfo(current).canonicalFilePath() != program)
        TCopyDataAgent::CopyInitialData(current, programDir);
    return current.endsWith(u'/') ? current : current + u'/';
}
