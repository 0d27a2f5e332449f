#pragma once
// Plain records that the data module fills and windows show.

#include <QList>
#include <QString>
#include <QtGlobal>

// One field of a section; Id 0 while it is not stored.
struct TFieldRecord {
    qint64 Id = 0;
    QString Name;
    QString Value;
};

// One section of a contact with its fields in order; Id 0 while it is not stored.
struct TSectionRecord {
    qint64 Id = 0;
    QString Name;
    QString Notes;
    int OrderNo = 0;
    QList<TFieldRecord> Fields;
};

// One entry of a people or company list: the text shown and the contact id.
struct TContactListRow {
    QString Text;
    qint64 Id = 0;
};

// A section name and a field name that a custom print keeps.
struct TSectionFieldName {
    QString Section;
    QString Field;
};

// The parts of one postal address, as the map fields of a section hold them.
struct TAddressParts {
    QString Address;          // a one-line address
    QString ExtendedAddress;
    QString Street;
    QString City;
    QString Region;
    QString Zip;
    QString Nation;
    QString Geo;
};
