#pragma once
// What the import benchmarks share: a fresh copy of the schema-only database
// per round, and the floor they are measured beside, the contacts XML import
// of the same contacts.

#include "base/Exceptions.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "xml/XmlToContacts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

inline QString FreshImportDatabase(const QTemporaryDir& dir, int round, const char* what) {
    const QString db = dir.filePath(QStringLiteral("%1-%2.fdb").arg(QLatin1String(what)).arg(round));
    QFile::remove(db);
    QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), db);
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    return db;
}

// Seconds the XML reader takes to load the file and write its contacts, which must number expected.
inline double XmlImportSeconds(int expected, const QString& db, const QString& xmlFile) {
    TGDm dm;
    dm.SetDatabase(db);
    dm.OpenConnection();
    QElapsedTimer timer;
    timer.start();
    TXmlToContacts reader;
    reader.SetContactSink(&dm.ContactSink());
    reader.SetXmlDocument(std::make_shared<TXmlDocument>());
    reader.LoadFromFile(xmlFile);
    const int n = reader.ImportContacts();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    dm.Disconnect();
    if (n != expected) throw std::runtime_error("not every contact was added");
    return seconds;
}

// Runs a benchmark's rounds with the station settings an import reads (its
// files in dir) and reports what stopped them under the program's name; the
// process's exit code.
template <class Body>
int RunImportBench(const char* name, const QTemporaryDir& dir, Body&& body) {
    TStationSettings settings;
    settings.FilesFolder = dir.path();
    StationSettings = &settings;
    int result = 0;
    try {
        body();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(ExceptionReport(e)));
        result = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        result = 1;
    }
    StationSettings = nullptr;
    return result;
}
