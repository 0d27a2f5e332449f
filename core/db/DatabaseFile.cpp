#include "db/DatabaseFile.h"

#include "db/DataAbstract.h"
#include "db/DatabaseErrors.h"
#include "settings/Credentials.h"

#include <QFile>
#include <QFileInfo>

#include <ibase.h>

namespace {
// The unique key over a section's field name and value needs large pages.
constexpr int kPageSize = 16384;

QString StatusText(const ISC_STATUS* status) {
    QString text;
    char buffer[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buffer, sizeof buffer, &p)) {
        if (!text.isEmpty()) text += u'\n';
        text += QString::fromLocal8Bit(buffer);
    }
    return text;
}
} // namespace

void CreateDatabaseFile(const QString& path, const QString& givenUser, const QString& password) {
    const QString user = givenUser.isEmpty() ? DefaultUserName() : givenUser;
    QString quotedPath = path;
    quotedPath.replace(u'\'', QStringLiteral("''"));
    QString statement = QStringLiteral("CREATE DATABASE '%1' USER '%2'").arg(quotedPath, QString(user).replace(u'\'', QStringLiteral("''")));
    if (!password.isEmpty()) statement += QStringLiteral(" PASSWORD '%1'").arg(QString(password).replace(u'\'', QStringLiteral("''")));
    statement += QStringLiteral(" PAGE_SIZE %1 DEFAULT CHARACTER SET UTF8").arg(kPageSize);
    const QByteArray sql = statement.toUtf8();

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr)) {
        const QString text = StatusText(status);
        throw EDatabaseError(text, ClassifyDatabaseError(int(isc_sqlcode(status)), text), int(isc_sqlcode(status)));
    }
    isc_detach_database(status, &db);
}

void CreateDatabaseFromScript(const QString& path, const QString& scriptPath) {
    CreateDatabaseFromScripts(path, {scriptPath});
}

void CreateDatabaseFromScripts(const QString& path, const QStringList& scriptPaths) {
    QStringList texts;
    for (const QString& scriptPath : scriptPaths) {
        QFile script(scriptPath);
        if (!script.open(QIODevice::ReadOnly))
            throw EAppError(QStringLiteral("Can not read the schema script %1").arg(scriptPath));
        texts << QString::fromUtf8(script.readAll());
    }
    CreateDatabaseFile(path);
    TDataModAbstract dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    dm.TheSQLProcessor.DelimiterType = TDelimiterType::SetTerm;
    for (const QString& text : std::as_const(texts)) dm.ExecScript(text);
    dm.Disconnect();
}

QString RestoringCopyPath(const QString& databasePath) { return databasePath + QStringLiteral(".restoring"); }

void RemoveLeftRestoreCopy(const QString& databasePath) {
    if (databasePath.isEmpty() || !QFileInfo(databasePath).isAbsolute()) return;
    // A link is removed itself, never followed.
    const QFileInfo left(RestoringCopyPath(databasePath));
    if (left.isSymLink() || left.isFile()) QFile::remove(left.filePath());
}

bool MakeFilePrivate(const QString& path) {
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}
