#pragma once
// The postal address of the section the user is looking at, as text (several
// lines, one line, a location text) and as a web map request opened in the
// browser: by its coordinates when it has them, else by its parts, else by
// its free address text. One object serves the program, MapServices(); the
// main window sets all eight parts for every map action of an address
// section. The requests are built from copies, so the parts keep what the
// section holds until the next map action.
//
//   TMapServices& map = MapServices();
//   static_cast<TAddressParts&>(map) = parts;   // all eight, as GetAddressFields fills them
//   button->setToolTip(map.GetLocationText());
//   StationSettings->UseRoadTypes ? map.OpenMapFromStreet() : map.OpenMap();
//   clipboard->setText(map.GetMultiLineAddress(AddressOrder == 1 || AddressOrder == 3));

#include "data/ContactRecords.h"

#include <QObject>
#include <QString>


// Every byte of the text's UTF-8 form, letters and digits included, written as
// "%" and two upper-case hexadecimal digits.
QString PercentEncodeEveryByte(const QString& text);

// The parts (TAddressParts of the contact records): the extended address
// lines, the free address text, street, city, region, postcode, country and
// the coordinates ("latitude,longitude" in decimal degrees), each empty when
// the section has no such field.
class TMapServices : public QObject, public TAddressParts {
    Q_OBJECT
public:
    explicit TMapServices(QObject* owner = nullptr);

    // Lines end in CR LF. Normal: street, city, "region  postcode" (two blanks,
    // also when both are empty), country; reversed: country, region, postcode,
    // city, street.
    QString GetMultiLineAddress(bool Reversed) const;
    QString GetSingleLineAddress(bool Reversed, const QString& Separator) const;
    // The hint of the map button: the coordinates, or the address parts, or the free text.
    QString GetLocationText() const;
    // The request opened by OpenMap: the map search address of the preferences
    // followed by the percent-encoded location.
    QString MapRequest() const;
    // The same after cutting the street (or the free text) at the segment that
    // holds the first road-type word of the preferences.
    QString MapRequestFromStreet() const;
    // Open the request in the browser; false when nothing could open it.
    bool OpenMap() const;
    bool OpenMapFromStreet() const;
    // The coordinates as degrees, minutes and seconds: N 51°30' 0.000" W 0°7'30.000".
    QString GetGeoAsAngular() const;

    // Text from the start of the comma-separated segment that holds the first
    // of the comma-separated road-type words (letter case ignored), at most
    // 100 bytes of UTF-8; text unchanged when no word is found.
    static QString CutAtRoadType(const QString& text, const QString& roadTypes);
};

// The program's one map services object, created on first use and owned by the application.
TMapServices& MapServices();
