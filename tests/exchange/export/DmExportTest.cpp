// The export through an export template: CSV against golden files for a
// table of templates, the workbook read back from its sheet XML, and the
// cards' contents read in batches from the database.

#include "vcard/ComExportVCard.h"
#include "export/DmExport.h"
#include "export/ExportFiles.h"
#include "ExportTestSupport.h"
#include "TestDatabase.h"
#include "launch/ZipExtract.h"
#include "base/XmlDom.h"

#include <QTemporaryDir>

namespace {

QString Template(const QString& sections) {
    return u"<VelmoraExport><FullName/><GivenName/><MidName/><SurName/><Title/><Notes/>"_qs + sections +
           u"</VelmoraExport>"_qs;
}

class ExportDmTest : public FixtureBookTest {
protected:
    TExportDm Filled(const QString& templateText, const QStringList& ids) {
        TExportDm dm(1252);
        dm.SetExportLookups(&gdm->Exports());
        dm.SetTemplate(TXmlDocument::Parse(templateText));
        dm.FillTable(ids);
        return dm;
    }
    // A contact whose values need quotes, length and more than the code page.
    QString AddAwkwardContact() {
        const TContactId id = gdm->Writes().InsertPerson(u"Doe, \"JD\" Jane"_qs, u"Doe"_qs, u"Jane"_qs, QString(),
                                                         u"D"_qs, u"Łódź"_qs, u"Line one\r\nLine two"_qs);
        const TSectionId home = gdm->Writes().InsertSection(u"Home 1"_qs, QString(), 1, id);
        gdm->Writes().InsertField(u"Phone"_qs, QString(90, u'7'), 1, home, id);
        gdm->Writes().InsertField(u"Note"_qs, QString(79, u'x') + u"é"_qs, 2, home, id);
        const TSectionId work = gdm->Writes().InsertSection(u"Work, \"B\""_qs, QString(), 2, id);
        gdm->Writes().InsertField(u"Email"_qs, u"a,b"_qs, 1, work, id);
        return QString::number(id.Value);
    }
    QTemporaryDir out;
};

TEST_F(ExportDmTest, CsvFilesMatchTheGoldenFiles) {
    struct Case {
        const char* golden;
        QString sections;
        QStringList ids;
    };
    const QString awkward = AddAwkwardContact();
    const Case cases[] = {
        // No sections at all, and an empty Sections element: the six basic columns.
        {"basic-only.csv", QString(), {u"1"_qs, u"3"_qs}},
        {"basic-only.csv", u"<Sections/>"_qs, {u"1"_qs, u"3"_qs}},
        // A field twice (the second column takes the second value, and where
        // the contact has none its first), the section's notes, a
        // section the contacts lack with a blank in its name, and an id
        // without a contact.
        {"sections.csv",
         uR"(<Sections><Section Name="Home"><Fields><Field Name="Phone" Value=""/><Field Name="Email"/>
             <Field Name="Phone"/></Fields><Notes><![CDATA[]]></Notes></Section>
             <Section Name="Work"><Fields><Field Name="Email"/></Fields></Section>
             <Section Name="Work Place"><Fields><Field Name="Fax"/></Fields><Notes/></Section></Sections>)"_qs,
         {u"2"_qs, u"1"_qs, u"999"_qs}},
        // Quotes, commas and line breaks; values longer than the book's
        // columns once were, written whole; characters the code page lacks,
        // so the whole file is in UTF-8.
        {"quoting.csv",
         uR"(<Sections><Section Name="Home 1"><Fields><Field Name="Phone"/><Field Name="Note"/></Fields></Section>
             <Section Name='Work, "B"'><Fields><Field Name="Email"/></Fields></Section></Sections>)"_qs,
         {awkward}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const TExportDm dm = Filled(Template(c.sections), c.ids);
        const QString path = out.filePath(QString::fromLatin1(c.golden));
        dm.ExportToCsv(path);
        EXPECT_EQ(ReadBytes(path), Golden(u"csv/"_qs + QString::fromLatin1(c.golden)));
    }
}

// The nth column of a field takes its nth value, in field order, so that
// no value of a contact is lost; a column past the contact's values takes
// its first, so that a field named twice gives a contact of one value two
// equal columns (and none empty).
TEST_F(ExportDmTest, TheNthColumnOfAFieldTakesItsNthValueAndTheColumnsPastThemTheFirst) {
    const TExportDm dm = Filled(Template(uR"(<Sections><Section Name="Work"><Fields><Field Name="Email"/>
        <Field Name="Email"/><Field Name="Email"/></Fields></Section></Sections>)"_qs),
                                {u"1"_qs, u"2"_qs});
    ASSERT_EQ(dm.Rows().size(), 2);
    EXPECT_EQ(dm.Rows()[0].mid(6),
              (QStringList{u"j.smith@acme.example"_qs, u"jsmith@acme.example"_qs, u"j.smith@acme.example"_qs}));
    EXPECT_EQ(dm.Rows()[1].mid(6), (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(dm.ColumnNames().mid(6), (QStringList{u"WorkEmail0"_qs, u"WorkEmail1"_qs, u"WorkEmail2"_qs}));

    // A value that needs quotes, in a section of one field named twice: the
    // same quoted value in both columns of the file.
    const TContactId id = gdm->Writes().InsertPerson(u"Pat Doe"_qs, u"Doe"_qs, u"Pat"_qs, QString(), QString(),
                                                     QString(), QString());
    const TSectionId home = gdm->Writes().InsertSection(u"Home"_qs, QString(), 1, id);
    gdm->Writes().InsertField(u"Phone"_qs, u"1, 2"_qs, 1, home, id);
    const TExportDm twice = Filled(Template(uR"(<Sections><Section Name="Home"><Fields><Field Name="Phone"/>
        <Field Name="Phone"/></Fields></Section></Sections>)"_qs),
                                   {QString::number(id.Value)});
    EXPECT_EQ(twice.CsvText(), "FullName,GivenName,MidName,SurName,Title,Notes,HomePhone0,HomePhone1\r\n"
                               "Pat Doe,Pat,,Doe,,,\"1, 2\",\"1, 2\"\r\n");
}

TEST_F(ExportDmTest, TheWorkbookHasTheHeaderInRowOneAndTheFirstContactInRowTwo) {
    const TExportDm dm = Filled(
        Template(uR"(<Sections><Section Name="Home"><Fields><Field Name="Email"/></Fields></Section></Sections>)"_qs),
        {u"3"_qs, u"2"_qs});
    const QString path = out.filePath(u"contacts.xlsx"_qs);
    dm.ExportToExcel(path);
    const QString unpacked = out.filePath(u"unpacked"_qs);
    ExtractZip(path, unpacked, {});
    const TXmlDocument sheet = TXmlDocument::ParseFile(unpacked + u"/xl/worksheets/sheet1.xml"_qs);
    const TXmlNode data = sheet.DocumentElement().FirstChild(u"sheetData"_qs);
    ASSERT_TRUE(data);
    QList<QStringList> rows;
    for (const TXmlNode& row : data.Children(u"row"_qs)) {
        QStringList cells;
        for (const TXmlNode& cell : row.Children(u"c"_qs)) cells << cell.Attribute(u"r"_qs) + u'=' + cell.Text();
        rows << cells;
    }
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{u"A1=FullName"_qs, u"B1=GivenName"_qs, u"C1=MidName"_qs, u"D1=SurName"_qs,
                                    u"E1=Title"_qs, u"F1=Notes"_qs, u"G1=HomeEmail0"_qs}));
    // Unicode as it is, without the code page's loss.
    EXPECT_EQ(rows[1], (QStringList{u"A2=Zoë Brown"_qs, u"B2=Zoë"_qs, u"D2=Brown"_qs}));
    EXPECT_EQ(rows[2], (QStringList{u"A3=Ann Lee"_qs, u"B3=Ann"_qs, u"D3=Lee"_qs, u"G3=ann@example.org"_qs}));
}

TEST_F(ExportDmTest, AFolderThatCannotBeWrittenLeavesNoFile) {
    const TExportDm dm = Filled(Template(QString()), {u"1"_qs});
    QFile blocker(out.filePath(u"not-a-folder"_qs));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const QString& path : {out.filePath(u"missing/contacts.csv"_qs), out.filePath(u"not-a-folder/x.csv"_qs)}) {
        EXPECT_THROW(dm.ExportToCsv(path), EFCreateError) << path.toStdString();
        EXPECT_THROW(dm.ExportToExcel(path + u".xlsx"_qs), EFCreateError) << path.toStdString();
    }
    EXPECT_EQ(FolderEntries(out.path()), QStringList{u"not-a-folder"_qs});
}

TEST_F(ExportDmTest, AnotherRootAndAnIdThatIsNoNumberAreRefused) {
    TExportDm dm(1252);
    dm.SetExportLookups(&gdm->Exports());
    try {
        dm.SetTemplate(TXmlDocument::Parse(u"<VelmoraCustomPrint/>"_qs));
        FAIL();
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(), u"This XML file is invalid as an export template."_qs);
    }
    dm.SetTemplate(TXmlDocument::Parse(Template(QString())));
    EXPECT_THROW(dm.FillTable({u"1"_qs, u"1; drop table People"_qs}), EAppError);
    EXPECT_TRUE(dm.Rows().isEmpty());
}

TEST_F(ExportDmTest, CardsAreReadFromTheBookInOrder) {
    for (const char* field : {"'Street', 'street'", "'City', 'city'", "'Zip', 'zip'"})
        gdm->ExecScript(u"update or insert into PredefinedFields (FieldName, FieldType, FieldAction) values (%1, 'map') "
                     "matching (FieldName)"_qs.arg(QString::fromLatin1(field)));
    const TVCardMap map = TVCardMap::FromDocument(TXmlDocument::Parse(uR"(<VelmoraVCard><lines>
        <line type="sf" s="Work" f="Email" vch="EMAIL;WORK"/>
        <line type="a" a="map" s="Home" vch="ADR;HOME"/></lines></VelmoraVCard>)"_qs));
    TExportVCard writer(1252, FixedClock(2024, 1, 31, 17, 45, 2));
    writer.SetMap(map);
    QStringList read;
    QByteArray cards;
    ReadVCardContacts(gdm->Exports(), map, {u"1"_qs, u"999"_qs, u"2"_qs}, 0, [&](const TVCardContact& c) {
        read << QString::number(c.Id) + (c.Found ? QString() : u"?"_qs);
        cards += writer.WriteCard(c);
    });
    EXPECT_EQ(read, (QStringList{u"1"_qs, u"999?"_qs, u"2"_qs}));
    EXPECT_EQ(cards, QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;John;;Dr.\r\nFN:John Smith\r\n"
                                "NOTE;ENCODING=QUOTED-PRINTABLE:Met at the fair.=0D=0ASecond line.\r\n"
                                "EMAIL;WORK:j.smith@acme.example\r\nEMAIL;WORK:jsmith@acme.example\r\nADR;HOME:;;1 Main Street;Springfield;;12345;\r\n"
                                "REV:20240131T174502Z\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann;;\r\nFN:Ann Lee\r\n"
                                "REV:20240131T174502Z\r\nEND:VCARD\r\n"));
    // As reading each contact by LocateContactById left it.
    EXPECT_EQ(gdm->Cursor().CursorIds(), QStringList{u"2"_qs});
}

} // namespace
