// The initial data the build ships beside the programs: the empty address book
// with its predefined fields, sections and labels, and the demo book made
// from the demo contacts XML.

#include "base/XmlDom.h"
#include "data/DmG.h"
#include "settings/FieldVocabulary.h"
#include "settings/IniFile.h"
#include "xml/LabelsXml.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The macro has to be a string literal, because QStringLiteral builds the string at compile time.
const QString kDataset = QStringLiteral(VELMORA_DATASET_DIR);

// A copy of a shipped database, opened; the shipped file stays untouched.
class ShippedBook {
public:
    // Throws when the copy cannot be made, since a constructor cannot use the ASSERT macros; the
    // test that wanted the book then fails before it reads anything.
    explicit ShippedBook(const QString& name) {
        const QString path = dir.path() + u'/' + name;
        if (!QFile::copy(kDataset + QStringLiteral("/data/") + name, path)) throw std::runtime_error("no shipped database");
        // QFile::copy carries the permissions over, so a shipped file that is read-only would give
        // a read-only copy. The owner's write right is set before the database is opened.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        dm.SetDatabase(path);
        dm.OpenConnection();
    }
    // Runs before the members are destroyed, so the connection is closed while the copied file
    // still exists.
    ~ShippedBook() { dm.Disconnect(); }
    // Gives one column of the result as texts, in the order of the statement's rows. Without an
    // order by in the SQL the caller must not rely on that order.
    QStringList Column(const QString& sql, const QString& column, const SqlParams& params = {}) {
        auto query = dm.OpenQuery(sql, params);
        QStringList values;
        for (query->First(); !query->Eof(); query->Next()) values << query->FieldByName(column).AsString();
        return values;
    }
    // Declared before dm so that it is destroyed after it: the folder may only be removed once
    // nothing uses the database in it.
    QTemporaryDir dir;
    TGDm dm;
};

TEST(ShippedData, TheDatasetHoldsItsFoldersAndAMainIniNamingBothBooks) {
    for (const char* folder : {"data", "templates", "Files"})
        EXPECT_TRUE(QFileInfo(kDataset + u'/' + QLatin1String(folder)).isDir()) << folder;
    TIniFile ini(kDataset + QStringLiteral("/main.ini"));
    // The default is an empty text, so a missing key fails the comparison just as a wrong name
    // does.
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("Database"), QString()), "default.fdb");
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("DemoDatabase"), QString()), "demo.fdb");
    // Only the demo book is looked for here; the empty one is opened by the next test, which fails
    // if it is absent.
    EXPECT_TRUE(QFileInfo(kDataset + QStringLiteral("/data/demo.fdb")).isFile());
}

TEST(ShippedData, TheEmptyBookHasTypedFieldsInItsSectionsAndNoContacts) {
    ShippedBook book(QStringLiteral("default.fdb"));
    TGDm& dm = book.dm;
    EXPECT_EQ(dm.OpenRead(QStringLiteral("select * from People")), 0);

    struct Case {
        const char* field;
        const char* type;
        const char* action;
    };
    // An empty action means that the field has none: Fax has the type "phone" like Mobile, but
    // nothing to start from it. The lookup below must then give an empty text.
    const Case cases[] = {
        {"Phone", "phone", "phone"}, {"Mobile", "phone", "phone"}, {"Fax", "phone", ""},
        {"Email", "email", "email"}, {"Web page", "url", "web"},   {"Street", "street", "map"},
        {"City", "city", "map"},     {"Postcode", "zip", "map"},   {"Country", "nation", "map"},
        {"Region", "region", "map"},
        {"Birthday", "bday", ""},    {"Anniversary", "date", ""},  {"Photo", "photo", "image"},
    };
    dm.LoadCachedLists();
    for (const Case& c : cases) {
        QString type, action;
        // Starts as true so that the check for false proves that the lookup set it. In the same
        // way type starts empty, which matches no row of the table.
        bool multiLine = true;
        dm.Predefined().LookupPredefinedField(QString::fromUtf8(c.field), type, action, multiLine);
        EXPECT_EQ(type, QString::fromLatin1(c.type)) << c.field;
        EXPECT_EQ(action, QString::fromLatin1(c.action)) << c.field;
        EXPECT_FALSE(multiLine) << c.field;
    }
    // Every stored type and action is a word of the vocabularies (or none).
    auto fields = dm.OpenQuery(QStringLiteral("select FieldName, FieldType, FieldAction from PredefinedFields"));
    // Collects the name of each predefined field; the checks of the sections and of the labels
    // below compare against this set.
    QSet<QString> names;
    for (fields->First(); !fields->Eof(); fields->Next()) {
        const QString name = fields->FieldByName(QStringLiteral("FieldName")).AsString();
        const QString type = fields->FieldByName(QStringLiteral("FieldType")).AsString();
        const QString action = fields->FieldByName(QStringLiteral("FieldAction")).AsString();
        names << name;
        // An empty type is let through first, because the vocabulary lookup is only asked to know
        // words that are really there.
        EXPECT_TRUE(type.isEmpty() || FieldTypeByName(type) != FtNone) << name.toStdString();
        EXPECT_TRUE(action.isEmpty() || FieldActionByName(action) != FaNone) << name.toStdString();
    }

    // The default sections of a new person and a new company, with their fields in order.
    const QString sectionFields =
        QStringLiteral("select FieldName from PredefinedSections where SectionName = ? order by OrderNo");
    // Compared as a whole list, so a field added, removed or moved in this section needs a change
    // here. The two sections after it are only asked for one field each.
    EXPECT_EQ(book.Column(sectionFields, QStringLiteral("FieldName"), {QStringLiteral("Personal")}),
              QStringList({"Mobile", "Phone", "Email", "Birthday"}));
    EXPECT_TRUE(book.Column(sectionFields, QStringLiteral("FieldName"), {QStringLiteral("Work")}).contains("Email"));
    EXPECT_TRUE(book.Column(sectionFields, QStringLiteral("FieldName"), {QStringLiteral("Company")}).contains("Web page"));
    // A section may only name fields that are defined; a name with other letters or case would
    // fail here.
    for (const QString& field : book.Column(QStringLiteral("select FieldName from PredefinedSections"), QStringLiteral("FieldName")))
        EXPECT_TRUE(names.contains(field)) << field.toStdString();
    const QStringList sections = book.Column(
        QStringLiteral("select distinct SectionName from PredefinedSections order by SectionName"), QStringLiteral("SectionName"));
    // Asks only that these four are present, so further sections may be added to the book without
    // touching the test.
    for (const char* expected : {"Company", "Home", "Personal", "Work"}) EXPECT_TRUE(sections.contains(expected)) << expected;

    // The label groups: named groups whose labels are predefined fields.
    ASSERT_TRUE(dm.Predefined().LabelsProfileExists());
    TXmlPredefinedLabels labels;
    labels.LoadFromXml(dm.Predefined().GetLabelsProfile());
    // Puts the reader at the first group before the loop; stopping here on an empty profile keeps
    // the cause clear.
    ASSERT_TRUE(labels.First());
    QStringList groups;
    QString group, text;
    while (labels.Next(group, text)) {
        groups << group;
        // The labels of a group come as one text with a line for each. Empty parts are dropped,
        // since a line break at the end would otherwise give an empty label that no field matches.
        for (const QString& label : text.split(u'\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(names.contains(label)) << group.toStdString() << ": " << label.toStdString();
    }
    // The order of the groups counts as well as their names.
    EXPECT_EQ(groups, QStringList({"Phones", "Address", "Internet", "Dates", "Work"}));
}

// One line per contact of the file, and the same line built from the demo book.
QString ContactLine(const QString& name, bool company, const QStringList& sections, QStringList categories,
                    QStringList links) {
    // Categories and links have no order of their own, and the book's queries for them ask for
    // none, so both sides are sorted here. The lists are copies. Sections keep their order, which
    // is part of what is compared.
    categories.sort();
    links.sort();
    // For a person A with the section "Home:City=X", the categories b and a and no links, the line
    // is "A|person|Home:City=X|a,b|". Giving all values in one call keeps a percent sign with a
    // digit inside a value from being taken for a place to fill.
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(name, company ? "company" : "person", sections.join(u';'), categories.join(u','), links.join(u','));
}

TEST(ShippedData, TheDemoBookHoldsTheContactsOfTheDemoFile) {
    const TXmlDocument document =
        TXmlDocument::ParseFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/demo-contacts.xml"));
    QStringList fromFile;
    for (const TXmlNode contact :
         document.DocumentElement().FirstChild(QStringLiteral("Contacts")).Children(QStringLiteral("Contact"))) {
        QStringList sections, categories, links;
        for (const TXmlNode section : contact.FirstChild(QStringLiteral("Sections")).Children(QStringLiteral("Section"))) {
            QStringList fields;
            for (const TXmlNode field : section.FirstChild(QStringLiteral("Fields")).Children(QStringLiteral("Field")))
                fields << field.Attribute(QStringLiteral("Name")) + u'=' + field.Attribute(QStringLiteral("Value"));
            sections << section.Attribute(QStringLiteral("Name")) + u':' + fields.join(u',');
        }
        for (const TXmlNode category : contact.FirstChild(QStringLiteral("Categories")).Children(QStringLiteral("Category")))
            categories << category.Attribute(QStringLiteral("Name"));
        // Links to companies and to people go into one list, as the book keeps both in
        // ContactsRelationships.
        for (const char* kind : {"Companies", "Contacts"})
            for (const TXmlNode other : contact.FirstChild(QLatin1String(kind)).Children())
                links << other.Attribute(QStringLiteral("Name")) + u'>' + other.Attribute(QStringLiteral("Relat"));
        // Only the exact text "1" makes a company; a missing attribute counts as a person.
        fromFile << ContactLine(contact.Attribute(QStringLiteral("Name")), contact.Attribute(QStringLiteral("IsCompany")) == "1",
                                sections, categories, links);
    }
    // Guards the comparison at the end: if the file were read as empty, an empty book would match
    // it.
    ASSERT_GE(fromFile.size(), 30);
    // The lines carry sections, nested categories and both kinds of links.
    const QString all = fromFile.join(u'\n');
    // Each part stands for one branch of the reading above. If a branch found nothing, both sides
    // could agree on lines that lack it.
    for (const char* part : {"Personal:Mobile=", "Friends/Book club", "Thornbury Veterinary Clinic>Adviser", "Ben Ambergate>Brother"})
        ASSERT_TRUE(all.contains(QString::fromUtf8(part))) << part;

    ShippedBook book(QStringLiteral("demo.fdb"));
    QStringList fromBook;
    // The lines of the file are in document order, so this comparison also requires that the ids
    // rise in that order.
    auto people = book.dm.OpenQuery(QStringLiteral("select Id, FullName, IsCompany from People order by Id"));
    for (people->First(); !people->Eof(); people->Next()) {
        const qint64 id = people->FieldByName(QStringLiteral("Id")).AsLargeInt();
        QStringList sections;
        // Each query has its own result, which lets the loops nest; a shared one would be replaced
        // by the inner statement.
        auto rows = book.dm.OpenQuery(QStringLiteral("select Id, Name from Sections where ContactId = ? order by OrderNo"), {id});
        for (rows->First(); !rows->Eof(); rows->Next()) {
            QStringList fields;
            auto values = book.dm.OpenQuery(
                QStringLiteral("select FieldName, FieldValue from SectionFields where SectionId = ? order by OrderNo"),
                {rows->FieldByName(QStringLiteral("Id")).AsLargeInt()});
            for (values->First(); !values->Eof(); values->Next())
                fields << values->FieldByName(QStringLiteral("FieldName")).AsString() + u'=' +
                              values->FieldByName(QStringLiteral("FieldValue")).AsString();
            sections << rows->FieldByName(QStringLiteral("Name")).AsString() + u':' + fields.join(u',');
        }
        // Category paths as the file writes them: parent names first.
        QStringList categories;
        // The left join keeps categories without a parent. Only one parent is fetched, so the
        // paths compared here have two names at most.
        auto cats = book.dm.OpenQuery(
            QStringLiteral("select c.Name, p.Name as Parent from PeopleCategory pc join Categories c on c.Id = pc.CategoryId "
                           "left join Categories p on p.Id = c.ParentId where pc.ContactId = ?"),
            {id});
        for (cats->First(); !cats->Eof(); cats->Next()) {
            const QString parent = cats->FieldByName(QStringLiteral("Parent")).AsString();
            // "Book club" under "Friends" becomes "Friends/Book club"; a category without a parent
            // is its bare name.
            categories << (parent.isEmpty() ? QString() : parent + u'/') + cats->FieldByName(QStringLiteral("Name")).AsString();
        }
        // The statement itself builds the "name>relationship" form that the file side joins by
        // hand.
        const QStringList links = book.Column(
            QStringLiteral("select o.FullName || '>' || r.Relationship as L from ContactsRelationships r "
                           "join People o on o.Id = r.Other where r.ContactId = ?"),
            QStringLiteral("L"), {id});
        fromBook << ContactLine(people->FieldByName(QStringLiteral("FullName")).AsString(),
                                people->FieldByName(QStringLiteral("IsCompany")).AsInteger() > 0, sections, categories, links);
    }
    // Compared as one text of many lines, for which the test library prints a line-by-line
    // difference on failure.
    EXPECT_EQ(fromBook.join(u'\n').toStdString(), fromFile.join(u'\n').toStdString());
}

}  // namespace

// The mailing address, the map and the vCard address gather the parts of an
// address from the fields whose action is "map": each shipped part has it.
TEST(ShippedData, AnAddressOfTheDemoBookGivesEveryPart) {
    ShippedBook book(QStringLiteral("demo.fdb"));
    const QStringList ids = book.Column(QStringLiteral("select Id from People where FullName = ?"), QStringLiteral("Id"),
                                        {QStringLiteral("Ada Ambergate")});
    // Stops the test here if the name is missing or doubled, because ids[0] is used next.
    ASSERT_EQ(ids.size(), 1);
    TAddressParts parts;
    ASSERT_TRUE(book.dm.Mailing().GetAddressFields(ids[0].toLongLong(), QStringLiteral("Home"), 0, parts));
    EXPECT_EQ(parts.Street, "3 Lantern Lane");
    EXPECT_EQ(parts.City, "Eastwick Harbour");
    EXPECT_EQ(parts.Zip, "EH4 2QP");
    EXPECT_EQ(parts.Nation, "Exampleland");
}
