#include "xml/ContactXmlRecords.h"

#include "base/MessageText.h"
#include "base/Trim.h"
#include "xml/CategoryXml.h"
#include "xml/ContactXmlBase.h"

#include <QHash>

#include <algorithm>
#include <QSet>

namespace {

QString Attr(const TXmlNode& node, const char* name) { return node.Attribute(QString::fromLatin1(name)); }

// A name attribute as the book stores names: on one line, without blank ends.
QString NameAttr(const TXmlNode& node, const char* name) { return OneLineName(Attr(node, name)); }

TContactLinkRecord LinkOf(const TXmlNode& node) {
    TContactLinkRecord link;
    link.Name = NameAttr(node, "Name");
    link.GivenName = NameAttr(node, "GivenName");
    link.Surname = NameAttr(node, "Surname");
    link.MidName = NameAttr(node, "MidName");
    link.Relationship = Attr(node, "Relat");
    return link;
}

TSectionRecord SectionOf(const TXmlNode& node) {
    TSectionRecord section;
    section.Name = NameAttr(node, "Name");
    section.Standard = node.Name() == QLatin1String("Section");
    if (const TXmlNode notes = node.FirstChild(QStringLiteral("Notes")); !notes.IsNull()) {
        section.HasNotes = true;
        section.Notes = notes.Text();
    }
    for (const TXmlNode element : node.FirstChild(QStringLiteral("Fields")).Children()) {
        TFieldRecord field;
        field.Name = NameAttr(element, "Name");
        field.Value = Attr(element, "Value");
        field.Standard = element.Name() == QLatin1String("Field");
        if (Attr(element, "Encoding") == QLatin1String("BASE64")) {
            field.Embedded = true;
            field.EmbeddedData = element.Text();
            field.EmbeddedType = Attr(element, "FileType");
        }
        section.Fields << field;
    }
    return section;
}

} // namespace

TContactRecord ReadContactRecord(const TXmlNode& Contact) {
    TContactRecord record;
    record.FullName = NameAttr(Contact, "Name");
    bool ok = false;
    const QString kind = Attr(Contact, "IsCompany");
    const int isCompany = kind.trimmed().toInt(&ok);
    if (!ok) throw EAppError(QStringLiteral("'%1' is not a valid integer value").arg(QuotedValue(kind)));
    record.IsCompany = isCompany > 0;
    record.Surname = NameAttr(Contact, "Surname");
    record.GivenName = NameAttr(Contact, "GivenName");
    record.MidName = NameAttr(Contact, "MidName");
    record.HasTitle = Contact.HasAttribute(QStringLiteral("Title"));
    record.Title = Attr(Contact, "Title");
    if (const TXmlNode notes = Contact.FirstChild(QStringLiteral("Notes")); !notes.IsNull()) {
        record.HasNotes = true;
        record.Notes = notes.Text();
    }
    for (const TXmlNode category : Contact.FirstChild(QStringLiteral("Categories")).Children())
        record.CategoryPaths << Attr(category, "Name");
    for (const TXmlNode section : Contact.FirstChild(QStringLiteral("Sections")).Children())
        record.Sections << SectionOf(section);
    for (const TXmlNode other : Contact.FirstChild(QStringLiteral("Contacts")).Children(QStringLiteral("Contact")))
        record.LinkedPersons << LinkOf(other);
    for (const TXmlNode company : Contact.FirstChild(QStringLiteral("Companies")).Children(QStringLiteral("Company")))
        record.LinkedCompanies << LinkOf(company);
    // The regions this program's writers add; a value that is no whole number is passed over.
    if (Contact.HasAttribute(QString::fromLatin1(kLevelBitAttribute))) {
        const qint64 levelBit = Attr(Contact, kLevelBitAttribute).trimmed().toLongLong(&ok);
        if (ok) record.LevelBit = levelBit;
    }
    if (const TXmlNode mailMerge = Contact.FirstChild(QStringLiteral("MailMerge")); !mailMerge.IsNull()) {
        record.HasMailing = true;
        const TXmlNode org = mailMerge.FirstChild(QStringLiteral("org"));
        const TXmlNode section = mailMerge.FirstChild(QStringLiteral("Section"));
        record.MailingOrg = org.IsNull() ? QString() : OneLineName(org.Text());
        record.MailingSection = section.IsNull() ? QString() : OneLineName(section.Text());
        const TXmlNode own = mailMerge.FirstChild(QString::fromLatin1(kOwnSectionElement));
        record.MailingOwnSection = own.IsNull() ? QString() : OneLineName(own.Text());
    }
    return record;
}

namespace {

// What OneLineName takes out of a name (or puts a blank for).
qsizetype BreaksIn(const QString& text) { return std::count_if(text.begin(), text.end(), BreaksName); }

} // namespace

qsizetype NameCharsTakenOut(const TXmlNode& Contact, bool WithName) {
    // A full name made of the parts holds their characters again: what was
    // taken out of one person's name is counted once.
    qsizetype parts = 0;
    for (const char* name : {"GivenName", "Surname", "MidName"}) parts += BreaksIn(Attr(Contact, name));
    qsizetype count = std::max(WithName ? BreaksIn(Attr(Contact, "Name")) : 0, parts);
    for (const TXmlNode section : Contact.FirstChild(QStringLiteral("Sections")).Children()) {
        count += BreaksIn(Attr(section, "Name"));
        for (const TXmlNode field : section.FirstChild(QStringLiteral("Fields")).Children())
            count += BreaksIn(Attr(field, "Name"));
    }
    // A category path loses what the trees' names lose.
    for (const TXmlNode category : Contact.FirstChild(QStringLiteral("Categories")).Children())
        TXmlCategories::StoredCategoryName(Attr(category, "Name"), count);
    return count;
}

namespace {

// A field as the stores key it: its name and its value, trailing blanks not
// counted (the database does not count them); a photo that comes embedded
// by its data too, since its value becomes the name of a new file.
QString FieldKey(const TFieldRecord& field) {
    QString key = field.Name + QChar(0) + TrimTrailingBlanks(field.Value);
    if (field.Embedded) key += QChar(0) + field.EmbeddedType + QChar(0) + field.EmbeddedData;
    return key;
}

// Notes of a section merged into another: kept when they say something new.
void MergeNotes(TSectionRecord& into, const TSectionRecord& from) {
    if (!from.HasNotes) return;
    if (!into.HasNotes || into.Notes.isEmpty()) into.Notes = from.Notes;
    else if (!from.Notes.isEmpty() && from.Notes != into.Notes) into.Notes += u'\n' + from.Notes;
    into.HasNotes = true;
}

} // namespace

TMergedRepeats MergeRepeats(TContactRecord& Record) {
    TMergedRepeats merged;
    QList<TSectionRecord> sections;
    QHash<QString, qsizetype> byName;
    for (TSectionRecord& section : Record.Sections) {
        const auto found = byName.constFind(section.Name);
        if (found == byName.constEnd()) {
            byName.insert(section.Name, sections.size());
            sections << std::move(section);
            continue;
        }
        ++merged.Sections;
        TSectionRecord& into = sections[*found];
        MergeNotes(into, section);
        into.Fields << section.Fields;
    }
    for (TSectionRecord& section : sections) {
        QSet<QString> seen;
        QList<TFieldRecord> fields;
        for (TFieldRecord& field : section.Fields) {
            // A field without a value is not stored: it only keeps its place.
            if (!field.Value.isEmpty() || field.Embedded) {
                const QString key = FieldKey(field);
                if (seen.contains(key)) {
                    ++merged.Fields;
                    continue;
                }
                seen.insert(key);
            }
            fields << std::move(field);
        }
        section.Fields = std::move(fields);
    }
    Record.Sections = std::move(sections);
    return merged;
}
