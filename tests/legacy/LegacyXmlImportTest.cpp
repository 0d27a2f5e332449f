// The contacts XML reader and the category XML over a legacy book: files
// written by either edition arrive with every field, category, link, photo
// and (when asked) setting; the same-name question shows the stored and the
// incoming contact; a broken file leaves the book as it was; category trees
// go out to a file and come back.

#include "TestFiles.h"
#include "CategoryXml.h"
#include "LegacyTestBook.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "base/Clock.h"
#include "base/IntfCoreForms.h"
#include "base/XmlDom.h"
#include "db/DatabaseErrors.h"
#include "settings/GlobalVar.h"
#include "xml/ImportXml.h"
#include "xml/XmlToContacts.h"
#include "XmlDomCreator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QQueue>
#include <QWidget>

namespace {

using legacy::TLegacyId;

// The same-name question: records what it was asked to show and answers
// from a script. The stored contact is read back as the legacy quick view
// reads it (the legacy writer), so the test sees which contact was shown.
class TSameNameFactory : public ICoreFormFactory {
public:
    explicit TSameNameFactory(legacy::TGDm& dm) : dm_(dm) {}
    QObject* ShowFloatingQuickView(int, int, qint64 Id) override {
        legacy::TXmlDomCreator writer;
        writer.SetDataModule(&dm_);
        Existing << Shown(writer.CreateContactDocument(Id));
        return &existing;
    }
    QObject* ShowFloatingQuickViewOfNode(const TXmlNode& Node, int, int) override {
        Incoming << Shown(Node);
        return &incoming;
    }
    int ShowImportOptions() override { return Answers.isEmpty() ? mrCancel : Answers.dequeue(); }

    QQueue<int> Answers;
    QStringList Existing, Incoming;
    QWidget existing, incoming;

private:
    // "Name (kind) Section/Field=Value, ..." of a Contact element.
    static QString Shown(const TXmlNode& contact) {
        QStringList fields;
        for (const TXmlNode& section : contact.FirstChild("Sections").Children("Section"))
            for (const TXmlNode& field : section.FirstChild("Fields").Children("Field"))
                fields << section.Attribute("Name") + "/" + field.Attribute("Name") + "=" + field.Attribute("Value");
        return contact.Attribute("Name") + " (" + contact.Attribute("IsCompany") + ") " + fields.join(", ");
    }

    legacy::TGDm& dm_;
};

QString OneLine(QString text) { return text.replace("\r", "").replace("\n", "\\n"); }

QString Text(TReadQuery& q, const char* column) {
    const TField field = q.FieldByName(QString::fromLatin1(column));
    return field.IsNull() ? QStringLiteral("<null>") : field.AsString();
}

// The whole legacy book as text: contacts with their rows, the category
// trees, the predefined data and the layouts. A photo field names its
// file in the folder for linked files; the file is given by its digest.
QString BookDump(legacy::TGDm& dm, const QString& filesFolder) {
    QString out;
    const auto people = dm.OpenQuery("select * from People order by IsCompany, FullName");
    for (; !people->Eof(); people->Next()) {
        const TLegacyId id = TLegacyId(people->FieldByName("Id").AsInteger());
        const int org = people->FieldByName("MailingIsOrg").AsInteger();
        out += QStringLiteral("%1 %2 | surname %3 | given %4 | mid %5 | title %6 | initial %7 | mailing %8%9\n")
                   .arg(people->FieldByName("IsCompany").AsInteger() ? "company" : "person", Text(*people, "FullName"),
                        Text(*people, "Surname"), Text(*people, "GivenName"), Text(*people, "MidName"),
                        Text(*people, "Title"), Text(*people, "Initial"), Text(*people, "Mailing"),
                        org ? " | mailing company " + dm.GetContactName(org) : QString());
        out += "  notes " + OneLine(Text(*people, "Notes")) + "\n";
        const auto sections =
            dm.OpenQuery("select Name, OrderNo, SectionMemo from Sections where PeopleId=? order by OrderNo", {id});
        for (; !sections->Eof(); sections->Next()) {
            const QString name = Text(*sections, "Name");
            out += QStringLiteral("  section %1 %2 | memo %3\n")
                       .arg(Text(*sections, "OrderNo"), name, OneLine(Text(*sections, "SectionMemo")));
            const auto fields = dm.OpenQuery("select FieldName, FieldValue, OrderNo from SectionFields where "
                                             "PeopleId=? and SectionName=? order by OrderNo",
                                             {id, name});
            for (; !fields->Eof(); fields->Next()) {
                const QString value = Text(*fields, "FieldValue");
                QString photo;
                if (Text(*fields, "FieldName") == "Photo") {
                    QFile file(QDir(filesFolder).filePath(value));
                    photo = !file.open(QIODevice::ReadOnly) ? QStringLiteral(" (no photo file)")
                            : QStringLiteral(" (a file of md5 %1)")
                                  .arg(QString::fromLatin1(
                                      QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()));
                }
                out += QStringLiteral("    field %1 %2 = %3%4\n")
                           .arg(Text(*fields, "OrderNo"), Text(*fields, "FieldName"), OneLine(value), photo);
            }
        }
        const auto categories = dm.OpenQuery("select CategoryId from PeopleCategory where PeopleId=?", {id});
        QStringList paths;
        for (; !categories->Eof(); categories->Next())
            paths << dm.GetCategoryPath(TLegacyId(categories->Fields(0).AsInteger()));
        paths.sort();
        for (const QString& path : paths) out += "  category " + path + "\n";
        const auto links = dm.OpenQuery("select SubEntry, Relat from PeopleCompany where Main=? order by Relat", {id});
        for (; !links->Eof(); links->Next())
            out += QStringLiteral("  link %1 -> %2\n")
                       .arg(Text(*links, "Relat"), dm.GetContactName(TLegacyId(links->Fields(0).AsInteger())));
    }
    const auto categories =
        dm.OpenQuery("select Id, IsCompany, OrderNo from Categories order by IsCompany, ParentId, OrderNo, Category");
    for (; !categories->Eof(); categories->Next())
        out += QStringLiteral("tree %1 %2 order %3\n")
                   .arg(categories->Fields(1).AsInteger() ? "companies" : "people",
                        dm.GetCategoryPath(TLegacyId(categories->Fields(0).AsInteger())), Text(*categories, "OrderNo"));
    const auto rules = dm.OpenQuery("select * from ValidateRules order by FieldName");
    for (; !rules->Eof(); rules->Next())
        out += QStringLiteral("predefined field %1 | type %2 | action %3 | regx %4 | r %5\n")
                   .arg(Text(*rules, "FieldName"), Text(*rules, "FieldType"), Text(*rules, "FieldAction"),
                        Text(*rules, "Regx"), Text(*rules, "r"));
    const auto predefined = dm.OpenQuery("select * from PredefinedSections order by SectionName, OrderNo");
    for (; !predefined->Eof(); predefined->Next())
        out += QStringLiteral("predefined section %1 | %2 %3\n")
                   .arg(Text(*predefined, "SectionName"), Text(*predefined, "OrderNo"), Text(*predefined, "FieldName"));
    const auto layouts = dm.OpenQuery("select * from LayoutProfiles order by ProfileName");
    for (; !layouts->Eof(); layouts->Next())
        out += QStringLiteral("layout %1 = %2\n").arg(Text(*layouts, "ProfileName"), OneLine(Text(*layouts, "Profile")));
    return out;
}

class LegacyXmlImportTest : public LegacyBookTest {
protected:
    void SetUp() override {
        // A fresh book and an empty folder for linked files, also when a case table starts over.
        QFile::remove(dir.filePath("legacy.fdb"));
        LegacyBookTest::SetUp();
        factory = std::make_unique<TSameNameFactory>(*dm);
        ASSERT_TRUE(files.isValid());
        for (const QString& name : QDir(files.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(files.filePath(name));
        settings.FilesFolder = files.path();
        StationSettings = &settings;
        SetClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 3, 9)); });
        prompter.Messages.clear();
    }
    void TearDown() override {
        factory.reset();
        SetClock({});
        StationSettings = nullptr;
        LegacyBookTest::TearDown();
    }

    // Reads the file into the book; settings only when asked. The added count.
    int Import(const QString& file, bool withSettings) {
        TXmlToContacts reader;
        reader.SetContactSink(&dm->ContactSink());
        reader.SetFormFactory(factory.get());
        reader.SetXmlDocument(std::make_shared<TXmlDocument>());
        reader.LoadFromFile(file);
        if (withSettings) {
            EXPECT_TRUE(reader.ImportSettings());
        }
        const int added = reader.ImportContacts();
        summary = reader.Summary();
        people = reader.ImportedPeopleIds();
        companies = reader.ImportedCompanyIds();
        return added;
    }
    QString Dump() { return BookDump(*dm, files.path()); }

    QTemporaryDir files;
    TStationSettings settings;
    TScriptedPrompter prompter;
    std::unique_ptr<TSameNameFactory> factory;
    QString summary;
    QStringList people, companies;
};

// Each sample file (tests/data/legacy-xml/name.xml: one the current
// edition's export wrote, one the legacy whole-book export wrote) read into
// an empty legacy book, with its settings, gives the book beside it
// (name.xml.expected). Set VELMORA_UPDATE_EXPECTED=1 to write the results
// after a deliberate change, and read every line of the difference.
TEST_F(LegacyXmlImportTest, FilesOfEitherEditionArriveWithEveryFieldCategoryLinkPhotoAndSetting) {
    struct Case {
        const char* file;
        int added, people, companies;
        const char* summary;
        const char* preferenceKey;   // a preference the file's settings change
    };
    const Case cases[] = {
        // The folder for linked files of the machine that wrote the file is not taken.
        {"current-edition.xml", 5, 3, 2,
         "5 record(s) added; The folder for linked files in the file's settings (/home/ann/Velmora/Files) was not "
         "taken.",
         nullptr},
        {"legacy-exportall.xml", 4, 2, 2,
         "4 record(s) added; The folder for linked files in the file's settings (/home/zoe/Velmora/Files) was not "
         "taken.",
         "ListBySurname"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TearDown();
        SetUp();
        const QString path = TestDataPath(QStringLiteral("legacy-xml/") + QString::fromLatin1(c.file));
        EXPECT_EQ(Import(path, true), c.added);
        EXPECT_EQ(people.size(), c.people);
        EXPECT_EQ(companies.size(), c.companies);
        EXPECT_EQ(summary.toStdString(), c.summary);
        EXPECT_EQ(prompter.Messages, QStringList{c.summary});
        EXPECT_TRUE(factory->Existing.isEmpty());
        const QString actual = Dump();
        const QString expectedPath = path + QStringLiteral(".expected");
        ExpectGolden(actual, expectedPath);
        if (c.preferenceKey) {
            EXPECT_TRUE(settings.OptionsToKeyValues().contains(QString(c.preferenceKey) + "=1"));
        }
    }
}

// Without the settings the book keeps its own predefined data and layouts;
// the contacts' categories still come in.
TEST_F(LegacyXmlImportTest, SettingsAreOptional) {
    dm->InsertPredefinedField("Mobile", "phone", "phone", "^[0-9 +]*$", true);
    dm->ExecSql("insert into LayoutProfiles (ProfileName, Profile) values ('Mine', 'kept')");
    const QString before = Dump();
    EXPECT_EQ(Import(TestDataPath("legacy-xml/legacy-exportall.xml"), false), 4);
    const QString after = Dump();
    EXPECT_TRUE(after.contains("predefined field Mobile | type phone | action phone | regx ^[0-9 +]*$ | r 1\n"));
    EXPECT_TRUE(after.contains("layout Mine = kept\n"));
    EXPECT_FALSE(after.contains("predefined field Photo"));
    EXPECT_FALSE(after.contains("predefined section"));
    EXPECT_TRUE(after.contains("  category Friends/School/\n"));
    // A name holding "/" stays one category.
    EXPECT_EQ(Count("select count(*) from Categories where IsCompany=1 and Category='Sales/Marketing'"), 1);
    EXPECT_EQ(Count("select count(*) from Categories where IsCompany=1"), 1);
    EXPECT_NE(before, after);
}

// The parts this program's writers add beyond the format reach a legacy
// book too: a contact's working regions (a mask that a 32-bit column cannot
// hold leaves the contact in the first region) and the label groups.
TEST_F(LegacyXmlImportTest, RegionsAndLabelGroupsArriveInALegacyBook) {
    QFile file(dir.filePath("regions.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?><Velmora><Version_Info MajorVersion="1" MinorVersion="5"/>)"
               R"(<Settings><Labels><![CDATA[<GS><G Name="Mine"><![CDATA[one]]]]><![CDATA[></G></GS>]]></Labels>)"
               R"(</Settings><Contacts><Contact Name="Second Region" IsCompany="0" LevelBit="2"/>)"
               R"(<Contact Name="Too Wide" IsCompany="0" LevelBit="8589934592"/>)"
               R"(<Contact Name="Default" IsCompany="1" LevelBit="x"/></Contacts></Velmora>)");
    file.close();
    EXPECT_EQ(Import(file.fileName(), true), 3);
    EXPECT_EQ(Count("select LevelBit from People where FullName='Second Region'"), 2);
    EXPECT_EQ(Count("select LevelBit from People where FullName='Too Wide'"), 1);
    EXPECT_EQ(Count("select LevelBit from People where FullName='Default'"), 1);
    QString labels;
    dm->GetLabelsProfile(labels);
    EXPECT_EQ(labels.toStdString(), R"(<GS><G Name="Mine"><![CDATA[one]]></G></GS>)");
}

// A second import of the same file asks about each contact, showing the
// stored contact of that name and kind beside the incoming one; the
// answers decide, and the summary counts what was done.
TEST_F(LegacyXmlImportTest, TheSameNameQuestionShowsBothContactsAndTheAnswerDecides) {
    const QString file = TestDataPath("legacy-xml/current-edition.xml");
    ASSERT_EQ(Import(file, false), 5);
    const TLegacyId ann = dm->FindPersonIdByName("Ann Lee");
    dm->ExecSql("update SectionFields set FieldValue='old@example.org' where PeopleId=? and FieldName='Email'", {ann});
    dm->ExecSql("update People set Title='Ms.' where Id=?", {ann});
    const int contactsBefore = Count("select count(*) from People");
    dm->OpenRead("select FieldValue from SectionFields where PeopleId=? and FieldName='Photo'", {ann});
    const QString photo = dm->QryRead->Fields(0).AsString();
    ASSERT_TRUE(QFile::exists(files.filePath(photo))) << photo.toStdString();

    // The file's order: John Smith, Ann Lee, Zoë Brown, Acme Ltd, Beta Corp.
    factory->Answers = QQueue<int>({mrNo, mrYes, mrOk, mrOk, mrCancel});
    prompter.Inputs << QString::fromUtf8("Zoë Brown 2") << QVariant();
    prompter.Messages.clear();
    EXPECT_EQ(Import(file, false), 1);
    EXPECT_EQ(summary.toStdString(), "1 record(s) added;1 record(s) updated; 2 record(s) skipped;");
    EXPECT_EQ(prompter.Messages, QStringList{summary});
    EXPECT_TRUE(factory->Answers.isEmpty());

    // Both contacts of each question: the stored one read from the book.
    ASSERT_EQ(factory->Existing.size(), 5);
    ASSERT_EQ(factory->Incoming.size(), 5);
    EXPECT_TRUE(factory->Existing[1].startsWith("Ann Lee (0) ")) << factory->Existing[1].toStdString();
    EXPECT_TRUE(factory->Existing[1].contains("Home/Email=old@example.org"));
    EXPECT_TRUE(factory->Incoming[1].startsWith("Ann Lee (0) "));
    EXPECT_TRUE(factory->Incoming[1].contains("Home/Email=ann@example.org"));
    EXPECT_TRUE(factory->Existing[3].startsWith("Acme Ltd (1) "));
    EXPECT_TRUE(factory->Incoming[3].startsWith("Acme Ltd (1) "));

    // Yes updated Ann in place: her field and title, no second Ann.
    dm->OpenRead("select FieldValue from SectionFields where PeopleId=? and FieldName='Email'", {ann});
    EXPECT_EQ(dm->QryRead->Fields(0).AsString(), "ann@example.org");
    dm->OpenRead("select Title from People where Id=?", {ann});
    EXPECT_EQ(dm->QryRead->Fields(0).AsString(), "");
    // Her photo keeps the stored file: the file's value names its own book's file.
    dm->OpenRead("select FieldValue from SectionFields where PeopleId=? and FieldName='Photo'", {ann});
    EXPECT_EQ(dm->QryRead->Fields(0).AsString(), photo);
    // OK with a new name added Zoë under it, with her sections and her
    // category; OK cancelled at the name skipped Acme; Cancel stopped before Beta.
    EXPECT_EQ(Count("select count(*) from People"), contactsBefore + 1);
    const TLegacyId zoe2 = dm->FindPersonIdByName(QString::fromUtf8("Zoë Brown 2"));
    ASSERT_GT(zoe2, 0);
    EXPECT_EQ(people, QStringList({QString::number(ann), QString::number(zoe2)}));
    EXPECT_TRUE(companies.isEmpty());
    EXPECT_EQ(Count("select count(*) from SectionFields where PeopleId=? and FieldName='Birthday'", {zoe2}), 1);
    EXPECT_EQ(Count("select count(*) from PeopleCategory where PeopleId=?", {zoe2}), 1);

    // Once more, No to every question: only skipped records, nothing written.
    const QString book = Dump();
    factory->Answers = QQueue<int>({mrNo, mrNo, mrNo, mrNo, mrNo});
    EXPECT_EQ(Import(file, false), 0);
    EXPECT_EQ(summary.toStdString(), "5 record(s) skipped;");
    EXPECT_EQ(Dump().toStdString(), book.toStdString());
}

// A person and a company may share a name: no question between the two kinds.
TEST_F(LegacyXmlImportTest, APersonOfACompanysNameIsNoClash) {
    AddCompany("John Smith");
    EXPECT_EQ(Import(TestDataPath("legacy-xml/current-edition.xml"), false), 5);
    EXPECT_TRUE(factory->Existing.isEmpty());
    EXPECT_EQ(Count("select count(*) from People where FullName='John Smith'"), 2);
}

// A file that cannot be read, or that is no contacts file, or whose first
// contact has no kind, changes nothing: not the contacts, not the settings.
TEST_F(LegacyXmlImportTest, ABrokenFileLeavesTheBookAsItWas) {
    const QString good = TestDataPath("legacy-xml/legacy-exportall.xml");
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(source.readAll());
    struct Case {
        const char* name;
        QString content;
    };
    const Case cases[] = {
        {"cut short", text.left(text.size() / 2)},
        {"another root", QString(text).replace("<Velmora>", "<Pellmark>").replace("</Velmora>", "</Pellmark>")},
        {"a kind that is no number", QString(text).replace("IsCompany=\"0\"", "IsCompany=\"person\"")},
    };
    dm->InsertPredefinedField("Mobile", "phone", "phone", "", true);
    AddPerson("Kept Person");
    const QString before = Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("broken.xml");
        QFile::remove(path);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content.toUtf8());
        out.close();
        prompter.Messages.clear();
        TXmlImportResult result;
        EXPECT_FALSE(ImportXmlFile(path, dm->ContactSink(), factory.get(), result));
        EXPECT_EQ(result.Added, 0);
        // The settings question (answered No) may come first; the failure is shown last.
        ASSERT_FALSE(prompter.Messages.isEmpty());
        EXPECT_TRUE(prompter.Messages.last().contains("while importing contacts from XML"))
            << prompter.Messages.last().toStdString();
        EXPECT_EQ(Dump().toStdString(), before.toStdString());
        EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// The contact sink takes 64-bit ids and refuses those the book cannot hold
// before anything is written.
TEST_F(LegacyXmlImportTest, IdsBeyondTheBooksRangeAreRefused) {
    const qint64 tooLarge = qint64(1) << 33;
    IContactSink& sink = dm->ContactSink();
    const auto refused = [&](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "not refused";
        } catch (const EAppError& e) {
            EXPECT_EQ(e.Message().toStdString(), "'8589934592' is not a valid id");
        }
    };
    refused([&] { sink.InsertSection("Home", "", 0, TContactId(tooLarge)); });
    refused([&] { sink.SetContactNotes(TContactId(tooLarge), "x"); });
    refused([&] { sink.AddRelationship("friend", TContactId(1), TContactId(tooLarge)); });
    refused([&] { sink.AddContactToCategory(TContactId(1), tooLarge); });
    refused([&] { sink.SetMailing(TContactId(1), QString(), tooLarge); });
    refused([&] { sink.FindOrInsertCategory("A", false, tooLarge, 0); });
    refused([&] { dm->CategoryTree().RenameCategory(tooLarge, "A"); });
    refused([&] { dm->CategoryTree().SaveContactCategories(1, {tooLarge}); });
    EXPECT_EQ(Count("select count(*) from Sections"), 0);
    EXPECT_EQ(Count("select count(*) from Categories"), 0);
}

// ---- Category XML

// A file written from a book that holds repeats (tests/data/contacts-xml):
// the legacy book takes the repeated section as one Sections row and each
// repeated field once, as the current edition does, although its layout has
// no key against a second row; names come on one line, and an empty name
// in a category path of a file is a category without a name, made under a
// made name as the current edition makes it.
TEST_F(LegacyXmlImportTest, RepeatsAreMergedInsteadOfWrittenAsSecondRows) {
    EXPECT_EQ(Import(TestDataPath("contacts-xml/repeats-and-names.xml"), false), 3);
    EXPECT_TRUE(summary.startsWith("3 record(s) added; Repeated sections and fields were merged (1 section(s), 4 "
                                   "field(s)) in these contacts: Dup Section."))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains("Categories without a name that hold contacts or categories were made under a name: "
                                 "No name 1 in the people's tree; No name 1/No name 2 in the people's tree; a/No "
                                 "name 3 in the people's tree."))
        << summary.toStdString();
    const TLegacyId dup = TLegacyId(dm->FindPersonIdByName("Dup Section"));
    ASSERT_GT(dup, 0);
    EXPECT_EQ(Count("select count(*) from Sections where PeopleId=?", {dup}), 2);
    EXPECT_EQ(Count("select count(*) from Sections where PeopleId=? and Name='Home' and "
                    "cast(SectionMemo as varchar(100)) = 'ring twice' || ascii_char(10) || 'after six'",
                    {dup}),
              1);
    QStringList fields;
    for (auto q = dm->OpenQuery("select SectionName, FieldName, FieldValue, OrderNo from SectionFields where "
                                "PeopleId=? order by SectionName, OrderNo",
                                {dup});
         !q->Eof(); q->Next())
        fields << Text(*q, "SectionName") + "/" + Text(*q, "FieldName") + "=" + Text(*q, "FieldValue") + "@" +
                      Text(*q, "OrderNo");
    EXPECT_EQ(fields, QStringList({"Home/Phone=555@0", "Home/E-mail=dup@example.org@1", "Home/Mobile=0170@2",
                                   "Work/Phone=555@0", "Work/Fax=556 @1", "Work/Pager=557@3"}));
    const TLegacyId tab = TLegacyId(dm->FindPersonIdByName("Tab Name Line"));
    ASSERT_GT(tab, 0);
    EXPECT_EQ(Count("select count(*) from People where Id=? and GivenName='Tab' and Surname='Line' and Initial='T'",
                    {tab}),
              1);
    EXPECT_EQ(Count("select count(*) from SectionFields where PeopleId=? and SectionName='Ho me' and "
                    "FieldName='Ph one' and FieldValue='1' || ascii_char(10) || '2'",
                    {tab}),
              1);
    EXPECT_GT(dm->FindCompanyIdByName("Acme Works"), 0);
    EXPECT_EQ(Count("select count(*) from Categories where trim(Category) = ''"), 0);
    QStringList paths;
    for (auto q = dm->OpenQuery("select CategoryId from PeopleCategory where PeopleId=?", {dup}); !q->Eof(); q->Next())
        paths << dm->GetCategoryPath(TLegacyId(q->Fields(0).AsInteger()));
    paths.sort();
    EXPECT_EQ(paths, QStringList({"Friends/", "No name 1/", "No name 1/No name 2/", "a/No name 3/b/"}));
}

// The legacy book takes the same rules on names from a file: a contact of
// blanks is a contact without a name, stored under a name made for it, never
// under its blanks; a long name is stored whole and its parts are cut to
// their columns.
TEST_F(LegacyXmlImportTest, ANameOfBlanksIsNoNameAndALongOneIsStoredWithItsPartsCut) {
    const QString name = QString(240, u'n'), part = QString(150, u'p');
    const QString file = dir.filePath("names.xml");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" "
                             "MinorVersion=\"5\"/><Contacts><Contact Name=\"  \" IsCompany=\"0\"/>"
                             "<Contact Name=\"%1\" GivenName=\"%2\" Surname=\"%2\" IsCompany=\"0\"/></Contacts></Velmora>")
                  .arg(name, part)
                  .toUtf8());
    out.close();
    EXPECT_EQ(Import(file, false), 2) << summary.toStdString();
    EXPECT_TRUE(summary.contains("No name 1 (number 1 in the file).")) << summary.toStdString();
    EXPECT_EQ(Count("select count(*) from People where trim(FullName) = ''"), 0);
    EXPECT_EQ(Count("select count(*) from People where FullName = 'No name 1'"), 1);
    EXPECT_EQ(Count("select count(*) from People where FullName = ? and GivenName = ? and Surname = ?",
                    {name, part.left(100), part.left(100)}),
              1);
}

class LegacyCategoryXmlTest : public LegacyBookTest {
protected:
    QString Tree(bool isCompany) {
        QString out;
        std::function<void(qint64, int)> walk = [&](qint64 parent, int depth) {
            dm->CategoryTree().ForEachChildCategory(parent, isCompany, [&](qint64 id, const QString& name) {
                dm->OpenRead("select OrderNo from Categories where Id=?", {id});
                out += QString(depth * 2, ' ') + name + " #" + dm->QryRead->Fields(0).AsString() + "\n";
                walk(id, depth + 1);
            });
        };
        walk(0, 0);
        return out;
    }
    QString Export(bool isCompany) {
        const QString file = dir.filePath(isCompany ? "companies.xml" : "people.xml");
        legacy::TXmlCategories xml;
        xml.SetDataModule(dm.get());
        xml.ExportCategories(isCompany);
        EXPECT_EQ(xml.SaveToFile(file), 0);
        return file;
    }
    void ImportFile(const QString& file) {
        legacy::TXmlCategories xml;
        xml.SetDataModule(dm.get());
        xml.LoadFromFile(file);
        xml.ImportCategories();
    }
    TScriptedPrompter prompter;
};

// A tree goes out without ids, under the top "All", and comes back into an
// empty book as it was, each category numbered by its place; the kind of
// the file picks the tree.
TEST_F(LegacyCategoryXmlTest, ATreeGoesOutWithoutIdsAndComesBack) {
    ICategoryTree& tree = dm->CategoryTree();
    const qint64 friends = tree.InsertCategory("Friends", false, 0, 0);
    tree.InsertCategory("School", false, friends, 0);
    tree.InsertCategory(QString::fromUtf8("Ärzte & \"Ämter\""), false, friends, 1);
    tree.InsertCategory("Family", false, 0, 1);
    tree.InsertCategory("Sales/Marketing", true, 0, 0);
    const QString people = Tree(false), companies = Tree(true);

    const QString peopleFile = Export(false), companiesFile = Export(true);
    const TXmlDocument doc = TXmlDocument::ParseFile(peopleFile);
    EXPECT_EQ(doc.DocumentElement().Name(), "VelmoraCategories");
    EXPECT_EQ(doc.DocumentElement().Attribute("Iscompany"), "0");
    const TXmlNode top = doc.DocumentElement().FirstChild("Category");
    EXPECT_EQ(top.Attribute("Name"), "All");
    EXPECT_FALSE(top.HasAttribute("ID"));
    const TXmlNode first = top.FirstChild("Categories").FirstChild("Category");
    EXPECT_EQ(first.Attribute("Name"), "Friends");
    EXPECT_FALSE(first.HasAttribute("ID"));
    EXPECT_EQ(first.FirstChild("Categories").Children("Category").size(), 2);
    const QVector<TXmlNode> level = top.FirstChild("Categories").Children("Category");
    ASSERT_EQ(level.size(), 2);
    EXPECT_TRUE(level[1].FirstChild("Categories").IsNull());   // Family has no children
    EXPECT_EQ(TXmlDocument::ParseFile(companiesFile).DocumentElement().Attribute("Iscompany"), "1");

    dm->ExecSql("delete from Categories");
    ImportFile(peopleFile);
    ImportFile(companiesFile);
    EXPECT_EQ(Tree(false).toStdString(), people.toStdString());
    EXPECT_EQ(Tree(true).toStdString(), companies.toStdString());
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

// Categories the book holds already (same name, parent and kind) are kept
// with their ids; the others are added with the order of their place.
TEST_F(LegacyCategoryXmlTest, AnImportReusesWhatTheBookHoldsAndAddsTheRest) {
    ICategoryTree& tree = dm->CategoryTree();
    const qint64 friends = tree.InsertCategory("Friends", false, 0, 0);
    tree.InsertCategory("School", false, friends, 0);
    tree.InsertCategory("Family", false, 0, 1);
    const QString file = Export(false);

    dm->ExecSql("delete from Categories where Category<>'Friends'");
    const qint64 work = tree.InsertCategory("Work", false, 0, 5);
    ImportFile(file);
    EXPECT_EQ(Tree(false).toStdString(), "Friends #0\n  School #0\nFamily #1\nWork #5\n");
    qint64 found = 0;
    ASSERT_TRUE(dm->ContactSink().FindCategory("Friends", false, 0, found));
    EXPECT_EQ(found, friends);
    ASSERT_TRUE(dm->ContactSink().FindCategory("Work", false, 0, found));
    EXPECT_EQ(found, work);

    // A file whose top holds no categories adds nothing.
    const QString empty = dir.filePath("empty.xml");
    legacy::TXmlCategories none;
    none.SetDataModule(dm.get());
    none.ExportCategories(true);
    ASSERT_EQ(none.SaveToFile(empty), 0);
    EXPECT_TRUE(TXmlDocument::ParseFile(empty).DocumentElement().FirstChild("Category").FirstChild("Categories").IsNull());
    const int before = Count("select count(*) from Categories");
    ImportFile(empty);
    EXPECT_EQ(Count("select count(*) from Categories"), before);
}

// A category the book cannot hold (a name longer than its column) is
// reported and left out with its sub-categories; its siblings come in.
TEST_F(LegacyCategoryXmlTest, ACategoryThatFailsIsShownAndItsSiblingsStillComeIn) {
    const QString file = dir.filePath("long.xml");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><VelmoraCategories Iscompany=\"0\"><Category Name=\"All\">"
               "<Categories><Category Name=\"First\"/><Category Name=\"" +
               QString(150, 'x') +
               "\"><Categories><Category Name=\"Under the long one\"/></Categories></Category>"
               "<Category Name=\"Third\"/></Categories></Category></VelmoraCategories>")
                  .toUtf8());
    out.close();
    ImportFile(file);
    EXPECT_EQ(Tree(false).toStdString(), "First #0\nThird #2\n");
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].endsWith(" while adding category.")) << prompter.Messages[0].toStdString();
}

// The legacy layout has no key on a level's names: the tree refuses a
// second name on one level itself, as the current layout's key does.
TEST_F(LegacyCategoryXmlTest, OneLevelNeverHoldsANameTwice) {
    ICategoryTree& tree = dm->CategoryTree();
    const qint64 friends = tree.InsertCategory("Friends", false, 0, 0);
    const qint64 family = tree.InsertCategory("Family", false, 0, 1);
    const qint64 school = tree.InsertCategory("Friends", false, family, 0);   // another level
    tree.InsertCategory("Friends", true, 0, 0);                              // the other tree
    const auto duplicate = [&](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_TRUE(ErrorIsDuplicate(e)) << e.Message().toStdString();
            EXPECT_TRUE(ErrorIsUniqueKey(e)) << e.Message().toStdString();
        }
    };
    duplicate([&] { tree.InsertCategory("Friends", false, 0, 2); });
    duplicate([&] { tree.RenameCategory(family, "Friends"); });
    duplicate([&] { tree.SetCategoryParent(school, 0); });
    tree.RenameCategory(friends, "Friends");   // its own name
    EXPECT_EQ(Tree(false).toStdString(), "Friends #0\nFamily #1\n  Friends #0\n");

    // The links of a contact: each category once.
    const TLegacyId ann = AddPerson("Ann Lee");
    tree.SaveContactCategories(ann, {friends, family, friends});
    tree.AddContactToCategoryIfMissing(ann, family);
    EXPECT_EQ(Count("select count(*) from PeopleCategory where PeopleId=?", {ann}), 2);
    EXPECT_EQ(tree.CountCategoriesOfContacts({QString::number(ann)}).size(), 2);
}

} // namespace

// The legacy book takes a name's initial as the current one does: its first
// character, a capital outside ASCII as it stands, by full name or by
// surname; and it keeps a link of a contact to itself.
TEST_F(LegacyXmlImportTest, InitialsOfCapitalsOutsideAsciiAndLinksToOneselfArrive) {
    const QString file = dir.filePath("initials.xml");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" "
                             "MinorVersion=\"5\"/><Contacts>"
                             "<Contact Name=\"Żółć Gęś\" GivenName=\"Żółć\" Surname=\"Gęś\" IsCompany=\"0\" ID=\"4\">"
                             "<Contacts><Contact Name=\"Żółć Gęś\" Relat=\"self\" GivenName=\"Żółć\" Surname=\"Gęś\" "
                             "MidName=\"\" ID=\"4\"/></Contacts></Contact>"
                             "<Contact Name=\"Émile Ørsted\" GivenName=\"Émile\" Surname=\"Ørsted\" IsCompany=\"0\"/>"
                             "<Contact Name=\"Ökonom AG\" IsCompany=\"1\"><Companies><Company Name=\"Ökonom AG\" "
                             "Relat=\"holds\"/></Companies></Contact>"
                             "</Contacts></Velmora>")
                  .toUtf8());
    out.close();
    for (const bool bySurname : {false, true}) {
        SCOPED_TRACE(bySurname);
        dm->ExecSql("delete from PeopleCompany");
        dm->ExecSql("delete from People");
        dm->SetListBySurname(bySurname);
        EXPECT_EQ(Import(file, false), 3) << summary.toStdString();
        QStringList initials;
        for (auto q = dm->OpenQuery("select FullName, Initial from People order by Id"); !q->Eof(); q->Next())
            initials << Text(*q, "FullName") + "|" + Text(*q, "Initial");
        EXPECT_EQ(initials, QStringList({QString::fromUtf8("Żółć Gęś|") + (bySurname ? "G" : "Ż"),
                                         QString::fromUtf8("Émile Ørsted|") + (bySurname ? "Ø" : "É"),
                                         QString::fromUtf8("Ökonom AG|Ö")}));
        QStringList links;
        for (auto q = dm->OpenQuery("select p.FullName, c.Relat, o.FullName from PeopleCompany c join People p on "
                                    "p.Id = c.Main join People o on o.Id = c.SubEntry order by 2");
             !q->Eof(); q->Next())
            links << q->Fields(0).AsString() + "|" + q->Fields(1).AsString() + "|" + q->Fields(2).AsString();
        EXPECT_EQ(links, QStringList({QString::fromUtf8("Ökonom AG|holds|Ökonom AG"),
                                      QString::fromUtf8("Żółć Gęś|self|Żółć Gęś")}));
    }
    dm->SetListBySurname(false);
}
