#include "xml/ContactXmlRecords.h"

#include "base/MessageText.h"

namespace {

QString Attr(const TXmlNode& node, const char* name) { return node.Attribute(QString::fromLatin1(name)); }

TContactLinkRecord LinkOf(const TXmlNode& node) {
    TContactLinkRecord link;
    link.Name = Attr(node, "Name");
    link.GivenName = Attr(node, "GivenName");
    link.Surname = Attr(node, "Surname");
    link.MidName = Attr(node, "MidName");
    link.Relationship = Attr(node, "Relat");
    return link;
}

TSectionRecord SectionOf(const TXmlNode& node) {
    TSectionRecord section;
    section.Name = Attr(node, "Name");
    section.Standard = node.Name() == QLatin1String("Section");
    if (const TXmlNode notes = node.FirstChild(QStringLiteral("Notes")); !notes.IsNull()) {
        section.HasNotes = true;
        section.Notes = notes.Text();
    }
    for (const TXmlNode element : node.FirstChild(QStringLiteral("Fields")).Children()) {
        TFieldRecord field;
        field.Name = Attr(element, "Name");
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
    record.FullName = Attr(Contact, "Name");
    bool ok = false;
    const QString kind = Attr(Contact, "IsCompany");
    const int isCompany = kind.trimmed().toInt(&ok);
    if (!ok) throw EAppError(QStringLiteral("'%1' is not a valid integer value").arg(QuotedValue(kind)));
    record.IsCompany = isCompany > 0;
    record.Surname = Attr(Contact, "Surname");
    record.GivenName = Attr(Contact, "GivenName");
    record.MidName = Attr(Contact, "MidName");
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
    if (const TXmlNode mailMerge = Contact.FirstChild(QStringLiteral("MailMerge")); !mailMerge.IsNull()) {
        record.HasMailing = true;
        const TXmlNode org = mailMerge.FirstChild(QStringLiteral("org"));
        const TXmlNode section = mailMerge.FirstChild(QStringLiteral("Section"));
        record.MailingOrg = org.IsNull() ? QString() : org.Text();
        record.MailingSection = section.IsNull() ? QString() : section.Text();
    }
    return record;
}
