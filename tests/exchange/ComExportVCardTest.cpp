/*
 * Runs the vCard writer on contacts built in memory and compares what comes out with golden files,
 * single expected lines or what the vCard parser reads back. An XML map, parsed into a TVCardMap
 * and set on the writer, ties sections and fields to vCard line heads. Cards are taken either as
 * bytes from WriteCard or from disk, where BeginFile, AddContact and SaveFile go in that order,
 * while SaveContact and SaveContactInFolder write one contact in a single call. The disk tests
 * work in temporary folders of their own and also check which entries are left behind.
 */
#include "ComExportVCard.h"

#include "ExportFiles.h"
#include "ExportTestSupport.h"
#include "VCardParser.h"
#include "base/XmlDom.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Only these section and field pairs have a line; the Work phone that JaneWithPhoneAndStreet
// carries has none.
const QString kMap = uR"(<VelmoraVCard>
  <lines>
    <line type="sf" s="Home" f="Phone" vch="TEL;HOME"/>
    <line type="a" a="map" s="Home" vch="ADR;HOME"/>
    <line type="sf" s="Work" f="Email" vch="EMAIL;INTERNET"/>
  </lines>
</VelmoraVCard>)"_qs;

// Throws EAppError when the root or its lines element is not the expected one;
// TheMapIsReadAsItStands relies on that.
TVCardMap Map(const QString& text) { return TVCardMap::FromDocument(TXmlDocument::Parse(text)); }

// The golden cards carry a REV line, so the clock must stand still: this moment is written as
// REV:20240131T174502Z. A change here means new golden files.
TExportVCard Writer(quint32 codePage = 1252) {
    TExportVCard writer(codePage, FixedClock(2024, 1, 31, 17, 45, 2));
    writer.SetMap(Map(kMap));
    return writer;
}

TVCardContact Person(const QString& given, const QString& surname, const QString& fullName) {
    TVCardContact c;
    c.Id = 7;
    c.GivenName = given;
    c.Surname = surname;
    c.FullName = fullName;
    return c;
}

TVCardContact JohnPaulSmith() {
    TVCardContact c = Person(u"John"_qs, u"Smith"_qs, u"John Paul Smith"_qs);
    c.MidName = u"Paul"_qs;
    c.Title = u"Dr."_qs;
    return c;
}

TVCardContact JaneWithPhoneAndStreet() {
    TVCardContact c = Person(u"Jane"_qs, u"Doe"_qs, u"Jane Doe"_qs);
    // The Work phone stands first on purpose: a lookup by field name alone would pick 555 0000,
    // while the mapped Home phone must give 555 1234.
    c.Fields = {{u"Work"_qs, u"Phone"_qs, u"555 0000"_qs},
                {u"Home"_qs, u"Phone"_qs, u"555 1234"_qs},
                {u"Home"_qs, u"Phone"_qs, u"555 9999"_qs}};   // the first one is written
    TAddressParts home;
    home.Street = u"Main St 1"_qs;
    home.City = u"Springfield"_qs;
    c.Addresses = {{u"Home"_qs, home}};
    return c;
}

// The cards of the edge cases, against golden files written by hand.
TEST(ExportVCardTest, CardsAreWrittenByteForByte) {
    struct Case {
        const char* golden;
        std::function<TVCardContact()> contact;
        // Cases that name no map get kMap; the minimal card uses a map without lines, so only what
        // the writer takes from the contact itself is left.
        QString map = kMap;
    } cases[] = {
        {"minimal.vcf", JohnPaulSmith, u"<VelmoraVCard><lines/></VelmoraVCard>"_qs},
        {"phone-and-street.vcf", JaneWithPhoneAndStreet},
        {"one-line-address.vcf",
         [] {
             TVCardContact c = Person(u"Jane"_qs, u"Doe"_qs, u"Jane Doe"_qs);
             c.Fields = {{u"Home"_qs, u"Phone"_qs, QString()}, {u"Work"_qs, u"Email"_qs, u"jane@example.org"_qs}};
             TAddressParts home;
             home.Address = u"1 Main St, Springfield"_qs;
             home.Street = u"ignored when the one-line address is there"_qs;
             c.Addresses = {{u"Home"_qs, home}};
             return c;
         }},
        {"two-line-notes.vcf",
         [] {
             TVCardContact c = Person(u"Jane"_qs, u"Doe"_qs, u"Jane Doe"_qs);
             // Written raw, the second line of these notes would look like the end of the card to
             // a reader.
             c.Notes = u"Met at the fair\r\nEND:VCARD"_qs;
             c.Addresses = {{u"Home"_qs, TAddressParts()}};   // all parts empty: no line
             return c;
         }},
        {"semicolons.vcf",
         [] {
             // A semicolon separates the components of N and ADR, so one inside a surname or a
             // flat number must not shift the parts after it.
             TVCardContact c = Person(u"Ann"_qs, u"Smith;Jones"_qs, u"Ann Smith;Jones"_qs);
             TAddressParts home;
             home.ExtendedAddress = u"Flat 2; back"_qs;
             home.Street = u"Main St 1"_qs;
             home.City = u"Springfield"_qs;
             c.Addresses = {{u"Home"_qs, home}};
             return c;
         }},
        {"code-page.vcf",
         [] {
             // Ł is not in windows-1252 but ü is, so here the N value leaves the code page while
             // the full name fits it.
             TVCardContact c = Person(u"Łukasz"_qs, u"Müller"_qs, u"Jürgen Müller"_qs);
             c.Notes = u"Grüße = greetings"_qs;
             c.Fields = {{u"Home"_qs, u"Phone"_qs, u"☎ 555 1234"_qs}};
             return c;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        TExportVCard writer = Writer();
        // Replaces the kMap that Writer() has already set.
        writer.SetMap(Map(c.map));
        EXPECT_EQ(writer.WriteCard(c.contact()), Golden(u"vcard/"_qs + QLatin1String(c.golden)));
    }
}

// What the writer escapes reads back as it was: a notes line "END:VCARD" does
// not end the card, and a value outside the code page keeps its characters.
TEST(ExportVCardTest, CardsReadBackWhole) {
    TVCardContact c = Person(u"Łukasz"_qs, u"Müller;Ost"_qs, u"Łukasz Müller"_qs);
    // A lone \n and a lone \r are both written as a full CRLF, which is why the text read back
    // differs from this one in its line ends.
    c.Notes = u"one\nEND:VCARD\rthree"_qs;
    TExportVCard writer = Writer();
    const TVCardFile file = TVCardParser::ParseCards(writer.WriteCard(c));
    ASSERT_EQ(file.Cards.size(), 1);
    const TVCard& card = file.Cards.first();
    // Stops the test here if a line is absent, because the checks below dereference what Find
    // returns.
    ASSERT_TRUE(card.Find("NOTE") && card.Find("N") && card.Find("FN") && card.Find("REV"));
    EXPECT_EQ(card.Find("NOTE")->Text(), "one\r\nEND:VCARD\r\nthree");
    // One character outside the code page moves the whole line to UTF-8, so the ü of Müller reads
    // back as C3 BC and not as the single byte FC.
    EXPECT_EQ(card.Find("N")->Charset, "UTF-8");
    EXPECT_EQ(card.Find("N")->Components(), QByteArrayList({"M\xC3\xBCller;Ost", "\xC5\x81ukasz", "", ""}));
    EXPECT_EQ(QString::fromUtf8(card.Find("FN")->Text()), c.FullName);
}

TEST(ExportVCardTest, ValuesWithLineBreaksAreQuotedPrintable) {
    struct Case {
        QString notes;
        // A line break in the value, whatever its form, switches the line to quoted-printable and
        // becomes =0D=0A. Then = becomes =3D, and a blank or tab is escaped only at the very end:
        // "a\r\nb " gives a=0D=0Ab=20, while the blank before the break in "tab\there \r" stays.
        // Without a break, = and a trailing blank go out as they are.
        QByteArray line;
    } cases[] = {
        {u"a\r\nb "_qs, "NOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab=20"},
        {u"x=y\nz"_qs, "NOTE;ENCODING=QUOTED-PRINTABLE:x=3Dy=0D=0Az"},
        {u"tab\there \r"_qs, "NOTE;ENCODING=QUOTED-PRINTABLE:tab\there =0D=0A"},
        {u"\u00fc\n\u00fc\t"_qs, "NOTE;ENCODING=QUOTED-PRINTABLE:=FC=0D=0A=FC=09"},
        {u"\u0141\n"_qs, "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C5=81=0D=0A"},
        {u"no break, = and blank "_qs, "NOTE:no break, = and blank "},
    };
    for (const Case& c : cases) {
        TVCardContact contact = JohnPaulSmith();
        contact.Notes = c.notes;
        TExportVCard writer = Writer();
        // The line ends on both sides make this a match of the whole line, so an extra parameter
        // or a folded value fails too.
        EXPECT_TRUE(writer.WriteCard(contact).contains("\r\n" + c.line + "\r\n")) << writer.CurrentCard().toStdString();
    }
}

TEST(ExportVCardTest, RevIsTheClockInUtc) {
    // 01:02:03 on 1 July, five hours ahead of UTC, is 20:02:03 on 30 June, so the date has to
    // change along with the hour.
    TExportVCard fixed(1252, [] { return QDateTime(QDate(2024, 7, 1), QTime(1, 2, 3), QTimeZone(3600 * 5)); });
    EXPECT_TRUE(fixed.WriteCard(JohnPaulSmith()).contains("\r\nREV:20240630T200203Z\r\n"));
    // The system clock by default.
    TExportVCard writer(1252);
    const QString card = QString::fromLatin1(writer.WriteCard(JohnPaulSmith()));
    // The anchor at the end also fixes REV as the last line before END:VCARD.
    const QRegularExpressionMatch rev = QRegularExpression(u"\r\nREV:(\\d{8}T\\d{6})Z\r\nEND:VCARD\r\n$"_qs).match(card);
    ASSERT_TRUE(rev.hasMatch()) << card.toStdString();
    const QDateTime stamp = QDateTime::fromString(rev.captured(1), u"yyyyMMdd'T'HHmmss"_qs);
    // fromString yields a local time, so date and time are put into UTC again before comparing;
    // otherwise the machine's offset would count as a difference. A minute is allowed for a slow
    // run.
    EXPECT_LE(qAbs(QDateTime(stamp.date(), stamp.time(), QTimeZone::utc()).secsTo(QDateTime::currentDateTimeUtc())), 60);
}

TEST(ExportVCardTest, TheMapIsReadAsItStands) {
    // The element names a to g play no part. Of the seven, c is dropped for its a="other" and d
    // for its unknown type; e stays although it has no field or head, and f stays although it
    // repeats Home/Phone.
    const TVCardMap map = Map(uR"(<VelmoraVCard><lines>
        <a type="sf" s="Home" f="Phone" vch="TEL;HOME"/>
        <b type="a" a="map" s="Home" vch="ADR;HOME"/>
        <c type="a" a="other" s="Work" vch="ADR;WORK"/>
        <d type="x" s="Work" f="Phone" vch="TEL;WORK"/>
        <e type="sf" s="Work"/>
        <f type="sf" s="Home" f="Phone" vch="TEL;VOICE"/>
        <g type="a" a="map" s="Home" vch="LABEL"/>
      </lines></VelmoraVCard>)"_qs);
    using K = TVCardMapLine::TKind;
    ASSERT_EQ(map.Lines.size(), 5);
    const auto line = [&](int i) {
        const TVCardMapLine& l = map.Lines[i];
        return QStringList{l.Kind == K::Address ? u"a"_qs : u"sf"_qs, l.Section, l.Field, l.Head}.join(u'|');
    };
    EXPECT_EQ(line(0), u"sf|Home|Phone|TEL;HOME"_qs);
    EXPECT_EQ(line(1), u"a|Home||ADR;HOME"_qs);
    EXPECT_EQ(line(2), u"sf|Work||"_qs);
    EXPECT_EQ(line(3), u"sf|Home|Phone|TEL;VOICE"_qs);
    EXPECT_EQ(map.SectionFields().size(), 2);
    // Two address lines name Home, yet the section is listed once.
    EXPECT_EQ(map.AddressSections(), QStringList({u"Home"_qs}));

    struct Case {
        QString text;
        // Element names are matched by case, both for the root and for lines, and each has its own
        // message.
        QString message;
    } refused[] = {
        {u"<VelmoraExport><lines/></VelmoraExport>"_qs, u"This XML file is invalid for importing contacts."_qs},
        {u"<velmoravcard><lines/></velmoravcard>"_qs, u"This XML file is invalid for importing contacts."_qs},
        {u"<VelmoraVCard><Lines/></VelmoraVCard>"_qs, u"The vCard export map has no element lines."_qs},
    };
    for (const Case& c : refused) {
        try {
            Map(c.text);
            // Reached only when the map was accepted, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.text.toStdString();
        } catch (const EAppError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(ExportVCardTest, LoadsTheMapFromItsFile) {
    QTemporaryDir dir;
    WriteBytes(dir.filePath(u"ExportVCard.xml"_qs), Golden(u"vcard/ExportVCard.xml"_qs));
    TExportVCard writer(1252);
    writer.LoadMap(dir.filePath(u"ExportVCard.xml"_qs));
    EXPECT_FALSE(writer.Map().Lines.isEmpty());
    EXPECT_THROW(writer.LoadMap(dir.filePath(u"missing.xml"_qs)), EXmlError);
    // Unclosed elements: a file that is not well-formed raises the same error type as one that is
    // missing.
    WriteBytes(dir.filePath(u"broken.xml"_qs), "<VelmoraVCard><lines>");
    EXPECT_THROW(writer.LoadMap(dir.filePath(u"broken.xml"_qs)), EXmlError);
}

TEST(ExportVCardTest, SeveralContactsGoIntoOneFileInTheirOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"all.vcf"_qs);
    TExportVCard writer = Writer();
    writer.BeginFile(path);
    writer.AddContact(JohnPaulSmith());
    writer.AddContact(TVCardContact::NotFound(99));   // adds nothing
    writer.AddContact(JaneWithPhoneAndStreet());
    // Until SaveFile the cards are only collected; AddContact leaves the disk alone.
    EXPECT_FALSE(QFileInfo::exists(path));
    writer.SaveFile();
    EXPECT_EQ(ReadBytes(path), Golden(u"vcard/two-cards.vcf"_qs));
    // A new file starts empty.
    writer.BeginFile(path);
    // Cards left over from the first round would show up here, as the same path must now hold one
    // card instead of two.
    writer.AddContact(JohnPaulSmith());
    writer.SaveFile();
    EXPECT_EQ(ReadBytes(path), Golden(u"vcard/minimal.vcf"_qs));
}

TEST(ExportVCardTest, OneFilePerContactKeepsEveryCard) {
    QTemporaryDir dir;
    TExportVCard writer = Writer();
    TVCardContact second = JaneWithPhoneAndStreet();
    second.FullName = u"John Paul Smith"_qs;
    TVCardContact slash = JohnPaulSmith();
    slash.FullName = u"AC/DC"_qs;
    // Takes the name that AC/DC gets once its slash is replaced, so that the writer has to move on
    // to a numbered one.
    WriteBytes(dir.filePath(u"AC_DC.vcf"_qs), "not a card");

    QStringList written;
    for (const TVCardContact& c : {JohnPaulSmith(), second, slash})
        written.append(QFileInfo(writer.SaveContactInFolder(dir.path(), c)).fileName());
    // The second contact has the same full name and gets " (2)"; AC/DC becomes AC_DC, which is
    // taken, and so ends as AC_DC (2). Only the file name changes: the FN line below keeps the
    // slash.
    EXPECT_EQ(written, QStringList({u"John Paul Smith.vcf"_qs, u"John Paul Smith (2).vcf"_qs, u"AC_DC (2).vcf"_qs}));
    EXPECT_EQ(ReadBytes(dir.filePath(u"John Paul Smith.vcf"_qs)), Golden(u"vcard/minimal.vcf"_qs));
    EXPECT_TRUE(ReadBytes(dir.filePath(u"John Paul Smith (2).vcf"_qs)).contains("\r\nTEL;HOME:555 1234\r\n"));
    EXPECT_TRUE(ReadBytes(dir.filePath(u"AC_DC (2).vcf"_qs)).contains("\r\nFN:AC/DC\r\n"));
    EXPECT_EQ(ReadBytes(dir.filePath(u"AC_DC.vcf"_qs)), "not a card");
    // Three cards and the file that was there before; a fifth entry would be a left-over.
    EXPECT_EQ(FolderEntries(dir.path()).size(), 4);
}

TEST(ExportVCardTest, AContactThatIsNotFoundWritesNoFile) {
    QTemporaryDir dir;
    TExportVCard writer = Writer();
    // WriteCard answers a contact that is not found with empty bytes, whereas the two saving
    // methods throw.
    EXPECT_TRUE(writer.WriteCard(TVCardContact::NotFound(5)).isEmpty());
    try {
        writer.SaveContact(dir.filePath(u"x.vcf"_qs), TVCardContact::NotFound(5));
        ADD_FAILURE() << "no error";
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(), u"There is no contact with the id 5."_qs);
    }
    EXPECT_THROW(writer.SaveContactInFolder(dir.path(), TVCardContact::NotFound(5)), EAppError);
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}

// The file the user chose is replaced; a target that cannot be written
// leaves neither it nor a temporary file.
TEST(ExportVCardTest, SavesIntoTheChosenFileOrFailsCleanly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"chosen.vcf"_qs);
    WriteBytes(path, "old");
    TExportVCard writer = Writer();
    // Unlike SaveContactInFolder, which picks a free name, this overwrites the given path.
    writer.SaveContact(path, JohnPaulSmith());
    EXPECT_EQ(ReadBytes(path), Golden(u"vcard/minimal.vcf"_qs));

    EXPECT_THROW(writer.SaveContact(dir.filePath(u"missing/x.vcf"_qs), JohnPaulSmith()), EFCreateError);
    EXPECT_THROW(writer.SaveContactInFolder(dir.filePath(u"missing"_qs), JohnPaulSmith()), EFCreateError);
    // BeginFile and AddContact must accept a path in a folder that does not exist; the error comes
    // only from SaveFile.
    writer.BeginFile(dir.filePath(u"missing/all.vcf"_qs));
    writer.AddContact(JohnPaulSmith());
    EXPECT_THROW(writer.SaveFile(), EFCreateError);
    // Also shows that no attempt created the absent folder.
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({u"chosen.vcf"_qs}));
}

// Every line of the card in the code page the preferences name.
TEST(ExportVCardTest, LinesGoOutInTheCodePage) {
    struct Case {
        quint32 codePage;
        QString fullName;
        // A character the page lacks turns the line to UTF-8 in quoted-printable, as ü does under
        // 1251, even without a line break. Under 65001 the UTF-8 bytes go out raw and without a
        // CHARSET parameter. In new rows, a hex escape followed by a letter from a to f or a digit
        // would swallow it.
        QByteArray line;
    } cases[] = {
        {1252, u"Jürgen"_qs, "FN:J\xFCrgen"},
        {0, u"Jürgen"_qs, "FN:J\xFCrgen"},         // no page: windows-1252
        {99999, u"Jürgen"_qs, "FN:J\xFCrgen"},     // a page the system has no conversion for
        {1251, u"Юрий"_qs, "FN:\xDE\xF0\xE8\xE9"},
        {65001, u"Юрий"_qs, "FN:\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9"},
        {1251, u"Jürgen"_qs, "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen"},
        {28605, u"5 €"_qs, "FN:5 \xA4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        TExportVCard writer(c.codePage, FixedClock(2024, 1, 31));
        TVCardContact contact = JohnPaulSmith();
        contact.FullName = c.fullName;
        EXPECT_TRUE(writer.WriteCard(contact).contains("\r\n" + c.line + "\r\n")) << writer.CurrentCard().toStdString();
    }
}

}  // namespace
