// Files written the way other programs write them go into a new book, out
// again as vCard, and back into another new book, which must hold the same
// field by field; what the first book holds is a golden dump beside the
// fixture. Our export is also read by the readers of other programs
// (python3-vobject, and Evolution's parser where it is installed), which
// must find every value in it.
#include "vcard/ComExportVCard.h"
#include "vcard/ComImportVCard.h"
#include "ldif/ComImportLDIF.h"

#include "BookDump.h"
#include "ExportTestSupport.h"
#include "ImportTestSupport.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/IntfExportLookups.h"
#include "settings/GlobalVar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>


namespace {


QString Dump(TShippedBook& book) { return DumpBook(book.dm.Exports(), book.dm, book.Files()); }

// What the readers of other programs must find in the card of each contact
// of the book, by its full name: every name part, the notes, each category
// and every field's value, blanks included, in the form our export writes
// it: a file as its size, a day without a year in the year the desktop
// address book gives such days, a date with the time of its time field.
QMap<QString, QStringList> ValuesOfBook(TShippedBook& book) {
    const TIdList ids = ParseIdList(BookIds(book.dm));
    const QHash<qint64, QStringList> categories = book.dm.Exports().ContactCategoryPaths(ids);
    static const QRegularExpression kDate(QStringLiteral("^(\\d{4}-)?\\d\\d-\\d\\d$"));
    QMap<QString, QStringList> values;
    book.dm.Exports().ReadExportContacts(ids, false, [&](const TExportContact& c) {
        QStringList v{c.FullName};
        for (const QString& part : {c.GivenName, c.Surname, c.MidName, c.Title})
            if (!part.isEmpty()) v << part;
        if (!c.Notes.isEmpty()) v << c.Notes;
        v << categories.value(c.Id);
        for (const TExportField& f : c.Fields) {
            if (f.Field.endsWith(QLatin1String(" time")) && !c.FieldValue(f.Section, f.Field.chopped(5)).isEmpty()) continue;
            QFile file(book.Files() + u'/' + f.Value);
            if (!f.Value.isEmpty() && file.exists() && file.open(QIODevice::ReadOnly)) {
                v << QStringLiteral("<%1 bytes>").arg(file.size());
                continue;
            }
            QString value = f.Value;
            if (kDate.match(value).hasMatch()) {
                if (value.size() == 5) value = QStringLiteral("1604-") + value;
                if (const QString time = c.FieldValue(f.Section, f.Field + QStringLiteral(" time")); !time.isEmpty())
                    value += u'T' + time;
            }
            v << value;
        }
        values.insert(c.FullName, v);
    });
    return values;
}

// ---- The readers of other programs

struct TOtherReaders {
    QString Skip;                         // why the test cannot run here: python3 or vobject is not installed
    QString Missing;                      // Evolution's reader is not installed
    QString Failed;                       // a reader that is installed could not read our file
    QMap<QString, QJsonArray> Cards;      // by reader: cards of properties
};

TOtherReaders ReadWithOtherPrograms(const QString& path) {
    TOtherReaders result;
    // Debian's own interpreter, which the packages of the readers serve.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        result.Skip = QStringLiteral("python3 is not installed");
        return result;
    }
    QProcess process;
    process.start(python, {QStringLiteral(VELMORA_SOURCE_DIR "/tests/exchange/vcard/read_vcard_independently.py"), path});
    // The script catches what the readers raise; failing itself, it is a failure too.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.Failed = QStringLiteral("the readers' script failed: ") + QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    QJsonParseError parsed;
    const QByteArray said = process.readAllStandardOutput();
    const QJsonObject out = QJsonDocument::fromJson(said, &parsed).object();
    if (parsed.error != QJsonParseError::NoError) {
        result.Failed = QStringLiteral("the readers' script said no JSON (") + parsed.errorString() + QStringLiteral("): ") +
                        QString::fromUtf8(said) + QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    const QJsonObject failed = out.value(QStringLiteral("failed")).toObject();
    for (auto it = failed.begin(); it != failed.end(); ++it)
        result.Failed += it.key() + QStringLiteral(" could not read our file: ") + it.value().toString() + u'\n';
    const QJsonObject missing = out.value(QStringLiteral("missing")).toObject();
    const QJsonObject readers = out.value(QStringLiteral("readers")).toObject();
    // Each reader read the file, failed on it or is not installed: one the
    // script passed over would leave its part of the test unmade unseen.
    for (const char* reader : {"vobject", "evolution"})
        if (!readers.contains(QLatin1String(reader)) && !failed.contains(QLatin1String(reader)) &&
            !missing.contains(QLatin1String(reader)))
            result.Failed += QString::fromLatin1(reader) + QStringLiteral(" was neither run nor found missing\n");
    if (missing.contains(QStringLiteral("vobject")))
        result.Skip = QStringLiteral("python3-vobject is not installed (tools/install-deps.sh installs it): ") +
                      missing.value(QStringLiteral("vobject")).toString();
    if (missing.contains(QStringLiteral("evolution")))
        result.Missing = QStringLiteral("Evolution's parser (gir1.2-ebookcontacts-1.2) is not installed: read with vobject alone (") +
                         missing.value(QStringLiteral("evolution")).toString() + u')';
    for (auto it = readers.begin(); it != readers.end(); ++it) result.Cards.insert(it.key(), it.value().toArray());
    return result;
}

// "group|NAME|value|value" of each property a reader found, but VERSION and REV.
QStringList PropertiesOf(const QJsonArray& card) {
    QStringList out;
    for (const QJsonValue& p : card) {
        const QJsonObject property = p.toObject();
        const QString name = property.value(QStringLiteral("name")).toString();
        if (name == QLatin1String("VERSION") || name == QLatin1String("REV")) continue;
        QStringList values;
        for (const QJsonValue& v : property.value(QStringLiteral("values")).toArray()) values << v.toString();
        out << property.value(QStringLiteral("group")).toString() + u'|' + name + u'|' + values.join(u'|');
    }
    return out;
}

class VCardRoundTrip : public ::testing::Test {
protected:
    void SetUp() override { StationSettings = &settings; }
    void TearDown() override { StationSettings = nullptr; }
    TFileImportContext Context(TShippedBook& book) {
        settings.FilesFolder = book.Files();
        return BookContext(&book.dm);
    }
    // Every contact of the book through the shipped export map into one file.
    QString Export(TShippedBook& book) {
        const QString path = out.filePath(QStringLiteral("export%1.vcf").arg(++exports));
        TExportVCard writer(1252);
        writer.LoadMap(kShippedTemplates + QStringLiteral("/ExportVCard.xml"));
        writer.BeginFile(path);
        ReadVCardContacts(book.dm.Exports(), writer.Map(), BookIds(book.dm), 0, [&](const TVCardContact& c) { writer.AddContact(c); },
                          book.Files());
        writer.SaveFile();
        return path;
    }
    TStationSettings settings;
    TScriptedPrompter prompter;
    QTemporaryDir out;
    int exports = 0;
};

TEST_F(VCardRoundTrip, FilesOfOtherProgramsComeBackFieldByField) {
    struct Case {
        const char* fixture;
        bool ldif = false;
    } cases[] = {
        {"vcard/desktop-apple-groups-30.vcf"},   // groups, labelled dates, a day without a year
        {"vcard/rfc6350-groups-40.vcf"},         // groups by UID and by address, positions at home and at work
        {"roundtrip/rfc2426-examples.vcf"},      // formatted names without name parts
        {"vcard/desktop-evolution-30.vcf"},      // a note with ";", a number with its extension
        {"vcard/phone-android-21.vcf"},
        {"vcard/phone-ios-30.vcf"},
        {"vcard/desktop-outlook-21.vcf"},
        {"vcard/desktop-apple-company-30.vcf"},   // a company card and a person of that company
        {"ldif/thunderbird-v115-birthdays.ldif", true},   // birthdays in three attributes, company beside o
        {"ldif/thunderbird-lists-phone.ldif", true},      // a phone's entry, a list with values of its own, labeled URIs
        {"vcard/desktop-outlook-crcrlf-21.vcf"},   // lines ending CR CR LF around a folded photo
        {"vcard/phone-ios-addresses-30.vcf"},      // five addresses, related names, services, phonetic names
        {"vcard/rfc6350-related-40.vcf"},          // two jobs, related people, gender, languages, key, calendars
        {"vcard/desktop-evolution-related-30.vcf"},   // the mail program's related names and services, a binary key
        {"vcard/webmail-google-jobs-30.vcf"},      // no name parts, a main number, quotes in the note, photos by address
        {"vcard/phone-android-pad-21.vcf"},        // a photo with one pad too many
        // Properties without a rule of their own, kept or where their names say.
        {"vcard/desktop-kde-30.vcf"},              // the desktop program's extension fields, messaging lines, a sound
        {"vcard/webmail-custom-30.vcf"},           // encoded labels, custom fields, a long value
        {"vcard/phone-ios-labels-30.vcf"},         // labelled web pages and messaging, a company
        {"vcard/desktop-outlook-labels-21.vcf"},   // addresses as labels only, a text birthday
        {"vcard/rfc6350-kept-40.vcf"},             // related people by several types and by UID, a company of its own name
        {"vcard/phone-android-bytes-21.vcf"},      // a stray byte in UTF-8, repeats, the phone's own dates
        {"vcard/desktop-thunderbird-40.vcf"},      // the mail program's custom fields
        // Code pages, and files held without saying so.
        {"vcard/phone-sjis-21.vcf"},               // Shift_JIS names whose characters end in the byte of "\\"
        {"vcard/phone-greek-cyrillic-21.vcf"},     // Windows-1253 and KOI8-R, each named on one line only
        {"vcard/phone-ukrainian-21.vcf"},          // Windows-1251 with a byte it does not define in the full name
        {"vcard/phone-photo-noencoding-30.vcf"},   // a photo and a logo in Base64 without ENCODING
        {"vcard/phone-photo-b-21.vcf"},            // PHOTO;JPEG;B:
        {"vcard/desktop-datauri-40.vcf"},          // a data: URL with an escaped comma
        {"vcard/desktop-utf16le-30.vcf"},          // UTF-16 without a byte order mark, little endian
        {"vcard/desktop-utf16be-30.vcf"},          // and big endian
        // Shapes each writer has of its own.
        {"vcard/desktop-apple-shapes-30.vcf"},     // companies with a person's name, sort names, labels of several kinds
        {"vcard/desktop-outlook-shapes-21.vcf"},   // a company with its contact person, labels of four lines, offices
        {"vcard/rfc6350-shapes-40.vcf"},           // a group's own values, sort names, positions of each office
        {"vcard/phone-android-custom-21.vcf"},     // the phone's own rows of relations, names and custom values
        {"vcard/versit-agent-21.vcf"},             // cards inside cards, in 2.1 and 3.0
        {"vcard/phone-docomo-sjis-21.vcf"},        // Shift_JIS quoted-printable with a soft break after a trail byte
    };
    QString notInstalled;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TShippedBook first, second;
        const QString fixture = TestDataPath(QString::fromLatin1(c.fixture));
        prompter.Messages.clear();
        const TFileImportResult imported = c.ldif ? ImportLdifFile(fixture, {}, Context(first))
                                                  : ImportVCardFiles({fixture}, false, Context(first));
        const QString stored = Dump(first);
        const QString summary = prompter.Messages.join(u'\n');
        const QString golden = TestDataPath((c.ldif ? QStringLiteral("ldif/") : QStringLiteral("vcard/")) +
                                            QFileInfo(fixture).fileName() + QStringLiteral(".book"));
        // The book, what the summary said and the problems named after it.
        ExpectGolden(stored + QStringLiteral("said: ") + summary + u'\n' + QStringLiteral("said: ") + imported.ErrorText + u'\n',
                     golden);
        const QString exported = Export(first);
        const TFileImportResult again = ImportVCardFiles({exported}, false, Context(second));
        EXPECT_EQ(again.ErrorText.toStdString(), "");
        EXPECT_EQ(Dump(second).toStdString(), stored.toStdString());

        // The readers of other programs find every card under its name, and
        // a company's card says it is one.
        QStringList names, companies;
        for (auto q = first.dm.OpenQuery(QStringLiteral("select FullName, IsCompany from People"), {}); !q->Eof(); q->Next()) {
            names << q->Fields(0).AsString();
            if (q->Fields(1).AsInteger() != 0) companies << q->Fields(0).AsString();
        }
        std::sort(names.begin(), names.end());
        std::sort(companies.begin(), companies.end());
        // Each reader finds every value of the book in the card of its contact.
        const QMap<QString, QStringList> book = ValuesOfBook(first);
        static const QRegularExpression kPosition(QStringLiteral("^-?[0-9.]+,-?[0-9.]+$"));
        const TOtherReaders read = ReadWithOtherPrograms(exported);
        EXPECT_EQ(read.Failed.toStdString(), "") << ReadBytes(exported).toStdString();
        if (!read.Skip.isEmpty()) notInstalled = read.Skip;
        if (!read.Missing.isEmpty()) notInstalled = read.Missing;
        for (auto it = read.Cards.cbegin(); it != read.Cards.cend(); ++it) {
            QStringList found, companyCards;
            for (const QJsonValue& card : it.value()) {
                const QStringList properties = PropertiesOf(card.toArray());
                const QString name = properties.filter(QRegularExpression(QStringLiteral("^\\|FN\\|"))).value(0).mid(4);
                found << name;
                if (properties.contains(QStringLiteral("|X-ABSHOWAS|COMPANY"))) companyCards << name;
                QSet<QString> values;
                for (const QJsonValue& p : card.toArray())
                    for (const QJsonValue& v : p.toObject().value(QStringLiteral("values")).toArray()) values << v.toString();
                QStringList missing;
                for (const QString& value : book.value(name))
                    // vobject reads a 2.1 position as a list and keeps its latitude alone (below).
                    if (!values.contains(value) && !(it.key() == QLatin1String("vobject") && kPosition.match(value).hasMatch()))
                        missing << value;
                EXPECT_EQ(missing, QStringList()) << it.key().toStdString() << " reading " << name.toStdString() << ":\n"
                                                  << properties.join(u'\n').toStdString();
            }
            std::sort(found.begin(), found.end());
            std::sort(companyCards.begin(), companyCards.end());
            EXPECT_EQ(found, names) << it.key().toStdString();
            EXPECT_EQ(companyCards, companies) << it.key().toStdString();
        }
    }
    // Our own round trip ran for every fixture; the readers that are not here could not.
    if (!notInstalled.isEmpty()) GTEST_SKIP() << notInstalled.toStdString();
}

// A person whose values hold what readers split at, long lines, line breaks
// and text outside ASCII, through the shipped map: each reader finds every
// value as it was.
TEST(ExportVCardReadByOthers, OtherProgramsReadEveryValueOfOurCards) {
    TVCardContact c;
    c.Id = 1;
    c.Surname = u"Public"_qs;
    c.GivenName = u"John"_qs;
    c.MidName = u"Quinlan"_qs;
    c.Title = u"Mr."_qs;
    c.FullName = u"Mr. John Q. Public, Esq."_qs;
    c.Notes = u"Call after 9; not before, never on Sundays.\r\nKeys at C:\\office\\keys\r\n"
              "Grüße an die Familie – a line long enough to be broken into several, with ; and , on the way.\r\n"
              "Königstraße 1 – “gut” Königstraße 1 – “gut” Königstraße 1 – “gut” Königstraße 1 – “gut” "
              "Königstraße 1 – “gut” Königstraße 1 – “gut”"_qs;
    c.Fields = {{u"Personal"_qs, u"Suffix"_qs, u"Esq."_qs},
                {u"Personal"_qs, u"Nickname"_qs, u"Johnny, J"_qs},
                {u"Personal"_qs, u"Birthday"_qs, u"1980-05-17"_qs, u"bday"_qs},
                {u"Dates"_qs, u"Anniversary"_qs, u"2009-06-20"_qs, u"date"_qs},
                {u"Dates"_qs, u"First day, school"_qs, u"2015-09-01"_qs},
                {u"Dates"_qs, u"Name day"_qs, u"03-15"_qs},
                {u"Dates"_qs, u"Anniversary time"_qs, u"15:30"_qs},
                {u"Work 2"_qs, u"Company"_qs, u"Uni"_qs},
                {u"Work 2"_qs, u"Job title"_qs, u"Lecturer"_qs},
                {u"Related people"_qs, u"Spouse"_qs, u"Jane Q. Public"_qs},
                {u"Related people"_qs, u"Best man"_qs, u"Joe, the friend"_qs},
                {u"Internet"_qs, u"Jabber"_qs, u"john@jabber.example"_qs},
                {u"Internet"_qs, u"Facebook"_qs, u"xmpp:john@chat.facebook.example"_qs},
                {u"Personal"_qs, u"Gender"_qs, u"Male"_qs},
                {u"Personal"_qs, u"Time zone"_qs, u"-05:00"_qs},
                {u"Work"_qs, u"Company"_qs, u"Acme, Inc."_qs},
                {u"Office"_qs, u"Department"_qs, u"R&D; Labs"_qs},
                {u"Work"_qs, u"Job title"_qs, u"Head of Sales, EMEA"_qs},
                {u"Personal"_qs, u"Mobile"_qs, u"+1 555 0100"_qs, u"phone"_qs, u"phone"_qs},
                {u"Work"_qs, u"Phone"_qs, u"+1-555-555-5555;ext=5555"_qs, u"phone"_qs, u"phone"_qs},
                {u"Home"_qs, u"Summer house"_qs, u"+46 8 765 432"_qs},
                {u"Home"_qs, u"Email"_qs, u"john@example.com"_qs, u"email"_qs, u"email"_qs},
                {u"Home"_qs, u"Position"_qs, u"48.2,16.37"_qs},
                {u"Office"_qs, u"Position"_qs, u"46.772673,-71.282945"_qs},
                {u"Internet"_qs, u"Web page"_qs, u"https://example.com/people/john-q-public/pages,with,commas/and;semicolons/index.html"_qs,
                 u"url"_qs, u"web"_qs},
                {u"Internet"_qs, u"Skype"_qs, u"john.q"_qs, u"skype"_qs, u"skype"_qs}};
    TAddressParts home;
    home.Street = u"Main St 1; Flat 2"_qs;
    home.City = u"Springfield, IL"_qs;
    home.Nation = u"Österreich"_qs;
    TAddressParts holiday;
    holiday.Street = u"Strandvägen 7"_qs;
    holiday.City = u"Visby"_qs;
    c.Addresses = {{u"Home"_qs, home}, {u"Holiday home"_qs, holiday}};
    c.Categories = {u"Friends"_qs, u"Work/Clients, old"_qs};
    const QByteArray png = ReadBytes(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/photo.png"));
    c.Photos = {{u"Personal"_qs, u"Photo"_qs, u"john.png"_qs, png}};

    TExportVCard writer(1252, FixedClock(2024, 1, 31));
    writer.LoadMap(kShippedTemplates + QStringLiteral("/ExportVCard.xml"));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"john.vcf"_qs);
    writer.SaveContact(path, c);

    const QString notes = QString(c.Notes);
    const QStringList expected = {
        u"|N|Public|John|Quinlan|Mr.|Esq."_qs,
        u"|FN|Mr. John Q. Public, Esq."_qs,
        u"|NOTE|"_qs + notes,
        u"|NICKNAME|Johnny, J"_qs,
        u"|BDAY|1980-05-17"_qs,
        u"|X-ANNIVERSARY|2009-06-20T15:30"_qs,
        u"item1|X-ABDATE|2015-09-01"_qs,
        u"item1|X-ABLABEL|First day, school"_qs,
        // A day without a year in the desktop address book's form, which the readers keep.
        u"item2|X-ABDATE|1604-03-15"_qs,
        u"item2|X-ABLABEL|Name day"_qs,
        u"|ORG|Acme, Inc.|R&D; Labs"_qs,
        u"|ORG|Uni"_qs,
        u"|TITLE|Head of Sales, EMEA"_qs,
        u"|TITLE|Lecturer"_qs,
        u"item3|X-ABRELATEDNAMES|Jane Q. Public"_qs,
        u"item3|X-ABLABEL|_$!<Spouse>!$_"_qs,
        u"item4|X-ABRELATEDNAMES|Joe, the friend"_qs,
        u"item4|X-ABLABEL|Best man"_qs,
        u"|X-GENDER|Male"_qs,
        u"|TZ|-05:00"_qs,
        u"|TEL|+1 555 0100"_qs,
        u"|TEL|+1-555-555-5555;ext=5555"_qs,
        u"item5|TEL|+46 8 765 432"_qs,
        u"item5|X-ABLABEL|Summer house"_qs,
        u"|EMAIL|john@example.com"_qs,
        u"|ADR|||Main St 1; Flat 2|Springfield, IL|||Österreich"_qs,
        u"item6|ADR|||Strandvägen 7|Visby|||"_qs,
        u"item6|X-ABLABEL|Holiday home"_qs,
        u"|GEO|48.2,16.37"_qs,
        u"|GEO|46.772673,-71.282945"_qs,
        u"|URL|https://example.com/people/john-q-public/pages,with,commas/and;semicolons/index.html"_qs,
        u"|X-SKYPE-USERNAME|john.q"_qs,
        u"|X-JABBER|john@jabber.example"_qs,
        u"item7|IMPP|xmpp:john@chat.facebook.example"_qs,
        u"item7|X-ABLABEL|Facebook"_qs,
        u"|CATEGORIES|Friends|Work/Clients, old"_qs,
        u"|PHOTO|<%1 bytes>"_qs.arg(png.size()),
    };
    // Every line fits in 75 octets and its line end; the notes put a blank
    // right after a soft break, which goes out as =20.
    const QByteArray bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.contains("=\r\n=20")) << bytes.toStdString();
    for (QByteArray line : bytes.split('\n')) EXPECT_LE(line.size(), 76) << line.toStdString();

    const TOtherReaders read = ReadWithOtherPrograms(path);
    ASSERT_EQ(read.Failed.toStdString(), "") << bytes.toStdString();
    if (!read.Skip.isEmpty()) GTEST_SKIP() << read.Skip.toStdString();
    for (auto it = read.Cards.cbegin(); it != read.Cards.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_EQ(it.value().size(), 1);
        QStringList want = expected;
        QStringList got = PropertiesOf(it.value().first().toArray());
        if (it.key() == QLatin1String("vobject")) {
            // vobject reads every property it has no rule for as a 3.0 text,
            // whose first item ends at a comma; a 2.1 position is
            // "latitude,longitude", so it keeps the latitude alone.
            EXPECT_TRUE(got.contains(u"|GEO|48.2"_qs)) << got.join(u'\n').toStdString();
            want.removeIf([](const QString& p) { return p.startsWith(u"|GEO|"_qs); });
            got.removeIf([](const QString& p) { return p.startsWith(u"|GEO|"_qs); });
        }
        // vobject gives the properties of one name together; the order is no value.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got.join(u'\n').toStdString(), want.join(u'\n').toStdString()) << bytes.toStdString();
    }
    // Read by the readers that are here; the one that is not is named.
    if (!read.Missing.isEmpty()) GTEST_SKIP() << read.Missing.toStdString();
}

}  // namespace
