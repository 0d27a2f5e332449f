#pragma once
// The name of a contact that gives none, made from what it holds, as every
// import makes one: its organisation, else its first e-mail address, else its
// first phone number. Importers build the name before they hand a document
// on; the contacts XML reader names a Contact element that still has none
// (an old book can hold a contact without a name).
//
//   const TFallbackName fallback = NameFromFields(contact);
//   if (!fallback.Name.isEmpty()) contact.SetAttribute("Name", fallback.Name);

#include "base/XmlDom.h"

#include <QString>
#include <QStringList>

// Whether a value looks like an e-mail address (a@b.c) or like a phone
// number (digits, at least three, with blanks, dots, dashes, slashes and
// brackets between, and perhaps a leading "+").
bool LooksLikeEmailAddress(const QString& Value);
bool LooksLikePhoneNumber(const QString& Value);

// The name of a record that gives none, made from its other data: its
// organisation, else its first e-mail address, else its first phone number.
struct TFallbackName {
    QString Name;      // empty when the record has none of them
    // "organisation", "e-mail address", "phone number", or the name parts
    // a person's name was made of ("given name and surname", "surname", ...)
    QString Source;
    bool FromOrganisation() const { return Source == QLatin1String("organisation"); }
};
TFallbackName NameFromOtherData(const QString& Organisation, const QStringList& Emails, const QStringList& Phones);
// The same from the fields of a Contact element built already (a CSV row, an
// LDIF entry): the organisation is a field named "Company" or "Organisation",
// an e-mail address a value such as a@b.c, a phone number a value of digits
// (at least three) with the usual signs between.
TFallbackName NameFromFields(const TXmlNode& Contact);
// A person's name made of its given, middle and surname, as the editor
// composes it: the name the user knows a person by when the full name is
// missing. Empty when all three are.
TFallbackName NameFromNameParts(const QString& GivenName, const QString& MidName, const QString& Surname);
// "<place>: no name; named after its e-mail address "a@b.c"; "
QString NamedAfterNote(const QString& Place, const TFallbackName& Name);
