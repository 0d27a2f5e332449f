#pragma once
// What the import benchmarks share: a fresh copy of the schema-only database
// per round, the contacts XML import (which every importer ends in), and its
// floor: the statements that import sends, replayed bare.

#include "base/Exceptions.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "xml/XmlToContacts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

inline QString FreshImportDatabase(const QTemporaryDir& dir, int round, const char* what) {
    const QString db = dir.filePath(QStringLiteral("%1-%2.fdb").arg(QLatin1String(what)).arg(round));
    QFile::remove(db);
    QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), db);
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    return db;
}

struct TImportStatement {
    QString Sql;
    SqlParams Params;
};

// Seconds the XML reader takes to load the file and write its contacts, which
// must number expected. Trace, when given, receives every statement the
// import sends; AfterContact runs after each contact of the file.
inline double XmlImportSeconds(int expected, const QString& db, const QString& xmlFile,
                               std::vector<TImportStatement>* trace = nullptr,
                               std::function<void()> AfterContact = {}) {
    TGDm dm;
    dm.SetDatabase(db);
    dm.OpenConnection();
    if (trace)
        dm.OnStatement = [trace](const QString& sql, const SqlParams& params) { trace->push_back({sql, params}); };
    QElapsedTimer timer;
    timer.start();
    TXmlToContacts reader;
    reader.SetContactSink(&dm.ContactSink());
    reader.SetXmlDocument(std::make_shared<TXmlDocument>());
    if (AfterContact) reader.SetMessagePump(AfterContact);
    reader.LoadFromFile(xmlFile);
    const int n = reader.ImportContacts();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    dm.OnStatement = nullptr;
    dm.Disconnect();
    if (n != expected) throw std::runtime_error("not every contact was added");
    return seconds;
}

// The floor of an import: the procedure calls and lookups the XML import
// made, through the driver directly, each text prepared once per
// transaction, committed after every GroupContacts contacts as the import
// commits. The commits (each waits for the disk) and the statements
// prepared again after each are work the import must do too, so that a
// failure loses little; a floor in one transaction leaves them out and
// runs about a tenth faster on a quiet disk, more on a busy one. The savepoints around each contact are left out: they are
// what the import pays for keeping each contact whole, and they tell where
// a contact ends.
// AfterContact, when given, runs after each contact's statements. With
// Savepoints set, the savepoints around each contact are sent as well.
inline double ReplaySeconds(const QString& path, const std::vector<TImportStatement>& trace, int GroupContacts = kCommitGroupContacts,
                            const std::function<void()>& AfterContact = {}, bool Savepoints = false) {
    double seconds = 0;
    const QString name = QStringLiteral("bench-floor");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        QElapsedTimer timer;
        timer.start();
        db.transaction();
        {
            QHash<QString, std::shared_ptr<QSqlQuery>> prepared;
            volatile qsizetype sink = 0;
            int depth = 0, contacts = 0;
            const auto EndContact = [&] {
                if (++contacts % GroupContacts == 0) {
                    // Prepared once per transaction, as the import prepares them.
                    prepared.clear();
                    db.commit();
                    db.transaction();
                }
                if (AfterContact) AfterContact();
            };
            for (const TImportStatement& s : trace) {
                // The statements of a contact, and where it begins and ends.
                bool contactEnds = false;
                if (s.Sql.startsWith(QLatin1String("SAVEPOINT "))) {
                    ++depth;
                    if (!Savepoints) continue;
                } else if (s.Sql.startsWith(QLatin1String("RELEASE SAVEPOINT "))) {
                    contactEnds = --depth == 0;
                    if (!Savepoints) {
                        if (contactEnds) EndContact();
                        continue;
                    }
                }
                std::shared_ptr<QSqlQuery>& q = prepared[s.Sql];
                if (!q) {
                    q = std::make_shared<QSqlQuery>(db);
                    q->setForwardOnly(true);
                    if (!q->prepare(s.Sql)) throw std::runtime_error(q->lastError().text().toStdString());
                }
                for (int i = 0; i < s.Params.size(); ++i) q->bindValue(i, s.Params[i]);
                if (!q->exec()) throw std::runtime_error(q->lastError().text().toStdString());
                if (q->isSelect() && q->record().count() > 0 &&
                    !s.Sql.startsWith(QLatin1String("EXECUTE"), Qt::CaseInsensitive))
                    while (q->next()) sink = sink + q->value(0).toString().size();
                q->finish();
                if (contactEnds) EndContact();
            }
        }
        db.commit();
        seconds = double(timer.nsecsElapsed()) / 1e9;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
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
