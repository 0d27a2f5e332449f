#pragma once
// The legacy book that the migration tests carry over (persons, companies,
// non-ASCII names, a multi-line note, a section memo, both category trees
// with a name holding "/", person and company links, a photo), and a
// contacts XML document reduced to comparable text per contact.

#include "DmG.h"

#include "base/XmlDom.h"
#include "data/DmG.h"
#include "xml/XMLAgent.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <string>

namespace legacy_book {

// A contact as sorted lines "path attr=value": ids and the photo's stored
// value (a file name that differs per book) left out.
inline void Dump(const TXmlNode& node, const QString& path, QStringList& lines) {
    const QString here = path + u'/' + node.Name();
    const bool photo = node.Name() == QLatin1String("Field") && node.Attribute(QStringLiteral("Name")) == "Photo";
    for (const char* attr : {"Name", "IsCompany", "GivenName", "Surname", "MidName", "Title", "Value", "Relat"}) {
        if (photo && QLatin1String(attr) == QLatin1String("Value")) continue;
        if (node.HasAttribute(QString::fromLatin1(attr)))
            lines << here + u' ' + QLatin1String(attr) + u'=' + node.Attribute(QString::fromLatin1(attr));
    }
    // Siblings are numbered per element name: the order of fields counts,
    // the place of a section's Notes beside its Fields does not.
    QMap<QString, int> index;
    bool hasElements = false;
    for (const TXmlNode& child : node.Children()) {
        if (!child.IsElement()) continue;
        hasElements = true;
        Dump(child, here + u'[' + child.Attribute(QStringLiteral("Name")) + u'#' + QString::number(index[child.Name()]++) + u']',
             lines);
    }
    if (!hasElements && !photo && !node.Text().isEmpty()) lines << here + QStringLiteral(" text=") + node.Text();
}

// Contact name -> its lines.
inline QMap<QString, std::string> ContactsOf(const TXmlDocument& doc) {
    QMap<QString, std::string> contacts;
    for (const TXmlNode& c : doc.DocumentElement().FirstChild(QStringLiteral("Contacts")).Children(QStringLiteral("Contact"))) {
        QStringList lines;
        Dump(c, QString(), lines);
        std::sort(lines.begin(), lines.end());
        contacts[c.Attribute(QStringLiteral("Name"))] = lines.join(u'\n').toStdString();
    }
    return contacts;
}

// A book of the current layout as the current writer writes it (categories,
// links, embedded photos: what the migration's export carries as well).
inline QMap<QString, std::string> CurrentContents(::TGDm& gdm) {
    TXmlDomCreator writer;
    writer.SetSource(&gdm.XmlSource());
    TXmlExportOptions options;
    options.Categories = options.Links = options.LinkedPhoto = true;
    writer.SetOptions(options);
    QStringList ids;
    const auto rows = gdm.OpenQuery(QStringLiteral("select Id from People"));
    for (rows->First(); !rows->Eof(); rows->Next()) ids << rows->Fields(0).AsString();
    writer.CreateContactsDocument(ids);
    return ContactsOf(*writer.GetXmlDocument());
}

inline int Count(legacy::TGDm& dm, const QString& sql, const SqlParams& params = {}) {
    dm.OpenRead(sql, params);
    return dm.QryRead->Fields(0).AsInteger();
}

inline legacy::TLegacyId AddContact(legacy::TGDm& dm, const QString& name, bool company) {
    dm.CompanyMode = company;
    dm.CreateContact(name);
    dm.CompanyMode = false;
    return dm.CursorIds().value(0);
}

inline void AddField(legacy::TGDm& dm, legacy::TLegacyId id, const QString& section, const QString& field,
                     const QString& value, int order, const QString& memo = QString()) {
    if (Count(dm, "select count(*) from Sections where PeopleId=? and Name=?", {id, section}) == 0)
        dm.ExecSql("insert into Sections (PeopleId, Name, OrderNo, SectionMemo) values (?, ?, ?, ?)",
                   {id, section, order, memo.isEmpty() ? QVariant() : QVariant(memo)});
    dm.ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?)",
               {id, section, field, value, order});
}

// Fills the open book; the photo file is written into photoFolder. Returns the photo's path.
inline QString FillBook(legacy::TGDm& dm, const QString& photoFolder) {
    dm.InsertPredefinedField("Photo", "text", "image", QString(), false);
    dm.InsertPredefinedField("E-mail", "text", "email", QString(), true);
    dm.LoadCachedLists();
    const QString photoPath = QDir(photoFolder).filePath("zoe.png");
    QFile photo(photoPath);
    if (photo.open(QIODevice::WriteOnly))
        photo.write(QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="));
    photo.close();

    const legacy::TLegacyId zoe = AddContact(dm, QString::fromUtf8("Zoë Ångström"), false);
    const legacy::TLegacyId john = AddContact(dm, "John Smith", false);
    const legacy::TLegacyId acme = AddContact(dm, QString::fromUtf8("Acme Überhaus"), true);
    AddContact(dm, "Beta Corp", true);
    dm.ExecSql("update People set Title=?, Notes=? where Id=?",
               {"Dr.", QString::fromUtf8("First line\nsecond line – ünïcödé"), zoe});
    AddField(dm, zoe, "Home", "E-mail", "zoe@example.org", 1, "ring after six");
    AddField(dm, zoe, "Home", "Street", QString::fromUtf8("Große Straße 1"), 2);
    AddField(dm, zoe, "Work", "Photo", photoPath, 3);
    AddField(dm, john, "Home", "E-mail", "john@example.org", 1);
    AddField(dm, acme, "Office", "Phone", "+49 30 123", 1);
    dm.AddRelationship(zoe, acme, "works at");
    dm.AddRelationship(zoe, john, "friend");

    const legacy::TLegacyId friends = dm.FindOrAddCategory("Friends", false, 0);
    const legacy::TLegacyId school = dm.FindOrAddCategory("School", false, friends);
    const legacy::TLegacyId sales = dm.FindOrAddCategory("Sales/Marketing", true, 0);
    dm.AddContactsToCategory(school, {QString::number(zoe)});
    dm.AddContactsToCategory(friends, {QString::number(john)});
    dm.AddContactsToCategory(sales, {QString::number(acme)});
    return photoPath;
}

} // namespace legacy_book
