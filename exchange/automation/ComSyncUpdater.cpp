#include "automation/ComSyncUpdater.h"

#include "base/Clock.h"
#include "base/MessageText.h"
#include "base/NameInitial.h"
#include "data/DmG.h"

#include <exception>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Raised inside the transaction so that it is rolled back.
struct TRunFailed : std::exception {
    const char* what() const noexcept override { return "the change log was not applied"; }
};

QString ErrorLine(const Exception& e) { return e.ClassName() + QLatin1Char('~') + e.Message(); }

// The People column of a contact property, whatever the letter case of its name.
QString PropertyColumn(const QString& name) {
    static const char* const kColumns[] = {"FullName", "Surname", "GivenName", "MidName", "Title", "Notes"};
    for (const char* column : kColumns)
        if (name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0) return QLatin1String(column);
    return QString();
}

}  // namespace

QString GeneratedContactName() {
    return QStringLiteral("vCardFnEmpty") + Now().toString(QStringLiteral("yyMMddhhmmsszzz"));
}

TSyncUpdater::TSyncUpdater(TGDm& dm) : dm_(dm) {}

QString TSyncUpdater::GetLogText() const {
    QString text;
    for (const QString& line : log_) text += line + kLineEnd;
    return text;
}

void TSyncUpdater::Fail(const QString& line) {
    Log(line);
    failed_ = true;
}

void TSyncUpdater::ApplyChanges(const TXmlDocument& document) { ApplyChanges(ReadChangeLog(document)); }

void TSyncUpdater::ApplyChanges(const TChangeLog& changes) {
    pairs_.clear();
    const qsizetype firstLine = log_.size();
    const int added = addedCount_, updated = updatedCount_, deleted = deletedCount_;
    const QString addedNames = addedNames_, updatedNames = updatedNames_, deletedNames = deletedNames_;
    failed_ = false;
    try {
        dm_.RunInTransaction([&] {
            for (const TChangeLogList& list : changes.Lists) {
                switch (list.Kind) {
                case TChangeLogList::TKind::Delete: ApplyDeleteList(list); break;
                case TChangeLogList::TKind::New: ApplyNewList(list); break;
                case TChangeLogList::TKind::Update: ApplyUpdateList(list); break;
                }
                if (failed_) throw TRunFailed();
            }
        });
        return;
    } catch (const TRunFailed&) {
    } catch (const Exception& e) {
        Log(ErrorLine(e) + QStringLiteral(" while applying the change log."));
    }
    pairs_.clear();
    addedCount_ = added, updatedCount_ = updated, deletedCount_ = deleted;
    addedNames_ = addedNames, updatedNames_ = updatedNames, deletedNames_ = deletedNames;
    QString message = QStringLiteral("The change log was not applied; nothing of it was written.");
    for (qsizetype i = firstLine; i < log_.size(); ++i) message += kLineEnd + log_[i];
    throw ESyncError(message);
}

void TSyncUpdater::ApplyDeleteList(const TChangeLogList& list) {
    deletedCount_ = 0;
    qint64 id = 0;
    try {
        for (const TChangeLogEntry& entry : list.Entries) {
            id = entry.NumericId();
            const QString name = dm_.GetContactName(id);
            QString failure;
            if (!dm_.DeleteContact(true, TContactId(id), &failure)) {
                Fail(failure + QStringLiteral(" with LocalID for deletion.") + QString::number(id));
                return;
            }
            // A contact that was gone already is deleted again (for its log
            // row) but neither named nor counted.
            if (name.isEmpty()) continue;
            deletedNames_ += name + kLineEnd;
            ++deletedCount_;
        }
    } catch (const Exception& e) {
        Fail(ErrorLine(e) + QStringLiteral(" with LocalID for deletion.") + QString::number(id));
    }
}

void TSyncUpdater::ApplyNewList(const TChangeLogList& list) {
    int counted = 0;
    for (const TChangeLogEntry& entry : list.Entries) {
        const QString& serverId = entry.IdText;
        QString fullName, surname, givenName, midName;
        for (const TChangeLogField& field : entry.Fields) {
            if (!field.Section.isEmpty()) continue;
            if (field.Name == QLatin1String("FullName")) fullName = field.Value;
            else if (field.Name == QLatin1String("Surname")) surname = field.Value;
            else if (field.Name == QLatin1String("GivenName")) givenName = field.Value;
            else if (field.Name == QLatin1String("MidName")) midName = field.Value;
        }
        const QString nameText = surname + QLatin1Char(',') + givenName + QStringLiteral("  ") + fullName;
        if (surname.isEmpty() && givenName.isEmpty() && fullName.isEmpty()) {
            Log(QStringLiteral("The contact record from server has empty name. Server ID: ") + serverId);
            continue;
        }
        const QString nameForEmpty = GeneratedContactName();
        qint64 id = dm_.FindContactIdByNameParts(fullName, surname, givenName, midName);
        if (id == 0) {
            const QString name = fullName.isEmpty() ? nameForEmpty : fullName;
            try {
                id = dm_.CreateContactForSync(name, entry.IsCompany).Value;
            } catch (const Exception& e) {
                Log(ErrorLine(e) + QStringLiteral(" with LocalID for adding.0 and Server ID ") + serverId);
                continue;
            }
            if (!ApplyEntry(entry, id, nameForEmpty)) {
                Fail(QStringLiteral("Try to add contact from server, contact name: ") + nameText);
                return;
            }
            addedNames_ += name + kLineEnd;
        } else if (!ApplyEntry(entry, id, nameForEmpty)) {
            Fail(QStringLiteral("Try to update contact from server, contact name: ") + nameText);
            return;
        }
        pairs_ << QString::number(id) + QLatin1Char('=') + serverId;
        ++counted;
    }
    addedCount_ = counted;
}

void TSyncUpdater::ApplyUpdateList(const TChangeLogList& list) {
    int counted = 0;
    qint64 id = 0;
    try {
        for (const TChangeLogEntry& entry : list.Entries) {
            id = entry.NumericId();
            bool isCompany = false;
            if (!dm_.GetIsCompany(id, isCompany)) continue;
            if (!ApplyEntry(entry, id, GeneratedContactName()))
                throw EAppError(QStringLiteral("Fail to update for ") + entry.Markup);
            updatedNames_ += dm_.GetContactName(id) + kLineEnd;
            ++counted;
        }
        updatedCount_ = counted;
    } catch (const Exception& e) {
        Fail(ErrorLine(e) + QStringLiteral(" with LocalID for updating.") + QString::number(id));
    }
}

bool TSyncUpdater::ApplyEntry(const TChangeLogEntry& entry, qint64 id, const QString& nameForEmpty) {
    for (const TChangeLogField& field : entry.Fields) {
        try {
            if (!field.Section.isEmpty())
                dm_.SyncSetField(field.Section, field.Name, TContactId(id), field.Value);
            else
                SetProperty(id, field.Name, field.Value, nameForEmpty);
        } catch (const Exception& e) {
            Log(ErrorLine(e) + QStringLiteral(" with name ") + dm_.GetContactName(id) +
                QStringLiteral(" Section/Field/Value ") + field.Section + QLatin1Char('/') + field.Name +
                QLatin1Char('/') + field.Value);
            return false;
        }
    }
    return true;
}

void TSyncUpdater::SetProperty(qint64 id, const QString& name, const QString& value, const QString& nameForEmpty) {
    const QString column = PropertyColumn(name);
    if (column.isEmpty())
        throw EAppError(QStringLiteral("%1 is not a property of a contact.").arg(QuotedValue(name)));
    const bool bySurname = dm_.Options().ListBySurname;
    if ((bySurname && column == QLatin1String("Surname") && !value.isEmpty()) ||
        (!bySurname && column == QLatin1String("FullName")))
        dm_.ExecSql(QStringLiteral("update People set Initial=? where Id=?"), {GetNameInitial(value), id});
    const QString stored = column == QLatin1String("FullName") && value.isEmpty() ? nameForEmpty : value;
    // The column comes from the fixed list above, never from the document.
    dm_.ExecSql(QStringLiteral("update People set %1=? where Id=?").arg(column), {stored, id});
}
