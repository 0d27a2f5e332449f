/*
 * Runs TOutlookToContacts over folders made up in memory and checks the Contacts XML it builds, so
 * Outlook itself is not needed. Person makes the items, TFixtureOutlookSource hands their folder
 * tree to the importer, TemplateOf names the wanted properties, and Built turns the XML into lines
 * that are easy to compare. An importer gets its template, and for pictures its files folder,
 * before ImportFromOutlook is called; a new run replaces the contacts of the one before. The last
 * test carries the XML on through HandToXmlReader into a test database and reads contacts, fields
 * and categories back from there.
 */
#include "outlook/ComImportOutlook.h"

#include "import/ComImportX.h"
#include "ScriptedPrompter.h"
#include "StandardImportTemplate.h"
#include "TestDatabase.h"
#include "base/Exceptions.h"
#include "base/IntfCoreForms.h"
#include "data/DmG.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// With an empty name the FullName key is left out altogether, so the item is a company if it has a
// CompanyName and is skipped if it has neither. The name is set after the other texts and so wins
// over a FullName among them.
TOutlookItem Person(const QString& fullName, QHash<QString, QString> more = {}) {
    TOutlookItem item;
    item.Texts = std::move(more);
    if (!fullName.isEmpty()) item.Texts["FullName"] = fullName;
    return item;
}

// "Name|IsCompany" per contact, then "  S/Field=Value" per field.
QStringList Built(const TXToContacts& importer) {
    // Contacts and fields come in document order, so a comparison checks the order too. A contact
    // without fields gives its head line alone, such as "Bob Roe|0".
    QStringList out;
    for (const TXmlNode& c : importer.ContactsNode.Children("Contact")) {
        out << c.Attribute("Name") + "|" + c.Attribute("IsCompany");
        const TXmlNode sections = c.FirstChild("Sections");
        for (const TXmlNode& s : sections.Children("Section"))
            for (const TXmlNode& f : s.FirstChild("Fields").Children("Field"))
                out << "  " + s.Attribute("Name") + "/" + f.Attribute("Name") + "=" + f.Attribute("Value");
    }
    return out;
}

QStringList RunImport(TOutlookFolder folder, const QStringList& properties, const QString& version = "12.0.6423",
                bool groups = true) {
    // The folder is taken by value and moved into the source, so a caller can use the same tree
    // for several runs.
    TFixtureOutlookSource source(version, std::move(folder));
    TOutlookToContacts importer(source);
    importer.SetTemplate(TemplateOf(properties));
    importer.ImportFromOutlook(groups);
    return Built(importer);
}

}  // namespace

TEST(OutlookImport, FolderTreePersonCompanyOrSkip) {
    TOutlookFolder root;
    root.Items << Person("Ann Lee", {{"CompanyName", "Acme"}, {"FirstName", "Ann"}, {"LastName", "Lee"}})
               << Person("", {{"CompanyName", "Globex"}, {"BusinessTelephoneNumber", "555"}})
               << Person("", {{"BusinessTelephoneNumber", "777"}});   // neither name: skipped
    TOutlookItem list = Person("Team list");
    // The item has a full name and would pass as a person; this flag alone keeps it out.
    list.IsContact = false;
    root.Items << list;
    TOutlookFolder sub;
    sub.Name = "Friends";
    sub.Items << Person("Bob Roe");
    TOutlookFolder subsub;
    subsub.Items << Person("Cid Poe");
    // The tree is put together from the inside out, because << stores a copy: an item added to
    // subsub after this line would not reach root.
    sub.Folders << subsub;
    root.Folders << sub;
    // Items before subfolders, depth first; the company's name is not a field.
    EXPECT_EQ(RunImport(root, {"CompanyName", "BusinessTelephoneNumber"}),
              (QStringList{"Ann Lee|0", "  S/CompanyName=Acme", "Globex|1", "  S/BusinessTelephoneNumber=555",
                           "Bob Roe|0", "Cid Poe|0"}));

    TFixtureOutlookSource source("11.0", root);
    TOutlookToContacts importer(source);
    // An empty template asks for no properties, which shows that the parts of the name are
    // attributes of the contact and do not depend on the template.
    importer.SetTemplate(TemplateOf({}));
    importer.ImportFromOutlook(true);
    const TXmlNode ann = importer.ContactsNode.Children("Contact")[0];
    EXPECT_EQ(ann.Attribute("GivenName"), "Ann");
    EXPECT_EQ(ann.Attribute("Surname"), "Lee");
    // Ann has no middle name, yet the attribute is there, since a person gets all parts of the
    // name. The company checked next has no GivenName attribute.
    EXPECT_TRUE(ann.HasAttribute("MidName"));
    EXPECT_FALSE(importer.ContactsNode.Children("Contact")[1].HasAttribute("GivenName"));
    // A second run replaces the first one's contacts.
    importer.ImportFromOutlook(true);
    // Ann Lee, Globex, Bob Roe and Cid Poe make four; contacts added to those of the first run
    // would make eight.
    EXPECT_EQ(importer.ContactsNode.Children("Contact").size(), 4);
}

TEST(OutlookImport, PropertiesByTheirRules) {
    struct Case {
        const char* name;
        TOutlookItem item;
        QStringList properties;
        QStringList fields;
    };
    // Dates are day numbers counted from 30 December 1899, so 23 May 1970 is 25711 and day 1 is 31
    // December 1899.
    auto dated = [](double birthday) {
        TOutlookItem i = Person("P");
        i.Dates["Birthday"] = birthday;
        return i;
    };
    auto gender = [](int g) {
        TOutlookItem i = Person("P");
        i.Gender = g;
        return i;
    };
    TOutlookItem linked = Person("P");
    // The contacts are the links numbered 40. The one numbered 10 lies between them, so the case
    // shows both that it is dropped and that the others keep their order.
    linked.Links = {{40, "Ann Lee"}, {10, "A task"}, {40, "Bob Roe"}};
    // A birthday is written only when its number lies above 0 and below 732000: 731999 still gives
    // 3904-02-22, while 0, 732000 and 949998 give no field at all. Gender works alike, with 1 and
    // 2 giving a text and 0 and 3 nothing. In HomeAddressStreet a line break becomes a comma and
    // quotes go, whereas MailingAddressStreet passes unchanged. The silent properties are filled
    // and asked for but give no field, and JobTitle beside them shows that the rest of the item
    // still comes through.
    const Case cases[] = {
        {"birthday 23 May 1970", dated(QDate(1899, 12, 30).daysTo(QDate(1970, 5, 23))), {"Birthday"},
         {"  S/Birthday=1970-05-23"}},
        {"Outlook's no-date value", dated(949998.0), {"Birthday"}, {}},
        {"the last day before the limit", dated(731999), {"Birthday"}, {"  S/Birthday=3904-02-22"}},
        {"the limit itself and zero", dated(732000), {"Birthday"}, {}},
        {"day one", dated(1), {"Birthday"}, {"  S/Birthday=1899-12-31"}},
        {"gender unspecified", gender(0), {"Gender"}, {}},
        {"gender female", gender(1), {"Gender"}, {"  S/Gender=Female"}},
        {"gender male", gender(2), {"Gender"}, {"  S/Gender=Male"}},
        {"gender out of range", gender(3), {"Gender"}, {}},
        {"contact links only, in order", linked, {"Links"}, {"  S/Links=Ann Lee", "  S/Links=Bob Roe"}},
        {"street lines flattened, quotes dropped",
         Person("P", {{"HomeAddressStreet", "12 \"Main\" St\r\nSuite 4"}, {"MailingAddressStreet", "a\nb"}}),
         {"HomeAddressStreet", "MailingAddressStreet"}, {"  S/HomeAddressStreet=12 Main St,Suite 4",
                                                         "  S/MailingAddressStreet=a\nb"}},
        {"silent properties",
         Person("P", {{"IMAddress", "im"}, {"Initials", "P"}, {"FileAs", "P, X"}, {"JobTitle", "Boss"}}),
         {"IMAddress", "Initials", "FileAs", "JobTitle"}, {"  S/JobTitle=Boss"}},
        {"SMTP address as stored", Person("P", {{"Email1Address", "a@b.c"}, {"Email1AddressType", "SMTP"}}),
         {"Email1Address"}, {"  S/Email1Address=a@b.c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOutlookFolder folder;
        folder.Items << c.item;
        // The head line is always expected, so a property without a usable value must cost the
        // field and not the contact.
        EXPECT_EQ(RunImport(folder, c.properties), QStringList{"P|0"} + c.fields);
    }
}

TEST(OutlookImport, CategoriesSplitAtCommasOnly) {
    TOutlookFolder folder;
    folder.Items << Person("A", {{"Categories", "Business, Personal"}}) << Person("B", {{"Categories", "Key Customer"}})
                 << Person("C");
    // With groups switched off the contacts still come, but without categories. "Business,
    // Personal" gives two names without the blank after the comma, and "Key Customer" stays one
    // name.
    for (bool groups : {true, false}) {
        TFixtureOutlookSource source("12.0", folder);
        TOutlookToContacts importer(source);
        importer.SetTemplate(TemplateOf({}));
        importer.ImportFromOutlook(groups);
        QStringList got;
        for (const TXmlNode& c : importer.ContactsNode.Children("Contact")) {
            QStringList names;
            for (const TXmlNode& cat : c.FirstChild("Categories").Children("Category")) names << cat.Attribute("Name");
            got << c.Attribute("Name") + ":" + names.join('/');
        }
        EXPECT_EQ(got, groups ? (QStringList{"A:Business/Personal", "B:Key Customer", "C:"})
                              : (QStringList{"A:", "B:", "C:"}));
    }
}

TEST(OutlookImport, ExchangeAddressesAskForTheDomainUntilGiven) {
    const QString ex = "/o=Org/ou=Site/cn=Recipients/cn=jsmith";
    TOutlookFolder folder;
    for (const char* who : {"A", "B", "C"})
        folder.Items << Person(who, {{"Email1Address", ex}, {"Email1AddressType", "EX"}});
    // There is no "cn=" to take a name from, so the address stays as stored and is mentioned in
    // ErrorText.
    folder.Items << Person("D", {{"Email1Address", "no-marker-here"}, {"Email1AddressType", "EX"}});
    // The prompter is not handed to the importer, so it has to exist before the import starts and
    // until it ends.
    TScriptedPrompter prompter;
    // Two answers serve four addresses: A gets the empty one and keeps its stored address, B gets
    // example.com, C uses that domain without a question, and D has nothing to complete.
    prompter.Buttons << mrOk << mrOk;
    prompter.Inputs << QString("") << QString("example.com");
    TFixtureOutlookSource source("12.0", folder);
    TOutlookToContacts importer(source);
    importer.SetTemplate(TemplateOf({"Email1Address"}));
    importer.ImportFromOutlook(true);
    // An empty answer keeps the stored address and asks again at the next one.
    EXPECT_EQ(Built(importer), (QStringList{"A|0", "  S/Email1Address=" + ex, "B|0", "  S/Email1Address=jsmith@example.com",
                                            "C|0", "  S/Email1Address=jsmith@example.com", "D|0",
                                            "  S/Email1Address=no-marker-here"}));
    EXPECT_EQ(prompter.Captions, (QStringList{"Input domain name for Email addresses of Exchange type",
                                              "Input domain name for Email addresses of Exchange type"}));
    EXPECT_EQ(prompter.Messages.size(), 2);
    EXPECT_TRUE(importer.ErrorText.contains("No domain was given"));
    EXPECT_TRUE(importer.ErrorText.contains("no-marker-here"));
}

TEST(OutlookImport, PicturesNeverReplaceAFile) {
    QTemporaryDir dir;
    // This file takes the name the first picture would get, so the two contacts called Ann Lee
    // move on to "(2)" and "(3)".
    QFile existing(dir.filePath("Ann Lee_Outlook.jpg"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    auto withPicture = [](const QString& name) {
        TOutlookItem i = Person(name);
        i.HasPicture = true;
        // Only the last attachment has both the number 0 and the name ContactPicture.jpg. The
        // first has the name with another number, the second the number with another name.
        i.Attachments = {{1, "ContactPicture.jpg", "not me"}, {0, "other.jpg", "nor me"},
                         {0, "ContactPicture.jpg", name.toUtf8()}};
        return i;
    };
    TOutlookFolder folder;
    // The third name would lead out of the folder if used as a path. Slashes become underscores
    // and the leading dots go, so "../../etc/x" ends up as "_.._etc_x_Outlook.jpg" inside it.
    folder.Items << withPicture("Ann Lee") << withPicture("Ann Lee") << withPicture("../../etc/x");
    // An item with neither a name nor a company is skipped, and its picture must not be written
    // either.
    TOutlookItem skipped = withPicture("");
    folder.Items << skipped;
    struct Case {
        const char* version;
        QStringList fields;
    };
    // Both versions run over the same items and the same folder. Version 10.0 gives the contacts
    // without a Photo field.
    const Case cases[] = {
        {"12.0.6423", {"Ann Lee|0", "  S/Photo=Ann Lee_Outlook (2).jpg", "Ann Lee|0", "  S/Photo=Ann Lee_Outlook (3).jpg",
                       "../../etc/x|0", "  S/Photo=_.._etc_x_Outlook.jpg"}},
        {"10.0", {"Ann Lee|0", "Ann Lee|0", "../../etc/x|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TFixtureOutlookSource source(c.version, folder);
        TOutlookToContacts importer(source);
        importer.SetFilesFolder(dir.path());
        importer.SetTemplate(TemplateOf({"Photo"}));
        importer.ImportFromOutlook(true);
        EXPECT_EQ(Built(importer), c.fields);
    }
    QFile kept(dir.filePath("Ann Lee_Outlook.jpg"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old");
    // The old file and the three pictures of the 12.0 run: the 10.0 run and the skipped item add
    // nothing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}

TEST(OutlookImport, FailuresEndTheRunNamingTheContact) {
    // A version that does not begin with a number is refused by the constructor, before any folder
    // is read.
    EXPECT_THROW(TOutlookToContacts(*std::make_unique<TFixtureOutlookSource>("x.0", TOutlookFolder{})), EAppError);
    TOutlookItem item = Person("Ann Lee");
    item.HasPicture = true;
    item.Attachments = {{0, "ContactPicture.jpg", "jpg"}};
    TOutlookFolder folder;
    // Bob comes first, so he is finished by the time Ann's picture fails to save.
    folder.Items << Person("Bob Roe") << item;
    TFixtureOutlookSource source("12.0", folder);
    TOutlookToContacts importer(source);
    importer.SetFilesFolder("/nonexistent/folder");
    importer.SetTemplate(TemplateOf({"Photo"}));
    try {
        importer.ImportFromOutlook(true);
        FAIL() << "no error";
    } catch (const EAppError& e) {
        // Only the end of the message is compared, which is the part that names the contact; the
        // cause stands before it.
        EXPECT_TRUE(e.Message().endsWith(" while importing contact Ann Lee")) << e.Message().toStdString();
    }
    // What was built before the failure stays in ContactsNode, and the contact that failed is not
    // among it.
    EXPECT_EQ(Built(importer), QStringList{"Bob Roe|0"});
}

namespace {
// Stands in for the program's windows, so that the import runs without anyone at the screen. Both
// view calls return the same member widget, which lives as long as the factory; a caller must not
// delete it.
class TQuietFactory : public ICoreFormFactory {
public:
    QObject* ShowFloatingQuickView(int, int, qint64) override { return &view; }
    QObject* ShowFloatingQuickViewOfNode(const TXmlNode&, int, int) override { return &view; }
    int ShowImportOptions() override { return mrCancel; }
    QWidget view;
};
}  // namespace

using OutlookImportIntoBook = FixtureBookTest;

// The whole road below the dialog: folders of a data file into the book,
// categories made as paths and linked, the skipped item not written.
TEST_F(OutlookImportIntoBook, ContactsFieldsAndCategoriesArriveInTheBook) {
    TOutlookFolder root;
    // The second item has only a phone number and is skipped, which is why two contacts arrive and
    // not three.
    root.Items << Person("Otto Lookout", {{"HomeTelephoneNumber", "+1 555 0100"}, {"Categories", "Business, Personal"}})
               << Person("", {{"BusinessTelephoneNumber", "777"}});
    TOutlookFolder sub;
    sub.Items << Person("", {{"CompanyName", "Lookout Works"}, {"Categories", "Business"}});
    root.Folders << sub;
    TFixtureOutlookSource source("12.0", root);
    TOutlookToContacts importer(source);
    importer.SetTemplate(TemplateOf({"HomeTelephoneNumber"}));
    importer.ImportFromOutlook(true);
    TQuietFactory factory;
    const TImportOutcome outcome = HandToXmlReader(importer, gdm->ContactSink(), &factory);
    // Joining the two texts lets one comparison demand that both are empty.
    EXPECT_EQ(outcome.ReaderErrors + outcome.ImporterErrors, "");
    EXPECT_EQ(outcome.Added, 2);
    // ASSERT, because the first id of each list is used below.
    ASSERT_EQ(outcome.PeopleIds.size(), 1);
    ASSERT_EQ(outcome.CompanyIds.size(), 1);

    QStringList fields;
    for (const TSectionRecord& s : gdm->Lookups().LoadContactSections(TContactId(outcome.PeopleIds[0].toLongLong())))
        for (const TFieldRecord& f : s.Fields) fields << s.Name + '/' + f.Name + '=' + f.Value;
    EXPECT_EQ(fields, QStringList{"S/HomeTelephoneNumber=+1 555 0100"});

    // Sorting by name makes the result independent of the order in which the links were stored.
    // The names are copied out before the function returns, so the shared QryRead is free for the
    // next call.
    auto categoriesOf = [&](qint64 id) {
        QStringList names;
        gdm->OpenRead("select c.Name from PeopleCategory pc join Categories c on c.Id=pc.CategoryId "
                      "where pc.ContactId=? order by c.Name",
                      {id});
        for (; !gdm->QryRead->Eof(); gdm->QryRead->Next()) names << gdm->QryRead->FieldByName("Name").AsString();
        return names;
    };
    EXPECT_EQ(categoriesOf(outcome.PeopleIds[0].toLongLong()), (QStringList{"Business", "Personal"}));
    EXPECT_EQ(categoriesOf(outcome.CompanyIds[0].toLongLong()), QStringList{"Business"});
}
