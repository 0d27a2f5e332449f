#pragma once
// Calls one stored procedure; parameters are bound in the order they are set,
// which is the order of the procedure's parameters.
//
//   TStoredProcedure proc(dm, "Insert_section");
//   proc.SetLargeIntParam("contactId", id);  ...  proc.AddResultParam("Id");
//   proc.ExecProc();  qint64 sectionId = proc.GetParamValue("Id").toLongLong();

#include "db/DataAbstract.h"

#include <QStringList>
#include <QVariant>

class TStoredProcedure {
public:
    TStoredProcedure(TDataModAbstract& dm, const QString& procedureName) : dm_(dm), name_(procedureName) {}
    void SetIntegerParam(const QString& name, int value) { Add(name, QVariant(value)); }
    void SetLargeIntParam(const QString& name, qint64 value) { Add(name, QVariant(value)); }
    void SetStringParam(const QString& name, const QString& value) { Add(name, QVariant(value)); }
    void SetMemoParam(const QString& name, const QString& value) { Add(name, QVariant(value)); }
    void AddResultParam(const QString& name) { results_ << name; }
    void ExecProc();
    // The value of a named parameter: a result after ExecProc, or an input.
    QVariant GetParamValue(const QString& name) const;

private:
    void Add(const QString& name, const QVariant& value) { names_ << name; values_ << value; }
    TDataModAbstract& dm_;
    QString name_;
    QStringList names_;
    SqlParams values_;
    QStringList results_;
    QStringList resultNames_;
    QVariantList resultValues_;
};
