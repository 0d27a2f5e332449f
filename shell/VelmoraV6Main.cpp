// VelmoraV6: opens the address book of a working directory. Until the main
// window is built, it makes the demo address book when the folder has none,
// opens it and says so.
#include "DatabaseFile.h"
#include "DmG.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString workingDir = QDir::currentPath();
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (args[i].compare(QStringLiteral("changedir"), Qt::CaseInsensitive) == 0) workingDir = args[++i];
    QDir dir(workingDir);
    const QString dbPath = dir.filePath(QStringLiteral("data/demo.fdb"));
    QTextStream out(stdout);
    if (!QFile::exists(dbPath)) {
        dir.mkpath(QStringLiteral("data"));
        const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/default.fdb");
        if (!QFile::copy(shipped, dbPath)) {
            out << "Can not copy the empty address book " << shipped << " to " << dbPath << Qt::endl;
            return 1;
        }
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
        out << "Created the demo address book " << dbPath << Qt::endl;
    }
    TGDm dm;
    GDm = &dm;
    dm.SetDatabase(dbPath);
    if (!dm.Connect()) return 1;
    dm.LoadCachedLists();
    dm.OpenRead(QStringLiteral("select count(*) as N from People"));
    out << "Opened the demo address book " << dbPath << " (" << dm.QryRead->FieldByName(QStringLiteral("N")).AsInteger()
        << " contacts). The main window is not built yet." << Qt::endl;
    dm.Disconnect();
    return 0;
}
