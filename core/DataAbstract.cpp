/*
 * Runs SQL on a Firebird database through one named Qt connection per module object and keeps
 * results in memory. Reads go from TReadQuery::Open through Fetch to RunStatement, which copies
 * the rows, so a query can be browsed after its statement has ended; writes reach RunStatement
 * from ExecSql. The flag inTransaction_ decides whether a statement commits by itself or belongs
 * to the transaction begun by StartTransaction. The connection must be opened first, and driver
 * errors are turned into EDatabaseError by Raise.
 */
#include "DataAbstract.h"

#include "DatabaseErrors.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <algorithm>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// Wraps the type in a marker that BindForm turns into a typed NULL. A plain null QString can't
// serve for this, because BindForm stores it as an empty string.
QVariant SqlNull(QMetaType::Type type) { return QVariant::fromValue(TSqlNull{int(type)}); }

namespace {
// The driver binds a null QString as NULL; we bind NULL only when asked to.
QVariant BindForm(const QVariant& v) {
    if (v.userType() == qMetaTypeId<TSqlNull>()) return QVariant(QMetaType(v.value<TSqlNull>().type));
    if (v.typeId() == QMetaType::QString && v.toString().isNull()) return QVariant(QString(QLatin1String("")));
    return v;
}
} // namespace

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
// Goes through the whole number, so NULL is false, and so is text that doesn't parse as a nonzero
// integer, such as "true".
bool TField::AsBoolean() const { return AsLargeInt() != 0; }
double TField::AsFloat() const { return value_->isNull() ? 0.0 : value_->toDouble(); }
QDateTime TField::AsDateTime() const { return value_->toDateTime(); }

// ---- TReadQuery

void TReadQuery::Open() {
    // Closing first means that a Fetch that throws leaves the query inactive and without its old
    // rows.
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
    // recNo counts from 1, pos_ from 0. With three rows, 0 gives the first row, 3 the last, and 9
    // the position just past the end.
    pos_ = std::clamp<qsizetype>(recNo - 1, 0, rows_.size());
}

int TReadQuery::FieldIndex(const QString& name) const {
    // Case is ignored because Firebird reports unquoted column names in upper case. Of several
    // columns with the same name the first wins.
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
    // Past the last row each field reads as NULL instead of failing. Otherwise the TField points
    // straight into rows_, so it must not be used after the next Open or Close.
    if (Eof()) return TField(&none);
    return TField(&rows_[pos_][index]);
}

bool TReadQuery::Locate(const QString& field, const QVariant& value, bool caseInsensitive) {
    const int index = FieldIndex(field);
    if (index < 0) return false;
    // Values are compared as text, so NULL matches an empty string. The search starts at the first
    // row whatever the current one is, and pos_ stays put when nothing matches.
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
// Qt keeps connections by name, so each module object needs a name of its own: velmora-0,
// velmora-1 and so on.
QAtomicInt connectionCounter;

// Firebird text blobs arrive as UTF-8 bytes; everything we store is text.
QVariant Decode(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v;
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
        // This handle lives in a block of its own because removeDatabase below requires that no
        // QSqlDatabase or query still uses the connection; the two queries are released first for
        // the same reason.
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

// The false keeps Qt from opening the connection as a side effect, so Connected only reports its
// state.
QSqlDatabase TDataModAbstract::Db() const { return QSqlDatabase::database(connectionName_, false); }

bool TDataModAbstract::Connected() const { return Db().isOpen(); }

void TDataModAbstract::OpenConnection() {
    QSqlDatabase db = Db();
    if (db.isOpen()) return;
    // A database named "host:path" goes to that server; a host set apart is
    // put in front; a plain path opens the file through the embedded engine.
    QString target = database_;
    if (!host_.isEmpty() && !database_.contains(u':')) target = host_ + u':' + database_;
    // The host is already part of the target; set here too, the driver would put it in front a
    // second time.
    db.setHostName(QString());
    db.setDatabaseName(target);
    db.setUserName(user_.isEmpty() ? QStringLiteral("SYSDBA") : user_);
    db.setPassword(password_);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) Raise(db.lastError(), QString());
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
        // Work of an explicit transaction that wasn't committed is discarded here.
        if (inTransaction_) db.rollback();
        db.close();
    }
    inTransaction_ = false;
}

void TDataModAbstract::Raise(const QSqlError& error, const QString& sql) const {
    // Always throws. The driver's text goes in front of the server's unless already contained in
    // it, and an error code that is no number counts as 0 for the classification.
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty()) text = driver;
    else if (!driver.isEmpty() && !text.contains(driver)) text = driver + u' ' + text;
    if (text.isEmpty()) text = QStringLiteral("Unknown database error");
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    Q_UNUSED(sql);
    throw EDatabaseError(text, ClassifyDatabaseError(ok ? code : 0, text), ok ? code : 0);
}

void TDataModAbstract::RunStatement(const QString& sql, const SqlParams& params, QStringList* names,
                                    QVector<QVector<QVariant>>* rows) {
    QSqlDatabase db = Db();
    if (!db.isOpen()) throw EDatabaseError(QStringLiteral("Database connection is not open"), EDatabaseError::Kind::ConnectionLost);
    // The driver commits nothing by itself for statements that return rows, so
    // outside an explicit transaction each statement gets one of its own.
    const bool own = !inTransaction_;
    if (own && !db.transaction()) Raise(db.lastError(), sql);
    try {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        bool ok;
        // Without parameters the text skips prepare, where Qt would take a ":name" inside a
        // procedure body for a placeholder.
        if (params.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            if (ok) {
                for (int i = 0; i < params.size(); ++i) q.bindValue(i, BindForm(params[i]));
                ok = q.exec();
            }
        }
        if (!ok) Raise(q.lastError(), sql);
        if (names && rows) {
            names->clear();
            rows->clear();
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) names->append(rec.fieldName(i));
            if (q.isSelect()) {
                // An executed procedure has one row of outputs, but the driver
                // would hand it out again on every fetch.
                static const QRegularExpression execProc(QStringLiteral("^\\s*EXECUTE\\s+PROCEDURE\\b"),
                                                         QRegularExpression::CaseInsensitiveOption);
                const bool oneRow = execProc.match(sql).hasMatch();
                while (q.next()) {
                    QVector<QVariant> row(rec.count());
                    for (int i = 0; i < rec.count(); ++i) row[i] = Decode(q.value(i));
                    rows->append(std::move(row));
                    if (oneRow) break;
                }
                // next() returns false both at the end and on an error; without this check a
                // broken fetch would pass for a shorter result.
                if (q.lastError().isValid()) Raise(q.lastError(), sql);
            }
        }
        // Releases the statement before the commit, which can fail while a query is still active.
        q.finish();
        if (own && !db.commit()) Raise(db.lastError(), sql);
    } catch (...) {
        // Only the statement's own transaction is undone; inside an explicit one the caller
        // decides what happens after the error.
        if (own) db.rollback();
        throw;
    }
}

void TDataModAbstract::Fetch(const QString& sql, const SqlParams& params, QStringList& names,
                             QVector<QVector<QVariant>>& rows) {
    RunStatement(sql, params, &names, &rows);
}

int TDataModAbstract::OpenRead(const QString& sql, const SqlParams& params) {
    // All callers share QryRead, so the next OpenRead replaces these rows. Code that needs two
    // results at once should take separate objects from OpenQuery.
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
    // The added delimiter ends a last statement that has none. Outside an explicit transaction
    // each statement commits by itself, so when the third fails the first two remain.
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
    if (!db.transaction()) Raise(db.lastError(), QString());
    inTransaction_ = true;
}

void TDataModAbstract::Commit() {
    QSqlDatabase db = Db();
    // Cleared before the commit is tried, so even after a failure the module counts as outside a
    // transaction and the next statement starts its own.
    inTransaction_ = false;
    if (!db.commit()) Raise(db.lastError(), QString());
}

void TDataModAbstract::Rollback() {
    QSqlDatabase db = Db();
    inTransaction_ = false;
    if (!db.rollback()) Raise(db.lastError(), QString());
}

TTransactionGuard::~TTransactionGuard() {
    if (done_ || joined_) return;
    // Nothing may escape a destructor: during the unwinding of another exception that would end
    // the program.
    try {
        if (dm_.InTransaction()) dm_.Rollback();
    } catch (...) {
        // A failed rollback on the way out must not replace the first error.
    }
}
