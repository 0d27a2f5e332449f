#include "automation/ComSyncUpdater.h"

#include "base/Clock.h"
#include "base/Trim.h"
#include "data/NameSplit.h"
#include "data/IntfSyncWrites.h"

#include <exception>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Raised inside an entry's savepoint so that its writes are undone.
struct TEntryFailed : std::exception {
    const char* what() const noexcept override { return "the change log entry was not applied"; }
};

QString ErrorLine(const Exception& e) { return e.ClassName() + QLatin1Char('~') + e.Message(); }

// The name and its parts that an entry gives in its fields without a
// section (a later field of a name replaces an earlier one), compared as the
// book stores them: on one line, the parts cut to their columns.
struct TEntryName {
    QString FullName, Surname, GivenName, MidName;
};
TEntryName EntryName(const TChangeLogEntry& entry) {
    TEntryName name;
    for (const TChangeLogField& field : entry.Fields) {
        if (!field.Section.isEmpty()) continue;
        if (field.Name == QLatin1String("FullName")) name.FullName = OneLineName(field.Value);
        else if (field.Name == QLatin1String("Surname")) name.Surname = StoredNamePart(field.Value);
        else if (field.Name == QLatin1String("GivenName")) name.GivenName = StoredNamePart(field.Value);
        else if (field.Name == QLatin1String("MidName")) name.MidName = StoredNamePart(field.Value);
    }
    if (IsNoName(name.FullName)) name.FullName.clear();
    return name;
}

}  // namespace

QString GeneratedContactName() {
    return QStringLiteral("vCardFnEmpty") + Now().toString(QStringLiteral("yyMMddhhmmsszzz"));
}

TSyncUpdater::TSyncUpdater(ISyncWrites& writes) : writes_(writes) {}

QString TSyncUpdater::NameForEmpty(const TChangeLogEntry& entry) const {
    if (writes_.GeneratesMissingFullName()) return GeneratedContactName();
    const TEntryName name = EntryName(entry);
    return ComposePersonName(name.GivenName, name.MidName, name.Surname);
}

QString TSyncUpdater::GetLogText() const {
    QString text;
    for (const QString& line : log_) text += line + kLineEnd;
    return text;
}

void TSyncUpdater::ApplyChanges(const TXmlDocument& document) { ApplyChanges(ReadChangeLog(document)); }

void TSyncUpdater::ApplyChanges(const TChangeLog& changes) {
    pairs_.clear();
    // One transaction for the log, each entry behind a savepoint of its own.
    // An error that no list handles ends the run; what was applied before it
    // is committed all the same.
    std::exception_ptr ended;
    writes_.RunInTransaction([&] {
        try {
            for (const TChangeLogList& list : changes.Lists) {
                switch (list.Kind) {
                case TChangeLogList::TKind::Delete: ApplyDeleteList(list); break;
                case TChangeLogList::TKind::New: ApplyNewList(list); break;
                case TChangeLogList::TKind::Update: ApplyUpdateList(list); break;
                }
            }
        } catch (...) {
            ended = std::current_exception();
        }
    });
    if (ended) std::rethrow_exception(ended);
}

bool TSyncUpdater::Whole(const std::function<bool()>& apply) {
    try {
        writes_.RunInTransaction([&] {
            if (!apply()) throw TEntryFailed();
        });
        return true;
    } catch (const TEntryFailed&) {
        return false;
    }
}

void TSyncUpdater::ApplyDeleteList(const TChangeLogList& list) {
    deletedCount_ = 0;
    qint64 id = 0;
    try {
        for (const TChangeLogEntry& entry : list.Entries) {
            id = entry.NumericId();
            const QString name = writes_.GetContactName(id);
            QString failure;
            // A deletion that fails leaves nothing of itself; the next entry follows.
            if (!writes_.DeleteContactForSync(id, &failure)) {
                Log(failure + QStringLiteral(" with LocalID for deletion.") + QString::number(id));
                continue;
            }
            // A contact that was gone already is deleted again (for its log
            // row) but neither named nor counted.
            if (name.isEmpty()) continue;
            deletedNames_ += name + kLineEnd;
            ++deletedCount_;
        }
    } catch (const Exception& e) {
        // An id that cannot be read ends the list.
        Log(ErrorLine(e) + QStringLiteral(" with LocalID for deletion.") + QString::number(id));
    }
}

void TSyncUpdater::ApplyNewList(const TChangeLogList& list) {
    int counted = 0;
    for (const TChangeLogEntry& entry : list.Entries) {
        const QString& serverId = entry.IdText;
        const TEntryName entryName = EntryName(entry);
        const QString &fullName = entryName.FullName, &surname = entryName.Surname,
                      &givenName = entryName.GivenName, &midName = entryName.MidName;
        const QString nameText = surname + QLatin1Char(',') + givenName + QStringLiteral("  ") + fullName;
        if (surname.isEmpty() && givenName.isEmpty() && fullName.isEmpty()) {
            Log(QStringLiteral("The contact record from server has empty name. Server ID: ") + serverId);
            continue;
        }
        const QString nameForEmpty = NameForEmpty(entry);
        qint64 id = writes_.FindContactForSync(fullName, surname, givenName, midName);
        if (id == 0) {
            const QString name = fullName.isEmpty() ? nameForEmpty : fullName;
            // The new contact and its fields, or nothing of them.
            const bool added = Whole([&] {
                try {
                    id = writes_.CreateContactForSync(name, entry.IsCompany);
                } catch (const Exception& e) {
                    Log(ErrorLine(e) + QStringLiteral(" with LocalID for adding.0 and Server ID ") + serverId);
                    return false;
                }
                if (ApplyEntry(entry, id, nameForEmpty)) return true;
                Log(QStringLiteral("Try to add contact from server, contact name: ") + nameText);
                return false;
            });
            if (!added) continue;
            addedNames_ += name + kLineEnd;
        } else if (!Whole([&] { return ApplyEntry(entry, id, nameForEmpty); })) {
            // The matched contact stays as it was.
            Log(QStringLiteral("Try to update contact from server, contact name: ") + nameText);
            continue;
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
            if (!writes_.ContactExists(id)) continue;
            // A failing entry is undone whole and logged; the next one follows.
            if (!Whole([&] { return ApplyEntry(entry, id, NameForEmpty(entry)); })) {
                Log(QStringLiteral("EAppError~Fail to update for ") + entry.Markup +
                    QStringLiteral(" with LocalID for updating.") + QString::number(id));
                continue;
            }
            updatedNames_ += writes_.GetContactName(id) + kLineEnd;
            ++counted;
        }
        updatedCount_ = counted;
    } catch (const Exception& e) {
        // An id that cannot be read ends the list; the count stays as it was.
        Log(ErrorLine(e) + QStringLiteral(" with LocalID for updating.") + QString::number(id));
    }
}

bool TSyncUpdater::ApplyEntry(const TChangeLogEntry& entry, qint64 id, const QString& nameForEmpty) {
    for (const TChangeLogField& field : entry.Fields) {
        try {
            if (!field.Section.isEmpty())
                writes_.SyncSetField(id, field.Section, field.Name, field.Value);
            else
                writes_.SetContactProperty(id, field.Name, field.Value, nameForEmpty);
        } catch (const Exception& e) {
            Log(ErrorLine(e) + QStringLiteral(" with name ") + writes_.GetContactName(id) +
                QStringLiteral(" Section/Field/Value ") + field.Section + QLatin1Char('/') + field.Name +
                QLatin1Char('/') + field.Value);
            return false;
        }
    }
    return true;
}
