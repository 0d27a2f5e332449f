#pragma once
// Plain records that the data module fills and windows show.

#include <QString>
#include <QtGlobal>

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
