/*
 * Writes contacts, categories and settings into a legacy book, largely by narrowing ids to 32 bits
 * and passing the call to the data module. A whole contact goes through InsertContact, which runs
 * one generated EXECUTE BLOCK or, when no block fits, the single inserts in a transaction. Those
 * depend on order: InsertSection comes before the fields of its section, because InsertField turns
 * the returned handle back into a section name. The handles and the generated block texts are kept
 * between calls.
 */
#include "ContactSink.h"

#include "DmG.h"

#include "base/Exceptions.h"
#include "base/NameInitial.h"
#include "base/Trim.h"
#include "data/ContactWrites.h"
#include "data/IntfLabelGroups.h"
#include "data/NameSplit.h"

#include <limits>

namespace legacy {

namespace {
TLegacyId Id(TContactId id) { return LegacyIdOf(id.Value); }
} // namespace

TDataModAbstract& TContactSink::Connection() { return dm_; }

// Collects the first column of the rows in the order the query gives them, so the statement must
// select the id first. No rows gives an empty list.
QList<qint64> TContactSink::Ids(const QString& sql, const SqlParams& params) {
    const auto rows = dm_.OpenQuery(sql, params);
    QList<qint64> ids;
    for (rows->First(); !rows->Eof(); rows->Next()) ids << rows->Fields(0).AsLargeInt();
    return ids;
}

// ---- Lookups

bool TContactSink::FieldValueExists(const QString& value) {
    return dm_.OpenRead(QStringLiteral("select first 1 PeopleId from SectionFields where FieldValue=?"), {value}) > 0;
}

qint64 TContactSink::FindPersonIdByName(const QString& fullName) { return dm_.FindPersonIdByName(fullName); }

qint64 TContactSink::FindCompanyIdByName(const QString& fullName) { return dm_.FindCompanyIdByName(fullName); }

QList<qint64> TContactSink::PersonIdsByName(const QString& fullName) {
    return Ids(QStringLiteral("select id from people where fullname = ? and iscompany=0"), {fullName});
}

QList<qint64> TContactSink::PersonIdsByNameParts(const QString& fullName, const QString& givenName,
                                                 const QString& surname, const QString& midName) {
    return Ids(QStringLiteral("select id from people where fullname = ? and givenname= ? and surname=? and midname=? "
                              "and iscompany=0"),
               {fullName, givenName, surname, midName});
}

TNameParts TContactSink::SplitName(const QString& fullName) const {
    return dm_.SplitName(fullName).value_or(TNameParts{});
}

// For "Ann Lee" with the surname Lee, the initial comes from "Lee" when the book lists by surname
// and from "Ann Lee" otherwise. Under that preference, a name that could not be split has an empty
// surname to take it from.
QString TContactSink::PersonInitial(const QString& fullName, const TNameParts& parts) const {
    return GetNameInitial(dm_.ListBySurname() ? parts.Surname : fullName);
}

// ---- Contacts

TContactId TContactSink::InsertPerson(const QString& FullName, const QString& Surname, const QString& GivenName,
                                      const QString& MidName, const QString& Initial, const QString& Title,
                                      const QString& Notes) {
    return dm_.ContactData().InsertPerson(FullName, Surname, GivenName, MidName, Initial, Title, Notes);
}

TContactId TContactSink::InsertCompany(const QString& FullName, const QString& Initial, const QString& Notes) {
    return dm_.ContactData().InsertCompany(FullName, Initial, Notes);
}

namespace {
// A region mask of this layout: 32-bit; another leaves the contact in its default region.
bool FitsLevelBit(qint64 LevelBit) {
    return LevelBit >= std::numeric_limits<qint32>::min() && LevelBit <= std::numeric_limits<qint32>::max();
}

// The EXECUTE BLOCK that stores a contact of those rooms on this layout:
// its row as the legacy inserts write it (a company without name parts or
// title), its category links, its sections and their fields (each with
// its section's name), its links to itself; the counts say how many of
// each room are used. It returns the contact's id.
QString LegacyContactBlockSql(const TContactBlockRooms& b) {
    // The question marks bind by position, so the declarations here set the order in which
    // InsertContact must append its values: the contact's row, then category count and ids,
    // section count and sections, field count and fields, link count and links. A new parameter
    // has to be added at the same place in both.
    QString params = ContactBlockPeopleParams(b) + QStringLiteral(", nc integer = ?");
    // The id is drawn first because the later inserts refer to it as :Id. The other names are
    // parameters that ContactBlockPeopleParams has to declare, the two Has flags included.
    QString body = QStringLiteral(
        "Id = gen_id(G_peopleIdGen1, 1); "
        "insert into People (Id, FullName, Surname, GivenName, MidName, Title, Notes, Initial, IsCompany, LevelBit, "
        "Mailing) values (:Id, :FullName, iif(:IsCompany = 1, null, :Surname), iif(:IsCompany = 1, null, "
        ":GivenName), iif(:IsCompany = 1, null, :MidName), iif(:IsCompany = 1, null, :Title), :Notes, :Initial, "
        ":IsCompany, iif(:HasLevelBit = 1, :LevelBit, null), iif(:HasMailing = 1, :Mailing, null)); ");
    // Rooms are numbered from 1 to suit the count test: with nc bound as 2, the tests for 1 and 2
    // pass, and a third room is declared but not stored.
    for (int i = 1; i <= b.Categories; ++i) {
        params += QStringLiteral(", c%1 integer = ?").arg(i);
        body += QStringLiteral("if (nc >= %1) then insert into PeopleCategory (PeopleId, CategoryId) values (:Id, "
                               ":c%1); ")
                    .arg(i);
    }
    params += QStringLiteral(", ns integer = ?");
    for (int i = 1; i <= b.Sections; ++i) {
        params += ContactBlockSectionParams(i, b);
        // The names sn, sb and so must be those that ContactBlockSectionParams declares for the
        // same number.
        body += QStringLiteral("if (ns >= %1) then insert into Sections (PeopleId, Name, SectionMemo, OrderNo) values "
                               "(:Id, :sn%1, :sb%1, :so%1); ")
                    .arg(i);
    }
    params += QStringLiteral(", nf integer = ?");
    for (int i = 1; i <= b.Fields; ++i) {
        params += QStringLiteral(", fs%1 type of column SectionFields.SectionName = ?, fn%1 type of column "
                                 "SectionFields.FieldName = ?, fv%1 type of column SectionFields.FieldValue = ?, "
                                 "fo%1 integer = ?")
                      .arg(i);
        body += QStringLiteral("if (nf >= %1) then insert into SectionFields (PeopleId, SectionName, FieldName, "
                               "FieldValue, OrderNo) values (:Id, :fs%1, :fn%1, :fv%1, :fo%1); ")
                    .arg(i);
    }
    params += QStringLiteral(", nr integer = ?");
    for (int i = 1; i <= b.SelfLinks; ++i) {
        params += QStringLiteral(", r%1 type of column PeopleCompany.Relat = ?").arg(i);
        body += QStringLiteral("if (nr >= %1) then insert into PeopleCompany (Main, SubEntry, Relat) values (:Id, "
                               ":Id, :r%1); ")
                    .arg(i);
    }
    // suspend sends out the row that holds Id; without it the caller would have no row to read.
    // One arg call fills both places in a single pass, so nothing inside params is taken for a
    // place marker.
    return QStringLiteral("execute block (%1) returns (Id integer) as begin %2suspend; end").arg(params, body);
}
} // namespace

TContactId TContactSink::InsertContact(const TNewContact& Contact) {
    const QStringList selfLinks = StoredSelfLinks(Contact.SelfLinks);
    // There must be at least as many rooms as items: the category and link loops below stop at the
    // number of rooms, so a smaller one would drop entries without an error.
    const std::optional<TContactBlockRooms> rooms = TContactBlockRooms::For(Contact, selfLinks.size());
    if (!rooms) return InsertContactRowByRow(Contact);
    const TContactBlockRooms& block = *rooms;
    // The text depends on the rooms alone, so contacts with equal rooms share one and differ only
    // in their parameters.
    auto text = blockTexts_.constFind(block.Key());
    if (text == blockTexts_.constEnd()) text = blockTexts_.insert(block.Key(), LegacyContactBlockSql(block));

    const QString fullName = StoredFullName(Contact.FullName);
    SqlParams params;
    const QVariant levelBit = Contact.LevelBit && FitsLevelBit(*Contact.LevelBit)
                                  ? QVariant(qint32(*Contact.LevelBit))
                                  : QVariant();
    if (Contact.IsCompany) {
        AppendContactBlockPeople(params, Contact, fullName, nullptr,
                                 InitialOfOneLineName(Contact.Initial, GetNameInitial(fullName)), levelBit);
    } else {
        // The parts go in by position as surname, middle name, given name, which is not the order
        // of InsertPerson's parameters.
        const TNameParts parts = StoredNameParts({Contact.Surname, Contact.MidName, Contact.GivenName});
        AppendContactBlockPeople(params, Contact, fullName, &parts,
                                 InitialOfOneLineName(Contact.Initial, PersonInitial(fullName, parts)), levelBit);
    }
    // The count comes before the ids, as nc does before c1. With four rooms and the categories 5
    // and 9, the values are 2, 5, 9, 0, 0; the zeros fill parameters whose test fails. An id out
    // of range is refused here, before the block runs.
    params << int(Contact.CategoryIds.size());
    for (int i = 0; i < block.Categories; ++i)
        params << (i < Contact.CategoryIds.size() ? LegacyIdOf(Contact.CategoryIds[i]) : 0);
    params << int(Contact.Sections.size());
    AppendContactBlockSections(params, Contact, block);
    params << block.FieldsUsed;
    // The fields of all sections form one run, each repeating its section's name. Sections of 3
    // and 1 fields in a block with 8 field rooms leave placed at 4, and the loop after them adds 4
    // sets of fillers. FieldsUsed has to equal that 4.
    int placed = 0;
    for (const TNewContact::TSection& section : Contact.Sections)
        for (const TNewContact::TField& field : section.Fields) {
            params << OneLineName(section.Name) << OneLineName(field.Name) << field.Value << field.OrderNo;
            ++placed;
        }
    for (; placed < block.Fields; ++placed) params << QString() << QString() << QString() << 0;
    params << int(selfLinks.size());
    for (int i = 0; i < block.SelfLinks; ++i) params << (i < selfLinks.size() ? selfLinks[i] : QString());

    const auto row = dm_.OpenQuery(*text, params);
    return TContactId(row->Fields(0).AsLargeInt());
}

// The first insert gives the id that the later steps need, and each section goes in ahead of its
// fields to provide their handle.
TContactId TContactSink::InsertContactRowByRow(const TNewContact& Contact) {
    TContactId id(0);
    RunInTransaction(dm_, [&] {
        id = Contact.IsCompany ? InsertCompany(Contact.FullName, Contact.Initial, Contact.Notes)
                               : InsertPerson(Contact.FullName, Contact.Surname, Contact.GivenName, Contact.MidName,
                                              Contact.Initial, Contact.Title, Contact.Notes);
        if (Contact.LevelBit) SetContactLevelBit(id, *Contact.LevelBit);
        for (const qint64 category : Contact.CategoryIds) AddContactToCategory(id, category);
        for (const TNewContact::TSection& section : Contact.Sections) {
            const TSectionId handle = InsertSection(section.Name, section.Notes, section.OrderNo, id);
            for (const TNewContact::TField& field : section.Fields)
                InsertField(field.Name, field.Value, field.OrderNo, handle, id);
        }
        for (const QString& link : Contact.SelfLinks) AddRelationship(link, id, id);
        if (Contact.MailingSection) SetMailing(id, *Contact.MailingSection, 0);
    });
    return id;
}

// Returns a handle counted up here, not a database id, and remembers the section's name under it
// for InsertField. The id is narrowed first so that a bad one is refused before the insert, and
// the name is recorded only after the insert has returned.
TSectionId TContactSink::InsertSection(const QString& SectionName, const QString& Notes, int OrderNo,
                                       TContactId ContactId) {
    const TLegacyId id = Id(ContactId);
    dm_.ContactData().InsertSection(SectionName, Notes, OrderNo, ContactId);
    // Another contact drops the former one's handles, but lastHandle_ keeps counting, so an old
    // handle cannot come to mean a different section. If contact 7 gets handles 1 and 2, the first
    // section of contact 8 gets 3, and InsertField then refuses 1 and 2.
    if (id != sectionsOf_) {
        sections_.clear();
        sectionsOf_ = id;
    }
    sections_.insert(++lastHandle_, SectionName);
    return TSectionId(lastHandle_);
}

TFieldId TContactSink::InsertField(const QString& FieldName, const QString& FieldValue, int OrderNo,
                                   TSectionId SectionId, TContactId ContactId) {
    const TLegacyId id = Id(ContactId);
    const auto section = sections_.constFind(SectionId.Value);
    // Both tests are needed: a handle can be known here and still belong to a contact other than
    // the one passed in.
    if (id != sectionsOf_ || section == sections_.constEnd())
        throw EAppError(QStringLiteral("The field \"%1\" names no section of the contact %2 written before it")
                            .arg(FieldName)
                            .arg(id));
    TStoredSection stored;
    stored.ContactId = ContactId;
    stored.Name = *section;
    dm_.ContactData().InsertField(stored, FieldName, FieldValue, OrderNo);
    // A fixed value, the same for each field, so it cannot be used to find the stored row.
    return TFieldId(0);
}

void TContactSink::SetContactTitle(TContactId ContactId, const QString& Title) {
    dm_.ExecSql(QStringLiteral("update people set Title=? where ID=?"), {Title, Id(ContactId)});
}

void TContactSink::SetContactNotes(TContactId ContactId, const QString& Notes) {
    dm_.ExecSql(QStringLiteral("update people set Notes=? where ID=?"), {Notes, Id(ContactId)});
}

void TContactSink::SetContactField(TContactId ContactId, const QString& SectionName, const QString& FieldName,
                                   const QString& Value) {
    dm_.SetContactField(Id(ContactId), SectionName, FieldName, Value);
}

void TContactSink::AddRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) {
    // A link of a contact to itself is kept as the file's book held it.
    dm_.InsertRelationship(Id(ContactId), Id(OtherId), Relationship);
}

void TContactSink::SetMailing(TContactId ContactId, const QString& SectionName, qint64 OrgId) {
    // Both calls are made for their range check alone: the ids are passed on below without being
    // narrowed.
    Id(ContactId);
    LegacyIdOf(OrgId);
    dm_.ContactData().SetMailing(ContactId, SectionName, OrgId);
}

void TContactSink::SetContactLevelBit(TContactId ContactId, qint64 LevelBit) {
    // A mask beyond 32 bits is dropped without an error: 4294967296 would narrow to 0 and
    // overwrite the stored mask.
    if (!FitsLevelBit(LevelBit)) return;
    dm_.ExecSql(QStringLiteral("update People set LevelBit=? where Id=?"), {qint32(LevelBit), Id(ContactId)});
}

bool TContactSink::DeleteContact(TContactId ContactId) { return dm_.DeleteContact(true, ContactId); }

// ---- Categories

qint64 TContactSink::FindOrAddCategoryPath(const QString& path, bool isCompany) {
    return dm_.FindOrAddCategoryPath(path, isCompany);
}

void TContactSink::AddContactToCategory(TContactId contactId, qint64 categoryId) {
    Id(contactId);
    LegacyIdOf(categoryId);
    dm_.ContactCategories().AddContactToCategory(contactId, categoryId);
}

bool TContactSink::FindCategory(const QString& name, bool isCompany, qint64 parentId, qint64& id) {
    // The data module fills in a 32-bit id, so it goes through a local; on false the caller's id
    // stays as it was.
    TLegacyId found = 0;
    if (!dm_.FindCategory(LegacyIdOf(parentId), name, isCompany, found)) return false;
    id = found;
    return true;
}

qint64 TContactSink::FindOrInsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo) {
    // The data module takes the order number before the parent, the reverse of this interface.
    // Both are integers, so a swap would still compile.
    return dm_.FindOrInsertCategory(name, isCompany, orderNo, LegacyIdOf(parentId));
}

void TContactSink::ForEachChildCategory(qint64 parentId, bool isCompany,
                                        const std::function<void(qint64 id, const QString& name)>& fn) {
    dm_.CategoryTree().ForEachChildCategory(parentId, isCompany, fn);
}

// ---- Settings

void TContactSink::DeleteAllPredefinedFields() { dm_.ExecSql(QStringLiteral("delete from validaterules")); }

bool TContactSink::PredefinedFieldExists(const QString& FieldName) { return dm_.PredefinedFieldExists(FieldName); }

void TContactSink::InsertPredefinedField(const QString& FieldName, const QString& FieldType,
                                         const QString& FieldAction, bool AutoComplete, bool MultiLine) {
    dm_.PredefinedData().InsertPredefinedField(FieldName, FieldType, FieldAction, AutoComplete, MultiLine);
}

void TContactSink::UpdatePredefinedField(const QString& OldFieldName, const QString& NewFieldName,
                                         const QString& FieldType, const QString& FieldAction, bool AutoComplete,
                                         bool MultiLine) {
    dm_.PredefinedData().UpdatePredefinedField(OldFieldName, NewFieldName, FieldType, FieldAction, AutoComplete,
                                               MultiLine);
}

void TContactSink::DeleteAllPredefinedSections() { dm_.ExecSql(QStringLiteral("delete from PredefinedSections")); }

void TContactSink::InsertPredefinedSectionField(const QString& SectionName, const QString& FieldName, int OrderNo) {
    dm_.InsertPredefinedSectionField(SectionName, FieldName, OrderNo);
}

void TContactSink::DeleteAllLayoutProfiles() { dm_.ExecSql(QStringLiteral("delete from LayoutProfiles")); }

void TContactSink::InsertLayoutProfile(const QString& Name, const QString& Profile) {
    // Adds a row without looking for one of the same name, so a load meant to replace the profiles
    // has to delete them first.
    dm_.ExecSql(QStringLiteral("Insert into LayoutProfiles (ProfileName, Profile) Values (?, ?)"), {Name, Profile});
}

void TContactSink::SaveLabelGroups(const QString& Xml) { dm_.LabelGroups().SaveLabelsProfile(Xml); }

} // namespace legacy
