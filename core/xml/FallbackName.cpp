#include "xml/FallbackName.h"

#include "base/MessageText.h"
#include "data/NameSplit.h"
#include "xml/XmlToContacts.h"

#include <QRegularExpression>

bool LooksLikeEmailAddress(const QString& Value) {
    static const QRegularExpression kEmail(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return kEmail.match(Value.trimmed()).hasMatch();
}

bool LooksLikePhoneNumber(const QString& Value) {
    static const QRegularExpression kPhone(QStringLiteral(R"(^\+?[0-9 ()./-]+$)"));
    const QString v = Value.trimmed();
    // Digits are counted apart because the pattern alone would pass "--" or "1-2".
    int digits = 0;
    for (const QChar c : v) digits += c.isDigit() ? 1 : 0;
    return digits >= 3 && kPhone.match(v).hasMatch();
}

TFallbackName NameFromOtherData(const QString& Organisation, const QStringList& Emails, const QStringList& Phones) {
    // FromOrganisation compares Source with this exact word, so change both together.
    if (!IsNoName(Organisation)) return {Organisation.trimmed(), QStringLiteral("organisation")};
    for (const QString& email : Emails)
        if (!IsNoName(email)) return {email.trimmed(), QStringLiteral("e-mail address")};
    for (const QString& phone : Phones)
        if (!IsNoName(phone)) return {phone.trimmed(), QStringLiteral("phone number")};
    return {};
}

TFallbackName NameFromFields(const TXmlNode& Contact) {
    QString organisation;
    QStringList emails, phones;
    for (const TXmlNode& section : Contact.FirstChild(QStringLiteral("Sections")).Children(QStringLiteral("Section"))) {
        for (const TXmlNode& field : section.FirstChild(QStringLiteral("Fields")).Children(QStringLiteral("Field"))) {
            if (field.HasAttribute(QStringLiteral("Encoding"))) continue;
            const QString name = field.Attribute(QStringLiteral("Name"));
            const QString value = field.Attribute(QStringLiteral("Value"));
            // The first non-empty organisation stays; a later such field falls through to the
            // address and number tests.
            if (organisation.isEmpty() &&
                (name.compare(QLatin1String("Company"), Qt::CaseInsensitive) == 0 ||
                 name.compare(QLatin1String("Organisation"), Qt::CaseInsensitive) == 0 ||
                 name.compare(QLatin1String("Organization"), Qt::CaseInsensitive) == 0))
                organisation = value;
            else if (LooksLikeEmailAddress(value)) emails << value;
            else if (LooksLikePhoneNumber(value)) phones << value;
        }
    }
    return NameFromOtherData(organisation, emails, phones);
}

TFallbackName NameFromNameParts(const QString& GivenName, const QString& MidName, const QString& Surname) {
    const QString name = OneLineName(ComposePersonName(GivenName, MidName, Surname));
    if (IsNoName(name)) return {};
    QStringList parts;
    if (!IsNoName(GivenName)) parts << QStringLiteral("given name");
    if (!IsNoName(MidName)) parts << QStringLiteral("middle name");
    if (!IsNoName(Surname)) parts << QStringLiteral("surname");
    // The last part is joined by "and": all three give "given name, middle name and surname", one
    // alone just "surname".
    const QString last = parts.takeLast();
    return {name, parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last};
}

QString NamedAfterNote(const QString& Place, const TFallbackName& Name) {
    // One arg call fills all places at once, so a "%2" inside Place or the name stays plain text.
    return QStringLiteral("%1: no name; named after its %2 \"%3\"; ").arg(Place, Name.Source, QuotedValue(Name.Name, 60));
}

