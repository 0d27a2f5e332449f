#include "data/ExportStore.h"

#include "data/AutomationCursor.h"
#include "data/CategoryStore.h"

#include "base/Trim.h"
#include "db/DataAbstract.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

QString Text(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

// An order number; NULL comes first, as the database sorts it.
qint64 Order(const QVariant& value) {
    return value.isNull() ? std::numeric_limits<qint64>::min() : value.toLongLong();
}

// Reading a range of ids whole reads the rows of the ids between that were
// not chosen too; that costs less than naming the ids, up to many times the
// rows asked for: the database compares every row it reads with each value
// of the condition. So a range may span kSpread times the ids it holds, and a
// statement takes at most kValuesPerStatement values (short lists cost per
// statement, long ones per row) and spans at most kSpanPerStatement ids (the
// rows of one statement are held whole).
constexpr qint64 kSpread = 8;
constexpr qsizetype kValuesPerStatement = 200;
constexpr qint64 kSpanPerStatement = kExportSlice;

struct TIdRange {
    qint64 First;
    qint64 Last;
    qint64 Span() const { return Last - First + 1; }
};

// The sorted distinct ids in ranges; a lone id is a range of one.
QList<TIdRange> Ranges(const TIdList& sorted) {
    QList<TIdRange> ranges;
    qint64 count = 0;
    for (qint64 id : sorted) {
        const qint64 span = count > 0 ? id - ranges.last().First + 1 : 0;
        if (count > 0 && span <= kSpread * (count + 1) && span <= kSpanPerStatement) {
            ranges.last().Last = id;
            ++count;
        } else {
            ranges.append({id, id});
            count = 1;
        }
    }
    return ranges;
}

// The conditions on a column ("%1") that together take every range, one
// for each statement, with its values.
struct TIdCondition {
    QString Sql;
    SqlParams Params;
};

QList<TIdCondition> Conditions(const QList<TIdRange>& ranges) {
    QList<TIdCondition> conditions;
    QStringList parts;
    TIdList lone;
    SqlParams params;
    qint64 span = 0;
    const auto close = [&] {
        if (!lone.isEmpty()) {
            parts << QStringLiteral("%1 in (") + ParamMarks(lone.size()) + u')';
            for (qint64 id : lone) params << id;
        }
        if (!parts.isEmpty()) conditions.append({parts.join(QStringLiteral(" or ")), params});
        parts.clear();
        lone.clear();
        params.clear();
        span = 0;
    };
    for (const TIdRange& r : ranges) {
        const qsizetype values = r.First == r.Last ? 1 : 2;
        if (params.size() + lone.size() + values > kValuesPerStatement || span + r.Span() > kSpanPerStatement)
            close();
        span += r.Span();
        if (r.First == r.Last) {
            lone << r.First;
        } else {
            parts << QStringLiteral("%1 between ? and ?");
            params << r.First << r.Last;
        }
    }
    close();
    return conditions;
}

struct TSectionRow {
    qint64 Id;
    qint64 Order;
    qsizetype Contact;   // place in the slice's contacts
    QString Name;
    QString Notes;
};

struct TFieldRow {
    qsizetype Contact;   // place in the slice's contacts
    qsizetype Section;   // place among the sorted sections
    qint64 Order;
    qint64 Id;
    QString Name;
    QString Value;
};

struct TPredefined {
    QString Type;
    QString Action;
};

} // namespace

QString TExportContact::FieldValue(const QString& section, const QString& field) const {
    for (const TExportField& f : Fields)
        if (f.Section == section && f.Field == field && !f.Field.isEmpty()) return f.Value;
    return QString();
}

QString TExportContact::SectionNotes(const QString& section) const {
    for (const TExportField& f : Fields)
        if (f.Section == section) return f.SectionNotes;
    return QString();
}

QList<const TExportField*> TExportContact::MapFields(const QString& section) const {
    QList<const TExportField*> fields;
    for (const TExportField& f : Fields)
        if (f.Section == section && f.Action == u"map") fields.append(&f);
    return fields;
}

void TExportStore::ReadExportContacts(const TIdList& ids, bool sectionNotes,
                                      const std::function<void(const TExportContact&)>& each) {
    TDataModAbstract& db = db_;
    const TExportStatements& st = statements_;
    if (ids.isEmpty()) return;
    QHash<QString, TPredefined> predefined;
    const auto predefinedRows = db.OpenQuery(st.Predefined);
    for (const QVector<QVariant>& row : predefinedRows->Rows())
        predefined.insert(TrimTrailingBlanks(Text(row[0])), {Text(row[1]), Text(row[2])});
    const QString sectionSql = sectionNotes ? st.SectionsWithNotes : st.Sections;

    ForEachBatch(ids, kExportSlice, [&](const TIdList& slice) {
        TIdList distinct;
        QHash<qint64, qsizetype> position;
        position.reserve(slice.size());
        for (qint64 id : slice)
            if (!position.contains(id)) {
                position.insert(id, distinct.size());
                distinct << id;
            }
        QList<TExportContact> contacts(distinct.size());
        for (qsizetype i = 0; i < distinct.size(); ++i) contacts[i].Id = distinct[i];
        TIdList sorted = distinct;
        std::sort(sorted.begin(), sorted.end());

        QList<TSectionRow> sections;
        QList<TFieldRow> fields;
        QList<qint64> fieldSections;     // the section id of each field
        QStringList fieldSectionNames;   // or its section name (SectionsByName)
        for (const TIdCondition& where : Conditions(Ranges(sorted))) {
            const auto people = db.OpenQuery(
                QStringLiteral("select Id, IsCompany, FullName, GivenName, MidName, Surname, Title, Notes from People "
                               "where ") +
                    where.Sql.arg(QStringLiteral("Id")),
                where.Params);
            for (const QVector<QVariant>& row : people->Rows()) {
                const auto at = position.constFind(row[0].toLongLong());
                if (at == position.cend()) continue;   // inside a range, not chosen
                TExportContact& c = contacts[*at];
                c.Found = true;
                c.IsCompany = row[1].toInt() != 0;
                c.FullName = Text(row[2]);
                c.GivenName = Text(row[3]);
                c.MidName = Text(row[4]);
                c.Surname = Text(row[5]);
                c.Title = Text(row[6]);
                c.Notes = Text(row[7]);
            }
            const auto sectionRows = db.OpenQuery(sectionSql + where.Sql.arg(st.SectionContactColumn), where.Params);
            for (const QVector<QVariant>& row : sectionRows->Rows()) {
                const auto at = position.constFind(row[1].toLongLong());
                if (at == position.cend()) continue;
                sections.append({st.SectionsByName ? qint64(sections.size()) : row[0].toLongLong(), Order(row[3]), *at,
                                 Text(row[2]), sectionNotes ? Text(row[4]) : QString()});
            }
            const auto fieldRows = db.OpenQuery(st.Fields + where.Sql.arg(st.SectionContactColumn), where.Params);
            for (const QVector<QVariant>& row : fieldRows->Rows()) {
                const auto at = position.constFind(row[1].toLongLong());
                if (at == position.cend()) continue;
                fields.append({*at, -1, Order(row[4]), st.SectionsByName ? qint64(fields.size()) : row[5].toLongLong(),
                               Text(row[2]), Text(row[3])});
                if (st.SectionsByName) fieldSectionNames.append(Text(row[0]));
                else fieldSections.append(row[0].toLongLong());
            }
        }

        // Section order, then field order; the ids settle equal orders.
        std::sort(sections.begin(), sections.end(), [](const TSectionRow& a, const TSectionRow& b) {
            if (a.Contact != b.Contact) return a.Contact < b.Contact;
            if (a.Order != b.Order) return a.Order < b.Order;
            return a.Id < b.Id;
        });
        if (st.SectionsByName) {
            // The first section of the name, by section order; a field
            // without its section row gets one after the contact's others.
            QHash<QPair<qsizetype, QString>, qsizetype> place;
            for (qsizetype i = 0; i < sections.size(); ++i)
                if (!place.contains({sections[i].Contact, sections[i].Name}))
                    place.insert({sections[i].Contact, sections[i].Name}, i);
            for (qsizetype i = 0; i < fields.size(); ++i) {
                const QPair<qsizetype, QString> key{fields[i].Contact, fieldSectionNames[i]};
                auto at = place.constFind(key);
                if (at == place.cend()) {
                    at = place.insert(key, sections.size());
                    sections.append({qint64(sections.size()), std::numeric_limits<qint64>::max(), key.first, key.second,
                                     QString()});
                }
                fields[i].Section = *at;
            }
        } else {
            QHash<qint64, qsizetype> sectionPlace;
            sectionPlace.reserve(sections.size());
            for (qsizetype i = 0; i < sections.size(); ++i) sectionPlace.insert(sections[i].Id, i);
            for (qsizetype i = 0; i < fields.size(); ++i)
                fields[i].Section = sectionPlace.value(fieldSections[i], -1);
        }
        std::sort(fields.begin(), fields.end(), [](const TFieldRow& a, const TFieldRow& b) {
            if (a.Section != b.Section) return a.Section < b.Section;
            return a.Order != b.Order ? a.Order < b.Order : a.Id < b.Id;
        });
        qsizetype next = 0;
        while (next < fields.size() && fields[next].Section < 0) ++next;   // of a section not read
        for (qsizetype i = 0; i < sections.size(); ++i) {
            const TSectionRow& s = sections[i];
            QList<TExportField>& out = contacts[s.Contact].Fields;
            if (next == fields.size() || fields[next].Section != i) {
                out.append({s.Name, s.Notes, QString(), QString(), QString(), QString()});
                continue;
            }
            for (; next < fields.size() && fields[next].Section == i; ++next) {
                const TFieldRow& f = fields[next];
                const auto p = predefined.constFind(TrimTrailingBlanks(f.Name));
                out.append({s.Name, s.Notes, f.Name, f.Value, p == predefined.cend() ? QString() : p->Type,
                            p == predefined.cend() ? QString() : p->Action});
            }
        }
        for (qint64 id : slice) each(contacts[position.value(id)]);
    });
}

namespace {

// The path of every category, from the names of the table (one read of it).
QHash<qint64, QString> CategoryPaths(TDataModAbstract& db, const QString& sql) {
    struct TCategory {
        QString Name;
        qint64 Parent = 0;
    };
    QHash<qint64, TCategory> categories;
    std::unique_ptr<TReadQuery> query = db.OpenQuery(sql, {});
    for (; !query->Eof(); query->Next())
        categories.insert(query->Fields(0).AsLargeInt(), {query->Fields(1).AsString(), query->Fields(2).AsLargeInt()});
    QHash<qint64, QString> paths;
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        QStringList names;
        qint64 id = it.key();
        // A chain of parents that loops stops where it meets itself.
        for (int depth = 0; id != 0 && categories.contains(id) && depth < 64; ++depth) {
            names.prepend(TCategoryStore::PathName(categories[id].Name));
            id = categories[id].Parent;
        }
        paths.insert(it.key(), names.join(u'/'));
    }
    return paths;
}

}  // namespace

QHash<qint64, QStringList> TExportStore::ContactCategoryPaths(const TIdList& ids) {
    const QHash<qint64, QString> paths = CategoryPaths(db_, statements_.Categories);
    const QSet<qint64> wanted(ids.begin(), ids.end());
    QHash<qint64, QStringList> byContact;
    std::unique_ptr<TReadQuery> query = db_.OpenQuery(statements_.ContactCategories, {});
    for (; !query->Eof(); query->Next()) {
        const qint64 contact = query->Fields(0).AsLargeInt();
        const QString path = paths.value(query->Fields(1).AsLargeInt());
        if (wanted.contains(contact) && !path.isEmpty()) byContact[contact] << path;
    }
    return byContact;
}

void TExportStore::LocateContactById(qint64 id) {
    if (cursor_) cursor_->LocateContactById(id);
}
