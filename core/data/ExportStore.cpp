#include "data/ExportStore.h"

#include "data/AutomationCursor.h"
#include "data/CategoryStore.h"
#include "data/RowStore.h"

#include "base/Trim.h"
#include "db/DataAbstract.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace {

QString Text(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

// Reading a range of ids whole reads the rows of the ids between that were
// not chosen too; that costs less than naming the ids, up to many times the
// rows asked for: the database compares every row it reads with each value
// of the condition. So a range may span kSpread times the ids it holds, and a
// statement takes at most kValuesPerStatement values (short lists cost per
// statement, long ones per row) and spans at most kSpanPerStatement ids.
constexpr qint64 kSpread = 8;
constexpr qsizetype kValuesPerStatement = 200;
constexpr qint64 kSpanPerStatement = 20000;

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

struct TPersonRow {
    bool Found = false;
    bool IsCompany = false;
    TText FullName, GivenName, MidName, Surname, Title, Notes;
};

struct TSectionRow {
    qint64 Id;       // the section key (its place among the rows read, by name)
    qint64 Order;
    qint32 Contact;  // place of the contact in the slice
    qint32 Name;     // in the names of the read
    qint32 Key;      // by name: the name the fields name it by
    TText Notes;
};

struct TFieldRow {
    qint64 Order;
    qint64 Id;
    qint64 SectionKey;   // the section's id, or (by name) its name's place among the names
    qint32 Contact;      // place of the contact in the slice
    qint32 Name;         // in the names of the read
    qint32 Section = -1; // place among the sorted sections; -1 for a section not read
    TText Value;
};

struct TPredefined {
    QString Type;
    QString Action;
};

// A statement of the "where" kind without its condition: the whole table.
QString WholeTable(const QString& sql) {
    const qsizetype at = sql.lastIndexOf(QLatin1String("where"), -1, Qt::CaseInsensitive);
    return at < 0 ? sql : sql.left(at).trimmed();
}

} // namespace

// What a read keeps from one to the next, so that a read of as many
// contacts as the one before reuses its memory and takes no new pages; each
// vector is emptied, never given back.
struct TExportStore::TReadBuffers {
    TTextStore Text;   // every text of the slice
    std::vector<TPersonRow> People;
    std::vector<TSectionRow> Sections;
    std::vector<TFieldRow> Fields;
    std::vector<qint32> ContactTable, SectionTable;
    std::vector<qint32> SectionOrder, SectionStarts, FieldOrder, FieldStarts;
    TExportContact Contact;

    TText Keep(const QVariant& value) { return Text.Keep(value); }
    QString Made(const TText& text) const { return Text.Made(text); }
};

TExportStore::TExportStore(TDataModAbstract& db, TAutomationCursor& cursor) : db_(db), cursor_(&cursor) {}

TExportStore::TExportStore(TDataModAbstract& db, TExportStatements statements)
    : db_(db), statements_(std::move(statements)) {}

TExportStore::~TExportStore() = default;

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
    // The buffers of the read before; a read that each starts meanwhile
    // takes buffers of its own.
    std::unique_ptr<TReadBuffers> taken = std::move(buffers_);
    if (!taken) taken = std::make_unique<TReadBuffers>();
    const auto giveBack = qScopeGuard([&] { buffers_ = std::move(taken); });
    TReadBuffers& b = *taken;

    QHash<QString, TPredefined> predefined;
    const auto predefinedRows = db.OpenQuery(st.Predefined);
    for (const QVector<QVariant>& row : predefinedRows->Rows())
        predefined.insert(TrimTrailingBlanks(Text(row[0])), {Text(row[1]), Text(row[2])});
    // Section and field names, each once, with the type and action of the
    // predefined field of that name.
    QStringList names;
    QList<TPredefined> nameTypes;
    QHash<QString, qint32> nameIndex;
    const auto nameOf = [&](const QVariant& value) {
        const QString name = Text(value);
        auto at = nameIndex.constFind(name);
        if (at == nameIndex.cend()) {
            at = nameIndex.insert(name, qint32(names.size()));
            names << name;
            const auto p = predefined.constFind(TrimTrailingBlanks(name));
            nameTypes << (p == predefined.cend() ? TPredefined() : *p);
        }
        return *at;
    };
    const QString peopleSql = QStringLiteral(
        "select Id, IsCompany, FullName, GivenName, MidName, Surname, Title, Notes from People where ");
    const QString sectionSql = sectionNotes ? st.SectionsWithNotes : st.Sections;

    ForEachBatch(ids, kExportSlice, [&](const TIdList& slice) {
        TIdList sorted = slice;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        const qint64 low = sorted.first(), high = sorted.last();
        // A contact's place is its place among the sorted ids.
        TPlaces contactPlaces;
        contactPlaces.Reset(low, high, sorted.size(), b.ContactTable);
        for (qsizetype i = 0; i < sorted.size(); ++i) contactPlaces.Set(sorted[i], qint32(i));
        b.Text.Clear();
        b.People.assign(std::size_t(sorted.size()), TPersonRow());
        b.Sections.clear();
        b.Fields.clear();

        // Ids that take most of a span outside which the book has no contact
        // (the whole book, or nearly) read the tables whole, as cheaply as
        // they can be read: a condition costs on every row.
        const bool whole = IdsTakeTheBook(db, low, high, sorted.size());
        const QList<TIdCondition> conditions = whole ? QList<TIdCondition>{TIdCondition()} : Conditions(Ranges(sorted));
        const auto statement = [&](const QString& sql, const TIdCondition& where, const QString& column) {
            return whole ? WholeTable(sql) : sql + where.Sql.arg(column);
        };
        for (const TIdCondition& where : conditions) {
            ForEachRow(db, statement(peopleSql, where, QStringLiteral("Id")), where.Params, [&](const QVector<QVariant>& row) {
                const qint32 at = contactPlaces.Find(row[0].toLongLong());
                if (at < 0) return;   // inside a range, not chosen
                TPersonRow& p = b.People[std::size_t(at)];
                p.Found = true;
                p.IsCompany = row[1].toInt() != 0;
                p.FullName = b.Keep(row[2]);
                p.GivenName = b.Keep(row[3]);
                p.MidName = b.Keep(row[4]);
                p.Surname = b.Keep(row[5]);
                p.Title = b.Keep(row[6]);
                p.Notes = b.Keep(row[7]);
            });
            ForEachRow(db, statement(sectionSql, where, st.SectionContactColumn), where.Params,
                       [&](const QVector<QVariant>& row) {
                           const qint32 at = contactPlaces.Find(row[1].toLongLong());
                           if (at < 0) return;
                           b.Sections.push_back({st.SectionsByName ? qint64(b.Sections.size()) : row[0].toLongLong(),
                                                 SortedOrder(row[3]), at, nameOf(row[2]),
                                                 st.SectionsByName ? nameOf(row[0]) : -1,
                                                 sectionNotes ? b.Keep(row[4]) : TText()});
                       });
            ForEachRow(db, statement(st.Fields, where, st.SectionContactColumn), where.Params,
                       [&](const QVector<QVariant>& row) {
                           const qint32 at = contactPlaces.Find(row[1].toLongLong());
                           if (at < 0) return;
                           const qint64 id = st.SectionsByName ? qint64(b.Fields.size()) : row[5].toLongLong();
                           b.Fields.push_back({SortedOrder(row[4]), id, st.SectionsByName ? nameOf(row[0]) : row[0].toLongLong(),
                                               at, nameOf(row[2]), -1, b.Keep(row[3])});
                       });
        }

        // A layout without section ids: a field without its section row
        // gets a section of its own, after the contact's others.
        const auto byName = [](qint32 contact, qint64 name) { return (qint64(contact) << 32) | quint32(name); };
        QHash<qint64, qint32> sectionByName;
        if (st.SectionsByName) {
            for (const TSectionRow& s : b.Sections) sectionByName.insert(byName(s.Contact, s.Key), -1);
            for (const TFieldRow& f : b.Fields)
                if (!sectionByName.contains(byName(f.Contact, f.SectionKey))) {
                    sectionByName.insert(byName(f.Contact, f.SectionKey), -1);
                    b.Sections.push_back({qint64(b.Sections.size()), std::numeric_limits<qint64>::max(), f.Contact,
                                          qint32(f.SectionKey), qint32(f.SectionKey), TText()});
                }
        }
        // Sections by contact, then section order; the ids settle equal orders.
        const auto sectionLess = [&](qint32 x, qint32 y) {
            const TSectionRow& a = b.Sections[std::size_t(x)];
            const TSectionRow& c = b.Sections[std::size_t(y)];
            return a.Order != c.Order ? a.Order < c.Order : a.Id < c.Id;
        };
        SortInGroups(qsizetype(b.Sections.size()), sorted.size(),
                     [&](qsizetype i) { return b.Sections[std::size_t(i)].Contact; }, sectionLess, b.SectionOrder,
                     b.SectionStarts);
        // Each field's section: by id, or the contact's first of that name.
        if (st.SectionsByName) {
            for (qsizetype k = qsizetype(b.SectionOrder.size()) - 1; k >= 0; --k) {
                const TSectionRow& s = b.Sections[std::size_t(b.SectionOrder[std::size_t(k)])];
                sectionByName[byName(s.Contact, s.Key)] = qint32(k);
            }
            for (TFieldRow& f : b.Fields) f.Section = sectionByName.value(byName(f.Contact, f.SectionKey), -1);
        } else if (!b.Sections.empty()) {
            qint64 lowId = b.Sections.front().Id, highId = lowId;
            for (const TSectionRow& s : b.Sections) {
                lowId = std::min(lowId, s.Id);
                highId = std::max(highId, s.Id);
            }
            TPlaces sectionPlaces;
            sectionPlaces.Reset(lowId, highId, qsizetype(b.Sections.size()), b.SectionTable);
            for (qsizetype k = 0; k < qsizetype(b.SectionOrder.size()); ++k)
                sectionPlaces.Set(b.Sections[std::size_t(b.SectionOrder[std::size_t(k)])].Id, qint32(k));
            for (TFieldRow& f : b.Fields) f.Section = sectionPlaces.Find(f.SectionKey);
        }
        // Fields by section, then field order; a field of a section not read is left out.
        const auto fieldLess = [&](qint32 x, qint32 y) {
            const TFieldRow& a = b.Fields[std::size_t(x)];
            const TFieldRow& c = b.Fields[std::size_t(y)];
            return a.Order != c.Order ? a.Order < c.Order : a.Id < c.Id;
        };
        SortInGroups(qsizetype(b.Fields.size()), qsizetype(b.SectionOrder.size()),
                     [&](qsizetype i) { return b.Fields[std::size_t(i)].Section; }, fieldLess, b.FieldOrder,
                     b.FieldStarts);

        // Each contact made when its turn comes, in the one record.
        TExportContact& c = b.Contact;
        for (qint64 id : slice) {
            const qint32 place = contactPlaces.Find(id);
            const TPersonRow& p = b.People[std::size_t(place)];
            c.Id = id;
            c.Found = p.Found;
            c.IsCompany = p.IsCompany;
            c.FullName = b.Made(p.FullName);
            c.GivenName = b.Made(p.GivenName);
            c.MidName = b.Made(p.MidName);
            c.Surname = b.Made(p.Surname);
            c.Title = b.Made(p.Title);
            c.Notes = b.Made(p.Notes);
            c.Fields.clear();
            for (qint32 k = b.SectionStarts[std::size_t(place)]; k < b.SectionStarts[std::size_t(place) + 1]; ++k) {
                const TSectionRow& s = b.Sections[std::size_t(b.SectionOrder[std::size_t(k)])];
                const QString& name = names[s.Name];
                const QString notes = b.Made(s.Notes);
                const qint32 first = b.FieldStarts[std::size_t(k)], end = b.FieldStarts[std::size_t(k) + 1];
                if (first == end) c.Fields.append({name, notes, QString(), QString(), QString(), QString()});
                for (qint32 i = first; i < end; ++i) {
                    const TFieldRow& f = b.Fields[std::size_t(b.FieldOrder[std::size_t(i)])];
                    const TPredefined& type = nameTypes[f.Name];
                    c.Fields.append({name, notes, names[f.Name], b.Made(f.Value), type.Type, type.Action});
                }
            }
            each(c);
        }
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
