#pragma once
// Id lists from outside (automation, preferences, lists) are parsed to 64-bit
// integers before any statement sees them; one entry that is not a number
// refuses the whole list. Statements take them in batches of bound values,
// within Firebird's limit of 1500 values in one IN list.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

using TIdList = QList<qint64>;

constexpr int kMaxInListValues = 1500;

// Parses every entry (blanks around an entry are allowed); raises EAppError
// naming the first entry that is not a whole number.
TIdList ParseIdList(const QStringList& ids);
// The same for a separated text such as "1,2,3"; empty entries are skipped.
TIdList ParseIdText(const QString& text, QChar separator = u',');
// One id; raises EAppError when the text is not a whole number.
qint64 ParseId(const QString& text);

// "?, ?, ?" with count marks.
QString ParamMarks(qsizetype count);

// Calls fn with consecutive slices of at most batchSize ids.
void ForEachBatch(const TIdList& ids, qsizetype batchSize, const std::function<void(const TIdList&)>& fn);
