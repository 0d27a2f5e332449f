/*
 * Runs TXmlDomCreator against a test book and checks the XML it makes: single contacts, the
 * settings block and whole exports, built in memory or streamed to a device. Tests shape the book
 * through SQL or gdm->Writes(), take a writer bound to gdm's XML source from the fixture, and
 * compare fragments, nodes or whole byte arrays. The fixture holds one writer at a time, so asking
 * for another ends the life of the one before. The clock, StationSettings and the OnStatement hook
 * outlive a single call, so whoever sets them has to put them back.
 */
#include "TestDatabase.h"
#include "base/Clock.h"
#include "settings/GlobalVar.h"
#include "xml/Base64ForBinary.h"
#include "xml/XMLAgent.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <tuple>

namespace {

// Names of the direct children in document order. Comparing the list therefore pins both which
// parts are present and the order they come in.
QStringList ChildNames(const TXmlNode& node) {
    QStringList names;
    for (const TXmlNode& child : node.Children()) names << child.Name();
    return names;
}

class ContactXmlWriterTest : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        gdm->LoadCachedLists();
    }
    // The global pointer is cleared before the fixture's members are destroyed, because it may
    // point at the object that settings owns. Doing so is harmless for tests that never set it.
    void TearDown() override {
        StationSettings = nullptr;
        FixtureBookTest::TearDown();
    }
    // Publishes settings owned by the fixture through the global pointer. FilesFolder is the
    // fixture's temporary folder, so a relative file name in a field, such as inside.PNG, is
    // looked up there.
    void UseStationSettings() {
        settings = std::make_unique<TStationSettings>();
        settings->FilesFolder = files.path();
        StationSettings = settings.get();
    }
    // Replaces the writer the fixture holds, so a reference returned by an earlier call dangles
    // after the next one. Finish with a writer, or copy out what is needed from it, before asking
    // for another. A new writer also starts with a new document, so nothing written earlier
    // carries over.
    TXmlDomCreator& Writer(const TXmlExportOptions& options) {
        writer = std::make_unique<TXmlDomCreator>();
        writer->SetSource(&gdm->XmlSource());
        writer->SetOptions(options);
        return *writer;
    }
    // The Contact element of one contact, written with the given options.
    QString ContactXml(qint64 id, const TXmlExportOptions& options, bool indent = false) {
        return Writer(options).CreateContactDocument(id).ToString(indent);
    }

    std::unique_ptr<TXmlDomCreator> writer;
    std::unique_ptr<TStationSettings> settings;
    QTemporaryDir files;
};

// Takes a pointer to member, so one helper can switch on whichever option a case names. The rest
// keep their defaults, under which the optional parts are not written.
TXmlExportOptions Only(bool TXmlExportOptions::*option) {
    TXmlExportOptions options;
    options.*option = true;
    return options;
}

} // namespace

TEST_F(ContactXmlWriterTest, PlainContactMatchesTheGoldenFile) {
    QFile golden(TestDataPath("contact-plain.xml"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The contact is written indented to match the layout of the golden file. Trimming removes the
    // white space at the end of that file, which the writer's text does not have.
    EXPECT_EQ(ContactXml(John, {}, true).toStdString(), QString::fromUtf8(golden.readAll()).trimmed().toStdString());
}

TEST_F(ContactXmlWriterTest, OptionsDecideWhichPartsAreWritten) {
    using O = TXmlExportOptions;
    const O none;
    // Fragments are looked up in unindented text, so one that spans several tags also pins their
    // order and that nothing stands between them. For John with Links, ID must be the last
    // attribute, directly after Title. Beta shows that an option with nothing to write leaves no
    // empty element behind, and Settings and Myself must leave a single contact's element as it
    // is.
    const struct {
        O options;
        qint64 id;
        const char* fragment;
        bool present;
    } cases[] = {
        {none, John, " ID=\"", false},
        {none, John, "Action=", false},
        {none, John, "<MailMerge>", false},
        {none, John, "<Companies>", false},
        {none, John, "<Contacts>", false},
        {none, John, "<Categories>", false},
        {none, Acme, "<Contact Name=\"Acme Ltd\" IsCompany=\"1\"><Notes>Supplier of everything</Notes>", true},
        {Only(&O::Links), John, "Title=\"Dr.\" ID=\"1\">", true},
        {Only(&O::Links), John, "<Companies><Company Name=\"Acme Ltd\" Relat=\"Employee\" ID=\"5\"/></Companies>", true},
        {Only(&O::Links), John,
         "<Contacts><Contact Name=\"Ann Lee\" Relat=\"Friend\" GivenName=\"Ann\" Surname=\"Lee\" MidName=\"\" "
         "ID=\"2\"/></Contacts>",
         true},
        {Only(&O::Links), John, "<Categories>", false},
        {Only(&O::Links), Acme, "<Contact Name=\"Acme Ltd\" IsCompany=\"1\" ID=\"5\">", true},
        {Only(&O::Links), Acme, "<Companies>", false},
        {Only(&O::Links), Beta, "<Contacts>", false},
        {Only(&O::ActionType), John, "<Field Name=\"Phone\" Value=\"+1 (555) 010-2030\" Action=\"phone\"/>", true},
        {Only(&O::ActionType), John, "<Field Name=\"Birthday\" Value=\"1980-12-30\" Action=\"\"/>", true},
        {Only(&O::ActionType), John, " ID=\"", false},
        {Only(&O::Categories), Ann, "</Sections><Categories><Category Name=\"Friends/School\" ID=\"2\"/></Categories>", true},
        {Only(&O::Categories), Beta, "<Categories>", false},
        {Only(&O::MailMerge), John,
         "<MailMerge><Section>Home</Section><Field Name=\"Street\" Value=\"1 Main Street\"/></MailMerge>", true},
        {Only(&O::MailMerge), Ann,
         "<MailMerge><org>Acme Ltd</org><Section>Office</Section><Field Name=\"Street\" Value=\"10 Industrial "
         "Road\"/></MailMerge>",
         true},
        {Only(&O::MailMerge), Beta, "<MailMerge>", false},
        {Only(&O::Settings), John, "<Settings>", false},
        {Only(&O::Myself), John, "<Myself>", false},
    };
    for (const auto& c : cases) {
        const QString xml = ContactXml(c.id, c.options);
        EXPECT_EQ(xml.contains(QString::fromUtf8(c.fragment)), c.present) << c.fragment << "\n" << xml.toStdString();
    }

    // The seven options are filled by position, so this list depends on the order of the members
    // in TXmlExportOptions. With all of them on, the expected names fix the order of the parts
    // inside a Contact.
    const TXmlNode all = Writer({true, true, true, true, true, true, true}).CreateContactDocument(John);
    EXPECT_EQ(ChildNames(all), QStringList({"Notes", "Sections", "MailMerge", "Companies", "Contacts", "Categories"}));
}

TEST_F(ContactXmlWriterTest, SectionsAndFieldsKeepTheirOrder) {
    const TContactId zoe(Zoe);
    gdm->Writes().InsertField("Note", "x", 2, TSectionId(4), zoe);   // after Birthday in Personal
    const TSectionId empty = gdm->Writes().InsertSection("Empty", "", 3, zoe);
    gdm->Writes().InsertField("", "nameless", 1, empty, zoe);
    // This name differs from the existing Personal only in case and must stay a section of its
    // own, not be merged into it.
    const TSectionId again = gdm->Writes().InsertSection("personal", "Again", 4, zoe);
    // The field with order number 2 is stored before the one with 1, so the expected output can
    // only come from sorting by order number, not from the order of insertion.
    gdm->Writes().InsertField("Phone", "2", 2, again, zoe);
    gdm->Writes().InsertField("Phone", "1", 1, again, zoe);
    // The inner InsertSection runs first, as its result is the section argument of InsertField.
    // Order number 0 puts this nameless section ahead of Personal although it is created last.
    gdm->Writes().InsertField("Zip", "9", 1, gdm->Writes().InsertSection("", "", 0, zoe), zoe);

    const TXmlNode contact = Writer({}).CreateContactDocument(Zoe);
    EXPECT_EQ(contact.FirstChild("Sections").ToString().toStdString(),
              "<Sections>"
              "<Section Name=\"\"><Fields><Field Name=\"Zip\" Value=\"9\"/></Fields></Section>"
              "<Section Name=\"Personal\"><Fields><Field Name=\"Birthday\" Value=\"1990-06-15\"/>"
              "<Field Name=\"Note\" Value=\"x\"/></Fields></Section>"
              "<Section Name=\"Empty\"><Fields><Field Name=\"\" Value=\"nameless\"/></Fields></Section>"
              "<Section Name=\"personal\"><Notes>Again</Notes><Fields><Field Name=\"Phone\" Value=\"1\"/>"
              "<Field Name=\"Phone\" Value=\"2\"/></Fields></Section>"
              "</Sections>");

    // An id without a contact raises nothing: the result is a Contact with empty Name and
    // IsCompany, the id asked for and an empty Sections. None of the optional parts appear,
    // although all options are on.
    EXPECT_EQ(ContactXml(999, {true, true, true, true, true, true, true}).toStdString(),
              "<Contact Name=\"\" IsCompany=\"\" ID=\"999\"><Sections/></Contact>");
}

// A mailing choice goes as stored also where it gives no address (a
// section without address fields, a company without an address of its
// own); a contact outside the first working region carries its regions;
// characters that XML cannot hold are left out and counted.
TEST_F(ContactXmlWriterTest, StoredChoicesRegionsAndCharactersXmlCannotHold) {
    using O = TXmlExportOptions;
    gdm->ExecSql("update People set Mailing='Nowhere', MailingIsOrg=0 where Id=?", {qint64(Beta)});
    // Hidden takes its address from Beta, whose own choice names a section that does not exist, so
    // only the org element can be written. The notes hold two characters that XML cannot carry,
    // x01 and x0b, which leaves "ab" and a count of 2. The literal is split because b is a hex
    // digit and would otherwise become part of the escape.
    gdm->ExecSql("update People set Mailing='', MailingIsOrg=?, Notes=? where Id=?",
                 {qint64(Beta), QString::fromUtf8("a\x01" "b\x0b"), qint64(Hidden)});
    // LevelBit and ControlCharsTakenOut are expected with only MailMerge switched on, so neither
    // depends on an option of its own. John shows that both attributes are left out where there is
    // nothing to tell.
    const struct {
        qint64 id;
        const char* fragment;
        bool present;
    } cases[] = {
        {Beta, "<MailMerge><Section>Nowhere</Section></MailMerge>", true},
        {Hidden, "<MailMerge><org>Beta Corp</org></MailMerge>", true},
        {Hidden, " LevelBit=\"2\"", true},
        {Hidden, " ControlCharsTakenOut=\"2\"><Notes>ab</Notes>", true},
        {Zoe, " LevelBit=\"3\"", true},
        {John, "LevelBit", false},
        {John, "ControlCharsTakenOut", false},
        {Zoe, "<MailMerge>", false},
    };
    for (const auto& c : cases) {
        const QString xml = ContactXml(c.id, Only(&O::MailMerge));
        EXPECT_EQ(xml.contains(QString::fromUtf8(c.fragment)), c.present) << c.fragment << "\n" << xml.toStdString();
    }
}

TEST_F(ContactXmlWriterTest, CategoryPathsQuoteNamesWithSlashes) {
    // C/D is placed below A/B Partners, so its path has a slash inside both names as well as
    // between them. Only the quotes tell the separator from the slashes that belong to a name.
    gdm->ExecScript("INSERT INTO Categories (Id, Name, ParentId, IsCompany, OrderNo) VALUES (12, 'C/D', 11, 1, 1)");
    gdm->ExecScript("INSERT INTO PeopleCategory VALUES (5, 11)");
    gdm->ExecScript("INSERT INTO PeopleCategory VALUES (5, 12)");
    const TXmlNode contact = Writer(Only(&TXmlExportOptions::Categories)).CreateContactDocument(Acme);
    QStringList paths;
    for (const TXmlNode& category : contact.FirstChild("Categories").Children()) {
        paths << category.Attribute("Name");
        // The written path must lead back to the category it came from. The lookup adds a category
        // when it finds none, so a badly quoted path would give another id here and also raise the
        // row count checked at the end.
        EXPECT_EQ(gdm->Categories().FindOrAddCategoryPath(category.Attribute("Name"), true), category.Attribute("ID").toLongLong());
    }
    // The contact's own list is alphabetical, so Suppliers comes last here, while the tree in the
    // settings has it before A/B Partners.
    EXPECT_EQ(paths, QStringList({"\"A/B Partners\"", "\"A/B Partners\"/\"C/D\"", "Suppliers"}));
    EXPECT_EQ(gdm->OpenRead("select * from Categories"), 6);   // every path found, none added
}

TEST_F(ContactXmlWriterTest, ImageFieldsEmbedOnlyRegularImageFiles) {
    UseStationSettings();
    QTemporaryDir outside;
    QFile pngFile(TestDataPath("photo.png"));
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    const QByteArray png = pngFile.readAll();
    // A failed ASSERT inside the lambda returns from the lambda only, and the test goes on. The
    // file object closes when the lambda ends, so the bytes are on disk before the writer looks
    // for them.
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QString absolute = outside.filePath("face.png");
    write(absolute, png);
    write(files.filePath("inside.PNG"), png);
    write(files.filePath("zero.jpeg"), "");
    write(files.filePath("notes.jpg"), "secret text\n");
    write(outside.filePath("escape.png"), png);
    // A relative value that climbs out of the files folder to a file that does exist and is a real
    // PNG. What keeps it from being embedded is therefore the way out of the folder, not a missing
    // file or wrong content. The absolute path into the same outer folder is embedded.
    const QString escape = "../" + QFileInfo(outside.path()).fileName() + "/escape.png";
    // files and outside are siblings only when both live in one temporary folder.
    ASSERT_EQ(QFileInfo(files.path()).path(), QFileInfo(outside.path()).path());

    const QString encoded = TBase64ForBinary::EncodeBytes(png);
    // To be embedded, a value must lead to an existing file with image content no larger than the
    // cap. A cap of png.size() - 1 is one byte too small and refuses the photo. An empty zero.jpeg
    // still gets Encoding, with empty text, whereas notes.jpg holds plain text and gets none, so
    // the extension alone does not decide. FileType keeps the extension as spelled, "PNG" for
    // inside.PNG. A value that starts as a web address is left as it is, whatever follows.
    const struct {
        QString value;
        qint64 cap;
        const char* fileType;   // nullptr: written without Encoding
        QString text;
    } cases[] = {
        {absolute, 1 << 20, "png", encoded},
        {"inside.PNG", 1 << 20, "PNG", encoded},
        {"zero.jpeg", 1 << 20, "jpeg", ""},
        {"HTTP://example.com/" + absolute, 1 << 20, nullptr, ""},
        {"gone.png", 1 << 20, nullptr, ""},
        {"notes.jpg", 1 << 20, nullptr, ""},
        {absolute, png.size() - 1, nullptr, ""},
        {escape, 1 << 20, nullptr, ""},
    };
    const TSectionId section = gdm->Writes().InsertSection("Pictures", "", 5, TContactId(Zoe));
    const TFieldId field = gdm->Writes().InsertField("Photo", "", 1, section, TContactId(Zoe));
    for (const auto& c : cases) {
        // One field is reused for all cases by changing its stored value, so the contact's
        // structure stays the same and only the value and the cap vary.
        gdm->ExecSql("update SectionFields set FieldValue = ? where Id = ?", {c.value, field.Value});
        TXmlDomCreator& w = Writer(Only(&TXmlExportOptions::LinkedPhoto));
        w.SetMaxEmbeddedSize(c.cap);
        // Pictures was inserted with order number 5 and so comes after Zoe's other sections, which
        // is why the last Section holds the photo.
        const TXmlNode photo =
            w.CreateContactDocument(Zoe).FirstChild("Sections").Children("Section").last().FirstChild("Fields").FirstChild("Field");
        const std::string label = c.value.toStdString();
        // The value is written unchanged whether or not the file was embedded, so a reader always
        // gets the stored name or address.
        EXPECT_EQ(photo.Attribute("Value"), c.value) << label;
        EXPECT_FALSE(photo.HasAttribute("Action")) << label;
        EXPECT_EQ(photo.HasAttribute("Encoding"), c.fileType != nullptr) << label;
        if (c.fileType) {
            EXPECT_EQ(photo.Attribute("Encoding").toStdString(), "BASE64") << label;
            EXPECT_EQ(photo.Attribute("FileType").toStdString(), c.fileType) << label;
        }
        EXPECT_EQ(photo.Text(), c.text) << label;
    }
    EXPECT_FALSE(ContactXml(Zoe, Only(&TXmlExportOptions::ActionType)).contains("Encoding"));
}

TEST_F(ContactXmlWriterTest, SettingsHoldTablesTreesPreferencesAndLayouts) {
    UseStationSettings();
    // The profile text is chosen to be hard to carry. The sequence ]]> cannot stand inside one
    // CDATA section, and an XML parser turns a plain CR LF into LF. The text is therefore compared
    // after writing and parsing again, and must come back with its carriage return.
    gdm->ExecSql("insert into LayoutProfiles (Name, Profile) values (?, ?)", {"Wide", "<a>]]>&\r\nb"});
    TXmlDomCreator& w = Writer(Only(&TXmlExportOptions::Settings));
    w.AddSettings();
    const TXmlNode settings = w.GetXmlDocument()->DocumentElement().FirstChild("Settings");
    EXPECT_EQ(ChildNames(settings), QStringList({"PredefinedFields", "PredefinedSections", "CategoriesPeople",
                                                 "CategoriesCompanies", "Preference", "Layouts"}));
    const QString fields = settings.FirstChild("PredefinedFields").ToString();
    EXPECT_EQ(settings.FirstChild("PredefinedFields").Children().size(), 8);
    EXPECT_TRUE(fields.contains("<Field Name=\"Street\" Type=\"street\" Action=\"map\" History=\"0\" MultiLine=\"1\"/>"));
    EXPECT_TRUE(fields.contains("<Field Name=\"Phone\" Type=\"phone\" Action=\"phone\" History=\"1\" MultiLine=\"0\"/>"));
    // Order counts from 1 again within each section, which is why Email is 2 under Home and 1
    // under Work.
    EXPECT_EQ(settings.FirstChild("PredefinedSections").ToString().toStdString(),
              "<PredefinedSections><Section Name=\"Home\"><Field Name=\"Phone\" Order=\"1\"/>"
              "<Field Name=\"Email\" Order=\"2\"/><Field Name=\"Street\" Order=\"3\"/></Section>"
              "<Section Name=\"Work\"><Field Name=\"Email\" Order=\"1\"/></Section></PredefinedSections>");
    // Subcategories are nested elements here, not paths as in a contact's own Categories. No ID is
    // written because Links is off.
    EXPECT_EQ(settings.FirstChild("CategoriesPeople").ToString().toStdString(),
              "<CategoriesPeople><Category Name=\"Friends\"><Category Name=\"School\"/></Category>"
              "<Category Name=\"Family\"/></CategoriesPeople>");
    EXPECT_EQ(ChildNames(settings.FirstChild("Preference")), QStringList({"WindowsOptions"}));
    const TXmlNode layout = settings.FirstChild("Layouts").FirstChild("Layout");
    EXPECT_EQ(layout.Attribute("Name"), "Wide");
    EXPECT_EQ(TXmlDocument::Parse(w.GetXmlDocument()->ToString()).DocumentElement().FirstChild("Settings")
                  .FirstChild("Layouts").FirstChild("Layout").Text(),
              "<a>]]>&\r\nb");

    // The book's label groups, where it has its own, come last.
    const QString labels = "<GS><G Name=\"Mine\"><![CDATA[one\ntwo]]></G></GS>";
    // The profile is XML itself, with a CDATA section of its own. It has to travel as text inside
    // Labels and come back character for character, not as child elements. Before this save the
    // settings had six parts; the saved profile adds the seventh.
    gdm->LabelGroups().SaveLabelsProfile(labels);
    TXmlDomCreator& withLabels = Writer(Only(&TXmlExportOptions::Settings));
    withLabels.AddSettings();
    const TXmlDocument read = TXmlDocument::Parse(withLabels.GetXmlDocument()->ToString());
    const TXmlNode again = read.DocumentElement().FirstChild("Settings");
    EXPECT_EQ(ChildNames(again), QStringList({"PredefinedFields", "PredefinedSections", "CategoriesPeople",
                                              "CategoriesCompanies", "Preference", "Layouts", "Labels"}));
    EXPECT_EQ(again.FirstChild("Labels").Text(), labels);

    TXmlExportOptions links = Only(&TXmlExportOptions::Links);
    links.Settings = true;
    TXmlDomCreator& linked = Writer(links);
    // The first argument picks the company categories, and the tree goes straight under the node
    // given, without a settings element around it. With Links on, each category carries its ID.
    linked.AddCategoryTree(true, linked.GetXmlDocument()->DocumentElement());
    EXPECT_TRUE(linked.GetXmlDocument()->DocumentElement().ToString().contains(
        "<Category Name=\"Suppliers\" ID=\"10\"/><Category Name=\"A/B Partners\" ID=\"11\"/>"));
}

// The same six parts are expected from a book without content, as empty elements, so a reader can
// count on finding them. There is no Labels, as this book has no label groups of its own.
TEST_F(DatabaseTest, SettingsOfAnEmptyBookStillHoldAllSixParts) {
    TXmlDomCreator writer;
    writer.SetSource(&gdm->XmlSource());
    // Filled by position, so the fifth value is the one that switches Settings on.
    writer.SetOptions({false, false, false, false, true, false, false});
    writer.AddSettings();
    const TXmlNode settings = writer.GetXmlDocument()->DocumentElement().FirstChild("Settings");
    EXPECT_EQ(settings.ToString().toStdString(),
              "<Settings><PredefinedFields/><PredefinedSections/><CategoriesPeople/><CategoriesCompanies/>"
              "<Preference/><Layouts/></Settings>");
}

TEST_F(ContactXmlWriterTest, WholeExportInListOrderWithTheOwnCard) {
    TXmlExportOptions options;
    options.Settings = options.Myself = true;
    TXmlDomCreator& w = Writer(options);
    w.SetMyselfId(Ann);
    // Contacts follow the order of the list and not that of their ids, and a blank in front of an
    // id is accepted.
    w.CreateContactsDocument({"3", " 1"});
    const TXmlNode root = w.GetXmlDocument()->DocumentElement();
    EXPECT_EQ(ChildNames(root), QStringList({"Version_Info", "Locale", "Settings", "Myself", "Contacts"}));
    const auto own = root.FirstChild("Myself").Children();
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0].Attribute("Name"), "Ann Lee");
    QStringList names;
    for (const TXmlNode& c : root.FirstChild("Contacts").Children()) names << c.Attribute("Name");
    EXPECT_EQ(names, QStringList({"Zoë Brown", "John Smith"}));

    // The Myself option is on but no own id is set, so the element is left out altogether instead
    // of being written empty.
    TXmlDomCreator& noOwnCard = Writer(options);
    noOwnCard.CreateContactsDocument({"1"});
    EXPECT_EQ(ChildNames(noOwnCard.GetXmlDocument()->DocumentElement()),
              QStringList({"Version_Info", "Locale", "Settings", "Contacts"}));

    TXmlDomCreator& refused = Writer(options);
    // The whole list is checked before anything is written. The first id is valid, yet after the
    // exception the document holds only its header, without even the settings.
    EXPECT_THROW(refused.CreateContactsDocument({"1", "2; drop table People"}), EAppError);
    EXPECT_EQ(ChildNames(refused.GetXmlDocument()->DocumentElement()), QStringList({"Version_Info", "Locale"}));
}

TEST_F(ContactXmlWriterTest, OneContactDocumentsForTheQuickView) {
    TXmlDomCreator& w = Writer({});
    const TXmlNode first = w.CreateContactDocument(John);
    // A second call on the same writer adds to the same document. Each call brings its own
    // Contacts element with one Contact in it, so root ends up with two of them, and the node
    // returned first stays usable.
    const TXmlNode second = w.CreateContactDocument(Acme);
    EXPECT_EQ(first.Attribute("Name"), "John Smith");
    EXPECT_EQ(second.Parent().Name(), "Contacts");
    const TXmlNode root = w.GetXmlDocument()->DocumentElement();
    ASSERT_EQ(root.Children("Contacts").size(), 2);
    EXPECT_EQ(root.Children("Contacts")[1].Children().size(), 1);

    // An importer's element copied into a fresh document; the source stays as it was.
    TXmlDocument source = TXmlDocument::Parse(
        "<Velmora><Contacts><Contact Name=\"New One\" IsCompany=\"0\"><Sections><Section Name=\"Home\"><Fields>"
        "<Field Name=\"Email\" Value=\"n@example.com\"/></Fields></Section></Sections></Contact></Contacts></Velmora>");
    const QString before = source.ToString();
    const TXmlNode node = source.DocumentElement().FirstChild("Contacts").FirstChild("Contact");
    TXmlDomCreator& view = Writer({});
    // The call returns the node it was given, not the copy. The copy has to be fetched from the
    // view's own document.
    EXPECT_EQ(view.CreateDocumentFromNode(node), node);
    EXPECT_EQ(source.ToString(), before);
    const TXmlNode copy = view.GetXmlDocument()->DocumentElement().FirstChild("Contacts").FirstChild("Contact");
    EXPECT_EQ(copy.ToString(), node.ToString());
    // Node equality asks whether two handles mean the same node, not whether their content
    // matches. The texts are equal while the nodes must differ, which shows a real copy.
    EXPECT_FALSE(copy == node);
}

namespace {

// The selects sent while fn runs.
int SelectsWhile(TGDm& dm, const std::function<void()>& fn) {
    int selects = 0;
    dm.OnStatement = [&selects](const QString& sql, const SqlParams&) {
        // The first six characters, trimmed and in lower case, are enough for both tests: "select"
        // fills them, and a query with a common table expression begins with "with".
        const QString head = sql.trimmed().left(6).toLower();
        if (head == u"select" || head.startsWith(u"with")) ++selects;
    };
    fn();
    // The hook holds a reference to the local counter, so it must not stay set after this function
    // returns.
    dm.OnStatement = nullptr;
    return selects;
}

} // namespace

// A whole export reads its contacts a set at a time: the selects it sends
// do not grow with the contacts, and the document is the same whatever the
// size of the sets (a link's other end, the company that lends its address
// and a repeated id in another set than the contact) and whether it is
// built or written out as it is read.
TEST_F(ContactXmlWriterTest, AWholeExportReadsInSetsAndWritesTheSameDocumentEitherWay) {
    UseStationSettings();
    // The header carries the creation time. With a running clock two builds could differ in
    // CreateDate, and the byte comparisons below would fail for no reason in the export.
    SetClock([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 30, 15), Qt::UTC); });
    // Zoë takes Acme's address, which Acme takes from Beta's office.
    gdm->ExecSql("update People set MailingIsOrg=? where Id=?", {qint64(Acme), qint64(Zoe)});
    gdm->ExecSql("update People set Mailing='', MailingIsOrg=? where Id=?", {qint64(Beta), qint64(Acme)});
    gdm->ExecSql("update People set Mailing='Office' where Id=?", {qint64(Beta)});
    const TSectionId office = gdm->Writes().InsertSection("Office", "", 1, TContactId(Beta));
    gdm->Writes().InsertField("Street", "2 Beta Way", 1, office, TContactId(Beta));
    const TXmlExportOptions all{true, true, true, true, true, true, true};
    // Zoe comes first and last. With sets of two the list splits into 3 6, 5 4, 2 1 and 3, so her
    // second entry is in another set than her first, and so are the companies her address depends
    // on.
    const QStringList ids{"3", "6", "5", "4", "2", "1", "3"};
    // Builds the export with a fresh writer, so runs with different set sizes share no document.
    // The bytes are indented, as the streamed form is.
    const auto built = [&](int setSize) {
        TXmlDomCreator& w = Writer(all);
        w.SetMyselfId(Ann);
        w.SetSize = setSize;
        EXPECT_TRUE(w.CreateContactsDocument(ids));
        return w.GetXmlDocument()->ToUtf8(true, true);
    };
    const QByteArray whole = built(TXmlDomCreator::kSetSize);
    // Counts the selects of a complete build in one set while also checking that a second run
    // gives the same bytes. The count is the yardstick for the longer list and the smaller sets
    // further down.
    const int wholeSelects = SelectsWhile(*gdm, [&] { EXPECT_EQ(built(TXmlDomCreator::kSetSize), whole); });
    EXPECT_EQ(built(1), whole);
    EXPECT_EQ(built(2), whole);
    QBuffer streamed;
    streamed.open(QIODevice::WriteOnly);
    TXmlDomCreator& w = Writer(all);
    w.SetMyselfId(Ann);
    // Streaming is tried with sets of two against the text built in one set, so a difference
    // caused by either the set size or the way of writing would show.
    w.SetSize = 2;
    EXPECT_TRUE(w.WriteContactsDocument(ids, streamed));
    EXPECT_EQ(streamed.data().toStdString(), whole.toStdString());
    SetClock({});

    const TXmlDocument read = TXmlDocument::ParseBytes(whole);
    QStringList names;
    for (const TXmlNode& c : read.DocumentElement().FirstChild("Contacts").Children()) names << c.Attribute("Name");
    EXPECT_EQ(names, QStringList({"Zoë Brown", "Beta Corp", "Acme Ltd", "Hidden Person", "Ann Lee", "John Smith",
                                  "Zoë Brown"}));
    // The org element names the company Zoe chose, while section and street come from the end of
    // the chain: Zoe points to Acme, Acme to Beta, and Beta's Office holds 2 Beta Way.
    EXPECT_TRUE(whole.contains("<MailMerge>\n        <org>Acme Ltd</org>\n        <Section>Office</Section>\n"
                               "        <Field Name=\"Street\" Value=\"2 Beta Way\"/>"))
        << whole.toStdString();

    // More contacts in one set, the same selects; smaller sets, more of them.
    QStringList more = ids;
    // Ten more contacts make a list of 17 ids that still fits in one set. They are inserted before
    // the counting starts, so the inserts do not disturb it.
    for (int i = 0; i < 10; ++i)
        more << QString::number(gdm->Writes()
                                    .InsertPerson(QStringLiteral("Added %1").arg(i), "Added", QString::number(i), "", "A",
                                                  "", "")
                                    .Value);
    const auto selects = [&](const QStringList& list, int setSize) {
        TXmlDomCreator& writer = Writer(all);
        writer.SetMyselfId(Ann);
        writer.SetSize = setSize;
        return SelectsWhile(*gdm, [&] { writer.CreateContactsDocument(list); });
    };
    EXPECT_EQ(selects(more, TXmlDomCreator::kSetSize), wholeSelects);
    // Seven ids in sets of two need four sets instead of one, and the additional sets must show up
    // as additional selects. This also proves that SetSize has an effect.
    EXPECT_GT(selects(ids, 2), wholeSelects);
}

// A selection of (nearly) the whole book reads each table whole, without a
// statement over its ids, and writes the document the sets write, to the
// byte, built or written out as it is read: also where the book holds what
// the engine puts in order by its own rules (equal order numbers, names
// beyond the first plane or that differ in trailing blanks and tabs, a link
// twice to one company, categories of one name), what its joins leave out
// (a field that names another contact's section, a category that is gone,
// a link to a contact of neither kind) and mailing choices that lead in a
// circle.
TEST_F(ContactXmlWriterTest, TheWholeBookIsReadTableByTableAndWritesWhatTheSetsWrite) {
    UseStationSettings();
    SetClock([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 30, 15), Qt::UTC); });
    // Enough contacts for more than one set, close enough together.
    gdm->ExecSql("execute block as declare i integer = 7; begin while (i <= 370) do begin "
                 "insert into People (Id, FullName, GivenName, Surname, Initial, IsCompany, Mailing) values "
                 "(:i, 'Person ' || :i, 'Person', :i, 'P', 0, iif(mod(:i, 3) = 0, 'Home', '')); "
                 "insert into Sections (Id, ContactId, Name, OrderNo) values (1000 + :i, :i, 'Home', 1); "
                 "insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) values "
                 "(2000 + 2 * :i, :i, 1000 + :i, 'Street', :i || ' Main Street', 1); "
                 "insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) values "
                 "(2001 + 2 * :i, :i, 1000 + :i, 'City', 'Springfield', 2); "
                 "insert into PeopleCategory (ContactId, CategoryId) values (:i, 1 + mod(:i, 3)); "
                 "i = i + 1; end end");
    // Contacts with an explicit id, so that later rows can refer to them by number. A kind of 2 is
    // neither person (0) nor company (1).
    const auto person = [&](qint64 id, const QString& name, int isCompany = 0) {
        gdm->ExecSql("insert into People (Id, FullName, GivenName, Surname, Initial, IsCompany) values (?, ?, ?, 'S', 'X', ?)",
                     {id, name, name.left(3), isCompany});
    };
    const QString tab = QStringLiteral("ab\t");
    person(371, "ab");
    person(372, tab);
    person(373, QString::fromUtf8("\xF0\x9F\x98\x80 Smile"));   // beyond the first plane
    person(374, QString::fromUtf8("\xEF\xBF\xBD Mark"));       // U+FFFD, below it in code points
    person(375, QString::fromUtf8("\xC3\x89mile Zola"));
    person(376, "Odd Kind", 2);
    person(380, "Ties");
    // The mailing choice has a trailing blank that the section's name lacks. It must still find
    // Home, yet be written with the blank, as stored.
    gdm->ExecSql("update People set LevelBit = null, Mailing = 'Home ' where Id = 380");
    // Sections and fields of equal order stored against the order of their ids.
    gdm->ExecSql("insert into Sections (Id, ContactId, Name, OrderNo) values (3002, 380, 'B', 5)");
    gdm->ExecSql("insert into Sections (Id, ContactId, Name, OrderNo) values (3001, 380, 'A', 5)");
    gdm->ExecSql("insert into Sections (Id, ContactId, Name, OrderNo) values (3000, 380, 'Home', 1)");
    gdm->ExecSql("insert into Sections (Id, ContactId, Name, OrderNo) values (3003, 380, 'Empty', 0)");
    gdm->ExecSql("insert into Sections (Id, ContactId, Name, OrderNo) values (3004, 380, 'Nulls', null)");
    // Makes Region a predefined field whose action is map with a trailing blank. The address
    // expected for Ties below includes Region, so the blank must not count when the action is
    // compared.
    gdm->ExecSql("insert into PredefinedFields (FieldName, FieldType, FieldAction) values ('Region', 'region', 'map ')");
    // Fields 3101 and 3100 share order number 2 and are stored with the higher id first, so only a
    // tie broken by id puts 1 Side Street first. One of the names is Street with a trailing blank,
    // which must still count as an address field. Region's value holds a control character that
    // has to be taken out.
    for (const auto& [id, section, name, value, order] :
         {std::tuple{3101, 3000, "Street ", "2 Side Street", 2}, {3100, 3000, "Street", "1 Side Street", 2},
          {3103, 3000, "Region", "Oh\x02io", 1}, {3104, 3001, "Email", "a@example.org", 1},
          {3105, 3002, "Email", "b@example.org", 1}})
        gdm->ExecSql("insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) values "
                     "(?, 380, ?, ?, ?, ?)",
                     {qint64(id), qint64(section), QString::fromLatin1(name), QString::fromLatin1(value), order});
    gdm->ExecSql("insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) values "
                 "(3102, 380, 3000, 'City', 'Nowhere', null)");
    gdm->ExecSql("insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) values "
                 "(3106, 380, 3004, 'Note', 'unordered', null)");
    // A field that names a section of another contact goes nowhere.
    person(381, "Stray");
    gdm->ExecSql("insert into Sections (Id, ContactId, Name, OrderNo) values (3005, 381, 'Own', 1)");
    gdm->ExecSql("insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) values "
                 "(3200, 381, 3000, 'Email', 'stray@example.org', 1)");
    // Links to one company twice, to persons of awkward names, to itself and
    // to a contact of neither kind.
    person(382, "Linker");
    // Acme is linked twice, with zeta stored before alpha, so sorting by relationship would show.
    // Contact 376 is of neither kind and belongs in neither list, and 382 links to itself.
    for (const auto& [other, relat] : {std::pair{qint64(Acme), "zeta"}, {qint64(Acme), "alpha"}, {371, "plain"}, {372, "tab"},
                                       {373, "smile"}, {374, "mark"}, {375, "accent"}, {376, "odd"}, {382, "self\x01"}})
        gdm->ExecSql("insert into ContactsRelationships (ContactId, Other, Relationship) values (382, ?, ?)",
                     {qint64(other), QString::fromLatin1(relat)});
    // Categories of one name under two parents, and one that is gone.
    gdm->ExecSql("insert into Categories (Id, Name, ParentId, IsCompany, OrderNo) values (61, 'Same', 3, 0, 1)");
    gdm->ExecSql("insert into Categories (Id, Name, ParentId, IsCompany, OrderNo) values (60, 'Same', 1, 0, 2)");
    // Stored in an order that matches neither names nor ids. Category 99 has no row and must
    // vanish from the output without an error.
    for (const qint64 category : {61, 60, 99, 3})
        gdm->ExecSql("insert into PeopleCategory (ContactId, CategoryId) values (382, ?)", {category});
    // Companies that name each other for their address, and a person that follows them.
    person(383, "Circle One", 1);
    person(384, "Circle Two", 1);
    person(385, "Follower");
    // Circle One and Circle Two name each other. Circle One also has an Office with a street, so
    // an address would be at hand if the search simply stopped somewhere on its way round.
    gdm->ExecSql("update People set Mailing = 'Office', MailingIsOrg = 384 where Id = 383");
    gdm->ExecSql("update People set MailingIsOrg = 383 where Id = 384");
    gdm->ExecSql("update People set MailingIsOrg = 384 where Id = 385");
    gdm->ExecSql("insert into Sections (Id, ContactId, Name, OrderNo) values (3006, 383, 'Office', 1)");
    gdm->ExecSql("insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) values "
                 "(3300, 383, 3006, 'Street', '3 Circle Road', 1)");

    // Every contact, in the order of the list (names backwards), one twice.
    QStringList ids;
    gdm->OpenRead("select Id from People order by FullName desc");
    for (; !gdm->QryRead->Eof(); gdm->QryRead->Next()) ids << gdm->QryRead->Fields(0).AsString();
    ids << ids.first();
    const TXmlExportOptions all{true, true, true, false, true, true, true};
    QStringList sent;
    // Runs one export, built or streamed, and records the statements it sends. The list is cleared
    // at the start, so afterwards sent describes the latest run alone and has to be checked before
    // the next one.
    const auto document = [&](int setSize, bool streamed) {
        TXmlDomCreator& w = Writer(all);
        w.SetSize = setSize;
        sent.clear();
        gdm->OnStatement = [&sent](const QString& sql, const SqlParams&) { sent << sql; };
        QBuffer text;
        text.open(QIODevice::WriteOnly);
        EXPECT_TRUE(streamed ? w.WriteContactsDocument(ids, text) : w.CreateContactsDocument(ids));
        gdm->OnStatement = nullptr;
        return streamed ? text.data() : w.GetXmlDocument()->ToUtf8(true, true);
    };
    const QByteArray bySets = document(1, false);
    const QByteArray whole = document(TXmlDomCreator::kSetSize, false);
    // Taken at once from the writer of the run just made, because the next call of document()
    // replaces it. It is not indented, which keeps layout white space out of the parts compared
    // later.
    const QByteArray flat = writer->GetXmlDocument()->ToUtf8();
    // Equal bytes alone would not show which way was taken. The whole-table statement for fields
    // must have been sent, and no statement may list ids.
    EXPECT_TRUE(sent.contains(gdm->XmlSource().Whole.Fields)) << sent.join('\n').toStdString();
    EXPECT_FALSE(sent.join('\n').contains(" in (")) << "a statement over the ids";
    EXPECT_EQ(whole.toStdString(), bySets.toStdString());
    EXPECT_EQ(document(TXmlDomCreator::kSetSize, true).toStdString(), bySets.toStdString());
    EXPECT_EQ(document(7, true).toStdString(), bySets.toStdString());
    SetClock({});
    // Cancel is heard while the tables are read, before a contact is written.
    TXmlDomCreator& cancelled = Writer(all);
    // The callback agrees to its first call and refuses the second. Both report 0 contacts done,
    // so the refusal has to take effect during reading, and the output cannot hold a Contact yet.
    QList<QPair<int, int>> told;
    cancelled.Progress = [&told](int done, int total) {
        told << qMakePair(done, total);
        return told.size() < 2;
    };
    QBuffer cut;
    cut.open(QIODevice::WriteOnly);
    EXPECT_FALSE(cancelled.WriteContactsDocument(ids, cut));
    EXPECT_EQ(told, (QList<QPair<int, int>>{{0, int(ids.size())}, {0, int(ids.size())}}));
    EXPECT_FALSE(cut.data().contains("<Contact ")) << cut.data().toStdString();

    // The awkward parts are in it.
    const TXmlDocument read = TXmlDocument::ParseBytes(flat);
    QHash<QString, TXmlNode> byName;
    for (const TXmlNode& c : read.DocumentElement().FirstChild("Contacts").Children()) byName.insert(c.Attribute("Name"), c);
    // One contact is listed twice and lands on the same key, hence one name fewer than ids.
    ASSERT_EQ(byName.size(), ids.size() - 1);
    QStringList sections;
    for (const TXmlNode& s : byName["Ties"].FirstChild("Sections").Children()) sections << s.Attribute("Name");
    // A section without an order number comes first, then 0 and 1. A and B share 5 and are told
    // apart by id, 3001 before 3002, though B was stored first.
    EXPECT_EQ(sections, QStringList({"Nulls", "Empty", "Home", "A", "B"}));
    EXPECT_EQ(byName["Ties"].FirstChild("MailMerge").ToString().toStdString(),
              "<MailMerge><Section>Home </Section><Field Name=\"Region\" Value=\"Ohio\"/><Field Name=\"Street\" "
              "Value=\"1 Side Street\"/><Field Name=\"Street \" Value=\"2 Side Street\"/></MailMerge>");
    QStringList links;
    for (const TXmlNode& l : byName["Linker"].FirstChild("Contacts").Children()) links << l.Attribute("Relat");
    // Names sort by code point with the shorter one padded with blanks. A tab is below a blank, so
    // the name with the tab precedes plain "ab", and the capital L of Linker precedes both. U+FFFD
    // comes before the smiling face, although in UTF-16 units the face's surrogates would be the
    // smaller ones. The link to the contact of neither kind is absent.
    EXPECT_EQ(links, QStringList({"self", "tab", "plain", "accent", "mark", "smile"}));
    QStringList companies;
    for (const TXmlNode& l : byName["Linker"].FirstChild("Companies").Children()) companies << l.Attribute("Relat");
    // Both links lead to one company, so its name cannot separate them. They keep the order they
    // were stored in, not the alphabetical one.
    EXPECT_EQ(companies, QStringList({"zeta", "alpha"}));
    QStringList categories;
    for (const TXmlNode& c : byName["Linker"].FirstChild("Categories").Children()) categories << c.Attribute("ID");
    // Family comes first by name. The two categories called Same follow by id, 60 before 61,
    // although 61 was stored first.
    EXPECT_EQ(categories, QStringList({"3", "60", "61"}));
    // The section is still written, with an empty Fields, as its only candidate field points to a
    // section of Ties.
    EXPECT_TRUE(byName["Stray"].FirstChild("Sections").ToString().contains("<Fields/>"));
    // The circle gives no address: the company named stays the choice.
    EXPECT_EQ(byName["Follower"].FirstChild("MailMerge").ToString().toStdString(),
              "<MailMerge><org>Circle Two</org></MailMerge>");
}

TEST_F(ContactXmlWriterTest, ProgressIsToldEachContactAndItsFalseStopsTheExport) {
    QList<QPair<int, int>> told;
    TXmlDomCreator& w = Writer({});
    w.SetSize = 2;
    w.Progress = [&told](int done, int total) {
        told << qMakePair(done, total);
        return done < 3;
    };
    EXPECT_FALSE(w.CreateContactsDocument({"1", "2", "3", "4", "5"}));
    // Progress is told 0 before the first contact and then the new count after each one. The
    // answer at 3 is false, so 4 and 5 are never reported. With sets of two, that stop falls
    // inside the second set, and the three contacts already built stay in the document.
    EXPECT_EQ(told, (QList<QPair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}}));
    EXPECT_EQ(w.GetXmlDocument()->DocumentElement().FirstChild("Contacts").Children().size(), 3);

    TXmlDomCreator& stopped = Writer({});
    stopped.Progress = [](int done, int) { return done < 2; };
    stopped.SetSize = 1;
    QBuffer cut;
    cut.open(QIODevice::WriteOnly);
    EXPECT_FALSE(stopped.WriteContactsDocument({"1", "2", "3"}, cut));
    // A stopped stream ends without the closing root tag, so what was written cannot be parsed as
    // a complete document. Callers have to go by the false result and not keep the output.
    EXPECT_FALSE(cut.data().contains("</Velmora>")) << "a stopped document is not whole";
    // An export of no contact is a whole document all the same.
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Writer({}).WriteContactsDocument({}, none));
    EXPECT_TRUE(none.data().endsWith("  <Contacts/>\n</Velmora>\n")) << none.data().toStdString();
}

// What the book holds goes whole: a category without a name (written in a
// path quoted, as names holding "/" are, so that it is neither its parent
// nor the top of the tree; in the Settings' tree with what is under it), a
// contact's link to itself, a mailing section beside a mailing company;
// control characters taken out of category names and relationship names
// are counted with the contact's, while DEL, which XML holds, stays.
TEST_F(ContactXmlWriterTest, NamelessCategoriesSelfLinksBothMailingChoicesAndControlCharacters) {
    // Category 20 has an empty name at the top of the tree and 21 lies below it, while 22 is a
    // single blank under Friends. In a path, the empty name has to be told from no name at all.
    gdm->ExecSql("insert into Categories (Id, Name, ParentId, IsCompany, OrderNo) values (20, '', 0, 0, 3)");
    gdm->ExecSql("insert into Categories (Id, Name, ParentId, IsCompany, OrderNo) values (21, 'Under', 20, 0, 1)");
    gdm->ExecSql("insert into Categories (Id, Name, ParentId, IsCompany, OrderNo) values (22, ' ', 1, 0, 2)");
    // The literal is split because the e after x04 is a hex digit and would be read as part of the
    // escape. The same holds for the a after x01 in the relationship.
    gdm->ExecSql("insert into Categories (Id, Name, ParentId, IsCompany, OrderNo) values (23, ?, 0, 0, 4)",
                 {QString::fromUtf8("Cat\x04" "egory")});
    for (const qint64 category : {20, 21, 22, 23})
        gdm->ExecSql("insert into PeopleCategory (ContactId, CategoryId) values (?, ?)", {qint64(Zoe), category});
    gdm->ExecSql("insert into ContactsRelationships (ContactId, Other, Relationship) values (?, ?, ?)",
                 {qint64(Zoe), qint64(Zoe), QString::fromUtf8("rel\x01" "at")});
    // Sets a mailing section and a mailing company together, and ends the given name with DEL,
    // which has to survive.
    gdm->ExecSql("update People set GivenName=?, Mailing='Personal', MailingIsOrg=? where Id=?",
                 {QString::fromUtf8("Zo\xc3\xab\x7f"), qint64(Acme), qint64(Zoe)});

    TXmlExportOptions options = Only(&TXmlExportOptions::Categories);
    options.Links = options.MailMerge = options.Settings = true;
    TXmlDomCreator& w = Writer(options);
    w.CreateContactsDocument({QString::number(Zoe)});
    // Through the text, as a reader gets it.
    const TXmlDocument read = TXmlDocument::ParseBytes(w.GetXmlDocument()->ToUtf8());
    const TXmlNode zoe = read.DocumentElement().FirstChild("Contacts").FirstChild("Contact");
    EXPECT_EQ(zoe.Attribute("GivenName"), QString::fromUtf8("Zo\xc3\xab\x7f"));
    // One character comes from the category name and one from the relationship, so parts written
    // below the contact count towards its total. DEL stays and is not counted.
    EXPECT_EQ(zoe.Attribute("ControlCharsTakenOut"), "2");
    QStringList paths;
    for (const TXmlNode& category : zoe.FirstChild("Categories").Children()) paths << category.Attribute("Name");
    // Sorted because only the spelling of the paths matters here. The blank name is quoted like
    // the empty one, so neither is lost next to a slash.
    paths.sort();
    EXPECT_EQ(paths, QStringList({"\"\"", "\"\"/Under", "Category", "Family", "Friends/\" \""}));
    const auto self = zoe.FirstChild("Contacts").Children();
    ASSERT_EQ(self.size(), 1);
    EXPECT_EQ(self[0].Attribute("Name"), "Zoë Brown");
    EXPECT_EQ(self[0].Attribute("Relat"), "relat");
    EXPECT_EQ(self[0].Attribute("ID"), "3");
    // With a company chosen, Section and Field describe the company's address, and the contact's
    // own section moves to OwnSection at the end. Without a company the own choice stands in
    // Section, as it does for John.
    EXPECT_EQ(zoe.FirstChild("MailMerge").ToString().toStdString(),
              "<MailMerge><org>Acme Ltd</org><Section>Office</Section><Field Name=\"Street\" Value=\"10 Industrial "
              "Road\"/><OwnSection>Personal</OwnSection></MailMerge>");
    const TXmlNode tree = read.DocumentElement().FirstChild("Settings").FirstChild("CategoriesPeople");
    // The tree is written outside any contact, so the character taken out is counted on the
    // Category element itself. The nameless category keeps its child, and the IDs are there
    // because Links is on.
    EXPECT_EQ(tree.ToString().toStdString(),
              "<CategoriesPeople><Category Name=\"Friends\" ID=\"1\"><Category Name=\"School\" ID=\"2\"/>"
              "<Category Name=\" \" ID=\"22\"/></Category><Category Name=\"Family\" ID=\"3\"/>"
              "<Category Name=\"\" ID=\"20\"><Category Name=\"Under\" ID=\"21\"/></Category>"
              "<Category Name=\"Category\" ID=\"23\" ControlCharsTakenOut=\"1\"/></CategoriesPeople>");
}
