#pragma once
// A Contact element of a contacts XML document read into a plain contact
// record, without touching the database. The reader's writes and any
// importer then work on the record.
//
//   for (TXmlNode element : contacts.Children()) write(ReadContactRecord(element));

#include "base/XmlDom.h"
#include "data/ContactRecords.h"

// Raises EAppError when IsCompany is not a whole number. Sections and fields
// are read from every child element of Sections and of a section's Fields;
// those that are not Section and Field elements are marked not Standard.
TContactRecord ReadContactRecord(const TXmlNode& Contact);
