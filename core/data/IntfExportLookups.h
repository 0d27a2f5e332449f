#pragma once
// What the exporters read of the chosen contacts: the People row and every
// section with its fields in section order, then field order, each field with
// the type and action of its predefined field, and the category paths of the
// contacts. Contacts come out in the order of the ids; an id without a
// contact comes out with Found false. Each layout reads its own tables.
//
//   lookups.ReadExportContacts(ParseIdList(list->SelectedIds()), false, [&](const TExportContact& c) { ... });

#include "db/IdList.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TExportField {
    QString Section;
    QString SectionNotes;
    QString Field;    // empty for a section without fields
    QString Value;
    QString Type;     // of the predefined field of that name; empty when there is none
    QString Action;
};

struct TExportContact {
    qint64 Id = 0;
    bool Found = false;
    bool IsCompany = false;
    QString FullName;
    QString GivenName;
    QString MidName;
    QString Surname;
    QString Title;
    QString Notes;
    QList<TExportField> Fields;

    // The first value of the field in the section (by section order, then
    // field order); empty when there is none. Names compare exactly.
    QString FieldValue(const QString& section, const QString& field) const;
    // The notes of the first section of that name; empty when there is none.
    QString SectionNotes(const QString& section) const;
    // The fields of the section whose action is "map", in field order.
    QList<const TExportField*> MapFields(const QString& section) const;
};

class IExportLookups {
public:
    virtual ~IExportLookups() = default;
    // sectionNotes false leaves SectionNotes empty (they are text blobs, each
    // read on its own).
    virtual void ReadExportContacts(const TIdList& ids, bool sectionNotes,
                                    const std::function<void(const TExportContact&)>& each) = 0;
    // The category paths of the contacts ("/" between names, a name holding
    // "/" or '"' quoted), by contact; contacts without a category are left out.
    virtual QHash<qint64, QStringList> ContactCategoryPaths(const TIdList& ids) = 0;
    // Puts the automation cursor on the contact (an export leaves it on the
    // last contact it found).
    virtual void LocateContactById(qint64 id) = 0;
};
