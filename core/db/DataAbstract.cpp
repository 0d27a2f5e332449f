#include "db/DataAbstract.h"

#include "db/DatabaseErrors.h"
#include "db/PageCache.h"
#include "settings/Credentials.h"

#include <QAtomicInt>
#include <QHash>
#include <algorithm>
#include <optional>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <ibase.h>

QVariant SqlNull(QMetaType::Type type) { return QVariant::fromValue(TSqlNull{int(type)}); }


// ---- TField

bool TField::IsNull() const { return value_->isNull(); }

QString TField::AsString() const {
    if (value_->isNull()) return {};
    if (value_->typeId() == QMetaType::QDateTime)
        return value_->toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return value_->toString();
}

qint64 TField::AsLargeInt() const { return value_->isNull() ? 0 : value_->toLongLong(); }
int TField::AsInteger() const { return value_->isNull() ? 0 : value_->toInt(); }
bool TField::AsBoolean() const { return AsLargeInt() != 0; }
double TField::AsFloat() const { return value_->isNull() ? 0.0 : value_->toDouble(); }
QDateTime TField::AsDateTime() const { return value_->toDateTime(); }

// ---- TReadQuery

void TReadQuery::Open() {
    Close();
    owner_->Fetch(sql_, params_, names_, rows_);
    active_ = true;
    pos_ = 0;
}

void TReadQuery::Close() {
    names_.clear();
    rows_.clear();
    pos_ = 0;
    active_ = false;
}

void TReadQuery::SetRecNo(int recNo) {
    pos_ = std::clamp<qsizetype>(recNo - 1, 0, rows_.size());
}

int TReadQuery::FieldIndex(const QString& name) const {
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TField TReadQuery::FieldByName(const QString& name) const {
    const int index = FieldIndex(name);
    if (index < 0) throw EAppError(QStringLiteral("Field '%1' not found").arg(name));
    return Fields(index);
}

TField TReadQuery::Fields(int index) const {
    static const QVariant none;
    if (index < 0 || index >= names_.size()) throw EAppError(QStringLiteral("Field index %1 out of range").arg(index));
    if (Eof()) return TField(&none);
    return TField(&rows_[pos_][index]);
}

bool TReadQuery::Locate(const QString& field, const QVariant& value, bool caseInsensitive) {
    const int index = FieldIndex(field);
    if (index < 0) return false;
    const QString wanted = value.toString();
    for (qsizetype r = 0; r < rows_.size(); ++r) {
        const QString have = rows_[r][index].toString();
        if (have.compare(wanted, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0) {
            pos_ = r;
            return true;
        }
    }
    return false;
}

// ---- TDataModAbstract

namespace {
QAtomicInt connectionCounter;

// Firebird text blobs arrive as UTF-8 bytes; everything we store is text.
QVariant Decode(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v;
}

// A CHAR(n) value: n characters, the rest of its buffer is blanks.
QString TrimCharPadding(QString text, int length) {
    while (text.endsWith(u' ') && text.toUcs4().size() > length) text.chop(1);
    return text;
}

// Values the driver would send as NULL. It only does so where Firebird
// describes the parameter as nullable, and puts a zero or empty value in its
// place elsewhere (the arguments of PSQL functions), so these are written as
// the NULL literal instead.
bool IsSqlNull(const QVariant& v) {
    if (v.isNull() || v.userType() == qMetaTypeId<TSqlNull>()) return true;
    switch (v.typeId()) {
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    default: return false;
    }
}

// The statement as it is sent: NULL values become literals, and a null
// QString is an empty text, as every text the program writes is (only
// SqlNull asks for NULL).
void PrepareParams(const QString& sql, const QList<qsizetype>& marks, const SqlParams& params, QString& outSql,
                   SqlParams& outParams) {
    outSql = sql;
    outParams.clear();
    outParams.reserve(params.size());
    for (qsizetype i = params.size() - 1; i >= 0; --i) {
        const QVariant& v = params[i];
        if (IsSqlNull(v) && i < marks.size()) {
            outSql.replace(marks[i], 1, QStringLiteral("NULL"));
            continue;
        }
        if (v.typeId() == QMetaType::QString && v.toString().isNull()) outParams.prepend(QStringLiteral(""));
        else outParams.prepend(v);
    }
}

isc_stmt_handle StatementHandle(const QSqlQuery& q) {
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    return h.isValid() ? isc_stmt_handle(h.toUInt()) : isc_stmt_handle(0);
}

// A text parameter's buffer as the server describes it.
struct TTextSlot {
    int Index = 0;
    int Bytes = 0;       // the buffer's length
    bool Utf8 = false;   // four bytes a character
};

// The driver cuts a text longer than the parameter's buffer to fit, so the
// server never sees it whole and either keeps the cut text or reports a
// malformed string. The buffers of the text parameters, read once a statement.
QVector<TTextSlot> DescribeTextSlots(const QSqlQuery& q, int count) {
    QVector<TTextSlot> textSlots;
    isc_stmt_handle stmt = StatementHandle(q);
    if (!stmt || count == 0) return textSlots;
    std::vector<char> buffer(XSQLDA_LENGTH(count));
    auto* da = reinterpret_cast<XSQLDA*>(buffer.data());
    da->version = SQLDA_VERSION1;
    da->sqln = short(count);
    ISC_STATUS_ARRAY status{};
    if (isc_dsql_describe_bind(status, &stmt, SQL_DIALECT_V6, da)) return textSlots;
    for (int i = 0; i < std::min<int>(da->sqld, std::min<int>(da->sqln, count)); ++i) {
        const XSQLVAR& var = da->sqlvar[i];
        const int type = var.sqltype & ~1;
        if (type != SQL_TEXT && type != SQL_VARYING) continue;
        textSlots.append({i, var.sqllen, (var.sqlsubtype & 0xFF) == 4});
    }
    return textSlots;
}

// A text longer than its buffer is refused here with the server's own
// truncation error.
void CheckTextLengths(const QVector<TTextSlot>& textSlots, const SqlParams& params) {
    for (const TTextSlot& slot : textSlots) {
        if (slot.Index >= params.size() || params[slot.Index].typeId() != QMetaType::QString) continue;
        const QString text = params[slot.Index].toString();
        // A UTF-16 unit takes three UTF-8 bytes at most, so a short text fits unencoded.
        if (text.size() * 3 <= slot.Bytes) continue;
        const qsizetype bytes = text.toUtf8().size();
        if (bytes <= slot.Bytes) continue;
        const qsizetype expected = slot.Utf8 ? slot.Bytes / 4 : slot.Bytes;
        const qsizetype actual = slot.Utf8 ? text.toUcs4().size() : bytes;
        throw EDatabaseError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                                            "string right truncation\nexpected length %1, actual %2")
                                 .arg(expected)
                                 .arg(actual),
                             EDatabaseError::Kind::Truncation, -802);
    }
}

// Whether the executed statement hands out one row of output values
// (EXECUTE PROCEDURE, INSERT ... RETURNING). The driver would return that
// row again on every fetch of a forward-only query.
bool ReturnsOneRow(const QSqlQuery& q, const QString& sql) {
    isc_stmt_handle stmt = StatementHandle(q);
    if (stmt) {
        const char items[] = {isc_info_sql_stmt_type};
        char info[16] = {};
        ISC_STATUS_ARRAY status{};
        if (!isc_dsql_sql_info(status, &stmt, sizeof items, items, sizeof info, info) &&
            info[0] == isc_info_sql_stmt_type) {
            const short len = short(isc_vax_integer(info + 1, 2));
            const ISC_LONG type = isc_vax_integer(info + 3, len);
            return type == isc_info_sql_stmt_exec_procedure;
        }
    }
    const QString keyword = SqlFirstKeyword(sql);
    return keyword != QLatin1String("SELECT") && keyword != QLatin1String("WITH");
}

// One statement as it was prepared, with what is read about it once: the
// buffers of its text parameters, its kind and its result's columns.
struct TPrepared {
    explicit TPrepared(const QSqlDatabase& db) : Query(db) { Query.setForwardOnly(true); }
    QSqlQuery Query;
    QVector<TTextSlot> TextSlots;
    bool Described = false;
    bool Select = false;
    bool OneRow = false;
    QStringList Names;
    QVector<int> CharLength;   // characters of a CHAR column, -1 for the others
};

// What a statement's result looks like, read once after its first run.
void DescribeResult(TPrepared& p, const QString& sql) {
    const QSqlRecord rec = p.Query.record();
    p.Names.clear();
    p.CharLength.fill(-1, rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        p.Names.append(rec.fieldName(i));
        // CHAR values arrive padded to four bytes a character.
        if ((rec.field(i).typeID() & ~1) == SQL_TEXT) p.CharLength[i] = rec.field(i).length() / 4;
    }
    // A procedure without outputs counts as a select to the driver, which
    // crashes on fetching from it.
    p.Select = p.Query.isSelect() && rec.count() > 0;
    p.OneRow = p.Select && ReturnsOneRow(p.Query, sql);
    p.Described = true;
}
} // namespace

// The statements prepared in the open explicit transaction, by the text
// sent; the marks of NULL values by the caller's text. A statement of an
// own transaction is never kept: that transaction ends with it.
class TStatementCache {
public:
    // More texts than a transaction normally uses; past it the cache starts afresh.
    static constexpr int kMaxStatements = 512;

    const QList<qsizetype>& Marks(const QString& sql) {
        auto it = marks_.find(sql);
        if (it == marks_.end()) {
            if (marks_.size() >= kMaxStatements) marks_.clear();
            it = marks_.insert(sql, SqlParamMarks(sql));
        }
        return *it;
    }
    TPrepared* Find(const QString& sql) {
        auto it = statements_.find(sql);
        return it == statements_.end() ? nullptr : it->get();
    }
    TPrepared* Add(const QString& sql, std::unique_ptr<TPrepared> statement) {
        if (statements_.size() >= kMaxStatements) statements_.clear();
        return statements_.insert(sql, std::shared_ptr<TPrepared>(std::move(statement)))->get();
    }
    void Remove(const QString& sql) { statements_.remove(sql); }
    void Clear() { statements_.clear(); }
    int Count() const { return int(statements_.size()); }

private:
    QHash<QString, std::shared_ptr<TPrepared>> statements_;
    QHash<QString, QList<qsizetype>> marks_;
};

TDataModAbstract::TDataModAbstract(QObject* parent)
    : QObject(parent),
      QryRead(std::make_unique<TReadQuery>(*this)),
      QryMain(std::make_unique<TReadQuery>(*this)),
      statements_(std::make_unique<TStatementCache>()) {
    connectionName_ = QStringLiteral("velmora-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName_);
    if (Connected())
        throw EAppError(QStringLiteral("The connection object is connected at startup. Please disconnect before deployment."));
}

TDataModAbstract::~TDataModAbstract() {
    QryRead.reset();
    QryMain.reset();
    for (TRowCursor* cursor : std::as_const(cursors_)) {
        cursor->Close();
        cursor->owner_ = nullptr;
    }
    statements_->Clear();
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase TDataModAbstract::Db() const { return QSqlDatabase::database(connectionName_, false); }

bool TDataModAbstract::Connected() const { return lost_ || Db().isOpen(); }

namespace {
const QString kTransactionLostText = QStringLiteral(
    "The connection to the database was lost while a transaction was open; nothing of that transaction was stored.");
}  // namespace

void TDataModAbstract::OpenConnection() {
    if (lost_) CloseSession();
    QSqlDatabase db = Db();
    if (db.isOpen()) return;
    const QString target = ConnectionTarget();
    db.setHostName(QString());
    db.setDatabaseName(target);
    db.setUserName(LoginUser());
    db.setPassword(password_);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    // A book of the embedded engine gets a cache sized to it (the driver
    // passes no cache size of its own); a server keeps its own.
    QString server, path;
    ServerLogin(target, QString(), server, path);
    std::optional<TEmbeddedCacheHold> cache;
    if (server.isEmpty()) cache.emplace(path, db.userName());
    if (!db.open()) {
        try {
            Raise(db.lastError());
        } catch (const EDatabaseError& e) {
            lastConnectFailure_ = e.ErrorKind();
            throw;
        }
    }
    lastConnectFailure_ = EDatabaseError::Kind::Other;
    inTransaction_ = false;
    columns_.clear();
    lost_ = false;
}

QString TDataModAbstract::ConnectionTarget() const {
    // A database named "host:path" goes to that server; a host set apart is
    // put in front; a plain path opens the file through the embedded engine.
    if (!host_.isEmpty() && !database_.contains(u':')) return host_ + u':' + database_;
    return database_;
}

QString TDataModAbstract::LoginUser() const { return user_.isEmpty() ? DefaultUserName() : user_; }

void TDataModAbstract::CloseSession() {
    for (TRowCursor* cursor : std::as_const(cursors_)) cursor->Close();
    DropPreparedStatements();
    QSqlDatabase db = Db();
    if (db.isOpen()) {
        // Also frees the driver's handle of a transaction that went with a lost connection.
        db.rollback();
        db.close();
    }
    inTransaction_ = false;
    savepointDepth_ = 0;
    columns_.clear();
}

void TDataModAbstract::Revive() {
    // The work of an open transaction went with the connection; its owner
    // learns that at its next statement or at its Commit, and its Rollback ends it.
    if (inTransaction_) throw EDatabaseError(kTransactionLostText, EDatabaseError::Kind::ConnectionLost);
    try {
        OpenConnection();
    } catch (const EDatabaseError& e) {
        lost_ = true;
        throw EDatabaseError(QStringLiteral("The connection to the database was lost and cannot be opened again yet: ") +
                                 e.Message(),
                             EDatabaseError::Kind::ConnectionLost, e.SqlCode());
    }
}

void TDataModAbstract::ReviveIfLost() {
    if (lost_) Revive();
}

void TDataModAbstract::WithRevival(const std::function<void()>& Fn) {
    ReviveIfLost();
    const bool own = !inTransaction_;
    commitSent_ = false;
    try {
        Fn();
    } catch (const EDatabaseError& e) {
        // A statement of its own transaction that had not been committed is
        // undone with the lost connection, so it runs again on the new one.
        if (!own || e.ErrorKind() != EDatabaseError::Kind::ConnectionLost || commitSent_ || !lost_) throw;
        Revive();
        Fn();
    }
}

bool TDataModAbstract::CheckConnection() {
    if (!Connected()) return false;
    try {
        ExecSql(QStringLiteral("select 1 from rdb$database"));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool TDataModAbstract::Connect() {
    try {
        OpenConnection();
        return true;
    } catch (const Exception& e) {
        DoError(ExceptionReport(e));
        return false;
    }
}

void TDataModAbstract::Disconnect() {
    QryRead->Close();
    QryMain->Close();
    CloseSession();
    lost_ = false;
}

void TDataModAbstract::DropPreparedStatements() { statements_->Clear(); }

bool TDataModAbstract::CachedLayoutAnswer(const QString& key, const QString& sql, const SqlParams& params) {
    const auto known = columns_.constFind(key);
    if (known != columns_.constEnd()) return *known;
    const bool has = !OpenQuery(sql, params)->IsEmpty();
    columns_.insert(key, has);
    return has;
}

bool TDataModAbstract::HasColumn(const QString& table, const QString& column) {
    return CachedLayoutAnswer(table + u'.' + column,
                              QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = ? and "
                                             "RDB$FIELD_NAME = ?"),
                              {table, column});
}

bool TDataModAbstract::HasIndex(const QString& index) {
    return CachedLayoutAnswer(u' ' + index,
                              QStringLiteral("select 1 from RDB$INDICES where RDB$INDEX_NAME = ? and "
                                             "coalesce(RDB$INDEX_INACTIVE, 0) = 0"),
                              {index});
}

namespace {
// A statement that may change the layout of the book's tables.
bool ChangesLayout(const QString& sql) {
    static const QRegularExpression ddl(QStringLiteral("^\\s*(create|alter|drop|recreate)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}
} // namespace

int TDataModAbstract::PreparedStatementCount() const { return statements_->Count(); }

void TDataModAbstract::Raise(const QSqlError& error) const {
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty()) text = driver;
    else if (!driver.isEmpty() && !text.contains(driver)) text = driver + u' ' + text;
    if (text.isEmpty()) text = QStringLiteral("Unknown database error");
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    const EDatabaseError::Kind kind = ClassifyDatabaseError(ok ? code : 0, text);
    // Only an open connection can be lost; a refused attempt to open one is not.
    if (kind == EDatabaseError::Kind::ConnectionLost && Db().isOpen()) lost_ = true;
    throw EDatabaseError(text, kind, ok ? code : 0);
}

void TDataModAbstract::RunStatement(const QString& sql, const SqlParams& params, QStringList* names,
                                    QVector<QVector<QVariant>>* rows) {
    WithRevival([&] { RunStatementOnce(sql, params, names, rows); });
}

void TDataModAbstract::RunStatementOnce(const QString& sql, const SqlParams& params, QStringList* names,
                                        QVector<QVector<QVariant>>* rows) {
    QSqlDatabase db = Db();
    if (!db.isOpen()) throw EDatabaseError(QStringLiteral("Database connection is not open"), EDatabaseError::Kind::ConnectionLost);
    // The driver commits nothing by itself for statements that return rows, so
    // outside an explicit transaction each statement gets one of its own.
    const bool own = !inTransaction_;
    if (own && !db.transaction()) Raise(db.lastError());
    QString sentSql;
    SqlParams values;
    try {
        PrepareParams(sql, statements_->Marks(sql), params, sentSql, values);
        if (OnStatement) OnStatement(sentSql, values);
        // Inside an explicit transaction a statement is prepared once and
        // kept until the transaction ends; an own one goes with its statement.
        // A text without values goes to the server as it is: preparing it
        // would read the ":name" of a procedure body as a placeholder.
        const bool direct = values.isEmpty() && (sentSql.contains(u':') || sentSql.contains(u'?'));
        const bool keep = !own && !direct;
        std::unique_ptr<TPrepared> single;
        TPrepared* p = keep ? statements_->Find(sentSql) : nullptr;
        if (!p) {
            auto made = std::make_unique<TPrepared>(db);
            if (!direct) {
                if (!made->Query.prepare(sentSql)) Raise(made->Query.lastError());
                made->TextSlots = DescribeTextSlots(made->Query, int(values.size()));
            }
            if (keep) {
                p = statements_->Add(sentSql, std::move(made));
            } else {
                single = std::move(made);
                p = single.get();
            }
        }
        QSqlQuery& q = p->Query;
        CheckTextLengths(p->TextSlots, values);
        for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
        if (!(direct ? q.exec(sentSql) : q.exec())) Raise(q.lastError());
        if (!p->Described) DescribeResult(*p, sql);
        if (names && rows) {
            *names = p->Names;
            rows->clear();
            if (p->Select) {
                const int columns = int(p->Names.size());
                while (q.next()) {
                    QVector<QVariant> row(columns);
                    for (int i = 0; i < columns; ++i) {
                        row[i] = Decode(q.value(i));
                        if (p->CharLength[i] >= 0 && !row[i].isNull())
                            row[i] = TrimCharPadding(row[i].toString(), p->CharLength[i]);
                    }
                    rows->append(std::move(row));
                    if (p->OneRow) break;
                }
                if (q.lastError().isValid()) Raise(q.lastError());
            }
        }
        q.finish();
        if (own) {
            commitSent_ = true;
            if (!db.commit()) Raise(db.lastError());
        }
    } catch (const EDatabaseError& e) {
        if (own) db.rollback();
        // A statement that failed on a lost connection is of no further use.
        else if (e.ErrorKind() == EDatabaseError::Kind::ConnectionLost) statements_->Clear();
        else if (TPrepared* p = statements_->Find(sentSql)) p->Query.finish();
        throw;
    } catch (...) {
        if (own) db.rollback();
        throw;
    }
}

void TDataModAbstract::Fetch(const QString& sql, const SqlParams& params, QStringList& names,
                             QVector<QVector<QVariant>>& rows) {
    RunStatement(sql, params, &names, &rows);
}

int TDataModAbstract::OpenRead(const QString& sql, const SqlParams& params) {
    QryRead->SetSql(sql);
    QryRead->SetParams(params);
    QryRead->Open();
    return QryRead->RecordCount();
}

int TDataModAbstract::OpenMain(const QString& sql, const SqlParams& params) {
    QryMain->SetSql(sql);
    QryMain->SetParams(params);
    QryMain->Open();
    return QryMain->RecordCount();
}

QString ScriptStatementNote(int number, const QString& statement) {
    constexpr qsizetype kShown = 200;
    QString text = statement.simplified();
    if (text.size() > kShown) text = text.left(kShown) + QStringLiteral("...");
    return QStringLiteral("Statement %1: %2").arg(number).arg(text);
}

void TDataModAbstract::ExecScript(const QString& sql) {
    columns_.clear();
    const TSqlScriptSplit split =
        SplitSqlScript(sql + TheSQLProcessor.Delimiter, TheSQLProcessor.Delimiter, TheSQLProcessor.DelimiterType);
    for (qsizetype i = 0; i < split.statements.size(); ++i) {
        try {
            RunStatement(split.statements[i], {}, nullptr, nullptr);
        } catch (const EDatabaseError& e) {
            // In a script of several statements the report names the one that failed.
            if (split.statements.size() < 2) throw;
            throw EDatabaseError(e.Message() + u'\n' + ScriptStatementNote(int(i + 1), split.statements[i]),
                                 e.ErrorKind(), e.SqlCode());
        }
    }
}

void TDataModAbstract::ExecSql(const QString& sql, const SqlParams& params) {
    if (ChangesLayout(sql)) columns_.clear();
    RunStatement(sql, params, nullptr, nullptr);
}

std::unique_ptr<TReadQuery> TDataModAbstract::NewQuery() { return std::make_unique<TReadQuery>(*this); }

std::unique_ptr<TReadQuery> TDataModAbstract::OpenQuery(const QString& sql, const SqlParams& params) {
    auto q = NewQuery();
    q->SetSql(sql);
    q->SetParams(params);
    q->Open();
    return q;
}

// ---- TRowCursor

struct TRowCursor::TState {
    std::optional<QSqlQuery> Query;            // reading in its own transaction
    QVector<QVector<QVariant>> Rows;           // or read whole
    qsizetype Next = 0;
    QVector<int> CharLength;
    QVector<QVariant> Row;
    bool AtEnd = false;
};

TRowCursor::TRowCursor(TDataModAbstract& owner) : owner_(&owner), state_(std::make_unique<TState>()) {
    owner_->cursors_.append(this);
}

TRowCursor::~TRowCursor() {
    Close();
    if (owner_) owner_->cursors_.removeOne(this);
}

bool TRowCursor::AtEnd() const { return state_->AtEnd; }

void TRowCursor::Close() {
    // Ending the query ends the transaction it read in.
    state_->Query.reset();
    state_->Rows.clear();
    state_->AtEnd = true;
}

int TRowCursor::Fetch(int Max, const std::function<void(const QVector<QVariant>&)>& Row) {
    TState& s = *state_;
    int handed = 0;
    if (!s.Query) {
        for (; handed < Max && s.Next < s.Rows.size(); ++handed) Row(s.Rows[s.Next++]);
        if (s.Next >= s.Rows.size()) Close();
        return handed;
    }
    QSqlQuery& q = *s.Query;
    for (; handed < Max; ++handed) {
        if (!q.next()) {
            const QSqlError error = q.lastError();
            Close();
            if (error.isValid()) owner_->Raise(error);
            break;
        }
        for (int i = 0; i < s.Row.size(); ++i) {
            QVariant v = Decode(q.value(i));
            if (s.CharLength[i] >= 0 && !v.isNull()) v = TrimCharPadding(v.toString(), s.CharLength[i]);
            s.Row[i] = std::move(v);
        }
        Row(s.Row);
    }
    return handed;
}

std::unique_ptr<TRowCursor> TDataModAbstract::OpenCursor(const QString& sql, const SqlParams& params,
                                                         bool inTransactionChunks) {
    std::unique_ptr<TRowCursor> cursor;
    WithRevival([&] {
        cursor.reset();
        cursor = OpenCursorOnce(sql, params, inTransactionChunks);
    });
    return cursor;
}

std::unique_ptr<TRowCursor> TDataModAbstract::OpenCursorOnce(const QString& sql, const SqlParams& params,
                                                             bool inTransactionChunks) {
    std::unique_ptr<TRowCursor> cursor(new TRowCursor(*this));
    TRowCursor::TState& s = *cursor->state_;
    if (inTransaction_ && !inTransactionChunks) {
        QStringList names;
        RunStatement(sql, params, &names, &s.Rows);
        if (s.Rows.isEmpty()) cursor->Close();
        return cursor;
    }
    QSqlDatabase db = Db();
    if (!db.isOpen()) throw EDatabaseError(QStringLiteral("Database connection is not open"), EDatabaseError::Kind::ConnectionLost);
    QString sentSql;
    SqlParams values;
    PrepareParams(sql, statements_->Marks(sql), params, sentSql, values);
    if (OnStatement) OnStatement(sentSql, values);
    // With no transaction of the connection's open, the driver reads this
    // query in one of the query's own, which ends with the query; else in
    // the open one.
    s.Query.emplace(db);
    QSqlQuery& q = *s.Query;
    q.setForwardOnly(true);
    if (!q.prepare(sentSql)) Raise(q.lastError());
    CheckTextLengths(DescribeTextSlots(q, int(values.size())), values);
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!q.exec()) Raise(q.lastError());
    const QSqlRecord rec = q.record();
    if (!q.isSelect() || rec.count() == 0) {
        cursor->Close();
        return cursor;
    }
    s.Row.resize(rec.count());
    s.CharLength.fill(-1, rec.count());
    for (int i = 0; i < rec.count(); ++i)
        if ((rec.field(i).typeID() & ~1) == SQL_TEXT) s.CharLength[i] = rec.field(i).length() / 4;
    return cursor;
}

void TDataModAbstract::StartTransaction() {
    if (inTransaction_) throw EAppError(QStringLiteral("A transaction is already active"));
    // Nothing has been done in it yet, so a loss found by starting it is mended at once.
    WithRevival([this] {
        QSqlDatabase db = Db();
        if (!db.transaction()) Raise(db.lastError());
    });
    inTransaction_ = true;
}

void TDataModAbstract::Commit() {
    QSqlDatabase db = Db();
    DropPreparedStatements();
    const bool gone = lost_;
    inTransaction_ = false;
    savepointDepth_ = 0;
    if (gone) throw EDatabaseError(kTransactionLostText, EDatabaseError::Kind::ConnectionLost);
    if (!db.commit()) Raise(db.lastError());
}

void TDataModAbstract::Rollback() {
    QSqlDatabase db = Db();
    DropPreparedStatements();
    inTransaction_ = false;
    savepointDepth_ = 0;
    // A layout changed inside the transaction goes back with it, and so may
    // what was learned about the book's columns meanwhile.
    columns_.clear();
    // A transaction that went with the connection has nothing left to undo.
    if (lost_) return;
    if (!db.rollback()) Raise(db.lastError());
}

TTransactionGuard::TTransactionGuard(TDataModAbstract& dm) : dm_(dm) {
    if (!dm_.InTransaction()) {
        dm_.StartTransaction();
        return;
    }
    savepoint_ = QStringLiteral("VLM_GUARD_%1").arg(dm_.savepointDepth_ + 1);
    dm_.ExecSql(QStringLiteral("SAVEPOINT ") + savepoint_);
    ++dm_.savepointDepth_;
}

void TTransactionGuard::Commit() {
    if (savepoint_.isEmpty()) {
        dm_.Commit();
    } else {
        dm_.ExecSql(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_);
        dm_.savepointDepth_ = std::max(0, dm_.savepointDepth_ - 1);
    }
    done_ = true;
}

TTransactionGuard::~TTransactionGuard() {
    if (done_) return;
    try {
        if (!dm_.InTransaction()) return;
        if (savepoint_.isEmpty()) {
            dm_.Rollback();
        } else {
            dm_.savepointDepth_ = std::max(0, dm_.savepointDepth_ - 1);
            // Undoing to the savepoint keeps it; releasing it frees its name.
            dm_.ExecSql(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint_);
            dm_.ExecSql(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_);
        }
    } catch (...) {
        // A failed rollback on the way out must not replace the first error.
    }
}

void RunInTransaction(TDataModAbstract& dm, const std::function<void()>& fn) {
    TTransactionGuard guard(dm);
    fn();
    guard.Commit();
}

QString TDataModAbstract::StructureVersion() {
    try {
        const auto q = OpenQuery(QStringLiteral(
            "select mon$ods_major as OdsMajor, mon$ods_minor as OdsMinor, "
            "rdb$get_context('SYSTEM', 'ENGINE_VERSION') as Engine from mon$database"));
        if (q->IsEmpty()) return QString();
        return QStringLiteral("ODS %1.%2 (Firebird %3)")
            .arg(q->FieldByName(QStringLiteral("OdsMajor")).AsString(), q->FieldByName(QStringLiteral("OdsMinor")).AsString(),
                 q->FieldByName(QStringLiteral("Engine")).AsString().trimmed());
    } catch (const Exception&) {
        return QString();
    }
}
