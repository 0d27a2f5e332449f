#include "vcard/ComExportVCard.h"

#include "vcard/ComImportVCard.h"

#include "export/ExportFiles.h"
#include "ExportTestSupport.h"
#include "ImportTestSupport.h"
#include "vcard/VCardParser.h"
#include "base/XmlDom.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString kMap = uR"(<VelmoraVCard>
  <lines>
    <line type="sf" s="Home" f="Phone" vch="TEL;HOME"/>
    <line type="a" a="map" s="Home" vch="ADR;HOME"/>
    <line type="sf" s="Work" f="Email" vch="EMAIL;INTERNET"/>
  </lines>
</VelmoraVCard>)"_qs;

TVCardMap Map(const QString& text) { return TVCardMap::FromDocument(TXmlDocument::Parse(text)); }

// Our card through our import and the shipped template: the contact it gives.
TXmlNode ReadBack(TVcardToContacts& importer, const QByteArray& card) {
    importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + u"/ImportVCard.xml"_qs)));
    importer.ImportBytes(card, u"c.vcf"_qs);
    return importer.ContactsNode.FirstChild(u"Contact"_qs);
}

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
    c.Fields = {{u"Work"_qs, u"Phone"_qs, u"555 0000"_qs},
                {u"Home"_qs, u"Phone"_qs, u"555 1234"_qs},
                {u"Home"_qs, u"Phone"_qs, u"555 9999"_qs}};   // every one is written, in order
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
             c.Notes = u"Met at the fair\r\nEND:VCARD"_qs;
             c.Addresses = {{u"Home"_qs, TAddressParts()}};   // all parts empty: no line
             return c;
         }},
        {"semicolons.vcf",
         [] {
             TVCardContact c = Person(u"Ann"_qs, u"Smith;Jones"_qs, u"Ann Smith;Jones"_qs);
             TAddressParts home;
             home.ExtendedAddress = u"Flat 2; back"_qs;
             home.Street = u"Main St 1"_qs;
             home.City = u"Springfield"_qs;
             c.Addresses = {{u"Home"_qs, home}};
             return c;
         }},
        {"utf8-values.vcf",
         [] {
             TVCardContact c = Person(u"Łukasz"_qs, u"Müller"_qs, u"Jürgen Müller"_qs);
             c.Notes = u"Grüße = greetings"_qs;
             c.Fields = {{u"Home"_qs, u"Phone"_qs, u"☎ 555 1234"_qs}};
             return c;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        TExportVCard writer = Writer();
        writer.SetMap(Map(c.map));
        EXPECT_EQ(writer.WriteCard(c.contact()), Golden(u"vcard/"_qs + QLatin1String(c.golden)));
    }
}

// What the writer escapes reads back as it was: a notes line "END:VCARD" does
// not end the card, and a value outside the code page keeps its characters.
TEST(ExportVCardTest, CardsReadBackWhole) {
    TVCardContact c = Person(u"Łukasz"_qs, u"Müller;Ost"_qs, u"Łukasz Müller"_qs);
    c.Notes = u"one\nEND:VCARD\rthree"_qs;
    TExportVCard writer = Writer();
    const TVCardFile file = TVCardParser::ParseCards(writer.WriteCard(c));
    ASSERT_EQ(file.Cards.size(), 1);
    const TVCard& card = file.Cards.first();
    ASSERT_TRUE(card.Find("NOTE") && card.Find("N") && card.Find("FN") && card.Find("REV"));
    EXPECT_EQ(card.Find("NOTE")->Text(), "one\r\nEND:VCARD\r\nthree");
    EXPECT_EQ(card.Find("N")->Charset, "UTF-8");
    EXPECT_EQ(card.Find("N")->Components(), QByteArrayList({"M\xC3\xBCller;Ost", "\xC5\x81ukasz", "", ""}));
    EXPECT_EQ(QString::fromUtf8(card.Find("FN")->Text()), c.FullName);
}

TEST(ExportVCardTest, ValuesWithLineBreaksAreQuotedPrintable) {
    struct Case {
        QString notes;
        QByteArray line;
    } cases[] = {
        {u"a\r\nb "_qs, "NOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab=20"},
        {u"x=y\nz"_qs, "NOTE;ENCODING=QUOTED-PRINTABLE:x=3Dy=0D=0Az"},
        {u"tab\there \r"_qs, "NOTE;ENCODING=QUOTED-PRINTABLE:tab\there =0D=0A"},
        {u"\u00fc\n\u00fc\t"_qs, "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=BC=0D=0A=C3=BC=09"},
        {u"\u0141\n"_qs, "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C5=81=0D=0A"},
        {u"no break, = and blank "_qs, "NOTE:no break\\, = and blank "},
    };
    for (const Case& c : cases) {
        TVCardContact contact = JohnPaulSmith();
        contact.Notes = c.notes;
        TExportVCard writer = Writer();
        EXPECT_TRUE(writer.WriteCard(contact).contains("\r\n" + c.line + "\r\n")) << writer.CurrentCard().toStdString();
    }
}

TEST(ExportVCardTest, RevIsTheClockInUtc) {
    TExportVCard fixed(1252, [] { return QDateTime(QDate(2024, 7, 1), QTime(1, 2, 3), QTimeZone(3600 * 5)); });
    EXPECT_TRUE(fixed.WriteCard(JohnPaulSmith()).contains("\r\nREV:20240630T200203Z\r\n"));
    // The system clock by default.
    TExportVCard writer(1252);
    const QString card = QString::fromLatin1(writer.WriteCard(JohnPaulSmith()));
    const QRegularExpressionMatch rev = QRegularExpression(u"\r\nREV:(\\d{8}T\\d{6})Z\r\nEND:VCARD\r\n$"_qs).match(card);
    ASSERT_TRUE(rev.hasMatch()) << card.toStdString();
    const QDateTime stamp = QDateTime::fromString(rev.captured(1), u"yyyyMMdd'T'HHmmss"_qs);
    EXPECT_LE(qAbs(QDateTime(stamp.date(), stamp.time(), QTimeZone::utc()).secsTo(QDateTime::currentDateTimeUtc())), 60);
    // The stamp follows the clock into its next second, though the clock is
    // not read for every card.
    TExportVCard local(1252, [] { return QDateTime::currentDateTime(); });
    const auto revOf = [&] {
        const QByteArray card = local.WriteCard(JohnPaulSmith());
        return card.mid(card.indexOf("\r\nREV:") + 2, 20);
    };
    const auto revAt = [](const QDateTime& t) {
        return "REV:" + t.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_qs).toLatin1();
    };
    const QDateTime first = QDateTime::currentDateTime();
    while (QDateTime::currentDateTime().toSecsSinceEpoch() == first.toSecsSinceEpoch()) (void)revOf();
    const QByteArray later = revOf();
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_NE(later, revAt(first));
    // The second in which the card was written, or the one before when the
    // clock moved on meanwhile.
    EXPECT_TRUE(later == revAt(now) || later == revAt(now.addSecs(-1))) << later.toStdString();
}

TEST(ExportVCardTest, TheMapIsReadAsItStands) {
    const TVCardMap map = Map(uR"(<VelmoraVCard><lines>
        <a type="sf" s="Home" f="Phone" vch="TEL;HOME"/>
        <b type="a" a="map" s="Home" vch="ADR;HOME"/>
        <c type="a" a="other" s="Work" vch="ADR;WORK"/>
        <d type="x" s="Work" f="Phone" vch="TEL;WORK"/>
        <e type="sf" s="Work"/>
        <f type="sf" s="Home" f="Phone" vch="TEL;VOICE"/>
        <g type="a" a="map" s="Home" vch="LABEL"/>
        <h type="parts" vch="ORG"><part s="Work" f="Company"/><part s="Office" f="Department"/></h>
        <i type="photo" s="Personal" f="Photo" vch="PHOTO"/>
        <j type="a" a="map" s="Office" pobox="PO box" vch="ADR;WORK"/>
      </lines></VelmoraVCard>)"_qs);
    using K = TVCardMapLine::TKind;
    ASSERT_EQ(map.Lines.size(), 8);
    const auto line = [&](int i) {
        const TVCardMapLine& l = map.Lines[i];
        return QStringList{l.Kind == K::Address ? u"a"_qs : u"sf"_qs, l.Section, l.Field, l.Head}.join(u'|');
    };
    EXPECT_EQ(line(0), u"sf|Home|Phone|TEL;HOME"_qs);
    EXPECT_EQ(line(1), u"a|Home||ADR;HOME"_qs);
    EXPECT_EQ(line(2), u"sf|Work||"_qs);
    EXPECT_EQ(line(3), u"sf|Home|Phone|TEL;VOICE"_qs);
    EXPECT_EQ(map.Lines[5].Kind, K::Parts);
    EXPECT_EQ(map.Lines[5].Parts.size(), 2);
    EXPECT_EQ(map.Lines[6].Kind, K::Photo);
    EXPECT_EQ(map.Lines[7].PoBox, u"PO box"_qs);
    // What is read for each contact: the fields named by any line, each once.
    QStringList pairs;
    for (const TSectionFieldName& p : map.SectionFields()) pairs << p.Section + u'/' + p.Field;
    EXPECT_EQ(pairs, QStringList({u"Home/Phone"_qs, u"Work/"_qs, u"Work/Company"_qs, u"Office/Department"_qs,
                                  u"Personal/Photo"_qs, u"Office/PO box"_qs}));
    EXPECT_EQ(map.AddressSections(), QStringList({u"Home"_qs, u"Office"_qs}));

    struct Case {
        QString text;
        QString message;
    } refused[] = {
        {u"<VelmoraExport><lines/></VelmoraExport>"_qs, u"This XML file is invalid for importing contacts."_qs},
        {u"<velmoravcard><lines/></velmoravcard>"_qs, u"This XML file is invalid for importing contacts."_qs},
        {u"<VelmoraVCard><Lines/></VelmoraVCard>"_qs, u"The vCard export map has no element lines."_qs},
    };
    for (const Case& c : refused) {
        try {
            Map(c.text);
            ADD_FAILURE() << c.text.toStdString();
        } catch (const EAppError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(ExportVCardTest, LoadsTheMapFromItsFile) {
    QTemporaryDir dir;
    TExportVCard writer(1252);
    writer.LoadMap(QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates/ExportVCard.xml"));
    EXPECT_FALSE(writer.Map().Lines.isEmpty());
    EXPECT_THROW(writer.LoadMap(dir.filePath(u"missing.xml"_qs)), EXmlError);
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
    EXPECT_FALSE(QFileInfo::exists(path));
    writer.SaveFile();
    EXPECT_EQ(ReadBytes(path), Golden(u"vcard/two-cards.vcf"_qs));
    // A new file starts empty.
    writer.BeginFile(path);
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
    WriteBytes(dir.filePath(u"AC_DC.vcf"_qs), "not a card");

    QStringList written;
    for (const TVCardContact& c : {JohnPaulSmith(), second, slash})
        written.append(QFileInfo(writer.SaveContactInFolder(dir.path(), c)).fileName());
    EXPECT_EQ(written, QStringList({u"John Paul Smith.vcf"_qs, u"John Paul Smith (2).vcf"_qs, u"AC_DC (2).vcf"_qs}));
    EXPECT_EQ(ReadBytes(dir.filePath(u"John Paul Smith.vcf"_qs)), Golden(u"vcard/minimal.vcf"_qs));
    EXPECT_TRUE(ReadBytes(dir.filePath(u"John Paul Smith (2).vcf"_qs)).contains("\r\nTEL;HOME:555 1234\r\n"));
    EXPECT_TRUE(ReadBytes(dir.filePath(u"AC_DC (2).vcf"_qs)).contains("\r\nFN:AC/DC\r\n"));
    EXPECT_EQ(ReadBytes(dir.filePath(u"AC_DC.vcf"_qs)), "not a card");
    EXPECT_EQ(FolderEntries(dir.path()).size(), 4);
}

TEST(ExportVCardTest, AContactThatIsNotFoundWritesNoFile) {
    QTemporaryDir dir;
    TExportVCard writer = Writer();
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

// A file of many cards goes to disk a part at a time while the cards are
// added, and is the cards in their order once saved; until then the chosen
// file stays as it was, and a writer dropped before leaves nothing.
TEST(ExportVCardTest, AFileOfManyCardsIsTheCardsInTheirOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"all.vcf"_qs);
    WriteBytes(path, "old");
    TExportVCard writer = Writer();
    QByteArray cards;
    const auto addAll = [&](TExportVCard& to) {
        cards.clear();
        for (int i = 0; cards.size() < 1024 * 1024; ++i) {
            TVCardContact c = JaneWithPhoneAndStreet();
            c.FullName = u"Jane Doe %1"_qs.arg(i);
            c.Notes = QString(i % 300, u'n');
            cards += to.WriteCard(c);
            to.AddContact(c);
        }
    };
    writer.BeginFile(path);
    addAll(writer);
    EXPECT_EQ(ReadBytes(path), "old");
    writer.SaveFile();
    EXPECT_EQ(ReadBytes(path), cards);
    {
        TExportVCard dropped = Writer();
        dropped.BeginFile(path);
        addAll(dropped);
    }
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{u"all.vcf"_qs});
    // A folder that is missing is said when the file is saved.
    writer.BeginFile(dir.filePath(u"missing/all.vcf"_qs));
    addAll(writer);
    EXPECT_THROW(writer.SaveFile(), EFCreateError);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{u"all.vcf"_qs});
}

// The file the user chose is replaced; a target that cannot be written
// leaves neither it nor a temporary file.
TEST(ExportVCardTest, SavesIntoTheChosenFileOrFailsCleanly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"chosen.vcf"_qs);
    WriteBytes(path, "old");
    TExportVCard writer = Writer();
    writer.SaveContact(path, JohnPaulSmith());
    EXPECT_EQ(ReadBytes(path), Golden(u"vcard/minimal.vcf"_qs));

    EXPECT_THROW(writer.SaveContact(dir.filePath(u"missing/x.vcf"_qs), JohnPaulSmith()), EFCreateError);
    EXPECT_THROW(writer.SaveContactInFolder(dir.filePath(u"missing"_qs), JohnPaulSmith()), EFCreateError);
    writer.BeginFile(dir.filePath(u"missing/all.vcf"_qs));
    writer.AddContact(JohnPaulSmith());
    EXPECT_THROW(writer.SaveFile(), EFCreateError);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({u"chosen.vcf"_qs}));
}

// The numbers of a section under names of the user's own go out as
// labelled groups; what the map names, the parts of an address, fields of
// another type and values that are no numbers do not.
TEST(ExportVCardTest, NumbersUnderNamesOfTheirOwnGoOutAsGroups) {
    TExportVCard writer = Writer();
    writer.SetMap(Map(uR"(<VelmoraVCard><lines>
        <line type="sf" s="Home" f="Phone" vch="TEL;HOME"/>
        <line type="others" s="Home" vch="TEL;HOME;VOICE"/></lines></VelmoraVCard>)"_qs));
    TVCardContact c = JohnPaulSmith();
    c.Fields = {{u"Home"_qs, u"Phone"_qs, u"555 1"_qs, u"phone"_qs, u"phone"_qs},
                {u"Home"_qs, u"Summer house"_qs, u"+46 8 765 432"_qs},
                {u"Home"_qs, u"Postcode"_qs, u"12345"_qs, u"zip"_qs, u"map"_qs},
                {u"Home"_qs, u"Birthday"_qs, u"1980-05-17"_qs, u"bday"_qs},
                {u"Home"_qs, u"Gate"_qs, u"code 1234"_qs},
                {u"Home"_qs, u"Boat"_qs, u"(0)30 99"_qs, u"phone"_qs},
                {u"Work"_qs, u"Other"_qs, u"555 3"_qs}};
    const QByteArray card = writer.WriteCard(c);
    EXPECT_TRUE(card.contains("\r\nTEL;HOME:555 1\r\nitem1.TEL;HOME;VOICE:+46 8 765 432\r\nitem1.X-ABLabel:Summer house\r\n"
                              "item2.TEL;HOME;VOICE:(0)30 99\r\nitem2.X-ABLabel:Boat\r\nREV:"))
        << card.toStdString();
}

// A value that is not ASCII goes out as UTF-8 and says so, whatever the code
// page of the preferences: this and other programs read it back as it was.
TEST(ExportVCardTest, ValuesThatAreNotAsciiGoOutAsUtf8) {
    struct Case {
        quint32 codePage;
        QString fullName;
        QByteArray line;
    } cases[] = {
        {1252, u"John"_qs, "FN:John"},
        {1252, u"Jürgen"_qs, "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen"},
        {0, u"Jürgen"_qs, "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen"},
        {1251, u"Иван"_qs, "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD"},
        {65001, u"Иван"_qs, "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD"},
        {28605, u"5 €"_qs, "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:5 =E2=82=AC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        TExportVCard writer(c.codePage, FixedClock(2024, 1, 31));
        TVCardContact contact = JohnPaulSmith();
        contact.FullName = c.fullName;
        const QByteArray card = writer.WriteCard(contact);
        EXPECT_TRUE(card.contains("\r\n" + c.line + "\r\n")) << card.toStdString();
        const TVCardFile file = TVCardParser::ParseCards(card);
        ASSERT_EQ(file.Cards.size(), 1);
        EXPECT_EQ(QString::fromUtf8(file.Cards[0].Find("FN")->Text()), c.fullName);
    }
}

// The map's other lines: every value of a field, dates, the organisation
// (a company's name first), the suffix, addresses with post office box and
// extended address, categories and the picture.
TEST(ExportVCardTest, EveryKindOfMapLine) {
    const QString map = uR"(<VelmoraVCard><lines>
        <line type="suffix" s="Personal" f="Suffix"/>
        <line type="sf" s="Personal" f="Birthday" vch="BDAY"/>
        <line type="sf" s="Dates" f="Anniversary" vch="X-ANNIVERSARY"/>
        <line type="parts" vch="ORG"><part s="Work" f="Company"/><part s="Office" f="Department"/></line>
        <line type="sf" s="Personal" f="Email" vch="EMAIL;INTERNET"/>
        <line type="sf" s="Personal" f="Note" vch="X-NOTE"/>
        <line type="a" a="map" s="Home" pobox="PO box" extadr="Extended address" vch="ADR;HOME"/>
        <line type="categories" vch="CATEGORIES"/>
        <line type="photo" s="Personal" f="Photo" vch="PHOTO"/>
      </lines></VelmoraVCard>)"_qs;
    TVCardContact person = JohnPaulSmith();
    person.Fields = {{u"Personal"_qs, u"Suffix"_qs, u"Jr."_qs},       {u"Personal"_qs, u"Birthday"_qs, u"04-12"_qs},
                     {u"Dates"_qs, u"Anniversary"_qs, u"2009-08-08"_qs}, {u"Office"_qs, u"Department"_qs, u"R;D"_qs},
                     {u"Personal"_qs, u"Email"_qs, u"a@x"_qs},         {u"Personal"_qs, u"Email"_qs, u"b@x"_qs},
                     {u"Personal"_qs, u"Email"_qs, u"c@x"_qs},         {u"Personal"_qs, u"Note"_qs, u"C:\\new\\;x"_qs},
                     {u"Home"_qs, u"PO box"_qs, u"PO 7"_qs},           {u"Home"_qs, u"Extended address"_qs, u"Flat 2"_qs}};
    TAddressParts home;
    home.Street = u"Main St 1"_qs;
    person.Addresses = {{u"Home"_qs, home}};
    person.Categories = {u"Friends"_qs, u"Work/Clients, old"_qs};
    const QByteArray png = ReadBytes(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/photo.png"));
    person.Photos = {{u"Personal"_qs, u"Photo"_qs, u"ann.png"_qs, png}, {u"Personal"_qs, u"Photo"_qs, u"http://e/p.jpg"_qs, {}},
                     {u"Personal"_qs, u"Photo"_qs, u"lost.jpg"_qs, {}}};
    TExportVCard writer = Writer();
    writer.SetMap(Map(map));
    QByteArray expected = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;John;Paul;Dr.;Jr.\r\nFN:John Paul Smith\r\n"
                          "BDAY;X-APPLE-OMIT-YEAR=1604:1604-04-12\r\nX-ANNIVERSARY:2009-08-08\r\nORG:;R\\;D\r\n"
                          "EMAIL;INTERNET:a@x\r\nEMAIL;INTERNET:b@x\r\nEMAIL;INTERNET:c@x\r\nX-NOTE:C:\\\\new\\\\\\;x\r\n"
                          "ADR;HOME:PO 7;Flat 2;Main St 1;;;;\r\nCATEGORIES:Friends,Work/Clients\\, old\r\n"
                          "PHOTO;ENCODING=BASE64;TYPE=PNG:\r\n";
    const QByteArray base64 = png.toBase64();
    for (qsizetype i = 0; i < base64.size(); i += 72) expected += ' ' + base64.mid(i, 72) + "\r\n";
    expected += "\r\nPHOTO;VALUE=URL:http://e/p.jpg\r\nREV:20240131T174502Z\r\nEND:VCARD\r\n";
    EXPECT_EQ(writer.WriteCard(person), expected);

    // A company is its organisation: the first part of ORG is its name.
    TVCardContact company = Person({}, {}, u"Acme Ltd"_qs);
    company.IsCompany = true;
    EXPECT_TRUE(writer.WriteCard(company).contains("\r\nORG:Acme Ltd\r\n")) << writer.CurrentCard().toStdString();
    company.Fields = {{u"Office"_qs, u"Department"_qs, u"Sales"_qs}};
    EXPECT_TRUE(writer.WriteCard(company).contains("\r\nORG:Acme Ltd;Sales\r\n")) << writer.CurrentCard().toStdString();

    // What the card carries reads back as it was.
    const TVCardFile file = TVCardParser::ParseCards(writer.WriteCard(person));
    ASSERT_EQ(file.Cards.size(), 1);
    const TVCard& card = file.Cards[0];
    EXPECT_EQ(card.Find("N")->Components().value(4), "Jr.");
    EXPECT_EQ(card.Find("X-NOTE")->Text(), "C:\\new\\;x");
    EXPECT_EQ(card.Find("CATEGORIES")->ListItems(), QByteArrayList({"Friends", "Work/Clients, old"}));
    EXPECT_EQ(card.Find("PHOTO")->Binary, png);
    EXPECT_EQ(card.FindAll("PHOTO").size(), 2);
}

// Every text value escapes what readers split at: Evolution cuts a note at
// its first ";" and splits "+1-555-555-5555;ext=5555" in two, vobject cuts
// a formatted name at its ",". Dates and positions stay as they are.
TEST(ExportVCardTest, TextValuesEscapeWhatReadersSplitAt) {
    TExportVCard writer = Writer();
    writer.SetMap(Map(uR"(<VelmoraVCard><lines>
        <line type="sf" s="Work" f="Phone" vch="TEL;WORK;VOICE"/>
        <line type="sf" s="Work" f="Job title" vch="TITLE"/>
        <line type="sf" s="Personal" f="Birthday" vch="BDAY"/>
        <line type="sf" s="Home" f="Position" vch="GEO"/>
        <line type="categories" vch="CATEGORIES"/></lines></VelmoraVCard>)"_qs));
    TVCardContact c = Person(u"John"_qs, u"Public"_qs, u"Mr. John Q. Public, Esq."_qs);
    c.Notes = u"Call after 9; not before, or at C:\\office"_qs;
    c.Fields = {{u"Work"_qs, u"Phone"_qs, u"+1-555-555-5555;ext=5555"_qs},
                {u"Work"_qs, u"Job title"_qs, u"Head of Sales, EMEA"_qs},
                {u"Personal"_qs, u"Birthday"_qs, u"1980-05-17"_qs},
                {u"Home"_qs, u"Position"_qs, u"48.2,16.37"_qs}};
    c.Categories = {u"A;B"_qs, u"C,D"_qs};
    const QByteArray card = writer.WriteCard(c);
    for (const QByteArray& line : {QByteArray("FN:Mr. John Q. Public\\, Esq."),
                                   QByteArray("NOTE:Call after 9\\; not before\\, or at C:\\\\office"),
                                   QByteArray("TEL;WORK;VOICE:+1-555-555-5555\\;ext=5555"),
                                   QByteArray("TITLE:Head of Sales\\, EMEA"), QByteArray("BDAY:1980-05-17"),
                                   QByteArray("GEO:48.2,16.37"), QByteArray("CATEGORIES:A\\;B,C\\,D")})
        EXPECT_TRUE(card.contains("\r\n" + line + "\r\n")) << line.toStdString() << "\n" << card.toStdString();
    const TVCard read = TVCardParser::ParseCards(card).Cards.value(0);
    EXPECT_EQ(read.Find("FN")->Text(), "Mr. John Q. Public, Esq.");
    EXPECT_EQ(read.Find("TEL")->Text(), "+1-555-555-5555;ext=5555");
    EXPECT_EQ(read.Find("NOTE")->Text(), "Call after 9; not before, or at C:\\office");
    EXPECT_EQ(read.Find("CATEGORIES")->ListItems(), QByteArrayList({"A;B", "C,D"}));
}

// Lines of more than 75 octets: quoted-printable values are broken by soft
// line breaks, long plain values become quoted-printable; every soft break
// follows an encoded character that is no separator and no escape, so
// Evolution's reader joins it as the others do; each reads back whole.
TEST(ExportVCardTest, LongLinesAreBrokenWithSoftLineBreaks) {
    struct Case {
        const char* name;
        QString notes;
        bool encodedBeforeBreaks = true;
    } cases[] = {
        {"a long plain line", QString(u"Long plain notes that go on and on. "_qs).repeated(6)},
        {"long UTF-8 text", QString(u"Grüße aus Köln – ☎ 0221 555; "_qs).repeated(8)},
        {"line breaks and blanks at the breaks", QString(u"a b c d e f g h i j k l m\r\n"_qs).repeated(9)},
        {"blanks after encoded characters", QString(u"Königstraße 1 – “gut” \t"_qs).repeated(9)},
        {"separators and escapes everywhere", QString(u";,\\x"_qs).repeated(60)},
        {"one long word", QString(200, u'w')},
        {"separators alone: they break where they must", QString(120, u';'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVCardContact contact = JohnPaulSmith();
        contact.Notes = c.notes;
        TExportVCard writer = Writer();
        const QByteArray card = writer.WriteCard(contact);
        int softBreaks = 0;
        bool continued = false;
        for (QByteArray line : card.split('\n')) {
            line.chop(line.endsWith('\r') ? 1 : 0);
            EXPECT_LE(line.size(), 75) << line.toStdString();
            // A line after a soft break never begins with a blank, which one reader drops.
            if (continued) {
                EXPECT_FALSE(line.startsWith(' ') || line.startsWith('\t')) << line.toStdString();
            }
            continued = line.endsWith('=');
            if (!line.endsWith('=')) continue;
            ++softBreaks;
            if (c.encodedBeforeBreaks) {
                EXPECT_TRUE(QRegularExpression(u"=[0-9A-F]{2}=$"_qs).match(QString::fromLatin1(line)).hasMatch()) << line.toStdString();
            }
        }
        EXPECT_GE(softBreaks, 1) << card.toStdString();
        const TVCard read = TVCardParser::ParseCards(card).Cards.value(0);
        ASSERT_TRUE(read.Find("NOTE"));
        EXPECT_EQ(QString::fromUtf8(read.Find("NOTE")->Text()), c.notes);
        EXPECT_TRUE(read.Find("REV")) << card.toStdString();
    }
    // A short plain value stays on its line as it is.
    TExportVCard writer = Writer();
    TVCardContact shortNotes = JohnPaulSmith();
    shortNotes.Notes = QString(70, u'n');   // "NOTE:" and 70 octets: a whole line
    EXPECT_TRUE(writer.WriteCard(shortNotes).contains("\r\nNOTE:" + QByteArray(70, 'n') + "\r\n"));
    shortNotes.Notes = QString(71, u'n');
    EXPECT_TRUE(writer.WriteCard(shortNotes)
                    .contains("\r\nNOTE;ENCODING=QUOTED-PRINTABLE:" + QByteArray(40, 'n') + "=6E=\r\n" + QByteArray(30, 'n') + "\r\n"))
        << writer.CurrentCard().toStdString();
}

// A company says it is one, so that it comes back a company even where no
// line of the map writes its organisation.
TEST(ExportVCardTest, ACompanySaysItIsOne) {
    TExportVCard writer = Writer();
    writer.SetMap(Map(u"<VelmoraVCard><lines/></VelmoraVCard>"_qs));
    TVCardContact company = Person({}, {}, u"Acme, Ltd"_qs);
    company.IsCompany = true;
    const QByteArray card = writer.WriteCard(company);
    EXPECT_TRUE(card.contains("\r\nFN:Acme\\, Ltd\r\nX-ABShowAs:COMPANY\r\n")) << card.toStdString();
    EXPECT_FALSE(writer.WriteCard(JohnPaulSmith()).contains("X-ABShowAs"));

    TVcardToContacts importer;
    importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + u"/ImportVCard.xml"_qs)));
    importer.LoadTemplate();
    importer.ImportBytes(card, u"c.vcf"_qs);
    const TXmlNode contact = importer.ContactsNode.FirstChild(u"Contact"_qs);
    EXPECT_EQ(contact.Attribute(u"Name"_qs), u"Acme, Ltd"_qs);
    EXPECT_EQ(contact.Attribute(u"IsCompany"_qs), u"1"_qs);
}

// The dates of a section under names of the user's own go out as labelled
// dates, as the numbers do; what another line writes, what is no date and
// fields of another type stay out.
TEST(ExportVCardTest, DatesUnderNamesOfTheirOwnGoOutAsLabelledDates) {
    TExportVCard writer = Writer();
    writer.SetMap(Map(uR"(<VelmoraVCard><lines>
        <line type="sf" s="Dates" f="Anniversary" vch="X-ANNIVERSARY"/>
        <line type="others" s="Dates" vch="X-ABDATE"/></lines></VelmoraVCard>)"_qs));
    TVCardContact c = JohnPaulSmith();
    c.Fields = {{u"Dates"_qs, u"Anniversary"_qs, u"2009-06-20"_qs, u"date"_qs},
                {u"Dates"_qs, u"First day, school"_qs, u"2015-09-01"_qs},
                {u"Dates"_qs, u"Name day"_qs, u"03-15"_qs, u"date"_qs},
                {u"Dates"_qs, u"Phone"_qs, u"555 1234"_qs, u"phone"_qs},
                {u"Dates"_qs, u"Someday"_qs, u"soon"_qs}};
    const QByteArray card = writer.WriteCard(c);
    EXPECT_TRUE(card.contains("\r\nX-ANNIVERSARY:2009-06-20\r\nitem1.X-ABDATE:2015-09-01\r\n"
                              "item1.X-ABLabel:First day\\, school\r\nitem2.X-ABDATE;X-APPLE-OMIT-YEAR=1604:1604-03-15\r\n"
                              "item2.X-ABLabel:Name day\r\nREV:"))
        << card.toStdString();
}

// What the import keeps beyond the first of a kind goes back out: the
// numbered sections of a numbered line, the addresses of other sections
// labelled with their names, related people and addresses of messaging
// under their names (the desktop address book's labels in its form), a
// date's time, a key as its text.
TEST(ExportVCardTest, WhatTheImportKeepsOfItsOwnGoesBackOut) {
    TExportVCard writer = Writer();
    writer.SetMap(Map(uR"(<VelmoraVCard><lines>
        <line type="sf" s="Personal" f="Birthday" vch="BDAY"/>
        <line type="parts" vch="ORG" numbered="yes"><part s="Work" f="Company"/><part s="Office" f="Department"/></line>
        <line type="sf" s="Work" f="Job title" vch="TITLE" numbered="yes"/>
        <line type="others" s="Related people" vch="X-ABRELATEDNAMES"/>
        <line type="a" a="map" s="Home" pobox="PO box" vch="ADR;HOME" numbered="yes"/>
        <line type="addresses" pobox="PO box" vch="ADR"/>
        <line type="sf" s="Internet" f="Jabber" vch="X-JABBER"/>
        <line type="others" s="Internet" vch="IMPP"/>
        <line type="photo" s="Internet" f="Key" vch="KEY"/></lines></VelmoraVCard>)"_qs));
    TVCardContact c = JohnPaulSmith();
    c.Fields = {{u"Personal"_qs, u"Birthday"_qs, u"1953-10-15"_qs, u"bday"_qs},
                {u"Personal"_qs, u"Birthday time"_qs, u"23:10Z"_qs},
                {u"Work"_qs, u"Company"_qs, u"Acme"_qs},
                {u"Work"_qs, u"Job title"_qs, u"Clerk"_qs},
                {u"Work 2"_qs, u"Company"_qs, u"Uni"_qs},
                {u"Work 2"_qs, u"Job title"_qs, u"Lecturer"_qs},
                {u"Office 2"_qs, u"Department"_qs, u"Physics"_qs},
                {u"Work 02"_qs, u"Job title"_qs, u"not a number of its own"_qs},
                {u"Related people"_qs, u"Spouse"_qs, u"Ann"_qs},
                {u"Related people"_qs, u"Godfather"_qs, u"Bo"_qs},
                {u"Home 2"_qs, u"PO box"_qs, u"PO 7"_qs},
                {u"Internet"_qs, u"Jabber"_qs, u"a@j"_qs},
                {u"Internet"_qs, u"Facebook"_qs, u"xmpp:b@f"_qs},
                {u"Internet"_qs, u"Blog"_qs, u"https://blog.example"_qs},
                {u"Internet"_qs, u"Key"_qs, u"http://e/key.asc"_qs}};
    TAddressParts home, second, other, holiday;
    home.Street = u"Main St 1"_qs;
    second.Street = u"Elm St 2"_qs;
    other.City = u"Kiruna"_qs;
    holiday.Street = u"Beach 3"_qs;
    c.Addresses = {{u"Home"_qs, home}, {u"Home 2"_qs, second}, {u"Other"_qs, other}, {u"Holiday home"_qs, holiday}};
    c.Photos = {{u"Internet"_qs, u"Key"_qs, u"http://e/key.asc"_qs, {}}};
    const QByteArray card = writer.WriteCard(c);
    EXPECT_TRUE(card.contains("\r\nFN:John Paul Smith\r\nBDAY:1953-10-15T23:10Z\r\nORG:Acme\r\nORG:Uni;Physics\r\n"
                              "TITLE:Clerk\r\nTITLE:Lecturer\r\nitem1.X-ABRELATEDNAMES:Ann\r\nitem1.X-ABLabel:_$!<Spouse>!$_\r\n"
                              "item2.X-ABRELATEDNAMES:Bo\r\nitem2.X-ABLabel:Godfather\r\nADR;HOME:;;Main St 1;;;;\r\n"
                              "ADR;HOME:PO 7;;Elm St 2;;;;\r\nitem3.ADR:;;;Kiruna;;;\r\nitem3.X-ABLabel:_$!<Other>!$_\r\n"
                              "item4.ADR:;;Beach 3;;;;\r\nitem4.X-ABLabel:Holiday home\r\nX-JABBER:a@j\r\n"
                              "item5.IMPP:xmpp:b@f\r\nitem5.X-ABLabel:Facebook\r\nKEY;VALUE=URL:http://e/key.asc\r\nREV:"))
        << card.toStdString();

    // Through the import again, each value is where it was.
    TVcardToContacts importer;
    const QStringList fields = FieldsOfContact(ReadBack(importer, card));
    for (const char* field : {"Personal/Birthday=1953-10-15", "Personal/Birthday time=23:10Z", "Work 2/Company=Uni",
                              "Work 2/Job title=Lecturer", "Office 2/Department=Physics", "Related people/Godfather=Bo",
                              "Home 2/PO box=PO 7", "Home 2/Street=Elm St 2", "Other/City=Kiruna", "Holiday home/Street=Beach 3",
                              "Internet/Facebook=xmpp:b@f", "Internet/Key=http://e/key.asc"})
        EXPECT_TRUE(fields.contains(QLatin1String(field))) << field << "\n" << fields.join(u'\n').toStdString();

    // A key that is text goes out as its text.
    c.Photos = {{u"Internet"_qs, u"Key"_qs, u"-----BEGIN PGP-----"_qs, {}}};
    EXPECT_TRUE(writer.WriteCard(c).contains("\r\nKEY:-----BEGIN PGP-----\r\n")) << writer.CurrentCard().toStdString();
}

// A field no other line writes goes out, with its section and name, on the
// map's "rest" line, and comes back where it was: the values the import kept
// of their own, fields of the user's own sections, a file the field names.
// A date the import could not read goes out as text on its date's line, a
// photo's web address on a line as it stands, a company's organisation of
// another name as its ORG.
TEST(ExportVCardTest, WhatNoLineWritesGoesOutUnderItsSectionAndName) {
    TExportVCard writer = Writer();
    writer.SetMap(Map(uR"(<VelmoraVCard><lines>
        <line type="rest" vch="X-VELMORA-FIELD"/>
        <line type="sf" s="Personal" f="Birthday" vch="BDAY"/>
        <line type="parts" vch="ORG"><part s="Work" f="Company"/></line>
        <line type="photo" s="Personal" f="Photo" vch="PHOTO"/></lines></VelmoraVCard>)"_qs));
    TVCardContact c = Person(QString(), QString(), u"ABC Marketing"_qs);
    c.IsCompany = true;
    const QString url = u"https://images.example.com/people/abc-marketing/portraits/2024/large/front-office.jpeg"_qs;
    const QByteArray sound = QByteArray(".snd") + QByteArray(40, '\x07');
    c.Fields = {{u"Personal"_qs, u"Birthday text"_qs, u"circa 1800"_qs},
                {u"Work"_qs, u"Company"_qs, u"ABC, Inc."_qs},
                {u"Personal"_qs, u"Photo"_qs, url},
                {u"More"_qs, u"Long string"_qs, u"a; b, c"_qs},
                {u"More"_qs, u"Sound"_qs, u"abc.au"_qs, {}, {}, sound},
                {u"Hobbies"_qs, u"Club"_qs, u"Chess"_qs},
                {u"Personal"_qs, u"Photo"_qs, u"not a picture here.jpg"_qs}};
    c.Photos = {{u"Personal"_qs, u"Photo"_qs, url, {}}, {u"Personal"_qs, u"Photo"_qs, u"not a picture here.jpg"_qs, {}}};
    const QByteArray card = writer.WriteCard(c);
    EXPECT_TRUE(card.contains("\r\nX-ABShowAs:COMPANY\r\nBDAY;VALUE=text:circa 1800\r\nORG:ABC\\, Inc.\r\nPHOTO;VALUE=URL:" +
                              url.toLatin1() + "\r\nitem1.X-VELMORA-FIELD:a\\; b\\, c\r\nitem1.X-VELMORA-SECTION:More\r\n"
                              "item1.X-ABLabel:Long string\r\nitem2.X-VELMORA-FIELD;ENCODING=BASE64;TYPE=AU:\r\n " +
                              sound.toBase64() + "\r\n\r\nitem2.X-VELMORA-SECTION:More\r\nitem2.X-ABLabel:Sound\r\n"
                              "item3.X-VELMORA-FIELD:Chess\r\nitem3.X-VELMORA-SECTION:Hobbies\r\nitem3.X-ABLabel:Club\r\n"
                              "item4.X-VELMORA-FIELD:not a picture here.jpg\r\nitem4.X-VELMORA-SECTION:Personal\r\n"
                              "item4.X-ABLabel:Photo\r\nREV:"))
        << card.toStdString();

    // Through the import again, each value is where it was.
    TVcardToContacts importer;
    const TXmlNode contact = ReadBack(importer, card);
    EXPECT_EQ(contact.Attribute(u"IsCompany"_qs), u"1"_qs);
    EXPECT_EQ(FieldsOfContact(contact),
              (QStringList{u"Personal/Birthday text=circa 1800"_qs, u"Personal/Photo="_qs + url,
                           u"Personal/Photo=not a picture here.jpg"_qs, u"Work/Company=ABC, Inc."_qs,
                           u"More/Long string=a; b, c"_qs, u"More/Sound=file.au"_qs, u"Hobbies/Club=Chess"_qs}));
    EXPECT_EQ(importer.ErrorText, QString());
    // Without a rest line, the map writes what it names and nothing else.
    writer.SetMap(Map(uR"(<VelmoraVCard><lines><line type="sf" s="Hobbies" f="Club" vch="X-CLUB"/></lines></VelmoraVCard>)"_qs));
    EXPECT_FALSE(writer.WriteCard(c).contains("X-VELMORA")) << writer.CurrentCard().toStdString();
}

}  // namespace
