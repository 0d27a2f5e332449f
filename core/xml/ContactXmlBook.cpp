/*
 * Loads the contacts of a book with a few whole-table reads and then answers questions about
 * single contacts from memory. Rows go into flat vectors, with texts in a shared store and names
 * replaced by numbers; a contact is known by its place in people_. Read must succeed before
 * anything is asked: it ends by building order tables, in which group g runs from starts[g] up to
 * starts[g + 1]. The query methods turn an id into a place and walk those ranges, so they need
 * neither the database nor a search through the rows.
 */
#include "xml/ContactXmlBook.h"

#include "base/Exceptions.h"

#include <algorithm>
#include <limits>

namespace {

// The keys that the set statements give the sections of orphan fields: after every section's.
constexpr qint64 kOrphansKey = 1000000000;

} // namespace

// Gives each distinct text one number, its index in names_, so names can be stored and compared as
// integers; null is -1. The comparison is exact: "Phone" and "Phone " get two numbers, which
// storedNames_ brings together later.
qint32 TContactXmlBook::NameOf(const QVariant& value) {
    if (value.isNull()) return -1;
    const QString name = value.toString();
    auto at = nameIndex_.constFind(name);
    if (at == nameIndex_.cend()) {
        at = nameIndex_.insert(name, qint32(names_.size()));
        names_ << name;
    }
    return *at;
}

// People have to be read first, because the other reads turn contact ids into places and skip rows
// whose contact is unknown. Nothing is cleared beforehand, so this fills a new book once. When one
// of the reads returns false, so does this, and the order tables are not built; such a book must
// not be queried.
bool TContactXmlBook::Read(TDataModAbstract& db, const TContactXmlWholeStatements& st, TParts parts,
                           const std::function<bool()>& goOn) {
    byName_ = st.FieldsByName;
    const auto keep = [this](const QVariant& value) { return texts_.Keep(value); };
    bool read = ForEachRow(
        db, st.People, {},
        [&](const QVector<QVariant>& row) {
            // Columns are taken by position, so the People statement has to deliver them in
            // exactly this order. The null flags are kept apart because a null and a stored 0 mean
            // different things to the methods below.
            TStoredPerson p;
            p.Id = row[0].toLongLong();
            p.FullName = keep(row[1]);
            p.IsCompanyNull = row[2].isNull();
            p.IsCompany = row[2].toLongLong();
            p.GivenName = keep(row[3]);
            p.Surname = keep(row[4]);
            p.MidName = keep(row[5]);
            p.Title = keep(row[6]);
            p.Notes = keep(row[7]);
            p.LevelBitNull = row[8].isNull();
            p.LevelBit = row[8].toLongLong();
            p.Mailing = keep(row[9]);
            p.MailingIsOrg = row[10].isNull() ? 0 : row[10].toLongLong();
            people_.push_back(p);
        },
        goOn);
    if (!read) return false;
    // With no people, low and high would be end iterators, which must not be read.
    if (!people_.empty()) {
        const auto [low, high] = std::minmax_element(people_.cbegin(), people_.cend(),
                                                     [](const TStoredPerson& a, const TStoredPerson& b) { return a.Id < b.Id; });
        places_.Reset(low->Id, high->Id, qsizetype(people_.size()), placeTable_);
        // From here on a contact's number is its index in people_, and the vector must not be
        // reordered.
        for (std::size_t i = 0; i < people_.size(); ++i) places_.Set(people_[i].Id, qint32(i));
    }

    read = ForEachRow(
        db, st.Sections, {},
        [&](const QVector<QVariant>& row) {
            const qint32 contact = places_.Find(row[0].toLongLong());
            if (contact < 0) return;
            TStoredSection s;
            s.Contact = contact;
            s.Name = NameOf(row[1]);
            s.Memo = keep(row[2]);
            s.Order = SortedOrder(row[3]);
            // With a fifth column this is the section's id, by which PutSectionsInOrder finds the
            // section of a field; otherwise it is the number of sections kept so far, so equal
            // orders stay as they were read.
            s.Tie = row.size() > 4 ? row[4].toLongLong() : qint64(sections_.size());
            sections_.push_back(s);
        },
        goOn);
    if (!read) return false;
    read = ForEachRow(
        db, st.Fields, {},
        [&](const QVector<QVariant>& row) {
            const qint32 contact = places_.Find(row[0].toLongLong());
            if (contact < 0) return;
            TStoredField f;
            f.Contact = contact;
            // The second column holds a section's name or its id, depending on the set of
            // statements; PutSectionsInOrder turns either into an index in sections_.
            if (byName_) f.SectionName = NameOf(row[1]);
            else f.SectionId = row[1].toLongLong();
            f.Name = NameOf(row[2]);
            f.Value = keep(row[3]);
            f.Order = SortedOrder(row[4]);
            f.Tie = row.size() > 5 ? row[5].toLongLong() : qint64(fields_.size());
            fields_.push_back(f);
        },
        goOn);
    if (!read) return false;

    if (parts.Links) {
        read = ForEachRow(
            db, st.Links, {},
            [&](const QVector<QVariant>& row) {
                const qint32 contact = places_.Find(row[0].toLongLong());
                const qint32 other = places_.Find(row[1].toLongLong());
                // A link is kept only when both ends were read, so Links can look up the other
                // person without a check.
                if (contact >= 0 && other >= 0) links_.push_back({contact, other, keep(row[2])});
            },
            goOn);
        if (!read) return false;
    }
    if (parts.Categories) {
        read = ForEachRow(
            db, st.Memberships, {},
            [&](const QVector<QVariant>& row) {
                if (const qint32 contact = places_.Find(row[0].toLongLong()); contact >= 0)
                    members_.emplace_back(contact, row[1].toLongLong());
            },
            goOn);
        if (!read) return false;
    }
    QList<qint32> mapNames;
    if (parts.Mailing) {
        const auto predefined = db.OpenQuery(st.Predefined);
        // A name predefined as a map field twice is put in the list twice; the count made from it
        // below decides how often MailingFields repeats the field.
        for (const QVector<QVariant>& row : predefined->Rows())
            if (!row[0].isNull() && EqualAsStored(row[1].toString(), u"map")) mapNames << NameOf(row[0]);
    }

    // Each name without its trailing blanks, among the names too (the
    // names so added come last and are their own).
    for (qsizetype i = 0; i < names_.size(); ++i) {
        QString stored = names_[i];
        while (stored.endsWith(u' ')) stored.chop(1);
        storedNames_.push_back(NameOf(stored));
    }
    // Counted under the trimmed name, so a predefined "City " also matches a field named "City".
    for (const qint32 name : mapNames) ++mapFields_[storedNames_[std::size_t(name)]];

    // Needs storedNames_ complete, since fields are matched to sections by the trimmed names.
    PutSectionsInOrder();
    const qsizetype contacts = qsizetype(people_.size());
    // The links by the other's name, as the engine orders names; links to
    // others of one name (the same other twice) as they are stored.
    const auto byOtherName = [this](qint32 x, qint32 y) {
        const TStoredPerson& a = people_[std::size_t(links_[std::size_t(x)].Other)];
        const TStoredPerson& b = people_[std::size_t(links_[std::size_t(y)].Other)];
        return CompareAsStored(texts_.View(a.FullName), texts_.View(b.FullName)) < 0;
    };
    SortInGroups(
        qsizetype(links_.size()), contacts, [this](qsizetype i) { return links_[std::size_t(i)].Contact; }, byOtherName,
        linkOrder_, linkStarts_);
    // Comparing the indices themselves keeps a contact's categories in the order they were read.
    SortInGroups(
        qsizetype(members_.size()), contacts, [this](qsizetype i) { return members_[std::size_t(i)].first; },
        [](qint32 x, qint32 y) { return x < y; }, memberOrder_, memberStarts_);
    return true;
}

void TContactXmlBook::PutSectionsInOrder() {
    const qsizetype contacts = qsizetype(people_.size());
    const auto byOrder = [this](qint32 x, qint32 y) {
        const TStoredSection& a = sections_[std::size_t(x)];
        const TStoredSection& b = sections_[std::size_t(y)];
        return a.Order != b.Order ? a.Order < b.Order : a.Tie < b.Tie;
    };
    const auto contactOf = [this](qsizetype i) { return sections_[std::size_t(i)].Contact; };
    // This first sort settles which of a contact's sections of one name comes first, which the
    // matching by name depends on.
    SortInGroups(qsizetype(sections_.size()), contacts, contactOf, byOrder, sectionOrder_, sectionStarts_);

    if (byName_) {
        // A field belongs to the contact's first section of its name (names
        // compared as the engine compares them); the fields of a name
        // without a section go into a section of their own, after the
        // contact's others, in the order of their names.
        const auto key = [this](qint32 contact, qint32 name) {
            // The contact fills the upper 32 bits and the name's number the lower ones: contact 3
            // and name 5 give 3 * 2^32 + 5. The cast to quint32 keeps the -1 of a null name from
            // spreading into the contact's bits.
            return (qint64(contact) << 32) | quint32(name < 0 ? -1 : storedNames_[std::size_t(name)]);
        };
        QHash<qint64, qint32> first;
        // Runs backwards because insert replaces an earlier entry: the last one written for a key
        // is the contact's first section of that name.
        for (qsizetype k = qsizetype(sectionOrder_.size()) - 1; k >= 0; --k) {
            const qint32 index = sectionOrder_[std::size_t(k)];
            first.insert(key(sections_[std::size_t(index)].Contact, sections_[std::size_t(index)].Name), index);
        }
        QList<qint32> orphans;
        for (TStoredField& f : fields_) {
            const qint64 k = key(f.Contact, f.SectionName);
            if (const auto found = first.constFind(k); found != first.cend()) {
                f.Section = *found;
                continue;
            }
            const qint32 index = qint32(sections_.size());
            TStoredSection s;
            // The largest order puts the new section after the contact's others.
            s.Order = std::numeric_limits<qint64>::max();
            s.Contact = f.Contact;
            s.Name = -1;
            s.Tie = f.SectionName;   // its rank, once known
            sections_.push_back(s);
            // Entered at once, so further fields of the same contact and name join this section
            // instead of making another.
            first.insert(k, index);
            orphans << index;
            f.Section = index;
        }
        // The orphans' sections of a contact by their names.
        std::stable_sort(orphans.begin(), orphans.end(), [this](qint32 x, qint32 y) {
            const TStoredSection& a = sections_[std::size_t(x)];
            const TStoredSection& b = sections_[std::size_t(y)];
            if (a.Contact != b.Contact) return a.Contact < b.Contact;
            return CompareAsStored(NameText(qint32(a.Tie)), NameText(qint32(b.Tie))) < 0;
        });
        // Ranks start at 1 for each contact: orphans "Email" and "Web" of one contact and "Web" of
        // the next get 1, 2 and 1. They overwrite the name numbers in Tie, so this can happen only
        // after the sort has used them.
        for (qsizetype i = 0, rank = 0; i < orphans.size(); ++i) {
            TStoredSection& s = sections_[std::size_t(orphans[i])];
            rank = i > 0 && sections_[std::size_t(orphans[i - 1])].Contact == s.Contact ? rank + 1 : 1;
            s.Tie = rank;
        }
        // The sections added above are not in the tables of the first sort, so both tables are
        // built again.
        if (!orphans.isEmpty())
            SortInGroups(qsizetype(sections_.size()), contacts, contactOf, byOrder, sectionOrder_, sectionStarts_);
    } else if (!sections_.empty()) {
        // A field belongs to the section of its id, of its own contact.
        qint64 low = sections_.front().Tie, high = low;
        for (const TStoredSection& s : sections_) {
            low = std::min(low, s.Tie);
            high = std::max(high, s.Tie);
        }
        TPlaces byId;
        std::vector<qint32> table;
        byId.Reset(low, high, qsizetype(sections_.size()), table);
        for (std::size_t i = 0; i < sections_.size(); ++i) byId.Set(sections_[i].Tie, qint32(i));
        for (TStoredField& f : fields_) {
            const qint32 index = byId.Find(f.SectionId);
            // A section id that is unknown or belongs to another contact gives -1, and the field
            // is then in no section's group.
            f.Section = index >= 0 && sections_[std::size_t(index)].Contact == f.Contact ? index : -1;
        }
    }

    // The fields by their section's place, then by order.
    std::vector<qint32> place(sections_.size(), -1);
    // Inverts sectionOrder_: place[s] is the position of section s in it. Grouping the fields by
    // that position puts those of a contact's neighbouring sections side by side, which FieldsOf
    // relies on.
    for (std::size_t k = 0; k < sectionOrder_.size(); ++k) place[std::size_t(sectionOrder_[k])] = qint32(k);
    SortInGroups(
        qsizetype(fields_.size()), qsizetype(sectionOrder_.size()),
        [&](qsizetype i) {
            const qint32 section = fields_[std::size_t(i)].Section;
            return section < 0 ? -1 : place[std::size_t(section)];
        },
        [this](qint32 x, qint32 y) {
            const TStoredField& a = fields_[std::size_t(x)];
            const TStoredField& b = fields_[std::size_t(y)];
            return a.Order != b.Order ? a.Order < b.Order : a.Tie < b.Tie;
        },
        fieldOrder_, fieldStarts_);
}

bool TContactXmlBook::Contact(qint64 id, TContactXmlSet::TContact& c) const {
    const qint32 place = places_.Find(id);
    // For an unknown id c is left untouched.
    if (place < 0) return false;
    const TStoredPerson& p = people_[std::size_t(place)];
    c.FullName = texts_.Made(p.FullName);
    // A null stays a null string, distinct from the text "0" that a stored zero gives.
    c.IsCompany = p.IsCompanyNull ? QString() : QString::number(p.IsCompany);
    c.GivenName = texts_.Made(p.GivenName);
    c.Surname = texts_.Made(p.Surname);
    c.MidName = texts_.Made(p.MidName);
    c.Title = texts_.Made(p.Title);
    c.Notes = texts_.Made(p.Notes);
    c.LevelBit = p.LevelBitNull ? QVariant() : QVariant(p.LevelBit);
    c.Mailing = texts_.Made(p.Mailing);
    c.MailingIsOrg = p.MailingIsOrg;
    return true;
}

QList<TContactXmlSet::TSectionRow> TContactXmlBook::Sections(qint64 id) const {
    QList<TContactXmlSet::TSectionRow> rows;
    const qint32 place = places_.Find(id);
    if (place < 0) return rows;
    // Gives one row for each field, with the section's name, memo and key repeated in each. By
    // name, the key counts from 1 within the contact: if its sections start at position 10,
    // position 11 has key 2. An orphans' section of rank 1 has key 1000000001.
    for (qint32 k = sectionStarts_[std::size_t(place)]; k < sectionStarts_[std::size_t(place) + 1]; ++k) {
        const TStoredSection& s = sections_[std::size_t(sectionOrder_[std::size_t(k)])];
        // The key the set statements give: the id; by name the place among
        // the contact's sections, after which come the sections of orphans.
        const qint64 key = !byName_ ? s.Tie : s.Name < 0 ? kOrphansKey + s.Tie : k - sectionStarts_[std::size_t(place)] + 1;
        const QString name = NameText(s.Name);
        const QString memo = texts_.Made(s.Memo);
        const qint32 first = fieldStarts_[std::size_t(k)], end = fieldStarts_[std::size_t(k) + 1];
        // A section without fields still gives one row, with a null label and value, so that it is
        // not lost.
        if (first == end) rows.append({name, memo, QString(), QString(), key});
        for (qint32 i = first; i < end; ++i) {
            const TStoredField& f = fields_[std::size_t(fieldOrder_[std::size_t(i)])];
            // The fields of a section of orphans each name it.
            rows.append({s.Name < 0 ? NameText(f.SectionName) : name, memo, NameText(f.Name), texts_.Made(f.Value), key});
        }
    }
    return rows;
}

void TContactXmlBook::Links(qint64 id, QList<TContactXmlSet::TLink>& companies,
                            QList<TContactXmlSet::TLink>& persons) const {
    // The results are added to the lists, which are not cleared first, in the order of the others'
    // names that Read prepared.
    const qint32 place = places_.Find(id);
    if (place < 0) return;
    for (qint32 k = linkStarts_[std::size_t(place)]; k < linkStarts_[std::size_t(place) + 1]; ++k) {
        const TStoredLink& link = links_[std::size_t(linkOrder_[std::size_t(k)])];
        const TStoredPerson& other = people_[std::size_t(link.Other)];
        // A contact whose kind is null goes into neither list, nor does one whose kind is other
        // than 0 or 1. Only persons are given their name parts.
        if (other.IsCompanyNull) continue;
        if (other.IsCompany == 1)
            companies.append({texts_.Made(other.FullName), texts_.Made(link.Relat), QString::number(other.Id), {}, {}, {}});
        else if (other.IsCompany == 0)
            persons.append({texts_.Made(other.FullName), texts_.Made(link.Relat), QString::number(other.Id),
                            texts_.Made(other.GivenName), texts_.Made(other.Surname), texts_.Made(other.MidName)});
    }
}

QList<qint64> TContactXmlBook::Memberships(qint64 id) const {
    QList<qint64> categories;
    const qint32 place = places_.Find(id);
    if (place < 0) return categories;
    // An id that is known but has no categories has equal start and end here and gives an empty
    // list, as an unknown id does.
    for (qint32 k = memberStarts_[std::size_t(place)]; k < memberStarts_[std::size_t(place) + 1]; ++k)
        categories << members_[std::size_t(memberOrder_[std::size_t(k)])].second;
    return categories;
}

std::pair<qint32, qint32> TContactXmlBook::FieldsOf(qint32 contact) const {
    // Takes a place in people_, not an id. If a contact's sections are at positions 4 and 5, its
    // entries in sectionStarts_ are 4 and 6, and its fields run from fieldStarts_[4] up to
    // fieldStarts_[6].
    const qint32 first = sectionStarts_[std::size_t(contact)], end = sectionStarts_[std::size_t(contact) + 1];
    return {fieldStarts_[std::size_t(first)], fieldStarts_[std::size_t(end)]};
}

// Returns two lists of equal length, the names and the values of the address fields, matched by
// index. Both are empty when the contact is unknown or has no mailing section set.
QPair<QStringList, QStringList> TContactXmlBook::MailingFields(qint64 id) const {
    QPair<QStringList, QStringList> address;
    const qint32 place = places_.Find(id);
    if (place < 0) return address;
    const TStoredPerson& p = people_[std::size_t(place)];
    if (p.Mailing.IsNull()) return address;
    const QString mailing = texts_.Made(p.Mailing);
    // The map fields of the sections of that name, each as often as the
    // predefined fields call it a map field, in field order.
    struct TFound {
        const TStoredField* Field;
        int Times;
    };
    std::vector<TFound> found;
    const auto [first, end] = FieldsOf(place);
    for (qint32 i = first; i < end; ++i) {
        const TStoredField& f = fields_[std::size_t(fieldOrder_[std::size_t(i)])];
        const qint32 section = byName_ ? f.SectionName : sections_[std::size_t(f.Section)].Name;
        // The tests for negative numbers come first because null names have no entry in names_ or
        // storedNames_.
        if (section < 0 || f.Name < 0 || !EqualAsStored(names_[section], mailing)) continue;
        if (const int times = mapFields_.value(storedNames_[std::size_t(f.Name)]); times > 0) found.push_back({&f, times});
    }
    // Several sections may bear the mailing name, and the fields were found section by section;
    // sorting again by their own order merges them into one sequence.
    std::stable_sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
        return a.Field->Order != b.Field->Order ? a.Field->Order < b.Field->Order : a.Field->Tie < b.Field->Tie;
    });
    // A field predefined as a map field twice is added twice, to both lists, so their indices keep
    // matching.
    for (const TFound& f : found)
        for (int n = 0; n < f.Times; ++n) {
            address.first << names_[f.Field->Name];
            address.second << texts_.Made(f.Field->Value);
        }
    return address;
}

std::size_t TContactXmlBook::Bytes() const {
    // An estimate of the memory held: rows are counted by size, the index tables by capacity. The
    // names, their hash index and the map field counts are not in the sum.
    std::size_t bytes = texts_.Bytes() + people_.size() * sizeof(TStoredPerson) +
                        sections_.size() * sizeof(TStoredSection) + fields_.size() * sizeof(TStoredField) +
                        links_.size() * sizeof(TStoredLink) + members_.size() * sizeof(members_[0]) +
                        placeTable_.capacity() * sizeof(qint32);
    for (const std::vector<qint32>* v : {&sectionOrder_, &sectionStarts_, &fieldOrder_, &fieldStarts_, &linkOrder_,
                                         &linkStarts_, &memberOrder_, &memberStarts_, &storedNames_})
        bytes += v->capacity() * sizeof(qint32);
    return bytes;
}
