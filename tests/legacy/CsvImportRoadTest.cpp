// CSV files written the way other programs write them, through Tools >
// Import..., the CSV tab and the CSV import window it opens (its template
// and its file chosen in the program's own file dialogs), in each edition
// started through its real start-up: a row of every column of each shipped
// template's program, a semicolon file, a tab file, a file without its title
// line and one whose titles are another program's. What each adds to the
// book, and what the window and the import say, word for word, are the
// fixtures' .book files; and every value of every file is in the book, in its
// field or in the section "More", or named in what was said.

#include "ImportRoad.h"

#include "csv/CsvReader.h"
#include "import/CodePage.h"
#include "import/FormCSV.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

struct TCsvRoadFile {
    const char* Fixture;    // the file's name in its folder
    const char* Template;   // the shipped template the user loads
    char Delimiter;         // the one the window should find
    bool Titles;            // whether the first row holds titles, as the window should find
    quint32 CodePage;       // the file's encoding
};

const TCsvRoadFile kFiles[] = {
    {"outlook-all-columns.csv", "ImportOutlookCSV.xml", ',', true, 1252},
    {"webmail-all-columns.csv", "ImportGoogleCSV.xml", ',', true, kUtf8CodePage},
    {"webmail-older-all-columns.csv", "ImportGoogleCSVOld.xml", ',', true, kUtf8CodePage},
    {"mailer-all-columns.csv", "ImportThunderbirdCSV.xml", ',', true, kUtf8CodePage},
    {"spreadsheet-semicolon.csv", "ImportThunderbirdCSV.xml", ';', true, 1252},
    {"spreadsheet-tab.txt", "ImportGoogleCSV.xml", '\t', true, kUtf8CodePage},
    {"mailer-no-titles.csv", "ImportThunderbirdCSV.xml", ',', false, kUtf8CodePage},
    {"other-titles.csv", "ImportThunderbirdCSV.xml", ',', true, kUtf8CodePage},
};

// A stored text as the book dump writes it.
QString AsDumped(QString text) { return WithCrLfLineEnds(text).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n")); }

// Every value of the file is in the contacts (their dump) or named in what
// was said: a cell as it stands, or each of the values it holds (" ::: ",
// ";"), a label without the primary mark, a month/day/year date as the book
// keeps dates; or its column's title is named (a column of the writer's own).
void ExpectEveryValueArrives(const TCsvRoadFile& File, const QString& Path, const QString& Contacts, const QString& Said) {
    const TCsvTable table = TCsvReader::Read(ReadRoadFile(Path), File.Delimiter);
    const TCodePageDecoder decoder(File.CodePage);
    QStringList titles;
    if (File.Titles)
        for (const QByteArray& cell : table.Rows.value(0).Fields) titles << decoder.Decode(cell).trimmed();
    for (qsizetype r = File.Titles ? 1 : 0; r < table.Rows.size(); ++r) {
        const TCsvRow& row = table.Rows[r];
        for (qsizetype c = 0; c < row.Fields.size(); ++c) {
            const QString cell = decoder.Decode(row.Fields[c]).trimmed();
            if (cell.isEmpty() || cell == QLatin1String("0/0/00")) continue;
            const auto arrived = [&](QString value) {
                value = value.trimmed();
                while (value.startsWith(QLatin1String("* "))) value = value.mid(2);
                const QDate date = QDate::fromString(value, QStringLiteral("M/d/yyyy"));
                if (date.isValid()) value = date.toString(QStringLiteral("yyyy-MM-dd"));
                return value.isEmpty() || Contacts.contains(AsDumped(value)) || Said.contains(value);
            };
            const QString title = titles.value(c);
            bool found = arrived(cell) || (!title.isEmpty() && Said.contains(title));
            // A group's label names the place its value is stored under.
            for (const QString& suffix : {QStringLiteral(" - Type"), QStringLiteral(" - Label"), QStringLiteral(" - Service")})
                if (!found && title.endsWith(suffix)) {
                    const qsizetype value = titles.indexOf(title.chopped(suffix.size()) + QStringLiteral(" - Value"));
                    found = value >= 0 && arrived(decoder.Decode(row.Fields.value(value)));
                }
            // A formatted address that only repeats its parts is said to be left out.
            if (!found && title.endsWith(QLatin1String(" - Formatted")))
                found = Said.contains(QLatin1String("written whole beside their parts"));
            for (const QString& separator : {QStringLiteral(":::"), QStringLiteral(";")})
                if (!found && cell.contains(separator)) {
                    const QStringList parts = cell.split(separator);
                    found = std::all_of(parts.cbegin(), parts.cend(), arrived);
                }
            EXPECT_TRUE(found) << File.Fixture << ": line " << row.Line << ", column " << c + 1 << " \""
                               << title.toStdString() << "\": \"" << cell.toStdString() << "\" is nowhere";
        }
    }
}

// What one import through the CSV window added and said.
struct TSeen {
    QString Contacts;   // as the book dump writes it
    QStringList Said;
    char Delimiter = 0;
    bool Titles = false;
};

class CsvImportRoad : public TImportRoad {
protected:
    // Opens the CSV tab's window, loads the template and the file in the
    // program's file dialogs and imports.
    void ImportThroughCsvWindow(const QString& templateName, const QString& file, TSeen& s) {
        const QMap<QString, QString> before = BookContacts(Exports(), Book(), StationSettings->GetFilesFolder());
        ImportThroughTheWindow(QString(), QStringLiteral("TabCSV"));
        auto* window = dynamic_cast<TFormFactory*>(shown->FormFactory())->FindForm<TFmCSV>();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        AnsweringDialogs(work + QStringLiteral("/templates/") + templateName, [&] { window->Button1->click(); });
        // Loading a template compares it with the file the window holds from
        // the round before; what it says then is of that file.
        prompter.Messages.clear();
        AnsweringDialogs(file, [&] { window->BnLoad->click(); });
        s.Delimiter = window->Delimiter();
        s.Titles = window->ChkTitles->isChecked();
        AnsweringDialogs(QString(), [&] { window->BnImport->click(); });
        s.Said = prompter.Messages;
        const QMap<QString, QString> after = BookContacts(Exports(), Book(), StationSettings->GetFilesFolder());
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (!before.contains(it.key())) s.Contacts += it.value();
    }

    // Each file through the window in one run of the program, then held to
    // its golden and to every value of it arriving.
    void ImportEach(const QList<TCsvRoadFile>& files, const QString& folder, const QString& goldens) {
        QMap<QString, TSeen> seen;
        whileRunning = [&] {
            for (const TCsvRoadFile& file : files) {
                SCOPED_TRACE(file.Fixture);
                ImportThroughCsvWindow(QLatin1String(file.Template), folder + QLatin1String(file.Fixture), seen[QLatin1String(file.Fixture)]);
            }
        };
        EXPECT_EQ(Run(), 0);

        for (const TCsvRoadFile& file : files) {
            SCOPED_TRACE(file.Fixture);
            const TSeen s = seen.value(QLatin1String(file.Fixture));
            EXPECT_EQ(s.Delimiter, file.Delimiter);
            EXPECT_EQ(s.Titles, file.Titles);
            ExpectGolden(s.Contacts + QStringLiteral("said: ") + s.Said.join(QStringLiteral("\nsaid: ")) + u'\n',
                         goldens + QLatin1String(file.Fixture) + QStringLiteral(".book"));
            ExpectEveryValueArrives(file, folder + QLatin1String(file.Fixture), s.Contacts, s.Said.join(u'\n'));
        }
    }
};

TEST_P(CsvImportRoad, EveryValueOfOtherProgramsFilesArrivesAndTheWindowSaysWhatItDoes) {
    ImportEach(QList<TCsvRoadFile>(std::cbegin(kFiles), std::cend(kFiles)), TestDataPath(QStringLiteral("csv/road/")),
               TestDataPath(QStringLiteral("csv/road/")));
}

// Files other programs wrote, from the corpus (tests/data/corpus, or
// VELMORA_CORPUS): a web mail export of its full column set, a desktop
// mail program's of its e-mail columns, a mail program's, a file of only an
// e-mail column and one of every column some converter knows, each through
// the template the window offers for it or the nearest. The e-mail column's
// first address names the desktop mail program's contact too: the same-name
// question is answered Skip, and the import says it skipped one.
TEST_P(CsvImportRoad, EveryValueOfTheCorpusFilesArrives) {
    const QString corpus = qEnvironmentVariable("VELMORA_CORPUS", TestDataPath(QStringLiteral("corpus")));
    const QString folder = corpus + QStringLiteral("/roundcube/");
    ASSERT_TRUE(QFileInfo::exists(folder)) << "no corpus at " << corpus.toStdString();
    const QList<TCsvRoadFile> files = {
        {"gmail.csv", "ImportGoogleCSVOld.xml", ',', true, kUtf8CodePage},
        {"outlook.csv", "ImportOutlookCSV.xml", ',', true, kUtf8CodePage},
        {"tb_plain.csv", "ImportThunderbirdCSV.xml", ',', true, kUtf8CodePage},
        {"email.csv", "ImportThunderbirdCSV.xml", ',', true, kUtf8CodePage},
        {"all.csv", "ImportOutlookCSV.xml", ',', true, kUtf8CodePage},
    };
    ImportEach(files, folder, TestDataPath(QStringLiteral("csv/corpus/")));
}

INSTANTIATE_TEST_SUITE_P(Editions, CsvImportRoad,
                         ::testing::Combine(::testing::Values(TRoadEdition::Current, TRoadEdition::Legacy),
                                            ::testing::Values(TRoadMap::Shipped)),
                         RoadCaseName);

}  // namespace
