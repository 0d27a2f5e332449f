/*
 * Feeds script files to the shared connection and narrows 64-bit ids to this layout. Both list
 * parsers end in WithinLegacyRange, which leans on LegacyIdOf to throw, so one bad id stops the
 * whole list.
 */
#include "DataAbstract.h"

#include "base/Messages.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace legacy {

void ConfigureScriptProcessor(TDataModAbstract& dm) {
    dm.TheSQLProcessor.Delimiter = QStringLiteral(";");
    dm.TheSQLProcessor.DelimiterType = TDelimiterType::SetTerm;
}

bool ExecuteScriptFile(TDataModAbstract& dm, const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) throw EAppError(path + QStringLiteral(" does not exist."));
    // Tested before the file is opened, so an oversized script is not read; exactly 65536 bytes
    // still runs.
    if (info.size() > kMaxScriptFileSize) {
        ShowMessageDlg(QStringLiteral("The SQL script file should not larger than 64 KB"), TMsgDlgType::mtError, mbOK);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw EAppError(path + QStringLiteral(" does not exist."));
    const QString script = QString::fromUtf8(file.readAll());
    ConfigureScriptProcessor(dm);
    // The splitter ends the last statement at the end of the text as well.
    dm.ExecScript(script);
    return true;
}

TLegacyId LegacyIdOf(qint64 id) {
    // Compared in 64 bits before the cast: 2147483648 throws, where a bare cast would wrap to a
    // negative id.
    if (id < std::numeric_limits<TLegacyId>::min() || id > std::numeric_limits<TLegacyId>::max())
        throw EAppError(QStringLiteral("'%1' is not a valid id").arg(id));
    return TLegacyId(id);
}

TIdList WithinLegacyRange(TIdList ids) {
    for (const qint64 id : ids) LegacyIdOf(id);
    return ids;
}

TIdList ParseLegacyIds(const QStringList& ids) { return WithinLegacyRange(ParseIdList(ids)); }

TIdList ParseLegacyIdText(const QString& text) { return WithinLegacyRange(ParseIdText(text)); }

} // namespace legacy
