// Build tool: makes an address book database from the shared functions and the
// schema script followed by the data scripts (the predefined fields, sections and labels of a new
// address book), run as one script by the program's own runner.
#include "base/Exceptions.h"
#include "db/DatabaseFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmora_makedb OUT.fdb SCRIPT.sql [SCRIPT.sql...]\n");
        return 2;
    }
    const QString database = QString::fromLocal8Bit(argv[1]);
    QTemporaryFile whole;
    if (!whole.open()) {
        std::fprintf(stderr, "velmora_makedb: no temporary file\n");
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        QFile script(QString::fromLocal8Bit(argv[i]));
        if (!script.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "velmora_makedb: can not read %s\n", argv[i]);
            return 1;
        }
        // Each script starts on a line of its own, after the last statement of the one before.
        whole.write(script.readAll() + "\n");
    }
    whole.close();
    try {
        CreateDatabaseFromScript(database, whole.fileName());
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(ExceptionReport(e)));
        QFile::remove(database);
        return 1;
    }
    return 0;
}
