/*
 * Converts Windows .contact files through an XSL sheet with TVistaToContacts and checks the
 * Contacts XML, the error text and finally the stored contacts. ConvertFiles returns how many
 * files gave a contact; a file that fails adds its name, the exception class and the message to
 * ErrorText, and the run goes on with the next one. The second test swaps the shipped sheet for
 * ones that fail, are missing or give no usable name. The last test goes through
 * ImportContactFiles into a test database and needs the global StationSettings for the folder that
 * receives the photo.
 */
#include "outlook/ComImportContactFile.h"

#include "ImportTestSupport.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString kContacts = kImportData + "contact/";

TEST(ContactFileImport, ThreeFilesTheSecondNotXml) {
    TVistaToContacts importer(kShippedTemplates + "/ImportVista.xsl");
    const QStringList files{kContacts + "ann-lee.contact", kContacts + "broken.contact",
                            kContacts + "acme-only-company.contact"};
    EXPECT_EQ(importer.ConvertFiles(files), 2);
    const QList<TXmlNode> contacts = ContactElements(importer);
    ASSERT_EQ(contacts.size(), 2);
    EXPECT_TRUE(importer.ErrorText.startsWith("broken.contact:EXmlError~")) << importer.ErrorText.toStdString();
    // Each failure ends in "; ", so one separator means that one file failed.
    EXPECT_EQ(importer.ErrorText.count("; "), 1);
    EXPECT_EQ(HeadOf(contacts[0]), "Ann Lee|0|Ann|Lee|Marie|Dr.");
    EXPECT_EQ(NotesOfContact(contacts[0]), "Likes tea, not coffee.\nSecond line <b>");
    const QStringList fields = FieldsOfContact(contacts[0]);
    // The pattern leaves the file's other fields out of the comparison. The filter keeps the order
    // of the fields, so the order is checked along with the values.
    EXPECT_EQ(fields.filter(QRegularExpression("^(Personal/(Mobile|Email|Birthday|Nickname)|Home|Work|Office|Dates)")),
              (QStringList{"Personal/Mobile=+44 7700 900123", "Personal/Email=ann@example.org",
                           "Personal/Email=ann.lee@work.example", "Personal/Birthday=1975-06-30",
                           "Personal/Nickname=Annie", "Home/Phone=+44 20 7946 0002", "Home/Street=12 High Street",
                           "Home/City=London", "Home/Postcode=SW1A 1AA", "Home/Country=United Kingdom",
                           "Work/Company=Lee & Partners", "Work/Department=Tax", "Work/Job title=Partner",
                           "Work/Office=4.12", "Work/Phone=+44 20 7946 0001", "Work/Fax=+44 20 7946 0003",
                           "Office/Street=1 Canada Square", "Office/City=London", "Office/Region=Greater London",
                           "Office/Postcode=E14 5AB", "Dates/Anniversary=2001-09-08"}));
    EXPECT_EQ(HeadOf(contacts[1]), "Acme Supplies|1||||");
    // The company's name stands in the head alone and is not repeated as a Work/Company field.
    EXPECT_EQ(FieldsOfContact(contacts[1]), QStringList{"Work/Phone=+1 555 0199"});

    // A second run starts afresh; an empty list gives an empty Contacts.
    EXPECT_EQ(importer.ConvertFiles({kContacts + "acme-only-company.contact"}), 1);
    // The text is cleared at the start of a run; otherwise the error of broken.contact would still
    // be here.
    EXPECT_EQ(importer.ErrorText, "");
    EXPECT_EQ(importer.ConvertFiles({}), 0);
    // Callers can walk ContactsNode after a run without files, since the element is there and
    // merely has no children.
    EXPECT_FALSE(importer.ContactsNode.IsNull());
    EXPECT_TRUE(ContactElements(importer).isEmpty());
}

TEST(ContactFileImport, StyleSheetsThatFailOrTryToWrite) {
    QTemporaryDir dir;
    // The sheet lies in a folder of its own; what it would write would land beside it or in the current folder.
    ASSERT_TRUE(QFile::copy(kContacts + "writes-a-file.xsl", dir.filePath("evil.xsl")));
    // The current folder belongs to the whole process, so it is put back right after the
    // conversion, before any check and before the temporary folder is removed.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    TVistaToContacts evil(dir.filePath("evil.xsl"));
    EXPECT_EQ(evil.ConvertFiles({kContacts + "ann-lee.contact"}), 0);
    QDir::setCurrent(cwd);
    EXPECT_TRUE(evil.ErrorText.startsWith("ann-lee.contact:EXslError~")) << evil.ErrorText.toStdString();
    // A file written beside the sheet or into the current folder would show up in this list, since
    // both are the same folder here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"evil.xsl"});

    // A missing sheet fails every file alike; a sheet whose result is no named Contact is refused.
    TVistaToContacts missing(dir.filePath("none.xsl"));
    EXPECT_EQ(missing.ConvertFiles({kContacts + "ann-lee.contact", kContacts + "acme-only-company.contact"}), 0);
    EXPECT_EQ(missing.ErrorText.count("EXslError~"), 2);
    QFile nameless(dir.filePath("nameless.xsl"));
    ASSERT_TRUE(nameless.open(QIODevice::WriteOnly));
    // The sheet runs without error and gives a Contact, but its name is a single blank, which
    // counts as no name.
    nameless.write("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                   "<xsl:template match='/'><Contact Name=' ' IsCompany='0'/></xsl:template></xsl:stylesheet>");
    // Closing flushes the text to disk, where the importer reads it by its path.
    nameless.close();
    TVistaToContacts noName(dir.filePath("nameless.xsl"));
    EXPECT_EQ(noName.ConvertFiles({kContacts + "ann-lee.contact"}), 0);
    EXPECT_EQ(noName.ErrorText, "ann-lee.contact:EAppError~No name in the file; ");
}

TEST_F(DatabaseTest, ContactFilesReachTheBookWithTheirPhoto) {
    QTemporaryDir files;
    TStationSettings settings;
    settings.FilesFolder = files.path();
    // The global points at a local object, so it is set before the import, which copies the photo
    // into FilesFolder, and reset to null before the object goes out of scope.
    StationSettings = &settings;
    const TFileImportResult result = ImportContactFiles(
        {kContacts + "ann-lee.contact", kContacts + "broken.contact", kContacts + "acme-only-company.contact"},
        BookContext(gdm.get()));
    StationSettings = nullptr;
    EXPECT_EQ(result.FilesRead, 2);
    ASSERT_EQ(result.Outcome.AddedIds.size(), 2);
    EXPECT_EQ(result.Outcome.CompanyIds.size(), 1);
    QString photo;
    // Ids come in the order of the files, so the first belongs to ann-lee; the other contact has a
    // phone number and nothing else.
    for (const TSectionRecord& s : gdm->Lookups().LoadContactSections(TContactId(result.Outcome.AddedIds[0])))
        for (const TFieldRecord& f : s.Fields)
            if (f.Name == "Photo") photo = f.Value;
    ASSERT_FALSE(photo.isEmpty());
    // The field holds a file name relative to FilesFolder, and the file there has to match the
    // picture byte for byte.
    EXPECT_EQ(ReadTestFile(files.filePath(photo)), ReadTestFile(TestDataPath("photo.png")));
}

}  // namespace
