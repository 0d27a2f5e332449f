#pragma once
// What the exporters read of the chosen contacts: the People row and every
// section with its fields in section order, then field order, each field with
// the type and action of its predefined field. Contacts come out in the order
// of the ids; an id without a People row comes out with Found false.
//
// A few statements serve the whole selection, not one per contact and field,
// nor one per 1,500 ids in IN lists (Firebird compares every row it reads
// with each value of the list): ids that lie close together are read as
// ranges ("between"), which reads at most eight times the rows asked for
// (the whole list is one range), the lone ones in short IN lists; the rows
// are put in order here, not by the database (its sort over the wide field
// rows costs more than the reading). The predefined fields are read once,
// the selection a slice of kExportSlice ids at a time.
//
//   ReadExportContacts(*GDm, ParseIdList(list->SelectedIds()), false, [&](const TExportContact& c) { ... });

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
    // The fields of the section whose action is "map", in field order.
    QList<const TExportField*> MapFields(const QString& section) const;
};

constexpr qsizetype kExportSlice = 20000;

// sectionNotes false leaves SectionNotes empty (they are text blobs, each
// read on its own).
void ReadExportContacts(TDataModAbstract& db, const TIdList& ids, bool sectionNotes,
                        const std::function<void(const TExportContact&)>& each);
