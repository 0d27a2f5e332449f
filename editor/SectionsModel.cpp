#include "SectionsModel.h"

#include "base/Clock.h"
#include "data/DmG.h"

#include <QHash>

namespace {

// The change log keeps times in whole seconds.
QDateTime LogTime() {
    QDateTime now = Now();
    const QTime t = now.time();
    now.setTime(QTime(t.hour(), t.minute(), t.second()));
    return now;
}

void LogFieldDeletion(TGDm& dm, TContactId contactId, const QString& sectionName, const QString& fieldName) {
    dm.ExecSql(QStringLiteral("insert into fielddeletionlog (ownerId, contactid, sectionname, fieldname, changetime) "
                              "values(1, ?, ?, ?, ?)"),
               {contactId.AsParam(), sectionName, fieldName, LogTime()});
}

// Removes a stored section with its fields, logging each field first when the
// change log is on.
void DeleteStoredSection(TGDm& dm, TContactId contactId, qint64 sectionId, const QString& oldName, bool changeLog) {
    if (changeLog) {
        auto query = dm.OpenQuery(QStringLiteral("select FieldName from sectionfields where ContactId=? and Sectionid=?"),
                                  {contactId.AsParam(), sectionId});
        for (query->First(); !query->Eof(); query->Next())
            LogFieldDeletion(dm, contactId, oldName, query->FieldByName(QStringLiteral("FieldName")).AsString());
    }
    dm.ExecSql(QStringLiteral("delete from sectionfields where SectionId=?"), {sectionId});
    dm.ExecSql(QStringLiteral("delete from sections where Id=?"), {sectionId});
}

} // namespace

bool TFieldState::IsModified() const {
    return Name != OldName || TrimUnicode(Value) != TrimUnicode(OldValue) || Moved;
}

bool TSectionState::IsEmpty() const {
    if (!Notes.isEmpty()) return false;
    for (const TFieldState& field : Fields)
        if (!field.Value.isEmpty()) return false;
    return true;
}

void TSectionsModel::Load(TGDm& dm, TContactId contactId) {
    Sections.clear();
    // Fields are grouped by the id of their section, so that two sections
    // whose names differ only in letter case stay apart.
    QHash<qint64, QList<TFieldState>> fieldsBySection;
    auto fields = dm.OpenQuery(QStringLiteral("select Id, SectionId, FieldName, FieldValue from sectionfields "
                                              "where ContactId=? order by OrderNo, Id"),
                               {contactId.AsParam()});
    for (fields->First(); !fields->Eof(); fields->Next()) {
        TFieldState field;
        field.Id = fields->FieldByName(QStringLiteral("Id")).AsLargeInt();
        field.IsNew = false;
        field.Name = field.OldName = fields->FieldByName(QStringLiteral("FieldName")).AsString();
        field.Value = field.OldValue = fields->FieldByName(QStringLiteral("FieldValue")).AsString();
        fieldsBySection[fields->FieldByName(QStringLiteral("SectionId")).AsLargeInt()] << field;
    }
    auto sections = dm.OpenQuery(QStringLiteral("select Id, Name, Notes, OrderNo from Sections where contactId=? "
                                                "order by OrderNo, Id"),
                                 {contactId.AsParam()});
    for (sections->First(); !sections->Eof(); sections->Next()) {
        TSectionState section;
        section.Id = sections->FieldByName(QStringLiteral("Id")).AsLargeInt();
        section.IsNew = false;
        section.Name = section.OldName = sections->FieldByName(QStringLiteral("Name")).AsString();
        section.Notes = sections->FieldByName(QStringLiteral("Notes")).AsString();
        section.StoredOrderNo = sections->FieldByName(QStringLiteral("OrderNo")).AsInteger();
        section.Fields = fieldsBySection.value(section.Id);
        Sections << section;
    }
}

TSectionsSaveResult TSectionsModel::Save(TGDm& dm, TContactId contactId, bool changeLog) const {
    TSectionsSaveResult result;
    result.Sections.resize(Sections.size());
    // Walking up from the bottom, a removed section leaves the order numbers
    // of those above it as they are; stored numbers may have gaps.
    for (qsizetype i = Sections.size() - 1; i >= 0; --i) {
        const TSectionState& s = Sections[i];
        TSectionsSaveResult::TSectionDone& done = result.Sections[i];
        done.OrderNo = int(i);
        done.Fields.resize(s.Fields.size());

        if (TrimUnicode(s.Name).isEmpty()) {
            // A cleared name removes a stored section; a new one stays unwritten.
            if (!s.IsNew) {
                DeleteStoredSection(dm, contactId, s.Id, s.OldName, changeLog);
                done.Removed = true;
            }
            continue;
        }
        if (s.IsEmpty()) {
            if (!s.IsNew) DeleteStoredSection(dm, contactId, s.Id, s.OldName, changeLog);
            done.Removed = true;
            continue;
        }

        qint64 sectionId = s.Id;
        if (s.IsNew) {
            sectionId = dm.InsertSection(s.Name, s.Notes, done.OrderNo, contactId).Value;
            done.NewId = sectionId;
            done.Written = true;
        } else if (s.IsModified() || done.OrderNo != s.StoredOrderNo) {
            dm.ExecSql(QStringLiteral("execute procedure Update_section(?, ?, ?, ?)"),
                       {sectionId, s.Name, s.Notes, done.OrderNo});
            done.Written = true;
        }

        int orderNo = 0;   // counts the rows that stay
        for (qsizetype j = 0; j < s.Fields.size(); ++j) {
            const TFieldState& f = s.Fields[j];
            TSectionsSaveResult::TFieldDone& fieldDone = done.Fields[j];
            if (f.IsNew) {
                if (!f.Value.isEmpty()) {
                    fieldDone.NewId =
                        dm.InsertField(f.Name, f.Value, orderNo, TSectionId(sectionId), contactId).Value;
                    fieldDone.Written = true;
                }
                ++orderNo;
                continue;
            }
            if (!f.IsModified() && !s.IsModified()) {
                ++orderNo;
                continue;
            }
            if (!TrimLowChars(f.Value).isEmpty()) {
                dm.ExecSql(QStringLiteral("EXECUTE PROCEDURE UPDATE_FIELD(?, ?, ?, ?)"),
                           {f.Id, f.Name, f.Value, orderNo});
                fieldDone.Written = true;
                ++orderNo;
                continue;
            }
            dm.ExecSql(QStringLiteral("delete from sectionfields where Id=?"), {f.Id});
            if (changeLog) LogFieldDeletion(dm, contactId, s.Name, f.OldName);
            fieldDone.Removed = true;
        }
    }
    return result;
}

void TSectionsModel::Apply(const TSectionsSaveResult& result) {
    for (qsizetype i = Sections.size() - 1; i >= 0; --i) {
        if (i >= result.Sections.size()) continue;
        const auto& done = result.Sections[i];
        if (done.Removed) {
            Sections.removeAt(i);
            continue;
        }
        TSectionState& s = Sections[i];
        if (s.IsNew && !done.Written) continue;   // left unwritten: still new
        if (done.NewId) s.Id = done.NewId;
        s.IsNew = false;
        s.OldName = TrimLowChars(s.Name);
        s.NotesModified = false;
        s.StoredOrderNo = done.OrderNo;
        for (qsizetype j = s.Fields.size() - 1; j >= 0; --j) {
            if (j >= done.Fields.size()) continue;
            const auto& fieldDone = done.Fields[j];
            if (fieldDone.Removed) {
                s.Fields.removeAt(j);
                continue;
            }
            if (!fieldDone.Written) continue;
            TFieldState& f = s.Fields[j];
            if (fieldDone.NewId) f.Id = fieldDone.NewId;
            f.IsNew = false;
            f.OldName = f.Name;
            f.OldValue = f.Value;
            f.Moved = false;
        }
    }
}

TSectionState& TSectionsModel::AddSection(const QString& name) {
    TSectionState section;
    section.Name = name;
    Sections << section;
    return Sections.last();
}

int TSectionsModel::IndexOf(const QString& name) const {
    for (qsizetype i = 0; i < Sections.size(); ++i)
        if (Sections[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}
