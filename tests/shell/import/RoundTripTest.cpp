// Users' own files, written the way phones, web mail, desktop mail programs
// and the RFCs write them, go into a new book through the import dialog
// (the CSV ones through its CSV window), out again through the exporters,
// and back into another new book. What the first book holds is a golden
// dump (with what the import said); what the second holds is compared with
// the first field by field, through a table of what each format carries.
#include "TestFiles.h"
#include "vcard/ComExportVCard.h"
#include "export/DmExport.h"
#include "import/FormCSV.h"
#include "import/FormImportFacade.h"
#include "ImportFormsFixture.h"
#include "ScriptedPrompter.h"
#include "base/XmlDom.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QTabWidget>

#include <map>
#include <optional>

namespace {

const QString kData = QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/roundtrip/");

// A new book as the program makes one: the shipped empty database (with its
// predefined sections and fields) and templates in a working folder of its own.
class TNewBook {
public:
    TNewBook() {
        QDirIterator it(QStringLiteral(VELMORA_DATASET_DIR), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            if (from.endsWith(QLatin1String("demo.fdb"))) continue;
            const QString to = Work() + QDir(QStringLiteral(VELMORA_DATASET_DIR)).relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(from, to);
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        }
        QDir().mkpath(Files());
        dm.SetDatabase(Work() + QStringLiteral("data/default.fdb"));
        dm.OpenConnection();
    }
    ~TNewBook() {
        if (dm.Connected()) dm.Disconnect();
    }
    QString Work() const { return dir.path() + u'/'; }
    QString Files() const { return Work() + QStringLiteral("Files"); }
    QStringList Ids() {
        QStringList ids;
        std::unique_ptr<TReadQuery> q = dm.OpenQuery(QStringLiteral("select Id from People order by Id"), {});
        for (; !q->Eof(); q->Next()) ids << QString::number(q->Fields(0).AsLargeInt());
        return ids;
    }

    QTemporaryDir dir;
    TGDm dm;
};

// One contact of a book as the comparison reads it: a picture as its size
// and digest, since its file name differs from book to book.
struct TContactText {
    QString Head;                 // name|kind|given|surname|middle|title
    QString Notes;
    QStringList Categories;       // sorted paths
    QStringList Fields;           // "Section/Field=Value", sorted
};

std::map<QString, TContactText> ContactsOf(TNewBook& book) {
    std::map<QString, TContactText> out;
    std::unique_ptr<TReadQuery> q = book.dm.OpenQuery(
        QStringLiteral("select Id, FullName, IsCompany, GivenName, Surname, MidName, Title, Notes from People"), {});
    for (; !q->Eof(); q->Next()) {
        const qint64 id = q->Fields(0).AsLargeInt();
        TContactText c;
        c.Head = QStringList{q->Fields(1).AsString(), q->Fields(2).AsInteger() ? QStringLiteral("company") : QStringLiteral("person"),
                             q->Fields(3).AsString(), q->Fields(4).AsString(), q->Fields(5).AsString(), q->Fields(6).AsString()}
                     .join(u'|');
        c.Notes = q->Fields(7).AsString();
        out[q->Fields(1).AsString()] = c;
        TContactText& stored = out[q->Fields(1).AsString()];
        for (const TSectionRecord& s : book.dm.Lookups().LoadContactSections(TContactId(id))) {
            for (const TFieldRecord& f : s.Fields) {
                QString value = f.Value;
                QFile picture(book.Files() + u'/' + f.Value);
                if (!f.Value.contains(u'/') && picture.exists() && picture.open(QIODevice::ReadOnly)) {
                    const QByteArray bytes = picture.readAll();
                    value = QStringLiteral("<picture of %1 bytes %2>")
                                .arg(bytes.size())
                                .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(12)));
                }
                stored.Fields << s.Name + u'/' + f.Name + u'=' + value;
            }
        }
        std::sort(stored.Fields.begin(), stored.Fields.end());
    }
    std::unique_ptr<TReadQuery> cats = book.dm.OpenQuery(
        QStringLiteral("select p.FullName, pc.CategoryId from PeopleCategory pc join People p on p.Id = pc.ContactId"), {});
    QList<std::pair<QString, qint64>> links;
    for (; !cats->Eof(); cats->Next()) links.append({cats->Fields(0).AsString(), cats->Fields(1).AsLargeInt()});
    for (const auto& [name, category] : links) out[name].Categories << book.dm.Categories().GetCategoryPath(category);
    for (auto& [name, c] : out) std::sort(c.Categories.begin(), c.Categories.end());
    return out;
}

QString Dump(const std::map<QString, TContactText>& contacts) {
    QString text;
    for (const auto& [name, c] : contacts) {
        text += c.Head + u'\n';
        QString notes = QString(c.Notes).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n")).replace(u'\n', QStringLiteral("\\n"));
        if (notes.size() > 120) notes = QStringLiteral("(%1 characters) %2...").arg(c.Notes.size()).arg(notes.left(60));
        if (!c.Notes.isEmpty()) text += QStringLiteral("  notes: ") + notes + u'\n';
        for (const QString& category : c.Categories) text += QStringLiteral("  category: ") + category + u'\n';
        for (const QString& field : c.Fields) text += QStringLiteral("  ") + QString(field).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n")) + u'\n';
    }
    return text;
}

// The dump against its golden file among the test data.
void ExpectGoldenDump(const QString& actual, const QString& name) { ExpectGolden(actual, kData + name); }

// What a format brings back of a field of the first book: the same field
// (To empty), another field, or nothing (Lost).
struct TCarried {
    const char* From;
    const char* To = "";
    bool Lost = false;
};

// The vCard export (the shipped map) read back by the vCard import (the
// shipped template): every field of the predefined sections and every field
// the import fills comes back, and a number under a name of the user's own;
// a few come back in the section the import files them under.
const TCarried kThroughVCard[] = {
    {"*"},   // any other field, on the map's line of every field no other line writes
    {"Personal/Mobile"}, {"Personal/Phone"}, {"Personal/Email"}, {"Personal/Birthday"}, {"Personal/Nickname"},
    {"Personal/Suffix"}, {"Personal/Pager"}, {"Personal/Car phone"}, {"Personal/Video phone"},
    {"Personal/Other phone"}, {"Personal/Photo"},
    {"Home/Phone"}, {"Home/Email"}, {"Home/Fax"}, {"Home/PO box"}, {"Home/Extended address"}, {"Home/Street"},
    {"Home/City"}, {"Home/Region"}, {"Home/Postcode"}, {"Home/Country"}, {"Home/Position"},
    {"Work/Company"}, {"Work/Job title"}, {"Work/Role"}, {"Work/Phone"}, {"Work/Main phone"}, {"Work/Mobile"},
    {"Work/Email"}, {"Work/Telex"},
    {"Office/Department"}, {"Office/Fax"}, {"Office/PO box"}, {"Office/Extended address"}, {"Office/Street"},
    {"Office/City"}, {"Office/Region"}, {"Office/Postcode"}, {"Office/Country"}, {"Office/Position"},
    {"Internet/Web page"}, {"Internet/IM"}, {"Internet/Skype"}, {"Dates/Anniversary"},
    {"Internet/Email", "Personal/Email"}, {"Work/Fax", "Office/Fax"}, {"Work/Department", "Office/Department"},
    {"Dates/Birthday", "Personal/Birthday"},
    {"Home/Sommarstugan"},   // a number under a name of the user's own, as a group label
    // The smaller values, the times of dates, the kinds of web pages, the
    // services of messaging and related people.
    {"Personal/Gender"}, {"Personal/Language"}, {"Personal/Time zone"}, {"Personal/Phonetic given name"},
    {"Personal/Phonetic middle name"}, {"Personal/Phonetic surname"}, {"Personal/Sort as"}, {"Personal/Logo"},
    {"Personal/Birthday time"}, {"Dates/Anniversary time"}, {"Home/Web page"}, {"Work/Web page"},
    {"Work/Phonetic company"}, {"Internet/Free/busy"}, {"Internet/Calendar"}, {"Internet/Calendar address"},
    {"Internet/Key"}, {"Internet/AIM"}, {"Internet/Jabber"}, {"Internet/ICQ"}, {"Internet/MSN"}, {"Internet/Yahoo"},
    {"Internet/QQ"}, {"Internet/Gadu-Gadu"}, {"Internet/Google Talk"}, {"Internet/Twitter"},
    {"Related people/Spouse"}, {"Related people/Child"}, {"Related people/Manager"}, {"Related people/Assistant"},
};

// The CSV export through a template of every field of the first book, read
// back by a CSV import template of the same columns: every field comes back
// as it was; the rows are persons, without categories.
const TCarried kThroughCsv[] = {{"*"}};

struct TFormat {
    const char* Name;
    const TCarried* Table;
    qsizetype Size;
    bool Categories;
    bool Companies;
};
const TFormat kVCard{"vCard", kThroughVCard, qsizetype(std::size(kThroughVCard)), true, true};
const TFormat kCsv{"CSV", kThroughCsv, 1, false, false};

// What the second book should hold of a contact of the first.
TContactText Carried(const TContactText& first, const TFormat& format) {
    TContactText expected = first;
    if (!format.Companies) expected.Head.replace(QStringLiteral("|company|"), QStringLiteral("|person|"));
    if (!format.Categories) expected.Categories.clear();
    expected.Fields.clear();
    for (const QString& field : first.Fields) {
        const QString key = field.section(u'=', 0, 0);
        const QString value = field.section(u'=', 1);
        const TCarried* rule = nullptr;
        for (qsizetype i = 0; i < format.Size; ++i)
            if (key == QLatin1String(format.Table[i].From) || QLatin1String(format.Table[i].From) == QLatin1String("*"))
                rule = &format.Table[i];
        if (!rule) {
            ADD_FAILURE() << "the table of " << format.Name << " does not say what becomes of " << key.toStdString();
            continue;
        }
        if (rule->Lost) continue;
        expected.Fields << (*rule->To ? QString::fromUtf8(rule->To) : key) + u'=' + value;
    }
    std::sort(expected.Fields.begin(), expected.Fields.end());
    return expected;
}

void ExpectCarried(const std::map<QString, TContactText>& first, const std::map<QString, TContactText>& second,
                   const TFormat& format) {
    ASSERT_EQ(first.size(), second.size()) << Dump(second).toStdString();
    for (const auto& [name, contact] : first) {
        SCOPED_TRACE(name.toStdString());
        const auto found = second.find(name);
        ASSERT_NE(found, second.end()) << Dump(second).toStdString();
        const TContactText expected = Carried(contact, format);
        EXPECT_EQ(found->second.Head.toStdString(), expected.Head.toStdString());
        EXPECT_EQ(found->second.Notes.toStdString(), expected.Notes.toStdString());
        EXPECT_EQ(found->second.Categories.join(u',').toStdString(), expected.Categories.join(u',').toStdString());
        EXPECT_EQ(found->second.Fields.join(u'\n').toStdString(), expected.Fields.join(u'\n').toStdString());
    }
}

class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        settings.AnsiCodePage = 1252;
        StationSettings = &settings;
    }
    void TearDown() override {
        StationSettings = nullptr;
        GDm = nullptr;
    }
    // The book the windows and the import write to from now on.
    void Use(TNewBook& book) {
        settings.SetWorkingDir(book.Work());
        settings.FilesFolder = book.Files();
        GDm = &book.dm;
    }
    // The files through a tab of the import dialog, as the user picks them;
    // returns what the import said.
    QStringList ImportThroughDialog(TNewBook& book, const char* tab, const QStringList& files) {
        Use(book);
        prompter.Messages.clear();
        TFmImportFacade dialog;
        dialog.SetFormFactory(&factory);
        dialog.SetWorkingDir(book.Work());
        dialog.SetContactSink(&book.dm.ContactSink());
        dialog.SetOpenFileNames([files](const QString&) { return files; });
        prompter.Files.clear();
        for (const QString& f : files) prompter.Files << f;
        dialog.PageControl1->setCurrentIndex(dialog.SourceIndex(QString::fromLatin1(tab)));
        if (QCheckBox* multiple = dialog.findChild<QCheckBox*>(QStringLiteral("ChkMultiCard"))) {
            EXPECT_FALSE(multiple->isChecked());   // as the dialog starts
        }
        dialog.BnImportClick();
        return prompter.Messages;
    }
    // A CSV file through the CSV window the dialog's CSV tab opens.
    QStringList ImportThroughCsvWindow(TNewBook& book, const QString& templateFile, const QString& file,
                                       quint32* encoding = nullptr) {
        Use(book);
        prompter.Messages.clear();
        TFmCSV window;
        window.SetFormFactory(&factory);
        window.SetContactSink(&book.dm.ContactSink());
        EXPECT_TRUE(window.LoadTemplate(templateFile));
        EXPECT_TRUE(window.LoadCsvFile(file));
        if (encoding) *encoding = window.Encoding();
        window.ImportRows();
        return prompter.Messages;
    }
    QString ExportVCard(TNewBook& book) {
        Use(book);
        const QString path = out.filePath(QStringLiteral("export%1.vcf").arg(++exports));
        TExportVCard writer(settings.AnsiCodePage);
        writer.LoadMap(book.Work() + QStringLiteral("templates/ExportVCard.xml"));
        writer.BeginFile(path);
        ReadVCardContacts(book.dm.Exports(), writer.Map(), book.Ids(), settings.AddressOrder,
                          [&](const TVCardContact& c) { writer.AddContact(c); });
        writer.SaveFile();
        return path;
    }
    // The CSV export through a template of every field the book's contacts
    // have (as often as one contact has it), and the import template that
    // reads its columns back; returns the file and the template.
    std::pair<QString, QString> ExportCsv(TNewBook& book) {
        Use(book);
        QList<std::pair<QString, QString>> order;
        QMap<std::pair<QString, QString>, int> most;
        for (const auto& [name, c] : ContactsOf(book)) {
            QMap<std::pair<QString, QString>, int> count;
            for (const QString& f : c.Fields) {
                const QString key = f.section(u'=', 0, 0);
                const std::pair<QString, QString> pair{key.section(u'/', 0, 0), key.section(u'/', 1)};
                if (!most.contains(pair)) order << pair;
                most[pair] = std::max(most.value(pair), ++count[pair]);
            }
        }
        QString exportSections, importSections;
        int column = 7;
        for (const QString& section : [&] {
                 QStringList names;
                 for (const auto& p : order)
                     if (!names.contains(p.first)) names << p.first;
                 return names;
             }()) {
            QString exportFields, importFields;
            for (const auto& p : order) {
                if (p.first != section) continue;
                for (int n = 0; n < most[p]; ++n) {
                    exportFields += QStringLiteral("<Field Name=\"%1\" Value=\"\"/>").arg(p.second);
                    importFields += QStringLiteral("<Field Name=\"%1\" Value=\"%2\"/>").arg(p.second).arg(column++);
                }
            }
            exportSections += QStringLiteral("<Section Name=\"%1\"><Fields>%2</Fields></Section>").arg(section, exportFields);
            importSections += QStringLiteral("<Section Name=\"%1\"><Fields>%2</Fields></Section>").arg(section, importFields);
        }
        TExportDm dm(settings.AnsiCodePage);
        dm.SetExportLookups(&book.dm.Exports());
        dm.SetTemplate(TXmlDocument::Parse(QStringLiteral("<VelmoraExport><FullName/><GivenName/><MidName/><SurName/>"
                                                          "<Title/><Notes/><Sections>%1</Sections></VelmoraExport>")
                                               .arg(exportSections)));
        dm.FillTable(book.Ids());
        const QString path = out.filePath(QStringLiteral("export%1.csv").arg(++exports));
        dm.ExportToCsv(path);
        const QString templ = out.filePath(QStringLiteral("import%1.xml").arg(exports));
        TXmlDocument::Parse(QStringLiteral("<VelmoraCSVImport><FullName>1</FullName><GivenName>2</GivenName>"
                                           "<MidName>3</MidName><SurName>4</SurName><Title>5</Title><Notes>6</Notes>"
                                           "<HeaderRows>1</HeaderRows><Sections>%1</Sections></VelmoraCSVImport>")
                                .arg(importSections))
            .SaveToFile(templ);
        return {path, templ};
    }
    static QString Said(const QStringList& messages) { return QStringLiteral("said: ") + messages.join(QStringLiteral("\nsaid: ")) + u'\n'; }

    TStationSettings settings;
    TScriptedPrompter prompter;
    TRecordingImportFactory factory;
    QTemporaryDir out;
    int exports = 0;
};

// The vCard files: through the vCard tab (its box for several cards per
// file left as it starts), out as vCard, back in through the vCard tab.
TEST_F(RoundTrip, VCardFilesComeBackFieldByField) {
    for (const char* fixture : {"rfc2426-examples.vcf", "rfc6350-example.vcf", "phone-30-groups.vcf", "phone-21-qp.vcf",
                                // category paths with empty parts: a//b is a/b, / and // make none, and the summary says so
                                "desktop-evolution-categories-30.vcf"}) {
        SCOPED_TRACE(fixture);
        TNewBook first, second;
        const QStringList said = ImportThroughDialog(first, "TabVCard", {kData + QLatin1String(fixture)});
        const auto contacts = ContactsOf(first);
        ExpectGoldenDump(Dump(contacts) + Said(said), QString::fromLatin1(fixture) + QStringLiteral(".book"));
        ImportThroughDialog(second, "TabVCard", {ExportVCard(first)});
        ExpectCarried(contacts, ContactsOf(second), kVCard);
    }
}

// The LDIF file with a mailing list: through the mail program tab, out as
// vCard (the list is now the members' category), back in.
TEST_F(RoundTrip, AnLdifFileWithAMailingListComesBackThroughVCard) {
    TNewBook first, second;
    const QStringList said = ImportThroughDialog(first, "TabMozilla", {kData + QStringLiteral("mailer-list.ldif")});
    const auto contacts = ContactsOf(first);
    ExpectGoldenDump(Dump(contacts) + Said(said), QStringLiteral("mailer-list.ldif.book"));
    ImportThroughDialog(second, "TabVCard", {ExportVCard(first)});
    ExpectCarried(contacts, ContactsOf(second), kVCard);
}

// The CSV files: through the CSV window with the shipped templates, which
// shows the encoding it read the file in; out as CSV and back in; out as
// vCard and back in.
TEST_F(RoundTrip, CsvFilesComeBackThroughCsvAndVCard) {
    struct Case {
        const char* fixture;
        const char* templ;
        quint32 encoding;
    } cases[] = {
        {"webmail-google.csv", "ImportGoogleCSV.xml", kUtf8CodePage},
        // a name written over two lines and with a tab, in quotes: stored on one line
        {"webmail-google-lines.csv", "ImportGoogleCSV.xml", kUtf8CodePage},
        {"desktop-outlook-92.csv", "ImportOutlookCSV.xml", 1252},
        // Dates written month/day/year and a column of categories.
        {"../csv/programs/outlook.csv", "ImportOutlookCSV.xml", 1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TNewBook first, viaCsv, viaVCard;
        quint32 encoding = 0;
        const QStringList said = ImportThroughCsvWindow(first, first.Work() + QStringLiteral("templates/") + QLatin1String(c.templ),
                                                        kData + QLatin1String(c.fixture), &encoding);
        EXPECT_EQ(encoding, c.encoding);
        const auto contacts = ContactsOf(first);
        ExpectGoldenDump(Dump(contacts) + Said(said), QString::fromLatin1(c.fixture) + QStringLiteral(".book"));

        const auto [csv, templ] = ExportCsv(first);
        ImportThroughCsvWindow(viaCsv, templ, csv);
        ExpectCarried(contacts, ContactsOf(viaCsv), kCsv);

        ImportThroughDialog(viaVCard, "TabVCard", {ExportVCard(first)});
        ExpectCarried(contacts, ContactsOf(viaVCard), kVCard);
    }
}

}  // namespace
