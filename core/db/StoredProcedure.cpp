/*
 * Builds and runs an EXECUTE PROCEDURE statement, then keeps the values of the returned row beside
 * their field names for GetParamValue.
 */
#include "db/StoredProcedure.h"

void TStoredProcedure::ExecProc() {
    QStringList marks;
    for (qsizetype i = 0; i < values_.size(); ++i) marks << QStringLiteral("?");
    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + name_;
    // Two inputs give "(?, ?)" after the name; with no inputs the parentheses are left out.
    if (!marks.isEmpty()) sql += QStringLiteral(" (") + marks.join(QStringLiteral(", ")) + u')';
    resultNames_.clear();
    resultValues_.clear();
    if (results_.isEmpty()) {
        // The driver cannot fetch from a procedure without outputs.
        dm_.ExecSql(sql, values_);
        return;
    }
    auto q = dm_.OpenQuery(sql, values_);
    resultNames_ = q->FieldNames();
    resultValues_.clear();
    for (int i = 0; i < q->FieldCount(); ++i) resultValues_ << q->Fields(i).Value();
}

QVariant TStoredProcedure::GetParamValue(const QString& name) const {
    // Results are searched first, so an output hides an input of the same name.
    for (qsizetype i = 0; i < resultNames_.size(); ++i)
        if (resultNames_[i].compare(name, Qt::CaseInsensitive) == 0) return resultValues_[i];
    for (qsizetype i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return values_[i];
    return {};
}
