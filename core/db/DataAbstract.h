#pragma once
// The one database connection and the operations every statement goes
// through. Results are fetched whole, so a row count, first/next/eof and
// field-by-name reads work on every query.
//
//   TDataModAbstract dm;  dm.SetDatabase(path);  dm.Connect();
//   dm.OpenRead("select FullName from People where Id = ?", {id});
//   QString name = dm.QryRead->FieldByName("FullName").AsString();

#include "base/Exceptions.h"
#include "db/SqlScript.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class QSqlError;
class TDataModAbstract;
class TStatementCache;

using SqlParams = QVariantList;

// A bound value that is SQL NULL of the given type. Only this binds NULL:
// any other text binds as text, a null QString too (as ''), so that no
// caller stores NULL by accident.
QVariant SqlNull(QMetaType::Type type = QMetaType::QString);
struct TSqlNull {
    int type = QMetaType::QString;
};
Q_DECLARE_METATYPE(TSqlNull)

// One value of the current row of a query.
class TField {
public:
    explicit TField(const QVariant* value) : value_(value) {}
    bool IsNull() const;
    QVariant Value() const { return *value_; }
    QString AsString() const;
    qint64 AsLargeInt() const;
    int AsInteger() const;
    bool AsBoolean() const;   // integer flags: 1 (any non-zero) is true
    double AsFloat() const;
    QDateTime AsDateTime() const;

private:
    const QVariant* value_;
};

// A read-only query whose result is fetched whole when it is opened.
class TReadQuery {
public:
    explicit TReadQuery(TDataModAbstract& owner) : owner_(&owner) {}

    void SetSql(const QString& sql) { Close(); sql_ = sql; }
    const QString& Sql() const { return sql_; }
    void SetParams(const SqlParams& params) { params_ = params; }
    void Open();
    void Close();
    bool Active() const { return active_; }

    int RecordCount() const { return int(rows_.size()); }
    bool IsEmpty() const { return rows_.isEmpty(); }
    bool Eof() const { return pos_ >= rows_.size(); }
    bool Bof() const { return pos_ <= 0; }
    void First() { pos_ = 0; }
    void Next() { if (pos_ < rows_.size()) ++pos_; }
    void Prior() { if (pos_ > 0) --pos_; }
    void Last() { pos_ = rows_.isEmpty() ? 0 : rows_.size() - 1; }
    int RecNo() const { return int(pos_) + 1; }   // 1-based, as lists show it
    void SetRecNo(int recNo);

    int FieldCount() const { return int(names_.size()); }
    const QStringList& FieldNames() const { return names_; }
    bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
    // Field names compare without letter case (Firebird gives them upper-cased).
    TField FieldByName(const QString& name) const;
    TField Fields(int index) const;
    // Moves to the first row whose field equals value; false leaves the row as it was.
    bool Locate(const QString& field, const QVariant& value, bool caseInsensitive);
    // All rows, for models that show them.
    const QVector<QVector<QVariant>>& Rows() const { return rows_; }

private:
    int FieldIndex(const QString& name) const;
    friend class TDataModAbstract;

    TDataModAbstract* owner_;
    QString sql_;
    SqlParams params_;
    QStringList names_;
    QVector<QVector<QVariant>> rows_;
    qsizetype pos_ = 0;
    bool active_ = false;
};

// The rows of one select, read a chunk at a time, for lists that show the
// first rows before the rest is read. Outside an explicit transaction the
// cursor reads in a transaction of its own, which ends with its last row;
// inside one it reads every row at once, since that transaction may end
// before the next chunk. A disconnect ends every cursor.
class TRowCursor {
public:
    ~TRowCursor();
    TRowCursor(const TRowCursor&) = delete;
    TRowCursor& operator=(const TRowCursor&) = delete;
    bool AtEnd() const;
    // Hands up to Max rows to Row (the values in the select's order); the number handed.
    int Fetch(int Max, const std::function<void(const QVector<QVariant>&)>& Row);
    void Close();

private:
    friend class TDataModAbstract;
    struct TState;
    explicit TRowCursor(TDataModAbstract& owner);
    TDataModAbstract* owner_;
    std::unique_ptr<TState> state_;
};

// Runs scripts for the connection: statements split on the delimiter.
struct TSqlProcessor {
    QString Delimiter = QStringLiteral(";");
    TDelimiterType DelimiterType = TDelimiterType::Default;
};

class TDataModAbstract : public QObject {
    Q_OBJECT
public:
    explicit TDataModAbstract(QObject* parent = nullptr);
    ~TDataModAbstract() override;

    void SetProtocol(const QString& protocol) { protocol_ = protocol; }
    void SetHostName(const QString& host) { host_ = host; }
    void SetDatabase(const QString& database) { database_ = database; DatabaseName = database; }
    void SetUser(const QString& user) { user_ = user; }
    void SetPassword(const QString& password) { password_ = password; }
    const QString& Protocol() const { return protocol_; }
    // The login as last set (a refused one is asked again and set anew).
    const QString& HostName() const { return host_; }
    const QString& User() const { return user_; }
    const QString& Password() const { return password_; }

    virtual bool Connect();
    virtual void Disconnect();
    virtual bool Reconnect() { return Connect(); }
    // Opens the connection (a lost one again); a failure raises EDatabaseError.
    void OpenConnection();
    // What the connection opens: "host:path" for a server book, else the
    // file the embedded engine opens; and the user it logs in as.
    QString ConnectionTarget() const;
    QString LoginUser() const;
    // True while a book is open for use; a lost connection counts as open.
    bool Connected() const;
    // The server dropped the connection (it stopped, restarted or ended the
    // session) and it is not open again yet. The next operation opens it
    // again with the same login before it runs, and an operation that meets
    // the loss before anything of it was committed runs once more on the new
    // connection; until the server answers, each fails with ConnectionLost.
    // A transaction that was open when the connection went is gone: its
    // statements and its Commit fail, its Rollback ends it.
    bool ConnectionLost() const { return lost_; }
    // True when the connection answers now, after opening a lost one again;
    // false while its server does not answer, or when no book is open.
    bool CheckConnection();
    // What the last failed attempt to open the connection was (a refused
    // login, an unreachable server, ...); Other after one that opened.
    EDatabaseError::Kind LastConnectFailure() const { return lastConnectFailure_; }
    void DoError(const QString& text) { if (OnError) OnError(text); }

    // The open database's on-disk structure and engine, as "ODS 12.0
    // (Firebird 3.0.11)"; empty when it cannot be read.
    QString StructureVersion();

    // Lookups into the shared queries; the result stays until the next call.
    int OpenRead(const QString& sql, const SqlParams& params = {});
    int OpenMain(const QString& sql, const SqlParams& params = {});
    // Runs the text plus the delimiter as a script (several statements, no
    // parameters). When one statement of several fails, the error's message
    // ends with a line that names it (ScriptStatementNote).
    void ExecScript(const QString& sql);
    // Runs one statement with bound values.
    void ExecSql(const QString& sql, const SqlParams& params = {});
    // Runs one statement and returns its rows (procedures with results, "returning").
    std::unique_ptr<TReadQuery> NewQuery();
    std::unique_ptr<TReadQuery> OpenQuery(const QString& sql, const SqlParams& params = {});
    // Runs one select and leaves its rows to be read a chunk at a time.
    // Inside an open transaction its rows are read whole (TRowCursor), or,
    // with inTransactionChunks, a chunk at a time there too: the caller
    // ends the cursor before it ends the transaction.
    std::unique_ptr<TRowCursor> OpenCursor(const QString& sql, const SqlParams& params = {},
                                           bool inTransactionChunks = false);

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // Names for the savepoints of guards nested in one transaction.
    int NextSavepoint() { return ++savepointCounter_; }
    // How many guards are open behind savepoints; a guard names its savepoint
    // by its depth, so that the same few texts serve every contact of an import.
    int SavepointDepth() const { return savepointDepth_; }
    // Statements prepared in the open transaction (they go at its end).
    int PreparedStatementCount() const;
    // Whether the book's table has the column (names as the system tables
    // keep them, upper-cased). The answer is kept for the connection: it goes
    // when the connection closes, when a transaction is rolled back and
    // whenever a script or a statement that changes the layout (create,
    // alter, drop) runs through it.
    bool HasColumn(const QString& table, const QString& column);
    // Whether the book has the index, active (its name as the system tables
    // keep it); kept for the connection as HasColumn's answers are.
    bool HasIndex(const QString& index);
    // Drops the kept layout answers, after the layout was changed elsewhere
    // (another attachment to the book).
    void ForgetLayoutAnswers() { columns_.clear(); }
    // The name of the connection in QSqlDatabase's register, for readers
    // that must work on the very same connection (measurements).
    const QString& ConnectionName() const { return connectionName_; }

    QString DatabaseName;
    std::function<void(const QString&)> OnError;
    // Sees every statement as it is sent (NULL values written into the text),
    // with its bound values; for measurements that replay a run.
    std::function<void(const QString&, const SqlParams&)> OnStatement;
    TSqlProcessor TheSQLProcessor;
    std::unique_ptr<TReadQuery> QryRead;
    std::unique_ptr<TReadQuery> QryMain;

    // Runs one statement and fills the names and rows (used by TReadQuery).
    void Fetch(const QString& sql, const SqlParams& params, QStringList& names, QVector<QVector<QVariant>>& rows);

private:
    QSqlDatabase Db() const;
    // Raises the error as EDatabaseError; one of a lost connection marks it lost.
    [[noreturn]] void Raise(const QSqlError& error) const;
    void RunStatement(const QString& sql, const SqlParams& params, QStringList* names,
                      QVector<QVector<QVariant>>* rows);
    void RunStatementOnce(const QString& sql, const SqlParams& params, QStringList* names,
                          QVector<QVector<QVariant>>* rows);
    std::unique_ptr<TRowCursor> OpenCursorOnce(const QString& sql, const SqlParams& params, bool inTransactionChunks);
    // Runs Fn; outside an explicit transaction, a loss met before anything
    // was committed opens the connection again and runs Fn once more.
    void WithRevival(const std::function<void()>& Fn);
    // Opens a lost connection again (raises ConnectionLost when it cannot,
    // or when a transaction went with it); nothing when it is not lost.
    void ReviveIfLost();
    void Revive();
    // Ends what the session holds: cursors, prepared statements, the transaction, the handle.
    void CloseSession();

    // The statements of the open transaction are dropped before it ends:
    // the driver ties each one to the transaction it was prepared in.
    void DropPreparedStatements();
    friend class TTransactionGuard;
    friend class TRowCursor;
    QList<TRowCursor*> cursors_;

    QString connectionName_;
    QString protocol_, host_, database_, user_, password_;
    bool inTransaction_ = false;
    mutable bool lost_ = false;
    // The open own transaction's commit was sent: past it a loss is not undone by running again.
    bool commitSent_ = false;
    EDatabaseError::Kind lastConnectFailure_ = EDatabaseError::Kind::Other;
    int savepointCounter_ = 0;
    int savepointDepth_ = 0;
    std::unique_ptr<TStatementCache> statements_;
    QHash<QString, bool> columns_;   // "TABLE.COLUMN" (or " INDEX") -> whether the book has it
    // The kept answer for key, else the catalogue statement's (whether it
    // gives a row), kept for the connection.
    bool CachedLayoutAnswer(const QString& key, const QString& sql, const SqlParams& params);
};

// "Statement <number>: <its text>", on one line and cut after 200 characters;
// numbers count from 1 in the order of the script.
QString ScriptStatementNote(int number, const QString& statement);

// Rolls back on scope exit unless committed; for statements that belong
// together. Inside a caller's open transaction the guard works behind a
// savepoint: leaving without Commit undoes only its own statements, and the
// caller still decides about the transaction.
class TTransactionGuard {
public:
    explicit TTransactionGuard(TDataModAbstract& dm);
    ~TTransactionGuard();
    void Commit();
    TTransactionGuard(const TTransactionGuard&) = delete;
    TTransactionGuard& operator=(const TTransactionGuard&) = delete;

private:
    TDataModAbstract& dm_;
    QString savepoint_;   // set when joined to a caller's transaction
    bool done_ = false;
};

// Runs fn in a transaction of its own, or inside the caller's one behind a
// savepoint; either way a failure undoes fn's statements and passes on.
void RunInTransaction(TDataModAbstract& dm, const std::function<void()>& fn);

// Data object of a list entry or tree node: a contact or category id.
class TNodeObject {
public:
    explicit TNodeObject(qint64 id) : Id(id) {}
    virtual ~TNodeObject() = default;
    qint64 Id;
};

// Data object of a relationship list entry: the linked contact and the name.
class TNodeRelatObject : public TNodeObject {
public:
    TNodeRelatObject(const QString& relationship, qint64 id) : TNodeObject(id), Relationship(relationship) {}
    QString Relationship;
};

// Data object of a quick-search entry: a contact id.
class TIdObject {
public:
    explicit TIdObject(qint64 id) : Id(id) {}
    qint64 Id;
};
