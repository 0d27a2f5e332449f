#include "db/DataAbstract.h"

#include "db/DatabaseErrors.h"
#include "settings/Credentials.h"

#include <QAtomicInt>
#include <algorithm>
#include <QSqlError>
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
void PrepareParams(const QString& sql, const SqlParams& params, QString& outSql, SqlParams& outParams) {
    outSql = sql;
    outParams.clear();
    const QList<qsizetype> marks = SqlParamMarks(sql);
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

// The driver cuts a text longer than the parameter's buffer to fit, so the
// server never sees it whole and either keeps the cut text or reports a
// malformed string. A text longer than its buffer is refused here with the
// server's own truncation error.
void CheckTextLengths(const QSqlQuery& q, const SqlParams& params) {
    isc_stmt_handle stmt = StatementHandle(q);
    if (!stmt || params.isEmpty()) return;
    std::vector<char> buffer(XSQLDA_LENGTH(params.size()));
    auto* da = reinterpret_cast<XSQLDA*>(buffer.data());
    da->version = SQLDA_VERSION1;
    da->sqln = short(params.size());
    ISC_STATUS_ARRAY status{};
    if (isc_dsql_describe_bind(status, &stmt, SQL_DIALECT_V6, da)) return;
    for (int i = 0; i < std::min<int>(da->sqld, std::min<int>(da->sqln, int(params.size()))); ++i) {
        const XSQLVAR& var = da->sqlvar[i];
        const int type = var.sqltype & ~1;
        if (type != SQL_TEXT && type != SQL_VARYING) continue;
        if (params[i].typeId() != QMetaType::QString) continue;
        const QString text = params[i].toString();
        const qsizetype bytes = text.toUtf8().size();
        if (bytes <= var.sqllen) continue;
        const bool utf8 = (var.sqlsubtype & 0xFF) == 4;
        const qsizetype expected = utf8 ? var.sqllen / 4 : var.sqllen;
        const qsizetype actual = utf8 ? text.toUcs4().size() : bytes;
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
} // namespace

TDataModAbstract::TDataModAbstract(QObject* parent)
    : QObject(parent),
      QryRead(std::make_unique<TReadQuery>(*this)),
      QryMain(std::make_unique<TReadQuery>(*this)) {
    connectionName_ = QStringLiteral("velmora-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName_);
    if (Connected())
        throw EAppError(QStringLiteral("The connection object is connected at startup. Please disconnect before deployment."));
}

TDataModAbstract::~TDataModAbstract() {
    QryRead.reset();
    QryMain.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase TDataModAbstract::Db() const { return QSqlDatabase::database(connectionName_, false); }

bool TDataModAbstract::Connected() const { return Db().isOpen(); }

void TDataModAbstract::OpenConnection() {
    QSqlDatabase db = Db();
    if (db.isOpen()) return;
    // A database named "host:path" goes to that server; a host set apart is
    // put in front; a plain path opens the file through the embedded engine.
    QString target = database_;
    if (!host_.isEmpty() && !database_.contains(u':')) target = host_ + u':' + database_;
    db.setHostName(QString());
    db.setDatabaseName(target);
    db.setUserName(user_.isEmpty() ? DefaultUserName() : user_);
    db.setPassword(password_);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) Raise(db.lastError());
    inTransaction_ = false;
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
    QSqlDatabase db = Db();
    if (db.isOpen()) {
        if (inTransaction_) db.rollback();
        db.close();
    }
    inTransaction_ = false;
}

void TDataModAbstract::Raise(const QSqlError& error) const {
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty()) text = driver;
    else if (!driver.isEmpty() && !text.contains(driver)) text = driver + u' ' + text;
    if (text.isEmpty()) text = QStringLiteral("Unknown database error");
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    throw EDatabaseError(text, ClassifyDatabaseError(ok ? code : 0, text), ok ? code : 0);
}

void TDataModAbstract::RunStatement(const QString& sql, const SqlParams& params, QStringList* names,
                                    QVector<QVector<QVariant>>* rows) {
    QSqlDatabase db = Db();
    if (!db.isOpen()) throw EDatabaseError(QStringLiteral("Database connection is not open"), EDatabaseError::Kind::ConnectionLost);
    // The driver commits nothing by itself for statements that return rows, so
    // outside an explicit transaction each statement gets one of its own.
    const bool own = !inTransaction_;
    if (own && !db.transaction()) Raise(db.lastError());
    try {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        bool ok;
        if (params.isEmpty()) {
            ok = q.exec(sql);
        } else {
            QString sentSql;
            SqlParams values;
            PrepareParams(sql, params, sentSql, values);
            ok = q.prepare(sentSql);
            if (ok) {
                CheckTextLengths(q, values);
                for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
                ok = q.exec();
            }
        }
        if (!ok) Raise(q.lastError());
        if (names && rows) {
            names->clear();
            rows->clear();
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) names->append(rec.fieldName(i));
            // A procedure without outputs counts as a select to the driver,
            // which crashes on fetching from it.
            if (q.isSelect() && rec.count() > 0) {
                const bool oneRow = ReturnsOneRow(q, sql);
                // CHAR values arrive padded to four bytes a character.
                QVector<int> charLength(rec.count(), -1);
                for (int i = 0; i < rec.count(); ++i)
                    if ((rec.field(i).typeID() & ~1) == SQL_TEXT) charLength[i] = rec.field(i).length() / 4;
                while (q.next()) {
                    QVector<QVariant> row(rec.count());
                    for (int i = 0; i < rec.count(); ++i) {
                        row[i] = Decode(q.value(i));
                        if (charLength[i] >= 0 && !row[i].isNull()) row[i] = TrimCharPadding(row[i].toString(), charLength[i]);
                    }
                    rows->append(std::move(row));
                    if (oneRow) break;
                }
                if (q.lastError().isValid()) Raise(q.lastError());
            }
        }
        q.finish();
        if (own && !db.commit()) Raise(db.lastError());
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

void TDataModAbstract::ExecSql(const QString& sql) {
    const TSqlScriptSplit split =
        SplitSqlScript(sql + TheSQLProcessor.Delimiter, TheSQLProcessor.Delimiter, TheSQLProcessor.DelimiterType);
    for (const QString& statement : split.statements) RunStatement(statement, {}, nullptr, nullptr);
}

void TDataModAbstract::ExecSql(const QString& sql, const SqlParams& params) {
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

void TDataModAbstract::StartTransaction() {
    QSqlDatabase db = Db();
    if (inTransaction_) throw EAppError(QStringLiteral("A transaction is already active"));
    if (!db.transaction()) Raise(db.lastError());
    inTransaction_ = true;
}

void TDataModAbstract::Commit() {
    QSqlDatabase db = Db();
    inTransaction_ = false;
    if (!db.commit()) Raise(db.lastError());
}

void TDataModAbstract::Rollback() {
    QSqlDatabase db = Db();
    inTransaction_ = false;
    if (!db.rollback()) Raise(db.lastError());
}

TTransactionGuard::TTransactionGuard(TDataModAbstract& dm) : dm_(dm) {
    if (!dm_.InTransaction()) {
        dm_.StartTransaction();
        return;
    }
    savepoint_ = QStringLiteral("VLM_GUARD_%1").arg(dm_.NextSavepoint());
    dm_.ExecSql(QStringLiteral("SAVEPOINT ") + savepoint_, {});
}

void TTransactionGuard::Commit() {
    if (savepoint_.isEmpty()) dm_.Commit();
    else dm_.ExecSql(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_, {});
    done_ = true;
}

TTransactionGuard::~TTransactionGuard() {
    if (done_) return;
    try {
        if (!dm_.InTransaction()) return;
        if (savepoint_.isEmpty()) dm_.Rollback();
        else dm_.ExecSql(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint_, {});
    } catch (...) {
        // A failed rollback on the way out must not replace the first error.
    }
}

void RunInTransaction(TDataModAbstract& dm, const std::function<void()>& fn) {
    TTransactionGuard guard(dm);
    fn();
    guard.Commit();
}
