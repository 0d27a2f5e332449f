/*
 * Answers the automation interface from one legacy data module, mostly by passing calls straight
 * on. The object keeps no state but the reference to that module, so the cursor, the company mode
 * and the category ids for new contacts live there and are shared with whatever else uses the
 * module. Ids go out widened or as text and come in through LegacyIdOf, which refuses one beyond
 * 32 bits before the module sees it.
 */
#include "AutomationCursor.h"

#include "DmG.h"

#include "base/Exceptions.h"

namespace legacy {

QStringList TAutomationCursor::CursorIdTexts() const {
    QStringList texts;
    for (TLegacyId id : dm_.CursorIds()) texts << QString::number(id);
    return texts;
}

void TAutomationCursor::LocatePeople(int Index) { dm_.LocatePeople(Index); }
void TAutomationCursor::SetCompanyMode(bool value) { dm_.CompanyMode = value; }
bool TAutomationCursor::CompanyMode() const { return dm_.CompanyMode; }
void TAutomationCursor::SetNewContactCategoryIds(const QString& ids) { dm_.NewContactCategoryIds = ids; }
// The cursor is replaced after the whole list has parsed, so a bad entry leaves the old one in
// place. Spaces around a number are accepted: " 12 " gives 12, while "12a" or an empty text
// throws.
void TAutomationCursor::SetCursorIdTexts(const QStringList& ids) {
    QList<TLegacyId> parsed;
    for (const QString& text : ids) {
        bool number = false;
        const qint64 id = text.trimmed().toLongLong(&number);
        if (!number) throw EAppError(QStringLiteral("'%1' is not a valid id").arg(text));
        parsed << LegacyIdOf(id);
    }
    dm_.SetCursorIds(parsed);
}
int TAutomationCursor::GetPeopleCount() { return dm_.GetPeopleCount(); }
int TAutomationCursor::GetCompaniesCount() { return dm_.GetCompaniesCount(); }
int TAutomationCursor::FindContactsByName(const QString& Text) { return dm_.FindContactsByName(Text); }
int TAutomationCursor::FindContactsByEmail(const QString& Text) { return dm_.FindContactsByEmail(Text); }
int TAutomationCursor::FindContactsByPhone(const QString& Text) { return dm_.FindContactsByPhone(Text); }
int TAutomationCursor::FindContactsByFieldAction(const QString& Action, const QString& Text) {
    return dm_.FindContactsByFieldAction(Action, Text);
}
int TAutomationCursor::FindContactsByFieldType(const QString& FieldType, const QString& Text) {
    return dm_.FindContactsByFieldType(FieldType, Text);
}
int TAutomationCursor::FindContactsByField(const QString& Path, const QString& Text) {
    return dm_.FindContactsByField(Path, Text);
}

// Finds people, never companies, whatever the company mode is, and answers what LoadCursorIds
// returns. A row matches when fud_birthdaybetween gives 0. FieldValue is stored as text, hence its
// conversion with the module's date format, while the two limits go in as yyyy-MM-dd. The values
// are bound by position and must keep the order of the question marks.
int TAutomationCursor::FindContactsByDate(const QString& FieldName, const QDate& DateBegin, const QDate& DateEnd) {
    return dm_.LoadCursorIds(dm_.OpenQuery(
        QStringLiteral("select ID from sectionfields, people where Id=PeopleId and bit_and(LevelBit, ?)> 0 and "
                       "IsCompany=0 and FieldName=? and fud_birthdaybetween(fud_pchartodate(?, FieldValue), ?, ?)=0"),
        {dm_.LevelMask(), FieldName, dm_.BirthdayDateFormat(), DateBegin.toString(QStringLiteral("yyyy-MM-dd")),
         DateEnd.toString(QStringLiteral("yyyy-MM-dd"))}));
}

qint64 TAutomationCursor::FindName(const QString& FullName) { return dm_.FindName(FullName); }
QString TAutomationCursor::GetName() { return dm_.GetName(); }
QString TAutomationCursor::GetNotes() { return dm_.GetNotes(); }
QString TAutomationCursor::GetField(const QString& Path) { return dm_.GetField(Path); }
void TAutomationCursor::SetNotes(const QString& Text) { dm_.SetNotes(Text); }
void TAutomationCursor::SetField(const QString& Path, const QString& Value) { dm_.SetField(Path, Value); }

// On 0 the new id is taken from the head of the module's cursor, so this relies on CreateContact
// having put the contact there; an empty cursor would give 0. Result 1 becomes -2 and any other,
// such as 3, becomes -3, so failures stay negative.
qint64 TAutomationCursor::CreateContact(const QString& FullName) {
    switch (dm_.CreateContact(FullName)) {
    case 0: return dm_.CursorIds().value(0);
    case 1: return -2;
    default: return -3;
    }
}

QString TAutomationCursor::GetPredefinedFields() { return dm_.GetPredefinedFields(); }
QString TAutomationCursor::GetExistingFields() { return dm_.GetExistingFields(); }
QString TAutomationCursor::GetPredefinedSectionNames() { return dm_.GetPredefinedSectionNames(); }
QString TAutomationCursor::GetSectionNamesInUse() { return dm_.GetExistingSectionNames(); }

bool TAutomationCursor::GetIsCompany(qint64 ContactId, bool& isCompany) {
    return dm_.GetIsCompany(LegacyIdOf(ContactId), isCompany);
}

QString TAutomationCursor::GetContactName(qint64 ContactId) { return dm_.GetContactName(LegacyIdOf(ContactId)); }

// Throws before touching the book, so the caller gets an error instead of a call that quietly did
// nothing.
void TAutomationCursor::DeleteAllContacts() {
    throw EAppError(QStringLiteral("This address book cannot delete all its contacts at once."));
}

}  // namespace legacy
