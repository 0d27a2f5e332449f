// Contact writes of the main data module: inserts through the stored
// procedures, deletions with the change log, relationships, conversions
// between person and company, name splitting and batch renames.

#include "data/ContactWrites.h"

#include "base/Clock.h"
#include "base/Messages.h"
#include "base/Trim.h"
#include "base/NameInitial.h"
#include "data/ContactLookups.h"
#include "data/MailingStore.h"
#include "data/NameSplit.h"
#include "db/DatabaseErrors.h"
#include "db/IdList.h"
#include "db/StoredProcedure.h"

#include <QDate>
#include <QRegularExpression>

// Reads a typed date by the order and separator in settings. With "dd/mm/yyyy" and '/', the order
// is "dmy", so "5/3/2024" gives day 5, month 3, year 2024. On an early false, date is left as it
// was; when the numbers form no real date, it is set to an invalid QDate. Callers must therefore
// look at the result before using it.
bool ParseDateOfFormat(const QString& value, const TDateFormatSettings& settings, QDate& date) {
    QString order;
    // Keeps the first appearance of each letter and skips repeats and separators, so "M/d/yyyy"
    // gives "mdy".
    for (const QChar c : settings.ShortDateFormat.toLower())
        if ((c == u'd' || c == u'm' || c == u'y') && !order.contains(c)) order += c;
    // A format that lacks one of the three letters, such as "mm/yyyy", cannot place every part, so
    // month, day, year is taken instead.
    if (order.size() != 3) order = QStringLiteral("mdy");

    const QStringList parts = value.trimmed().split(settings.DateSeparator);
    if (parts.size() != 2 && parts.size() != 3) return false;
    // With two parts the year is missing. Taking y out keeps order lined up with the parts: "ymd"
    // becomes "md", so order[0] is the month. The year stays at the current one.
    if (parts.size() == 2) order.remove(u'y');

    const int currentYear = Now().date().year();
    int day = 0, month = 0, year = currentYear;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        // At most four digits also keeps toInt far from overflow. A doubled separator gives an
        // empty part and ends here.
        if (part.isEmpty() || part.size() > 4) return false;
        // toInt alone would accept a sign, as in "+5" or "-5".
        for (const QChar c : part)
            if (c < u'0' || c > u'9') return false;
        const int n = part.toInt();
        if (order[i] == u'd') day = n;
        else if (order[i] == u'm') month = n;
        else {
            year = n;
            // One or two digits mean the year within the hundred years that start 50 years before
            // the current one. In 2025 base is 1975: 80 becomes 1980, while 24 first becomes 1924,
            // lies below base and moves on to 2024. Three or four digits are taken as written.
            if (part.size() <= 2) {
                const int base = currentYear - 50;
                year += base / 100 * 100;
                if (year < base) year += 100;
            }
        }
    }
    // Range checks are left to QDate, which refuses 31 April or month 13. A 29 February without a
    // year is valid only when the current year is a leap year.
    date = QDate(year, month, day);
    return date.isValid();
}

TContactWrites::TContactWrites(TDataModAbstract& db, const TDataModulePreferences& options, TContactLookups& lookups,
                               TMailingStore& mailing)
    : db_(db), options_(options), lookups_(lookups), mailing_(mailing) {}

std::unique_ptr<TReadQuery> TContactWrites::OpenContactRow(TContactId ContactId) {
    return lookups_.OpenContactRow(ContactId.Value);
}

// The leading :: reaches the free function; without it the name would find this method, which
// takes other arguments. LockUnchangedContact and RunInTransaction need it for the same reason.
TContactVersion TContactWrites::ReadContactVersion(TContactId ContactId) {
    return ::ReadContactVersion(db_, ContactId.Value);
}

void TContactWrites::LockUnchangedContact(TContactId ContactId, const TContactVersion& Loaded) {
    ::LockUnchangedContact(db_, ContactId.Value, Loaded);
}

bool TContactWrites::GetMailing(TContactId ContactId, QString& SectionName, qint64& OrgId) {
    return mailing_.GetMailing(ContactId.Value, SectionName, OrgId);
}

QList<TSectionRecord> TContactWrites::LoadContactSections(TContactId ContactId) {
    return lookups_.LoadContactSections(ContactId);
}

QList<TRelationLink> TContactWrites::LinksFromContact(TContactId ContactId, bool Companies) {
    return lookups_.LinksFromContact(ContactId.Value, Companies);
}

QList<TRelationLink> TContactWrites::LinksToContact(TContactId ContactId) {
    return lookups_.LinksToContact(ContactId.Value);
}

// Names may be missing in the table; those are left out. A name made of spaces is not equal to an
// empty string and stays.
QStringList TContactWrites::RelationshipNames() {
    QStringList names = lookups_.RelationshipNames();
    names.removeAll(QString());   // null and empty alike
    return names;
}

QString TContactWrites::GetContactName(TContactId ContactId) { return lookups_.GetContactName(ContactId.Value); }

bool TContactWrites::GetIsCompany(TContactId ContactId, bool& IsCompany) {
    return lookups_.GetIsCompany(ContactId.Value, IsCompany);
}

qint64 TContactWrites::SelectedPersonId() const { return lookups_.SelectedPersonId(); }
qint64 TContactWrites::SelectedCompanyId() const { return lookups_.SelectedCompanyId(); }

void TContactWrites::RunInTransaction(const std::function<void()>& fn) { ::RunInTransaction(db_, fn); }

// ---- Inserts

// Names are stored as StoredFullName and StoredNameParts have them,
// whichever road they came by: on one line, never blank, the parts cut to
// their columns. An initial that the caller took from a name's leading blank
// or control character is taken again from the name as stored.
QString TContactWrites::StoredInitial(const QString& Initial, const QString& FullName,
                                      const TNameParts* Parts) const {
    // Parts is null for a company, whose initial comes from the full name. A person's goes through
    // PersonInitial, which may take the surname instead. FullName and Parts must be the stored
    // forms already, otherwise the initial could belong to a text that is not in the row.
    return InitialOfOneLineName(Initial, Parts ? PersonInitial(FullName, *Parts) : GetNameInitial(FullName));
}

// Brings the name into its stored form first, then takes the initial from that form, then calls
// the procedure. InsertContact repeats these steps for its block, so a change to one must be made
// to both.
TContactId TContactWrites::InsertPerson(const QString& RawFullName, const QString& RawSurname,
                                        const QString& RawGivenName, const QString& RawMidName, const QString& RawInitial,
                                        const QString& Title, const QString& Notes) {
    const QString FullName = StoredFullName(RawFullName);
    // TNameParts is filled in its declared order: Surname, MidName, GivenName. That differs from
    // the parameter order of this method, and as all three are strings, the compiler would not
    // notice a swap.
    const TNameParts parts = StoredNameParts({RawSurname, RawMidName, RawGivenName});
    const QString &Surname = parts.Surname, &GivenName = parts.GivenName, &MidName = parts.MidName;
    const QString Initial = StoredInitial(RawInitial, FullName, &parts);
    TStoredProcedure proc(db_, QStringLiteral("Insert_Person"));
    // The result parameter is set up before ExecProc so that the new id can be read from it
    // afterwards.
    proc.AddResultParam(QStringLiteral("id"));
    proc.SetLargeIntParam(QStringLiteral("OwnerId"), 1);
    proc.SetStringParam(QStringLiteral("Initial"), Initial);
    proc.SetStringParam(QStringLiteral("FullName"), FullName);
    proc.SetStringParam(QStringLiteral("surname"), Surname);
    proc.SetStringParam(QStringLiteral("givenName"), GivenName);
    proc.SetStringParam(QStringLiteral("MiddleName"), MidName);
    proc.SetStringParam(QStringLiteral("Title"), Title);
    proc.SetMemoParam(QStringLiteral("Notes"), Notes);
    proc.ExecProc();
    return TContactId(proc.GetParamValue(QStringLiteral("id")).toLongLong());
}

// The null pointer marks a company for StoredInitial, so the ListBySurname option has no say here.
TContactId TContactWrites::InsertCompany(const QString& RawFullName, const QString& RawInitial, const QString& Notes) {
    const QString FullName = StoredFullName(RawFullName);
    const QString Initial = StoredInitial(RawInitial, FullName, nullptr);
    TStoredProcedure proc(db_, QStringLiteral("Insert_Company"));
    proc.AddResultParam(QStringLiteral("Id"));
    proc.SetLargeIntParam(QStringLiteral("OwnerId"), 1);
    proc.SetStringParam(QStringLiteral("Initial"), Initial);
    proc.SetStringParam(QStringLiteral("FullName"), FullName);
    proc.SetStringParam(QStringLiteral("Notes"), Notes);
    proc.ExecProc();
    return TContactId(proc.GetParamValue(QStringLiteral("Id")).toLongLong());
}

// The name goes through OneLineName. SyncSetField and SetContactField do the same before they
// search by name, so that a name with a line break finds the section it was stored under.
TSectionId TContactWrites::InsertSection(const QString& SectionName, const QString& Notes, int OrderNo,
                                         TContactId ContactId) {
    TStoredProcedure proc(db_, QStringLiteral("Insert_section"));
    proc.AddResultParam(QStringLiteral("Id"));
    proc.SetLargeIntParam(QStringLiteral("contactId"), ContactId.Value);
    proc.SetStringParam(QStringLiteral("SectionName"), OneLineName(SectionName));
    proc.SetStringParam(QStringLiteral("Notes"), Notes);
    proc.SetIntegerParam(QStringLiteral("orderNo"), OrderNo);
    proc.ExecProc();
    return TSectionId(proc.GetParamValue(QStringLiteral("Id")).toLongLong());
}

// SectionId must be a section of ContactId: field rows carry both ids, and queries such as the one
// in DeleteSection filter on both.
TFieldId TContactWrites::InsertField(const QString& FieldName, const QString& FieldValue, int OrderNo,
                                     TSectionId SectionId, TContactId ContactId) {
    TStoredProcedure proc(db_, QStringLiteral("Insert_field"));
    proc.AddResultParam(QStringLiteral("Id"));
    proc.SetLargeIntParam(QStringLiteral("contactId"), ContactId.Value);
    proc.SetLargeIntParam(QStringLiteral("sectionId"), SectionId.Value);
    proc.SetStringParam(QStringLiteral("FieldName"), OneLineName(FieldName));
    proc.SetStringParam(QStringLiteral("FieldValue"), FieldValue);
    proc.SetIntegerParam(QStringLiteral("orderNo"), OrderNo);
    proc.ExecProc();
    return TFieldId(proc.GetParamValue(QStringLiteral("Id")).toLongLong());
}

// ---- A whole contact in one statement

namespace {
// The EXECUTE BLOCK that stores a contact of those rooms: its row as
// Insert_Person and Insert_Company store it, its sections (each id from the
// generator, as Insert_section takes it) and fields (each with its
// section's id), its category links and its links to itself; the counts
// say how many of each room are used. It returns the contact's id.
QString ContactBlockSql(const TContactBlockRooms& b) {
    // The text depends only on the rooms, not on the contact's values, which is what lets
    // InsertContact keep it for reuse. The parameters are positional, so their order here is a
    // contract with InsertContact: the person or company, ns, sections, nf, fields, nc,
    // categories, nr, self links. A parameter added in one place must be added in the other.
    QString params = ContactBlockPeopleParams(b) + QStringLiteral(", ns integer = ?");
    // The id is drawn first because the later inserts all refer to :Id. Level bit and mailing
    // become NULL unless their flag is 1, which tells a value that was not given from a zero or
    // empty one.
    QString declarations, body = QStringLiteral(
        "Id = gen_id(GEN_PEOPLE_ID, 1); "
        "insert into People (Id, OwnerId, Initial, FullName, Surname, GivenName, MidName, Title, Notes, IsCompany, "
        "LevelBit, Mailing) values (:Id, 1, :Initial, :FullName, :Surname, :GivenName, :MidName, :Title, :Notes, "
        ":IsCompany, iif(:HasLevelBit = 1, :LevelBit, null), iif(:HasMailing = 1, :Mailing, null)); ");
    // Builds the expression that turns a field's section number into the section's id. With two
    // sections, field 3 ends up with "decode(:fs3, 1, :s1, 2, :s2)". The first %1 must survive
    // until the field loop fills it in.
    QString sectionOf = QStringLiteral("decode(:fs%1");
    for (int i = 1; i <= b.Sections; ++i) {
        params += ContactBlockSectionParams(i, b);
        declarations += QStringLiteral("declare s%1 bigint; ").arg(i);
        // Runs only for the sections in use. With three sections in a room for four, ns is 3, so
        // the tests for 1 to 3 pass and the fourth insert is skipped.
        body += QStringLiteral("if (ns >= %1) then begin s%1 = gen_id(GEN_SECTIONS_ID, 1); insert into Sections (Id, "
                               "ContactId, Name, Notes, OrderNo) values (:s%1, :Id, :sn%1, :sb%1, :so%1); end ")
                    .arg(i);
        sectionOf += QStringLiteral(", %1, :s%1").arg(i);
    }
    sectionOf += u')';
    params += QStringLiteral(", nf integer = ?");
    for (int i = 1; i <= b.Fields; ++i) {
        params += QStringLiteral(", fs%1 smallint = ?, fn%1 type of column SectionFields.FieldName = ?, "
                                 "fv%1 type of column SectionFields.FieldValue = ?, fo%1 integer = ?")
                      .arg(i);
        // The decode text gets this field's number before it goes in for %2. The sections are
        // inserted earlier in the block, so the variables it picks from hold their ids by now.
        body += QStringLiteral("if (nf >= %1) then insert into SectionFields (ContactId, SectionId, FieldName, "
                               "FieldValue, OrderNo) values (:Id, %2, :fn%1, :fv%1, :fo%1); ")
                    .arg(i)
                    .arg(sectionOf.arg(i));
    }
    params += QStringLiteral(", nc integer = ?");
    for (int i = 1; i <= b.Categories; ++i) {
        params += QStringLiteral(", c%1 bigint = ?").arg(i);
        body += QStringLiteral("if (nc >= %1) then insert into PeopleCategory (ContactId, CategoryId) values (:Id, "
                               ":c%1); ")
                    .arg(i);
    }
    params += QStringLiteral(", nr integer = ?");
    for (int i = 1; i <= b.SelfLinks; ++i) {
        params += QStringLiteral(", r%1 type of column ContactsRelationships.Relationship = ?").arg(i);
        // Both ends of the link are :Id, which becomes known only inside the block.
        body += QStringLiteral("if (nr >= %1) then insert into ContactsRelationships (ContactId, Other, "
                               "Relationship) values (:Id, :Id, :r%1); ")
                    .arg(i);
    }
    // The three texts go in with a single arg call, so nothing inside them is taken for another
    // place marker. Without suspend the block would return no row, and InsertContact would have no
    // id to read.
    return QStringLiteral("execute block (%1) returns (Id bigint) as %2begin %3suspend; end")
        .arg(params, declarations, body);
}

} // namespace

// Leaves out the text that InsertRelationship refuses too, so the block and the row by row way
// store the same links. The rooms must be counted from this shorter list.
QStringList StoredSelfLinks(const QStringList& Links) {
    QStringList stored = Links;
    stored.removeAll(QStringLiteral("-1"));
    return stored;
}

// Twelve parameters, in the order in which AppendContactBlockPeople supplies the values. Notes has
// a stated length in place of its column's type, and that length is part of the rooms.
QString ContactBlockPeopleParams(const TContactBlockRooms& Rooms) {
    return QStringLiteral(
               "FullName type of column People.FullName = ?, Surname type of column People.Surname = ?, "
               "GivenName type of column People.GivenName = ?, MidName type of column People.MidName = ?, "
               "Title type of column People.Title = ?, Initial type of column People.Initial = ?, "
               "Notes varchar(%1) character set UTF8 = ?, IsCompany smallint = ?, HasLevelBit smallint = ?, "
               "LevelBit type of column People.LevelBit = ?, HasMailing smallint = ?, "
               "Mailing type of column People.Mailing = ?")
        .arg(Rooms.Notes);
}

// Section counts from 1, as the variable names in the block do. Each section adds three
// parameters, matched by the three values in AppendContactBlockSections.
QString ContactBlockSectionParams(int Section, const TContactBlockRooms& Rooms) {
    return QStringLiteral(", sn%1 type of column Sections.Name = ?, sb%1 varchar(%2) character set UTF8 = ?, "
                          "so%1 integer = ?")
        .arg(Section)
        .arg(Rooms.Notes);
}

// Supplies the twelve values for ContactBlockPeopleParams. Parts is null for a company, which gets
// four empty texts for the three name parts and the title, so a title set on a company is not
// stored.
void AppendContactBlockPeople(SqlParams& Params, const TNewContact& Contact, const QString& FullName,
                              const TNameParts* Parts, const QString& Initial, const QVariant& LevelBit) {
    // Parameters are bound non-null (a null one would stand as NULL in the
    // text), so the unused ones are empty and the flags say which count.
    if (Parts)
        Params << FullName << Parts->Surname << Parts->GivenName << Parts->MidName << Contact.Title;
    else
        Params << FullName << QString() << QString() << QString() << QString();
    // An invalid LevelBit means that none was given: the flag goes as 0 and the number beside it
    // is only a filler. Mailing works the same way, so a section name that is given but empty is
    // stored as empty and not as NULL.
    Params << Initial << Contact.Notes << (Contact.IsCompany ? 1 : 0) << (LevelBit.isValid() ? 1 : 0)
           << (LevelBit.isValid() ? LevelBit : QVariant(0)) << (Contact.MailingSection ? 1 : 0)
           << Contact.MailingSection.value_or(QString());
}

void AppendContactBlockSections(SqlParams& Params, const TNewContact& Contact, const TContactBlockRooms& Rooms) {
    // Runs over the rooms and not over the sections, because the text has three question marks for
    // each room. Unused rooms get fillers that the count ns keeps out of the table.
    for (int i = 0; i < Rooms.Sections; ++i) {
        if (i < Contact.Sections.size()) {
            const TNewContact::TSection& section = Contact.Sections[i];
            Params << OneLineName(section.Name) << section.Notes << section.OrderNo;
        } else {
            Params << QString() << QString() << 0;
        }
    }
}

namespace {
// The rows a contact's block has room for, in powers of two from one up to
// the most a statement can hold (each insert takes one of its 255 table
// contexts). Notes go as text parameters of the lengths below (characters;
// 8191 is the longest UTF-8 text a parameter holds) and become the BLOB in
// the insert.
constexpr int kMaxBlockSections = 32;
// With the other limits this gives at most 1 + 32 + 128 + 32 + 8 = 201 inserts in a block, which
// stays within the 255 table contexts. Check that sum before raising a limit.
constexpr int kMaxBlockFields = 128;
constexpr int kMaxBlockCategories = 32;
constexpr int kMaxBlockSelfLinks = 8;
// Must stay in rising order, as the search in For takes the first length that is long enough.
constexpr int kBlockNotesLengths[] = {255, 2047, 8191};

// Rounds up to a power of two: 0 and 1 give 1, 5 gives 8, 8 stays 8. Contacts of similar size then
// share one statement text, at the price of some unused rooms.
int RoomFor(qsizetype n) {
    int room = 1;
    while (room < n) room *= 2;
    return room;
}
} // namespace

// Measures the contact and picks the smallest rooms that hold it. Returns nothing when a count or
// a note is too large for a block, which sends InsertContact the row by row way.
std::optional<TContactBlockRooms> TContactBlockRooms::For(const TNewContact& Contact, qsizetype SelfLinks) {
    // One length serves the contact's notes and those of its sections, so the longest decides.
    // QString counts a character beyond the basic plane as two, so the measure can come out too
    // high but not too low.
    qsizetype fields = 0, longest = Contact.Notes.size();
    for (const TNewContact::TSection& section : Contact.Sections) {
        fields += section.Fields.size();
        longest = std::max(longest, section.Notes.size());
    }
    const auto notes = std::find_if(std::begin(kBlockNotesLengths), std::end(kBlockNotesLengths),
                                    [&](int length) { return longest <= length; });
    // Tests the real counts before rounding. The limits are powers of two themselves, so rounding
    // cannot pass them: 100 fields become 128.
    if (Contact.Sections.size() > kMaxBlockSections || fields > kMaxBlockFields ||
        Contact.CategoryIds.size() > kMaxBlockCategories || SelfLinks > kMaxBlockSelfLinks ||
        notes == std::end(kBlockNotesLengths))
        return std::nullopt;
    TContactBlockRooms rooms;
    rooms.Sections = RoomFor(Contact.Sections.size());
    rooms.Fields = RoomFor(fields);
    rooms.Categories = RoomFor(Contact.CategoryIds.size());
    rooms.SelfLinks = RoomFor(SelfLinks);
    rooms.Notes = *notes;
    // The real number of fields, kept beside the rounded one because it goes to the block as nf.
    rooms.FieldsUsed = int(fields);
    return rooms;
}

// Stores the contact with a single statement, so a failure cannot leave half of it behind and no
// transaction is opened here. The values are appended strictly in the order of the parameters in
// ContactBlockSql; a contact too large for a block goes to InsertContactRowByRow.
TContactId TContactWrites::InsertContact(const TNewContact& Contact) {
    const QStringList selfLinks = StoredSelfLinks(Contact.SelfLinks);
    const std::optional<TContactBlockRooms> rooms = TContactBlockRooms::For(Contact, selfLinks.size());
    if (!rooms) return InsertContactRowByRow(Contact);
    const TContactBlockRooms& block = *rooms;
    // Key() has to differ wherever the rooms lead to a different text. The iterator is read only
    // at OpenQuery, so the cache must not change in between.
    auto text = blockTexts_.constFind(block.Key());
    if (text == blockTexts_.constEnd()) text = blockTexts_.insert(block.Key(), ContactBlockSql(block));

    const QString fullName = StoredFullName(Contact.FullName);
    SqlParams params;
    // 16 is the twelve values of the contact's own row plus the four counts ns, nf, nc and nr.
    // Rooms for 4 sections, 8 fields, 1 category and 1 link give 16 + 12 + 32 + 1 + 1 = 62.
    params.reserve(16 + block.Sections * 3 + block.Fields * 4 + block.Categories + block.SelfLinks);
    const QVariant levelBit = Contact.LevelBit ? QVariant(*Contact.LevelBit) : QVariant();
    if (Contact.IsCompany) {
        AppendContactBlockPeople(params, Contact, fullName, nullptr, StoredInitial(Contact.Initial, fullName, nullptr),
                                 levelBit);
    } else {
        // Same order of parts as in InsertPerson: surname, middle name, given name.
        const TNameParts parts = StoredNameParts({Contact.Surname, Contact.MidName, Contact.GivenName});
        AppendContactBlockPeople(params, Contact, fullName, &parts, StoredInitial(Contact.Initial, fullName, &parts),
                                 levelBit);
    }
    params << int(Contact.Sections.size());
    AppendContactBlockSections(params, Contact, block);
    params << block.FieldsUsed;
    int placed = 0;
    for (qsizetype i = 0; i < Contact.Sections.size(); ++i)
        for (const TNewContact::TField& field : Contact.Sections[i].Fields) {
            // The section number counts from 1 to suit the decode in the block: fields of the
            // first section carry 1, not 0.
            params << int(i + 1) << OneLineName(field.Name) << field.Value << field.OrderNo;
            ++placed;
        }
    // Fills the remaining field rooms. Their section number 0 matches no section, but the inserts
    // do not run anyway, since nf is the count of real fields.
    for (; placed < block.Fields; ++placed) params << 0 << QString() << QString() << 0;
    params << int(Contact.CategoryIds.size());
    for (int i = 0; i < block.Categories; ++i)
        params << (i < Contact.CategoryIds.size() ? Contact.CategoryIds[i] : qint64(0));
    params << int(selfLinks.size());
    for (int i = 0; i < block.SelfLinks; ++i) params << (i < selfLinks.size() ? selfLinks[i] : QString());

    // Opened as a query because the block returns a row, whose only column is the new id.
    const auto row = db_.OpenQuery(*text, params);
    return TContactId(row->Fields(0).AsLargeInt());
}

// The way for contacts that are too large for a block. Each row is a statement of its own, so one
// transaction holds them together. The contact goes first, since the other rows need its id, and
// each section goes before its fields.
TContactId TContactWrites::InsertContactRowByRow(const TNewContact& Contact) {
    TContactId id(0);
    RunInTransaction([&] {
        id = Contact.IsCompany ? InsertCompany(Contact.FullName, Contact.Initial, Contact.Notes)
                               : InsertPerson(Contact.FullName, Contact.Surname, Contact.GivenName, Contact.MidName,
                                              Contact.Initial, Contact.Title, Contact.Notes);
        // Without a level bit the column is left as the insert procedure made it.
        if (Contact.LevelBit)
            db_.ExecSql(QStringLiteral("update People set LevelBit=? where Id=?"), {*Contact.LevelBit, id.AsParam()});
        for (const qint64 category : Contact.CategoryIds)
            db_.ExecSql(QStringLiteral("insert into PeopleCategory (ContactId, CategoryId) values (?, ?)"),
                        {id.AsParam(), category});
        for (const TNewContact::TSection& section : Contact.Sections) {
            const TSectionId sectionId = InsertSection(section.Name, section.Notes, section.OrderNo, id);
            for (const TNewContact::TField& field : section.Fields)
                InsertField(field.Name, field.Value, field.OrderNo, sectionId, id);
        }
        // Takes the unfiltered links, since InsertRelationship drops "-1" itself.
        for (const QString& link : Contact.SelfLinks) InsertRelationship(link, id, id);
        if (Contact.MailingSection) SetMailing(id, *Contact.MailingSection, 0);
    });
    return id;
}

// ---- The editor's writes

void TContactWrites::SetContactTitle(TContactId ContactId, const QString& Title) {
    db_.ExecSql(QStringLiteral("update people set Title=? where ID=?"), {Title, ContactId.AsParam()});
}

void TContactWrites::SetContactNotes(TContactId ContactId, const QString& Notes) {
    db_.ExecSql(QStringLiteral("update people set Notes=? where ID=?"), {Notes, ContactId.AsParam()});
}

// Writes both columns together, so a caller that wants to change only one must pass the present
// value of the other.
void TContactWrites::SetMailing(TContactId ContactId, const QString& SectionName, qint64 OrgId) {
    db_.ExecSql(QStringLiteral("update People set Mailing=?, MailingIsOrg=? where Id=?"),
                {SectionName, OrgId, ContactId.AsParam()});
}

void TContactWrites::UpdatePerson(TContactId ContactId, const QString& FullName, const QString& Surname,
                                  const QString& GivenName, const QString& MidName, const QString& Title,
                                  const QString& Notes, const QString& Initial) {
    // Name, parts and initial pass through the same steps as on insert, so an edited contact is
    // stored the way a new one would be.
    const QString fullName = StoredFullName(FullName);
    const TNameParts parts = StoredNameParts({Surname, MidName, GivenName});
    db_.ExecSql(QStringLiteral("update people set FullName=?, SurName=?, GivenName=?, MidName=?, Title=?, Notes=?, "
                               "Initial=? where id=?"),
                {fullName, parts.Surname, parts.GivenName, parts.MidName, Title, Notes,
                 StoredInitial(Initial, fullName, &parts), ContactId.AsParam()});
}

// Leaves the name parts and the title alone; ConvertToCompany is the place that empties the parts.
void TContactWrites::UpdateCompany(TContactId ContactId, const QString& FullName, const QString& Notes,
                                   const QString& Initial) {
    const QString fullName = StoredFullName(FullName);
    db_.ExecSql(QStringLiteral("update people set FullName=?, Notes=?, Initial=? where id=?"),
                {fullName, Notes, StoredInitial(Initial, fullName, nullptr), ContactId.AsParam()});
}

void TContactWrites::UpdateSection(TSectionId SectionId, const QString& SectionName, const QString& Notes,
                                   int OrderNo) {
    db_.ExecSql(QStringLiteral("execute procedure Update_section(?, ?, ?, ?)"),
                {SectionId.AsParam(), OneLineName(SectionName), Notes, OrderNo});
}

void TContactWrites::UpdateField(TFieldId FieldId, const QString& FieldName, const QString& FieldValue,
                                 int OrderNo) {
    db_.ExecSql(QStringLiteral("EXECUTE PROCEDURE UPDATE_FIELD(?, ?, ?, ?)"),
                {FieldId.AsParam(), OneLineName(FieldName), FieldValue, OrderNo});
}

void TContactWrites::DeleteField(TFieldId FieldId) {
    db_.ExecSql(QStringLiteral("delete from sectionfields where Id=?"), {FieldId.AsParam()});
}

void TContactWrites::DeleteSection(TContactId ContactId, TSectionId SectionId, const QString& OldName,
                                   bool ChangeLog) {
    // The log needs the field names, so they are read and written down before the rows are
    // deleted. OldName is the section's name for the log, passed in by the caller. Without
    // ChangeLog the fields go without a trace.
    if (ChangeLog) {
        auto query = db_.OpenQuery(QStringLiteral("select FieldName from sectionfields where ContactId=? and Sectionid=?"),
                                   {ContactId.AsParam(), SectionId.AsParam()});
        for (query->First(); !query->Eof(); query->Next())
            LogFieldDeletion(ContactId, OldName, query->FieldByName(QStringLiteral("FieldName")).AsString());
    }
    // Fields go before their section, so no field is left pointing at a section that is gone. No
    // transaction is opened here; a caller that needs the log and both deletions as one unit has
    // to bring its own.
    db_.ExecSql(QStringLiteral("delete from sectionfields where SectionId=?"), {SectionId.AsParam()});
    db_.ExecSql(QStringLiteral("delete from sections where Id=?"), {SectionId.AsParam()});
}

// Keeps names and not ids, as the field's row will be gone when the entry is read.
void TContactWrites::LogFieldDeletion(TContactId ContactId, const QString& SectionName, const QString& FieldName) {
    db_.ExecSql(QStringLiteral("insert into fielddeletionlog (ownerId, contactid, sectionname, fieldname, changetime) "
                               "values(1, ?, ?, ?, ?)"),
                {ContactId.AsParam(), SectionName, FieldName, WholeSeconds(Now())});
}

// With ListBySurname on, a person without a surname passes an empty text to GetNameInitial; the
// full name does not step in.
QString TContactWrites::PersonInitial(const QString& FullName, const TNameParts& Parts) const {
    return GetNameInitial(options_.ListBySurname() ? Parts.Surname : FullName);
}

TContactId TContactWrites::InsertNamedContact(const QString& RawName, bool IsCompany) {
    // Split and initialled as it is stored.
    const QString Name = StoredFullName(RawName);
    // A company needs no split. The initial is taken here from the stored form of the name, the
    // same text that InsertCompany arrives at.
    if (IsCompany) return InsertCompany(Name, GetNameInitial(Name), QString());
    const TNameParts parts = SplitName(Name);
    return InsertPerson(Name, parts.Surname, parts.GivenName, parts.MidName, PersonInitial(Name, parts), QString(),
                        QString());
}

// Runs InsertNamedContact in a transaction of its own. The id is declared outside the function
// passed in, so that it outlives the call.
TContactId TContactWrites::CreateContactForSync(const QString& Name, bool IsCompany) {
    TContactId id(0);
    RunInTransaction([&] { id = InsertNamedContact(Name, IsCompany); });
    return id;
}

// ---- Deletions

bool TContactWrites::DeleteContact(bool LogDeletion, TContactId ContactId, QString* FailureText) {
    // Turns failures into false so that a loop over many contacts can go on. The try stands around
    // the whole transaction, so an error while the transaction ends is caught as well.
    try {
        RunInTransaction([&] {
            // Not through TStoredProcedure: fetching the outputs of a procedure
            // that has none crashes the driver.
            db_.ExecSql(QStringLiteral("execute procedure Delete_Contact(?)"), {ContactId.AsParam()});
            // Both the option and the caller must ask for the log. The entry is written in the
            // same transaction as the deletion, so neither stands without the other.
            if (options_.EnableSyncLog() && LogDeletion) {
                db_.ExecSql(
                    QStringLiteral("Insert into DeletionLog (contactId, deletiontime, ownerid) Values(?, ?, 1)"),
                    {ContactId.AsParam(), WholeSeconds(Now())});
                // The entry for the whole contact takes the place of entries for its single
                // fields.
                db_.ExecSql(QStringLiteral("delete from FieldDeletionLog where contactId=?"), {ContactId.AsParam()});
            }
        });
        return true;
    } catch (const Exception& e) {
        // The callers decide what to show; the cause goes with the answer.
        if (FailureText) *FailureText = ExceptionReport(e);
        return false;
    } catch (const std::exception& e) {
        // what() gives bytes in the local encoding, so they are converted before being passed on.
        if (FailureText) *FailureText = QString::fromLocal8Bit(e.what());
        return false;
    }
}

namespace {
// Reads all the ids into memory first, so that the callers do not step through a result while
// deleting the rows it came from.
TIdList ColumnIds(TReadQuery& query, const QString& column) {
    TIdList ids;
    for (query.First(); !query.Eof(); query.Next()) ids << query.FieldByName(column).AsLargeInt();
    return ids;
}
} // namespace

void TContactWrites::DeleteAllContacts() {
    auto query = db_.OpenQuery(QStringLiteral("select id from people"));
    // The false keeps these deletions out of the log. Each contact has its own transaction, so one
    // that cannot be deleted stays while the others go.
    for (const qint64 id : ColumnIds(*query, QStringLiteral("id"))) DeleteContact(false, TContactId(id));
}

void TContactWrites::DeleteContactsCreatedBetween(const QDateTime& StartTime, const QDateTime& EndTime) {
    // "between" includes both ends. The end is moved on by one second after WholeSeconds: an end
    // of 10:00:05 searches up to and including 10:00:06, so contacts created during the last
    // second are found.
    auto query = db_.OpenQuery(QStringLiteral("select id from people where CreateDate between ? and ?"),
                               {WholeSeconds(StartTime), WholeSeconds(EndTime).addSecs(1)});
    for (const qint64 id : ColumnIds(*query, QStringLiteral("id"))) DeleteContact(true, TContactId(id));
}

void TContactWrites::ClearDeletionLogs() {
    // Both logs or neither: one left alone would describe changes the other no longer knows.
    RunInTransaction([&] {
        db_.ExecSql(QStringLiteral("Delete from DeletionLog"));
        db_.ExecSql(QStringLiteral("Delete from FieldDeletionLog"));
    });
}

// ---- Relationships

void TContactWrites::AddRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) {
    // Only links between two different contacts pass. Callers that want a link of a contact to
    // itself use InsertRelationship directly.
    if (ContactId != OtherId) InsertRelationship(Relationship, ContactId, OtherId);
}

void TContactWrites::InsertRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) {
    // This text is not stored as a relationship name; the two update methods at the end leave it
    // out too.
    if (Relationship == QLatin1String("-1")) return;
    db_.ExecSql(QStringLiteral("Insert into ContactsRelationships (contactId, other, Relationship) Values (?, ?, ?)"),
                {ContactId.AsParam(), OtherId.AsParam(), Relationship});
}

// In SQL a NULL is not equal to any value, so links without a name need their own test. One call
// can therefore remove both the named link and nameless ones between the same two contacts.
void TContactWrites::DeleteRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) {
    db_.ExecSql(QStringLiteral("delete from ContactsRelationships where contactId=? and other=? and "
                               "(Relationship=? or Relationship is null)"),
                {ContactId.AsParam(), OtherId.AsParam(), Relationship});
}

void TContactWrites::RenameRelationship(const QString& OldText, const QString& NewText) {
    // An empty text would match every name and insert NewText everywhere.
    if (OldText.isEmpty()) return;
    // "containing" finds the text anywhere in the name and ignores case, so this renames parts of
    // names too: "friend" to "mate" turns "Best Friend" into "Best mate".
    auto query = db_.OpenQuery(
        QStringLiteral(
            "select contactId, other, relationship from contactsrelationships where relationship containing ?"),
        {OldText});
    RunInTransaction([&] {
        for (query->First(); !query->Eof(); query->Next()) {
            const QString old = query->FieldByName(QStringLiteral("relationship")).AsString();
            // replace changes the string it is called on. It works on a copy because the old name
            // is still needed to find the row.
            const QString renamed = QString(old).replace(OldText, NewText, Qt::CaseInsensitive);
            // Nothing to write when the text comes out the same, for example when OldText and
            // NewText are equal.
            if (renamed == old) continue;
            // The old name tells apart two links between the same pair.
            db_.ExecSql(QStringLiteral("update contactsrelationships set relationship = ? "
                                       "where contactId=? and other=? and relationship=?"),
                        {renamed, query->FieldByName(QStringLiteral("contactId")).Value(),
                         query->FieldByName(QStringLiteral("other")).Value(), old});
        }
    });
}

// ---- Conversions between person and company

namespace {
// The contact's full name; false when there is no such contact.
bool ReadFullName(TDataModAbstract& dm, TContactId id, QString& fullName) {
    // OpenRead gives the number of rows found and leaves them in QryRead, which the next OpenRead
    // fills anew. Read what is needed before another call is made.
    if (dm.OpenRead(QStringLiteral("select fullname from people where id=?"), {id.AsParam()}) == 0) return false;
    fullName = dm.QryRead->FieldByName(QStringLiteral("Fullname")).AsString();
    return true;
}

// The trees of persons and companies are separate, and links point to one kind.
void LeaveCategoriesAndLinks(TDataModAbstract& dm, TContactId id) {
    dm.ExecSql(QStringLiteral("Delete from PeopleCategory where ContactId=?"), {id.AsParam()});
    // Only links that point to this contact are removed; its own links to others stay.
    dm.ExecSql(QStringLiteral("Delete from ContactsRelationships where Other=?"), {id.AsParam()});
}
} // namespace

// The full name stays as it is and only the columns derived from it are filled. A missing contact
// ends the call quietly, before a transaction is opened.
void TContactWrites::ConvertToPerson(TContactId ContactId) {
    QString fullName;
    if (!ReadFullName(db_, ContactId, fullName)) return;
    const TNameParts parts = SplitName(fullName);
    RunInTransaction([&] {
        db_.ExecSql(
            QStringLiteral("update people set IsCompany=0, SurName=?, GivenName=?, MidName=?, Initial=? where id=?"),
            {parts.Surname, parts.GivenName, parts.MidName, PersonInitial(fullName, parts), ContactId.AsParam()});
        LeaveCategoriesAndLinks(db_, ContactId);
    });
}

void TContactWrites::ConvertToCompany(TContactId ContactId) {
    QString fullName;
    if (!ReadFullName(db_, ContactId, fullName)) return;
    RunInTransaction([&] {
        // Empties the parts because a company is known by its full name alone, and takes the
        // initial from that name whatever ListBySurname says.
        db_.ExecSql(
            QStringLiteral("update people set IsCompany=1, SurName='', GivenName='', MidName='', Initial=? where id=?"),
            {GetNameInitial(fullName), ContactId.AsParam()});
        LeaveCategoriesAndLinks(db_, ContactId);
    });
}

// ---- Names and initials

TNameParts TContactWrites::SplitName(const QString& FullName) const {
    // The surnames from the lookups help to decide where the name is cut. The result is
    // dereferenced at once, so this relies on SplitPersonName giving one under the default rules.
    return *SplitPersonName(FullName, lookups_.Surnames(), TNameSplitRules{});
}

namespace {
// The column name becomes part of the SQL text, since a parameter cannot stand for a column. It
// must therefore be a fixed name from the code and not user input. Companies are left out by
// iscompany=0.
void RecomputePersonInitials(TDataModAbstract& dm, const QString& column) {
    auto query = dm.OpenQuery(QStringLiteral("select id, %1 from people where iscompany=0").arg(column));
    RunInTransaction(dm, [&] {
        for (query->First(); !query->Eof(); query->Next())
            dm.ExecSql(QStringLiteral("update people set initial=? where id=?"),
                       {GetNameInitial(query->FieldByName(column).AsString()),
                        query->FieldByName(QStringLiteral("id")).Value()});
    });
}
} // namespace

// Fits lists with ListBySurname off; RecomputeInitialsFromSurname fits those with it on. Neither
// looks at the option, so the caller must pick the one that agrees with PersonInitial.
void TContactWrites::RecomputeInitialsFromFullName() { RecomputePersonInitials(db_, QStringLiteral("fullname")); }

void TContactWrites::RecomputeInitialsFromSurname() { RecomputePersonInitials(db_, QStringLiteral("surname")); }

// ---- Batch renames

void TContactWrites::RenameSection(const QString& OldName, const QString& NewName, const QStringList& ContactIds) {
    RenameSection(OldName, NewName, ParseIdList(ContactIds));
}

// Updates contact by contact and not with one statement for all, so that a contact which cannot
// take the new name does not hold up the others.
void TContactWrites::RenameSection(const QString& OldName, const QString& NewName, const QList<qint64>& ContactIds) {
    if (ContactIds.isEmpty()) return;
    // One transaction for speed; a failing statement undoes only itself.
    RunInTransaction([&] {
        for (const qint64 id : ContactIds) {
            try {
                // Only the new name is put into its stored form. OldName is compared as given and
                // must match the stored text.
                db_.ExecSql(QStringLiteral("update Sections set Name = ? where Name = ? and ContactId = ?"),
                            {OneLineName(NewName), OldName, id});
            } catch (const Exception& e) {
                // The contact already has a section called NewName. It keeps both sections, and
                // the old one keeps its name. Other errors are shown, and then the loop goes on as
                // well.
                if (ErrorIsDuplicateSectionName(e)) continue;
                ShowMessageDlg(FailureReport(e, QStringLiteral("  While updating section names.")),
                               TMsgDlgType::mtError, mbOK);
            }
        }
    });
}

void TContactWrites::RenameFieldInSections(const QString& SectionName, const QString& OldFieldName,
                                           const QString& NewFieldName, const QStringList& ContactIds) {
    RenameFieldInSections(SectionName, OldFieldName, NewFieldName, ParseIdList(ContactIds));
}

void TContactWrites::RenameFieldInSections(const QString& SectionName, const QString& OldFieldName,
                                           const QString& NewFieldName, const QList<qint64>& ContactIds) {
    if (ContactIds.isEmpty()) return;
    // Handles one batch of contacts in two steps: find the ids of the matching fields, then rename
    // those fields by id. The parameters follow the question marks: section name, old field name,
    // then the contact ids.
    const auto flush = [&](const TIdList& batch) {
        SqlParams params{SectionName, OldFieldName};
        for (const qint64 id : batch) params << id;
        auto found = db_.OpenQuery(QStringLiteral("select sectionfields.id from sectionfields, sections "
                                                  "where sectionfields.sectionid = sections.id and sections.Name = ? "
                                                  "and sectionfields.FieldName = ? and sections.contactId in (%1)")
                                       .arg(ParamMarks(batch.size())),
                                   params);
        // One contact can have several fields of that name, so a batch of contacts may yield more
        // ids than an "in" list takes. That is why the ids are split up again.
        ForEachBatch(ColumnIds(*found, QStringLiteral("id")), kMaxInListValues, [&](const TIdList& fieldIds) {
            SqlParams update{OneLineName(NewFieldName)};
            for (const qint64 id : fieldIds) update << id;
            db_.ExecSql(QStringLiteral("update sectionfields set fieldname = ? where Id in (%1)")
                            .arg(ParamMarks(fieldIds.size())),
                        update);
        });
    };
    // Batches of 1 id, then of up to 100.
    RunInTransaction([&] {
        TIdList batch;
        for (qsizetype i = 0; i < ContactIds.size(); ++i) {
            batch << ContactIds[i];
            // Sends the batch at positions 0, 100, 200 and at the end. With 250 ids the batches
            // hold 1, 100, 100 and 49. Without the second test the last 49 would be lost. An id is
            // added just before each flush, so a batch is not empty.
            if (i % 100 == 0 || i == ContactIds.size() - 1) {
                flush(batch);
                batch.clear();
            }
        }
    });
}

// Touches only fields whose name is listed in PredefinedFields with the type 'date'.
void TContactWrites::ConvertDateFieldsToIso(const TDateFormatSettings& Settings) {
    auto query = db_.OpenQuery(
        QStringLiteral("select SectionFields.Id as FieldId, SectionFields.FieldName, FieldValue "
                       "from SectionFields, PredefinedFields "
                       "where SectionFields.FieldName = PredefinedFields.fieldname and FieldType='date'"));
    RunInTransaction([&] {
        for (query->First(); !query->Eof(); query->Next()) {
            QDate date;
            // Text that is no date in the given format stays as it is. With '/' as separator that
            // includes dates already in ISO form, so a second run leaves them alone. A value
            // without a year, such as "5/3", is stored with the current year.
            if (!ParseDateOfFormat(query->FieldByName(QStringLiteral("FieldValue")).AsString(), Settings, date)) continue;
            db_.ExecSql(
                QStringLiteral("update SectionFields set FieldValue = ? where Id=?"),
                {date.toString(QStringLiteral("yyyy-MM-dd")), query->FieldByName(QStringLiteral("FieldId")).Value()});
        }
    });
}

// ---- Synchronisation

namespace {
// One more than the highest order number the statement finds; 1 when none.
int NextOrderNo(TDataModAbstract& dm, const QString& sql, const SqlParams& params) {
    // max over no rows still returns one row, which holds NULL; this is the case that gives 1. A
    // highest number of 4 gives 5. The statement must name its column "ok".
    dm.OpenRead(sql, params);
    const TField max = dm.QryRead->FieldByName(QStringLiteral("ok"));
    return max.IsNull() ? 1 : max.AsInteger() + 1;
}
} // namespace

// Applies one incoming field change. An empty Value means removal, any other value is added or put
// in place of an older one. A return inside the function passed to RunInTransaction leaves only
// that function, so the transaction still ends normally.
void TContactWrites::SyncSetField(const QString& RawSectionName, const QString& RawFieldName, TContactId ContactId,
                                  const QString& Value) {
    // Sections and fields are stored with names in this form, so the search has to use it too.
    const QString SectionName = OneLineName(RawSectionName), FieldName = OneLineName(RawFieldName);
    RunInTransaction([&] {
        auto section = db_.OpenQuery(QStringLiteral("select Name, Id from Sections where contactId=? and Name=?"),
                                     {ContactId.AsParam(), SectionName});
        if (section->IsEmpty()) {
            // There is nothing to remove in a section that does not exist, and an empty section
            // should not come into being for it.
            if (Value.isEmpty()) return;
            const int orderNo = NextOrderNo(
                db_, QStringLiteral("select max(OrderNo) ok from Sections where contactId=?"), {ContactId.AsParam()});
            const TSectionId sectionId = InsertSection(SectionName, QString(), orderNo, ContactId);
            // The first field of a new section gets order number 0.
            InsertField(FieldName, Value, 0, sectionId, ContactId);
            return;
        }

        const TSectionId sectionId(section->FieldByName(QStringLiteral("Id")).AsLargeInt());
        // A row changed within the last five seconds does not count as settled. If two values for
        // the same field name arrive right after each other, the second does not overwrite the
        // freshly written first one but is added as a further field.
        auto settled =
            db_.OpenQuery(QStringLiteral("select OrderNo, SectionFields.Id from SectionFields "
                                         "where contactId=? and SectionId=? and FieldName=? and DateModified < ? "
                                         "Order by OrderNo"),
                          {ContactId.AsParam(), sectionId.AsParam(), FieldName, WholeSeconds(Now().addSecs(-5))});
        // Needs at least one settled row, but then deletes every field of that name in the
        // section, the fresh ones too.
        if (!settled->IsEmpty() && Value.isEmpty()) {
            db_.ExecSql(QStringLiteral("delete from SectionFields where FieldName=? and "
                                       "SectionId in (select Id from sections where name=? and contactId=?)"),
                        {FieldName, SectionName, ContactId.AsParam()});
            return;
        }
        // The only fields of that name are fresh or there are none, so a removal does nothing.
        if (Value.isEmpty()) return;
        // A field of that name holding the value already: the change is there.
        if (db_.OpenRead(
                QStringLiteral("select Id from SectionFields where ContactID=? and SectionId=? and FieldName=? "
                               "and FieldValue=?"),
                {ContactId.AsParam(), sectionId.AsParam(), FieldName, Value}) > 0)
            return;
        // No older field to replace: the value becomes a new field after the last one in the
        // section.
        if (settled->IsEmpty()) {
            const int orderNo =
                NextOrderNo(db_,
                            QStringLiteral("select max(sectionfields.OrderNo) ok from SectionFields, Sections "
                                           "where SectionFields.SectionId = Sections.Id and "
                                           "sections.ContactId=? and Sections.Name=?"),
                            {ContactId.AsParam(), SectionName});
            InsertField(FieldName, Value, orderNo, sectionId, ContactId);
            return;
        }
        // The query is sorted by OrderNo, so among several settled fields the one standing first
        // gets the value.
        db_.ExecSql(QStringLiteral("update SectionFields set FieldValue=? where Id=?"),
                    {Value, settled->FieldByName(QStringLiteral("Id")).Value()});
    });
}

// ---- One field of a contact

void TContactWrites::SetContactField(TContactId contactId, bool HasSection, const QString& RawSectionName,
                                     const QString& RawFieldName, const QString& Value) {
    const QString SectionName = OneLineName(RawSectionName), FieldName = OneLineName(RawFieldName);
    RunInTransaction([&] {
        // The parameters must follow the question marks in where: contact, field name, then the
        // section name if there is one.
        SqlParams params{contactId.AsParam(), FieldName};
        QString where = QStringLiteral("Sections.ContactID=? and FieldName=?");
        // Without a section the field is looked for in all sections of the contact, and the sort
        // by section order decides which one counts as first.
        if (HasSection) {
            where += QStringLiteral(" and Sections.Name=?");
            params << SectionName;
        }
        auto fields =
            db_.OpenQuery(QStringLiteral("select SectionFields.SectionId, SectionFields.Id as FieldId "
                                         "from SectionFields, Sections where SectionFields.SectionId=Sections.Id "
                                         "and %1 Order by Sections.OrderNo, SectionFields.OrderNo")
                              .arg(where),
                          params);
        if (!fields->IsEmpty()) {
            // Only the first field of that name changes.
            const QVariant fieldId = fields->FieldByName(QStringLiteral("FieldId")).Value();
            // An empty value means that the field goes, so an empty field is not left behind.
            if (Value.isEmpty()) db_.ExecSql(QStringLiteral("delete from SectionFields where Id=?"), {fieldId});
            else db_.ExecSql(QStringLiteral("update SectionFields set FieldValue=? where Id=?"), {Value, fieldId});
            return;
        }
        if (Value.isEmpty()) return;
        // A new field needs a section to stand in, and none was named. The exception leaves
        // through RunInTransaction and reaches the caller.
        if (!HasSection)
            throw EAppError(QStringLiteral("The contact has no field \"%1\" to set; name its section as Section\\Field")
                                .arg(FieldName));

        if (db_.OpenRead(QStringLiteral("select Id from Sections where ContactId=? and Name=?"),
                         {contactId.AsParam(), SectionName}) > 0) {
            // The id is copied out of QryRead before the next OpenRead replaces its contents.
            const TSectionId sectionId(db_.QryRead->FieldByName(QStringLiteral("Id")).AsLargeInt());
            db_.OpenRead(QStringLiteral("select max(OrderNo) ok from SectionFields where ContactId=? and SectionId=?"),
                         {contactId.AsParam(), sectionId.AsParam()});
            const TField max = db_.QryRead->FieldByName(QStringLiteral("ok"));
            // An existing section without fields gives NULL here, so the field gets number 1.
            InsertField(FieldName, Value, max.IsNull() ? 1 : max.AsInteger() + 1, sectionId, contactId);
            return;
        }
        // Neither field nor section exists: the section is added after the contact's last one, and
        // the field becomes its first, with number 0.
        db_.OpenRead(QStringLiteral("select max(OrderNo) ok from Sections where ContactId=?"), {contactId.AsParam()});
        const TField max = db_.QryRead->FieldByName(QStringLiteral("ok"));
        const TSectionId sectionId =
            InsertSection(SectionName, QString(), max.IsNull() ? 1 : max.AsInteger() + 1, contactId);
        InsertField(FieldName, Value, 0, sectionId, contactId);
    });
}

// The unnamed second argument takes no part in the search, so each link from ContactId to OtherId
// gets the new name, whatever it was called before.
void TContactWrites::UpdateLinkRelationship(const QString& Relationship, const QString&, TContactId ContactId,
                                            TContactId OtherId) {
    if (Relationship == QLatin1String("-1")) return;
    db_.ExecSql(QStringLiteral("update ContactsRelationships set Relationship=? where contactId=? and Other=?"),
                {Relationship, ContactId.AsParam(), OtherId.AsParam()});
}

// Works on the link in the opposite direction, and the two ids come in swapped order. With OtherId
// 7 and ContactId 3 it changes rows with contactId=7 and Other=3. Unlike UpdateLinkRelationship,
// it changes only links named Old or without a name.
void TContactWrites::UpdateAssociatedRelationship(const QString& Relationship, const QString& Old,
                                                  TContactId OtherId, TContactId ContactId) {
    if (Relationship == QLatin1String("-1")) return;
    db_.ExecSql(QStringLiteral("update ContactsRelationships set Relationship=? where contactId=? and Other=? "
                               "and (Relationship=? or Relationship is null)"),
                {Relationship, OtherId.AsParam(), ContactId.AsParam(), Old});
}
