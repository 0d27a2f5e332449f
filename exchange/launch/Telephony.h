#pragma once
// Telephone calls for the call commands. This system has no telephony
// service of the program's own: a call is a "tel:" URI handed to the
// desktop's program for such links (a softphone, a phone link app). Where
// none is registered the call says so (kNoTelephonyText) instead of doing
// nothing.
//
//   PlaceTelephoneCall(StationSettings->PhonePrefix + number);

#include <QString>

// "tel:" and the number, percent-encoded but for "+"; empty for a blank number.
QString TelephoneUri(const QString& Number);

// What a call command says where no program of the desktop opens tel: links.
extern const char* const kNoTelephonyText;

// The number handed to the desktop's program for tel: links; false for a
// blank number, and after kNoTelephonyText where there is no such program.
bool PlaceTelephoneCall(const QString& Number);
