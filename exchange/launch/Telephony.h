#pragma once
// Telephone calls for the call commands. This system has no telephony
// service of the program's own: a call is a "tel:" URI handed to the
// desktop's program for such links (a softphone, a phone link app), opened
// as the launcher opens every link, without holding the window. Where no
// program takes it the call says so (kNoTelephonyText) instead of doing
// nothing, once the desktop has told.
//
//   PlaceTelephoneCall(StationSettings->PhonePrefix + number);

#include <QString>

// "tel:" and the number, percent-encoded but for "+"; empty for a blank number.
QString TelephoneUri(const QString& Number);

// What a call command says where no program of the desktop opens tel: links.
extern const char* const kNoTelephonyText;

// The number handed to the desktop's program for tel: links; false for a
// blank number, and where nothing could be started (after kNoTelephonyText).
bool PlaceTelephoneCall(const QString& Number);
