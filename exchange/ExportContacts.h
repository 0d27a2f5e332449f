#pragma once
// What the exporters read of the chosen contacts, a batch of ids at a time
// (two statements per batch of at most kMaxInListValues ids, not one per
// contact and field): the People row and every section with its fields in
// section order, then field order, each field with the type and action of
// its predefined field. Contacts come out in the order of the ids; an id
// without a People row comes out with Found false.
//
//   ReadExportContacts(*GDm, ParseIdList(list->SelectedIds()), [&](const TExportContact& c) { ... });

#include "db/IdList.h"

#include <QList>
#include <QString>

#include <functional>

class TDataModAbstract;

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
    // Whether a section of that name holds a field whose action is "map".
    bool HasMapField(const QString& section) const;
};

void ReadExportContacts(TDataModAbstract& db, const TIdList& ids,
                        const std::function<void(const TExportContact&)>& each);
