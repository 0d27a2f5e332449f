#pragma once
// What the import benchmarks share: a fresh copy of the schema-only database
// per round, the contacts XML import (which every importer ends in), its two
// floors (the statements that import sends, replayed bare; the rows it
// stores, written bare), and the rounds at several sizes.

#include "BenchBook.h"
#include "base/Exceptions.h"
#include "base/IntfCoreForms.h"
#include "base/Prompter.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "xml/XmlToContacts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

// A book of its own for one step of a round, from the empty one; the step
// removes it once measured (a book of 100,000 contacts is near a gigabyte).
inline QString FreshImportDatabase(const QTemporaryDir& dir, int round, const char* what) {
    const QString db = dir.filePath(QStringLiteral("%1-%2.fdb").arg(QLatin1String(what)).arg(round));
    QFile::remove(db);
    QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), db);
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    return db;
}

// Calls Fn after each contact an import writes (the progress of its window).
class TAfterEachContact : public ICoreFormFactory {
public:
    explicit TAfterEachContact(std::function<void()> Fn) : fn_(std::move(Fn)) {}
    QObject* ShowFloatingQuickView(int, int, qint64) override { return nullptr; }
    QObject* ShowFloatingQuickViewOfNode(const TXmlNode&, int, int) override { return nullptr; }
    int ShowImportOptions() override { return mrCancel; }
    std::unique_ptr<IImportProgress> ImportProgress(int) override { return std::make_unique<TProgress>(fn_); }

private:
    class TProgress : public IImportProgress {
    public:
        explicit TProgress(const std::function<void()>& fn) : fn_(fn) {}
        bool Advance(int) override {
            if (fn_) fn_();
            return true;
        }

    private:
        const std::function<void()>& fn_;
    };
    std::function<void()> fn_;
};

struct TImportStatement {
    QString Sql;
    SqlParams Params;
};
// What a trace holds besides the statements: the end of a contact, and a
// commit of the import's transaction.
inline const QString kTraceContactEnd = QStringLiteral("-- contact");
inline const QString kTraceCommit = QStringLiteral("-- commit");

// Seconds the XML reader takes to load the file and write its contacts, which
// must number expected. Trace, when given, receives every statement the
// import sends, where each contact ends and where the import commits;
// AfterContact runs after each contact of the file.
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
    TAfterEachContact progress([&] {
        if (trace) trace->push_back({kTraceContactEnd, {}});
        if (AfterContact) AfterContact();
    });
    TXmlToContacts reader;
    reader.SetContactSink(&dm.ContactSink());
    reader.SetXmlDocument(std::make_shared<TXmlDocument>());
    reader.SetFormFactory(&progress);
    if (trace) reader.SetOnCommitted([trace](int, int, bool) { trace->push_back({kTraceCommit, {}}); });
    reader.LoadFromFile(xmlFile);
    const int n = reader.ImportContacts();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    dm.OnStatement = nullptr;
    dm.Disconnect();
    if (n != expected) throw std::runtime_error("not every contact was added");
    return seconds;
}

// The floor of an import on its own terms: the statements the XML import
// sent (procedure calls, lookups, blocks), through the driver directly,
// each text prepared once per transaction, committed where the import
// committed. The commits (each waits for the disk) and the statements
// prepared again after each are work the import must do too, so that a
// failure loses little. The savepoints around each contact are left out:
// they are what the import pays for keeping each contact whole.
// AfterContact, when given, runs after each contact's statements. With
// Savepoints set, the savepoints are sent as well.
inline double ReplaySeconds(const QString& path, const std::vector<TImportStatement>& trace,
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
            for (const TImportStatement& s : trace) {
                if (s.Sql == kTraceContactEnd) {
                    if (AfterContact) AfterContact();
                    continue;
                }
                if (s.Sql == kTraceCommit) {
                    // Prepared once per transaction, as the import prepares them.
                    prepared.clear();
                    db.commit();
                    db.transaction();
                    continue;
                }
                if (!Savepoints && (s.Sql.startsWith(QLatin1String("SAVEPOINT ")) ||
                                    s.Sql.startsWith(QLatin1String("RELEASE SAVEPOINT ")) ||
                                    s.Sql.startsWith(QLatin1String("ROLLBACK TO SAVEPOINT "))))
                    continue;
                std::shared_ptr<QSqlQuery>& q = prepared[s.Sql];
                if (!q) {
                    q = std::make_shared<QSqlQuery>(db);
                    q->setForwardOnly(true);
                    if (!q->prepare(s.Sql)) throw std::runtime_error(q->lastError().text().toStdString());
                }
                for (int i = 0; i < s.Params.size(); ++i) q->bindValue(i, s.Params[i]);
                if (!q->exec()) throw std::runtime_error(q->lastError().text().toStdString());
                if (q->isSelect() && q->record().count() > 0 &&
                    !s.Sql.startsWith(QLatin1String("EXECUTE PROCEDURE"), Qt::CaseInsensitive))
                    while (q->next()) sink = sink + q->value(0).toString().size();
                q->finish();
            }
        }
        db.commit();
        seconds = double(timer.nsecsElapsed()) / 1e9;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return seconds;
}

// ---- The row floor: the rows an import stored, written again bare

// One table's rows of a slice of contacts, as the source book gives them.
struct TTableRows {
    QStringList Columns;
    std::vector<QVariantList> Rows;
};

// Reads sql's rows (with params) whole from db.
inline TTableRows ReadRows(QSqlDatabase& db, const QString& sql, const QVariantList& params = {}) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw std::runtime_error(q.lastError().text().toStdString());
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params[i]);
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
    TTableRows rows;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i) rows.Columns << record.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) row << q.value(i);
        rows.Rows.push_back(std::move(row));
    }
    return rows;
}

// The types a block's parameters take for the columns of table in db, a
// text column's narrowed to the longest value it holds there (as a writer
// that knows its values declares them): a parameter of the column's whole
// width would carry its room in every row's message.
inline QStringList ParameterTypes(QSqlDatabase& db, const QString& table, const QStringList& columns) {
    QStringList types;
    for (const QString& column : columns) {
        const TTableRows type = ReadRows(
            db, QStringLiteral("select f.rdb$field_type, trim(c.rdb$character_set_name) from rdb$relation_fields r "
                               "join rdb$fields f on f.rdb$field_name = r.rdb$field_source left join "
                               "rdb$character_sets c on c.rdb$character_set_id = f.rdb$character_set_id where "
                               "r.rdb$relation_name = upper(?) and r.rdb$field_name = upper(?)"),
            {table, column});
        constexpr int kVarchar = 37;
        if (type.Rows.empty() || type.Rows[0][0].toInt() != kVarchar) {
            types << QStringLiteral("type of column %1.%2").arg(table, column);
            continue;
        }
        const TTableRows longest =
            ReadRows(db, QStringLiteral("select max(char_length(%1)) from %2").arg(column, table));
        types << QStringLiteral("varchar(%1) character set %2")
                     .arg(std::max(1, longest.Rows[0][0].toInt()))
                     .arg(type.Rows[0][1].toString());
    }
    return types;
}

// The rows of one table, written a block of rows to a statement: each
// statement an EXECUTE BLOCK of so many inserts, its values bound as
// parameters of the given types, prepared once for each number of rows it
// carries. One statement a row would cost more than the rows: a call
// through the driver weighs as much as the engine's insert of a row with
// its index keys, and the import's triggers derive the word and phone rows
// inside the engine without any.
class TRowsInsert {
public:
    TRowsInsert(QSqlDatabase& db, const QString& table, const QStringList& columns, const QStringList& types)
        : db_(db), table_(table), columns_(columns), types_(types),
          perBlock_(std::clamp<qsizetype>(600 / columns.size(), 1, kMaxInserts)) {}
    void Add(const QVariantList& row) {
        pending_.push_back(row);
        if (qsizetype(pending_.size()) == perBlock_) Flush();
    }
    void Flush() {
        if (pending_.empty()) return;
        QSqlQuery& q = Block(qsizetype(pending_.size()));
        int i = 0;
        for (const QVariantList& row : pending_)
            for (const QVariant& value : row) q.bindValue(i++, value);
        if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
        pending_.clear();
    }

private:
    // A statement holds at most 255 tables' contexts, an insert one each.
    static constexpr qsizetype kMaxInserts = 200;

    QSqlQuery& Block(qsizetype rows) {
        std::unique_ptr<QSqlQuery>& q = blocks_[rows];
        if (q) return *q;
        QStringList params, inserts;
        for (qsizetype r = 0; r < rows; ++r) {
            QStringList values;
            for (qsizetype c = 0; c < columns_.size(); ++c) {
                const QString name = QStringLiteral("p%1").arg(params.size());
                params << QStringLiteral("%1 %2 = ?").arg(name, types_[c]);
                values << u':' + name;
            }
            inserts << QStringLiteral("insert into %1 (%2) values (%3);").arg(table_, columns_.join(u','), values.join(u','));
        }
        q = std::make_unique<QSqlQuery>(db_);
        q->setForwardOnly(true);
        const QString sql = QStringLiteral("execute block (%1) as begin %2 end").arg(params.join(u','), inserts.join(u' '));
        if (!q->prepare(sql)) throw std::runtime_error(q->lastError().text().toStdString());
        return *q;
    }

    QSqlDatabase& db_;
    const QString table_;
    const QStringList columns_, types_;
    const qsizetype perBlock_;
    std::vector<QVariantList> pending_;
    std::map<qsizetype, std::unique_ptr<QSqlQuery>> blocks_;
};

// The rows of a slice of contacts, in the order the import wrote them.
struct TContactSlice {
    std::size_t Contacts = 0;
    TTableRows People, Sections, Fields, Suffixes, FieldWords, NameWords, Memberships;
};

// The rows of the contacts with the ids from ids[From] to ids[To - 1], read from source.
inline TContactSlice ReadContactSlice(QSqlDatabase& source, const std::vector<qint64>& ids, std::size_t From,
                                      std::size_t To) {
    TContactSlice slice;
    slice.Contacts = To - From;
    const QVariantList range{ids[From], ids[To - 1]};
    const auto read = [&](const char* sql) { return ReadRows(source, QString::fromLatin1(sql), range); };
    slice.People = read("select * from People where Id between ? and ? order by Id");
    slice.Sections = read("select * from Sections where ContactId between ? and ? order by Id");
    slice.Fields = read("select * from SectionFields where ContactId between ? and ? order by Id");
    slice.Suffixes = read("select s.* from PhoneSuffixes s join SectionFields f on f.Id = s.FieldId where f.ContactId "
                          "between ? and ? order by s.FieldId, s.rdb$db_key");
    slice.FieldWords = read("select w.* from FieldWords w join SectionFields f on f.Id = w.FieldId where f.ContactId "
                            "between ? and ? order by w.FieldId, w.rdb$db_key");
    slice.NameWords = read("select * from NameWords where ContactId between ? and ? order by ContactId, rdb$db_key");
    slice.Memberships = read("select * from PeopleCategory where ContactId between ? and ?");
    return slice;
}

// The floor of every import: the rows an import stored in source (People,
// Sections, SectionFields, the category links and relationships, the
// categories, and the quick search's word and phone rows) written into the
// fresh book at target by prepared statements (TRowsInsert) in one
// transaction. No lookup and no savepoint: every id and every derived row
// is known, so the book's triggers are switched off in target first. The
// rows go a slice of 2,000 contacts at a time, table by table in the order
// their keys need (a word and its endings before its first use); the
// relationships after the last contact, as the import links them. Each
// slice is read from source outside the time; the seconds are those of the
// writes and the commit. AfterContact, when given, runs for each contact
// of a slice once the slice is written, with the seconds timed so far;
// Cpu, when given, receives the processor time of the timed parts.
inline double RowFloorSeconds(const QString& source, const QString& target,
                              const std::function<void(double)>& AfterContact = {}, double* Cpu = nullptr) {
    const QString sourceName = QStringLiteral("bench-rows-source"), targetName = QStringLiteral("bench-rows-target");
    double seconds = 0;
    {
        QSqlDatabase from = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), sourceName);
        from.setDatabaseName(source);
        from.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        QSqlDatabase to = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), targetName);
        to.setDatabaseName(target);
        to.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!from.open()) throw std::runtime_error(from.lastError().text().toStdString());
        if (!to.open()) throw std::runtime_error(to.lastError().text().toStdString());
        {
            // The rows derived by the triggers are written as rows here.
            const TTableRows triggers = ReadRows(
                to, QStringLiteral("select trim(rdb$trigger_name) from rdb$triggers where coalesce(rdb$system_flag, "
                                   "0) = 0"));
            for (const QVariantList& trigger : triggers.Rows) {
                QSqlQuery q(to);
                if (!q.exec(QStringLiteral("alter trigger %1 inactive").arg(trigger[0].toString())))
                    throw std::runtime_error(q.lastError().text().toStdString());
            }
        }
        from.transaction();
        std::vector<qint64> ids;
        for (const QVariantList& row : ReadRows(from, QStringLiteral("select Id from People order by Id")).Rows)
            ids.push_back(row[0].toLongLong());
        const TTableRows categories = ReadRows(from, QStringLiteral("select * from Categories order by Id"));
        const TTableRows relationships = ReadRows(from, QStringLiteral("select * from ContactsRelationships"));
        const TTableRows words = ReadRows(from, QStringLiteral("select * from Words"));
        const TTableRows suffixes = ReadRows(from, QStringLiteral("select * from WordSuffixes"));
        QHash<qint64, qsizetype> wordRow;
        for (qsizetype i = 0; i < qsizetype(words.Rows.size()); ++i) wordRow.insert(words.Rows[i][0].toLongLong(), i);
        QMultiHash<qint64, qsizetype> suffixRows;
        for (qsizetype i = qsizetype(suffixes.Rows.size()) - 1; i >= 0; --i)
            suffixRows.insert(suffixes.Rows[i][0].toLongLong(), i);

        std::map<QString, QStringList> types;
        for (const char* table : {"People", "Sections", "SectionFields", "PhoneSuffixes", "Words", "WordSuffixes",
                                  "FieldWords", "NameWords", "Categories", "PeopleCategory", "ContactsRelationships"}) {
            const QString name = QString::fromLatin1(table);
            types[name.toUpper()] = ParameterTypes(
                from, name, ReadRows(from, QStringLiteral("select first 0 * from %1").arg(name)).Columns);
        }

        QElapsedTimer timer;
        qint64 nanos = 0;
        double cpu = 0, cpuFrom = ProcessCpuSeconds();
        timer.start();
        to.transaction();
        {
            std::map<QString, std::unique_ptr<TRowsInsert>> inserts;
            const auto insert = [&](const QString& table, const TTableRows& rows) -> TRowsInsert& {
                std::unique_ptr<TRowsInsert>& made = inserts[table];
                if (!made) made = std::make_unique<TRowsInsert>(to, table, rows.Columns, types.at(table.toUpper()));
                return *made;
            };
            const auto write = [&](const QString& table, const TTableRows& rows) {
                TRowsInsert& into = insert(table, rows);
                for (const QVariantList& row : rows.Rows) into.Add(row);
                into.Flush();
            };
            write(QStringLiteral("Categories"), categories);
            QSet<qint64> written;
            constexpr std::size_t kSlice = 2000;
            for (std::size_t first = 0; first < ids.size(); first += kSlice) {
                nanos += timer.nsecsElapsed();
                cpu += ProcessCpuSeconds() - cpuFrom;
                const TContactSlice slice = ReadContactSlice(from, ids, first, std::min(ids.size(), first + kSlice));
                // The words the slice uses first, with their endings.
                TTableRows newWords{words.Columns, {}}, newSuffixes{suffixes.Columns, {}};
                for (const TTableRows* uses : {&slice.NameWords, &slice.FieldWords}) {
                    const int column = int(uses->Columns.indexOf(QStringLiteral("WORDID")));
                    for (const QVariantList& use : uses->Rows) {
                        const qint64 word = use[column].toLongLong();
                        if (written.contains(word)) continue;
                        written.insert(word);
                        newWords.Rows.push_back(words.Rows[wordRow.value(word)]);
                        for (auto it = suffixRows.constFind(word); it != suffixRows.cend() && it.key() == word; ++it)
                            newSuffixes.Rows.push_back(suffixes.Rows[*it]);
                    }
                }
                cpuFrom = ProcessCpuSeconds();
                timer.restart();
                write(QStringLiteral("People"), slice.People);
                write(QStringLiteral("NameWords"), slice.NameWords);
                write(QStringLiteral("PeopleCategory"), slice.Memberships);
                write(QStringLiteral("Sections"), slice.Sections);
                write(QStringLiteral("SectionFields"), slice.Fields);
                write(QStringLiteral("PhoneSuffixes"), slice.Suffixes);
                write(QStringLiteral("Words"), newWords);
                write(QStringLiteral("WordSuffixes"), newSuffixes);
                write(QStringLiteral("FieldWords"), slice.FieldWords);
                if (AfterContact)
                    for (std::size_t i = 0; i < slice.Contacts; ++i)
                        AfterContact(double(nanos + timer.nsecsElapsed()) / 1e9);
            }
            write(QStringLiteral("ContactsRelationships"), relationships);
        }
        if (!to.commit()) throw std::runtime_error(to.lastError().text().toStdString());
        nanos += timer.nsecsElapsed();
        cpu += ProcessCpuSeconds() - cpuFrom;
        seconds = double(nanos) / 1e9;
        if (Cpu) *Cpu = cpu;
        // The floor stored what the import stored, row for row.
        for (const char* table : {"People", "Sections", "SectionFields", "PhoneSuffixes", "Words", "WordSuffixes",
                                  "FieldWords", "NameWords", "Categories", "PeopleCategory", "ContactsRelationships"}) {
            const QString count = QStringLiteral("select count(*) from %1").arg(QLatin1String(table));
            if (ReadRows(from, count).Rows[0][0] != ReadRows(to, count).Rows[0][0])
                throw std::runtime_error(std::string("the row floor wrote another number of rows into ") + table);
        }
        from.commit();
        from.close();
        to.close();
    }
    QSqlDatabase::removeDatabase(sourceName);
    QSqlDatabase::removeDatabase(targetName);
    return seconds;
}

// ---- The rounds of an import benchmark at several sizes

// What a run cost besides its time: the process's processor time a contact
// (the embedded engine's work among it).
struct TRunCost {
    double Cpu = 0;
    template <class Fn>
    static TRunCost Of(int contacts, Fn&& fn) {
        const double cpu = ProcessCpuSeconds();
        fn();
        return {(ProcessCpuSeconds() - cpu) / contacts};
    }
    // "CPU 0.85 ms a contact"
    QByteArray Text() const { return "CPU " + QByteArray::number(Cpu * 1e3, 'f', 2) + " ms a contact"; }
};

// The times at the end of each contact of one run, from its start.
struct TContactMarks {
    QElapsedTimer Clock;
    std::vector<double> At;
    void Start() {
        At.clear();
        Clock.start();
    }
    void Mark() { At.push_back(double(Clock.nsecsElapsed()) / 1e9); }
    // A mark at a time of one's own (seconds from the start).
    void MarkAt(double seconds) { At.push_back(seconds); }
    // Seconds a contact took over the 2,000 contacts after the first From
    // (a commit group's worth, its commit among them); 0 when the run was shorter.
    double PerContact(std::size_t From) const {
        constexpr std::size_t kWindow = 2000;
        if (From == 0 || From + kWindow > At.size()) return 0;
        return (At[From + kWindow - 1] - At[From - 1]) / double(kWindow);
    }
};

// How an import benchmark reaches the program: Prepare writes the input of
// N contacts in dir and returns a contacts XML file of the same contacts
// (the document the importer builds, or the input itself), whose XML import
// gives the floors their statements and rows; Import reads the input of N
// contacts into the fresh book Db and returns the seconds the user waits,
// AfterContact running after each contact it writes (not counted out of
// the time: it only reads a clock).
struct TImportBenchRoad {
    const char* Name;   // as the ratios are named, "xml_import"
    const char* Unit;   // "contacts", "cards", "rows"
    std::function<QString(int N)> Prepare;
    std::function<double(int N, const QString& Db, const std::function<void()>& AfterContact)> Import;
};

// "12000 statements (2.0 a contact): 1.00 execute block, 0.90 insert into
// contactsrelationships, ...": the statements of a trace by their first
// words, the most frequent first, a contact's share of each.
inline QByteArray StatementCensus(const std::vector<TImportStatement>& trace, int contacts) {
    std::map<QString, int> kinds;
    std::size_t statements = 0;
    for (const TImportStatement& s : trace) {
        if (s.Sql == kTraceContactEnd || s.Sql == kTraceCommit) continue;
        ++statements;
        QStringList words = s.Sql.simplified().split(u' ');
        // "insert into People", "execute procedure Insert_category", "execute block", "select id".
        const QString first = words[0].toLower();
        const bool table = first == QLatin1String("insert") ||
                           (first == QLatin1String("execute") && words.value(1).toLower() == QLatin1String("procedure"));
        ++kinds[words.mid(0, table ? 3 : 2).join(u' ').toLower()];
    }
    std::vector<std::pair<int, QString>> sorted;
    for (const auto& [kind, count] : kinds) sorted.emplace_back(count, kind);
    std::sort(sorted.rbegin(), sorted.rend());
    QByteArray text = QByteArray::number(qulonglong(statements)) + " statements (" +
                      QByteArray::number(double(statements) / contacts, 'f', 1) + " a contact):";
    for (std::size_t i = 0; i < sorted.size() && i < 6; ++i)
        text += (i ? ", " : " ") + QByteArray::number(double(sorted[i].first) / contacts, 'f', 2) + " " +
                sorted[i].second.toUtf8();
    return text;
}

// At each size, the rounds of the import beside its two floors, each on a
// fresh book, in turns that change from round to round so that a machine
// busy with other work weighs on each alike: the statements the XML import
// of the same contacts sends, replayed bare (ReplaySeconds), and the rows it
// stores, written bare (RowFloorSeconds). Every round's figures are printed;
// each ratio is the median of the rounds' ratios of the floor's time over
// the import's, with their range. At the largest size of at least 4,000
// contacts, the growth: what a contact costs at the end of the import (the
// last 2,000 contacts) over what it costs after the first 1,000 (the 2,000
// after them), the median over the rounds, beside the row floor's.
inline void RunImportSizes(const TImportBenchRoad& road, const QTemporaryDir& dir, const std::vector<int>& sizes,
                           int rounds) {
    const int largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    for (const int n : sizes) {
        const QString xml = road.Prepare(n);
        // The floors' statements and rows come from an import of the same
        // contacts through the XML reader, outside the rounds.
        std::vector<TImportStatement> trace;
        const QString rowsBook = FreshImportDatabase(dir, n, "rows-source");
        XmlImportSeconds(n, rowsBook, xml, &trace);
        std::printf("%d %s: the XML import sends %s\n", n, road.Unit, StatementCensus(trace, n).constData());
        std::vector<double> overStatements, overRows, growth, rowsGrowth;
        for (int round = 1; round <= rounds; ++round) {
            TContactMarks importMarks, rowMarks;
            double import = 0, replay = 0, rows = 0;
            TRunCost importCost, replayCost, rowsCost;
            const auto runImport = [&] {
                const QString db = FreshImportDatabase(dir, round, "import");
                importCost = TRunCost::Of(n, [&] {
                    importMarks.Start();
                    import = road.Import(n, db, [&] { importMarks.Mark(); });
                });
                QFile::remove(db);
            };
            const auto runReplay = [&] {
                const QString db = FreshImportDatabase(dir, round, "replay");
                replayCost = TRunCost::Of(n, [&] { replay = ReplaySeconds(db, trace); });
                QFile::remove(db);
            };
            const auto runRows = [&] {
                const QString db = FreshImportDatabase(dir, round, "rows");
                // Its time and processor time leave out the reading of the rows.
                rowMarks.Start();
                rows = RowFloorSeconds(rowsBook, db, [&](double at) { rowMarks.MarkAt(at); }, &rowsCost.Cpu);
                rowsCost.Cpu /= n;
                QFile::remove(db);
            };
            if (round % 3 == 1) runImport(), runReplay(), runRows();
            else if (round % 3 == 2) runReplay(), runRows(), runImport();
            else runRows(), runImport(), runReplay();
            std::printf("%d %s, round %d: import %.0f %s/s (%s); its statements replayed %.0f/s, ratio %.3f (%s); "
                        "the rows written bare %.0f/s, ratio %.3f (%s)\n",
                        n, road.Unit, round, n / import, road.Unit, importCost.Text().constData(), n / replay,
                        replay / import, replayCost.Text().constData(), n / rows, rows / import,
                        rowsCost.Text().constData());
            overStatements.push_back(replay / import);
            overRows.push_back(rows / import);
            if (n == largest && n >= 4000) {
                const double first = importMarks.PerContact(1000), last = importMarks.PerContact(std::size_t(n) - 2000);
                const double rowsFirst = rowMarks.PerContact(1000), rowsLast = rowMarks.PerContact(std::size_t(n) - 2000);
                std::printf("%d %s, round %d: a contact after the 1,000th %.3f ms, at the end %.3f ms (growth %.3f); "
                            "the rows' %.3f ms and %.3f ms (growth %.3f)\n",
                            n, road.Unit, round, first * 1e3, last * 1e3, last / first, rowsFirst * 1e3,
                            rowsLast * 1e3, rowsLast / rowsFirst);
                growth.push_back(last / first);
                rowsGrowth.push_back(rowsLast / rowsFirst);
            }
            std::fflush(stdout);
        }
        const QByteArray name = QByteArray(road.Name);
        ReportRatio((name + "_vs_its_statements_" + QByteArray::number(n)).constData(), overStatements, "");
        ReportRatio((name + "_vs_rows_" + QByteArray::number(n)).constData(), overRows, " (target >= 0.5)");
        if (!growth.empty()) {
            ReportRatio((name + "_growth_" + QByteArray::number(n) + "th_vs_1000th").constData(), growth,
                        " (target <= 1.2)");
            ReportRatio(("rows_growth_" + QByteArray::number(n) + "th_vs_1000th").constData(), rowsGrowth, "");
        }
        QFile::remove(rowsBook);
    }
}

// The sizes a benchmark runs at: "--sizes 1000,10000" among the arguments,
// else 1,000, 10,000 and 100,000.
inline std::vector<int> BenchSizes(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) != "--sizes") continue;
        std::vector<int> sizes;
        for (const QByteArray& size : QByteArray(argv[i + 1]).split(','))
            if (size.toInt() > 0) sizes.push_back(size.toInt());
        return sizes;
    }
    return {1000, 10000, 100000};
}

// The rounds: the first argument when it is a number, else 3.
inline int BenchRounds(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 0;
    return rounds > 0 ? rounds : 3;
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
