// Build tool: makes an empty address book from the schema script.
#include "DatabaseFile.h"
#include "Exceptions.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora_makedb SCHEMA.sql OUT.fdb\n");
        return 2;
    }
    try {
        CreateDatabaseFromScript(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[1]));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(ExceptionReport(e)));
        return 1;
    }
    return 0;
}
