#pragma once
// The automation cursor on the legacy layout, for the automation object: the
// legacy data module's cursor and name lists under the 64-bit ids of the
// interface. An id that does not fit 32 bits is refused at the entry with
// EAppError. CreateContact answers the new id as the interface does (the
// legacy data module itself answers 0, 1 or 3); the layout has no deletion
// of all contacts.
//
//   TVuvevuZadudiri object([&] { return &dm.Cursor(); }, ...);

#include "data/IntfAutomationCursor.h"

namespace legacy {

class TGDm;

class TAutomationCursor : public ::IAutomationCursor {
public:
    explicit TAutomationCursor(TGDm& dm) : dm_(dm) {}

    QStringList CursorIdTexts() const override;
    void LocatePeople(int Index) override;
    void SetCompanyMode(bool value) override;
    // Refuses the whole list when one entry is no 32-bit id.
    void SetCursorIdTexts(const QStringList& ids) override;
    bool CompanyMode() const override;
    void SetNewContactCategoryIds(const QString& ids) override;
    int GetPeopleCount() override;
    int GetCompaniesCount() override;
    int FindContactsByName(const QString& Text) override;
    int FindContactsByEmail(const QString& Text) override;
    int FindContactsByPhone(const QString& Text) override;
    int FindContactsByFieldAction(const QString& Action, const QString& Text) override;
    int FindContactsByFieldType(const QString& FieldType, const QString& Text) override;
    int FindContactsByField(const QString& Path, const QString& Text) override;
    int FindContactsByDate(const QString& FieldName, const QDate& DateBegin, const QDate& DateEnd) override;
    qint64 FindName(const QString& FullName) override;
    QString GetName() override;
    QString GetNotes() override;
    QString GetField(const QString& Path) override;
    void SetNotes(const QString& Text) override;
    void SetField(const QString& Path, const QString& Value) override;
    qint64 CreateContact(const QString& FullName) override;
    QString GetPredefinedFields() override;
    QString GetExistingFields() override;
    QString GetPredefinedSectionNames() override;
    QString GetSectionNamesInUse() override;
    bool GetIsCompany(qint64 ContactId, bool& isCompany) override;
    QString GetContactName(qint64 ContactId) override;
    void DeleteAllContacts() override;

private:
    TGDm& dm_;
};

}  // namespace legacy
