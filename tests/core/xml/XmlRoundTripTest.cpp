// A whole address book written to contacts XML and read into a fresh database
// comes back equal: contacts, sections, fields in order, categories, links
// and photos.
#include "TestDatabase.h"
#include "settings/GlobalVar.h"
#include "xml/XMLAgent.h"
#include "xml/XmlToContacts.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Everything the import must bring back, keyed by contact name, so that
// differences in ids do not count.
QStringList Dump(TGDm& dm, const QString& filesFolder) {
    QStringList out;
    // Sorting by name and kind puts the rows of both databases in the same order, also where a
    // person and a company share a name. The inner query turns the id of the mailing company into
    // its name, since ids differ between the two.
    auto people = dm.OpenQuery(
        "select Id, FullName, Surname, GivenName, MidName, Title, Notes, IsCompany, Mailing, LevelBit, "
        "(select FullName from People o where o.Id = People.MailingIsOrg) as MailingOrg from People "
        "order by FullName, IsCompany");
    for (; !people->Eof(); people->Next()) {
        const qint64 id = people->FieldByName("Id").AsLargeInt();
        out << QStringList{people->FieldByName("FullName").AsString(), people->FieldByName("Surname").AsString(),
                           people->FieldByName("GivenName").AsString(), people->FieldByName("MidName").AsString(),
                           people->FieldByName("Title").AsString(), people->FieldByName("Notes").AsString(),
                           people->FieldByName("IsCompany").AsString(), people->FieldByName("Mailing").AsString(),
                           people->FieldByName("MailingOrg").AsString(), people->FieldByName("LevelBit").AsString()}
                   .join(" | ");
        // The left join keeps a section without fields as one row with an empty field name and
        // value, so losing such a section would show.
        auto fields = dm.OpenQuery(
            "select s.Name, s.Notes, f.FieldName, f.FieldValue from Sections s left join SectionFields f on f.SectionId = s.Id "
            "where s.ContactId = ? order by s.OrderNo, f.OrderNo",
            {id});
        for (; !fields->Eof(); fields->Next()) {
            QString value = fields->FieldByName("FieldValue").AsString();
            // An imported photo may get a file name of its own, so the name is replaced by a hash
            // of the bytes. A file that cannot be opened gives a different line and so breaks the
            // comparison.
            if (fields->FieldByName("FieldName").AsString() == "Photo") {
                QFile photo(filesFolder + "/" + value);
                value = photo.open(QIODevice::ReadOnly) ? "photo bytes " + QString::number(qHash(photo.readAll()))
                                                         : "missing photo " + value;
            }
            out << "  " + fields->FieldByName("Name").AsString() + " (" + fields->FieldByName("Notes").AsString() +
                       "): " + fields->FieldByName("FieldName").AsString() + " = " + value;
        }
        auto categories = dm.OpenQuery("select CategoryId from PeopleCategory where ContactId = ? order by CategoryId", {id});
        QStringList paths;
        for (; !categories->Eof(); categories->Next())
            paths << dm.Categories().GetCategoryPath(categories->FieldByName("CategoryId").AsLargeInt());
        // The query gives the order of the ids, which need not be the same in the fresh database;
        // the paths are sorted to take that out.
        paths.sort();
        out << "  categories: " + paths.join(", ");
        auto links = dm.OpenQuery(
            "select p.FullName, r.Relationship from ContactsRelationships r join People p on p.Id = r.Other "
            "where r.ContactId = ? order by p.FullName, r.Relationship",
            {id});
        for (; !links->Eof(); links->Next())
            out << "  link: " + links->FieldByName("FullName").AsString() + " as " + links->FieldByName("Relationship").AsString();
    }
    return out;
}

} // namespace

TEST_F(FixtureBookTest, ContactsXmlRoundTripKeepsTheWholeBook) {
    QTemporaryDir work;
    // The import writes into a folder of its own. A photo found there was carried by the XML, and
    // not read from the folder it was exported from.
    const QString oldFiles = work.filePath("files-old"), newFiles = work.filePath("files-new");
    QDir().mkpath(oldFiles);
    QDir().mkpath(newFiles);
    QFile::copy(TestDataPath("photo.png"), oldFiles + "/ann.png");

    // Non-ASCII names, multi-line notes, repeated field names, a field
    // without a name, a mailing section without an address, a quoted
    // category path and a photo on top of the fixture book (whose regions
    // and company mailing addresses come back too).
    gdm->ExecSql("insert into People (Id, FullName, Surname, GivenName, Notes, Initial, IsCompany) "
                 "values (7, ?, ?, ?, ?, ?, 0)",
                 {QString::fromUtf8("欧阳明"), QString::fromUtf8("欧阳"), QString::fromUtf8("明"),
                  QString("line one\nline two"), QString::fromUtf8("欧")});
    gdm->ExecSql("insert into Sections (Id, ContactId, Name, Notes, OrderNo) values (7, 7, ?, '', 1)", {QString::fromUtf8("Büro")});
    gdm->ExecScript("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (7, 7, 'Phone', '1', 1)");
    gdm->ExecScript("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (7, 7, 'Phone', '2', 2)");
    gdm->ExecScript("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (7, 7, '', 'no label', 3)");
    gdm->ExecSql("update People set Mailing=? where Id=7", {QString::fromUtf8("Büro")});
    gdm->ExecScript("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (2, 3, 'Photo', 'ann.png', 4)");
    gdm->ExecScript("insert into PeopleCategory values (6, 11)");

    TStationSettings settings;
    settings.WorkingDir = work.path() + "/";
    settings.FilesFolder = oldFiles;
    StationSettings = &settings;

    TXmlDomCreator writer;
    writer.SetSource(&gdm->XmlSource());
    TXmlExportOptions options;
    // The dump compares categories, links, photos and mailing, so each of these must be switched
    // on for the export or the second dump would lack them.
    options.Categories = options.Links = options.LinkedPhoto = options.MailMerge = true;
    writer.SetOptions(options);
    QStringList ids;
    // Ids 1 to 6 are the fixture's contacts and 7 is the one inserted above, which makes the 7
    // that the import must report.
    for (int id = 1; id <= 7; ++id) ids << QString::number(id);
    writer.CreateContactsDocument(ids);
    const QString file = work.filePath("book.xml");
    ASSERT_EQ(writer.SaveToFile(file), 0);
    // The dump is taken here, before the global pointers and the files folder are turned to the
    // target.
    const QStringList before = Dump(*gdm, oldFiles);

    TTempDatabase fresh;
    TGDm target;
    target.SetDatabase(fresh.Path());
    target.OpenConnection();
    target.LoadCachedLists();
    // The global database is switched for the time of the import and given back below, before
    // target is disconnected and before the fixture takes its own down.
    GDm = &target;
    settings.FilesFolder = newFiles;
    TXmlToContacts reader;
    reader.SetContactSink(&target.ContactSink());
    reader.LoadFromFile(file);
    EXPECT_EQ(reader.ImportContacts(), 7);
    EXPECT_TRUE(reader.ErrorText.isEmpty()) << reader.ErrorText.toStdString();
    const QStringList after = Dump(target, newFiles);
    StationSettings = nullptr;
    GDm = gdm.get();
    target.Disconnect();

    EXPECT_EQ(after.join("\n").toStdString(), before.join("\n").toStdString());
    // Equality alone would also hold if both dumps lacked the awkward cases. These checks show
    // that the first dump really had a photo, a quoted category path, a company's mailing address,
    // a contact with level 2 and a field without a name.
    EXPECT_TRUE(before.join("\n").contains("photo bytes"));
    EXPECT_TRUE(before.join("\n").contains("\"A/B Partners\"/"));
    EXPECT_TRUE(before.join("\n").contains("Ann Lee | Lee | Ann |  |  |  | 0 |  | Acme Ltd | 1")) << before.join("\n").toStdString();
    EXPECT_TRUE(before.join("\n").contains("Hidden Person | Person | Hidden |  |  |  | 0 |  |  | 2"));
    EXPECT_TRUE(before.join("\n").contains("Büro ():  = no label"));
}
