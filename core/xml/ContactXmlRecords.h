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
// Names (the contact's and its parts, of sections and fields, of linked
// contacts and of the mailing section and company) are read as the book
// stores them: on one line, without blank ends (OneLineName).
TContactRecord ReadContactRecord(const TXmlNode& Contact);

// How many characters reading the element takes out of its names, which
// the book keeps on one line: the control characters (DEL among them) and
// the line and paragraph separators of its name, its name parts and its
// sections' and fields' names, and the C0 control characters of its
// category paths, which a path would take for ends of names. Notes, values,
// titles and relationship names keep theirs. Without WithName, the name
// itself is not counted (one that names nobody is replaced as a whole).
qsizetype NameCharsTakenOut(const TXmlNode& Contact, bool WithName = true);

// What MergeRepeats merged away.
struct TMergedRepeats {
    int Sections = 0;
    int Fields = 0;
    bool Any() const { return Sections > 0 || Fields > 0; }
};

// A record repeated inside one contact is merged, never a reason to refuse
// the contact (a book of the legacy layout has no keys and holds such
// repeats; its whole-book export writes them). Sections of one name become
// the first of them, with the later ones' fields after its own and their
// notes added where they differ; a field repeated in a section (the same
// name and value, trailing blanks not counted) is kept once, in its first
// place. Fields without a value stay where they are.
TMergedRepeats MergeRepeats(TContactRecord& Record);
