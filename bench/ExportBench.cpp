// How fast 10,000 contacts (the whole People list, in its order) are exported
// to vCard, CSV and xlsx, each as contacts per second beside the bare query
// that reads the same rows (the People rows and every section with its
// fields and their predefined types and actions).
//   velmora_bench_export [ROUNDS]
#include "BenchBook.h"
#include "vcard/ComExportVCard.h"
#include "export/DmExport.h"
#include "base/XmlDom.h"
#include "data/DmG.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kContacts = 10000;

// Every person gets a Personal section (Email, Mobile) and a Home address
// (Street, City, Zip, with their predefined map fields).
void AddSections(const QString& path) {
    OnBenchConnection(path, QStringLiteral("bench-sections"), [](QSqlDatabase& db) {
        db.transaction();
        {
            QSqlQuery q(db);
            for (const char* row : {"'Street', 'street'", "'City', 'city'", "'Zip', 'zip'"})
                if (!q.exec(QStringLiteral("insert into PredefinedFields (FieldName, FieldType, FieldAction) values (%1, 'map')")
                                .arg(QString::fromLatin1(row))))
                    throw std::runtime_error(q.lastError().text().toStdString());
            QSqlQuery section(db), field(db);
            section.prepare(QStringLiteral("insert into Sections (Id, ContactId, Name, Notes, OrderNo) values (?, ?, ?, '', ?)"));
            field.prepare(QStringLiteral(
                "insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?, ?)"));
            qint64 sectionId = 0, fieldId = 0;
            const auto add = [&](qint64 contact, const char* name, int order,
                                 std::initializer_list<std::pair<const char*, QString>> fields) {
                section.bindValue(0, ++sectionId);
                section.bindValue(1, contact);
                section.bindValue(2, QString::fromLatin1(name));
                section.bindValue(3, order);
                if (!section.exec()) throw std::runtime_error(section.lastError().text().toStdString());
                int n = 0;
                for (const auto& [fieldName, value] : fields) {
                    field.bindValue(0, ++fieldId);
                    field.bindValue(1, contact);
                    field.bindValue(2, sectionId);
                    field.bindValue(3, QString::fromLatin1(fieldName));
                    field.bindValue(4, value);
                    field.bindValue(5, ++n);
                    if (!field.exec()) throw std::runtime_error(field.lastError().text().toStdString());
                }
            };
            for (qint64 i = 1; i <= kContacts; ++i) {
                add(i, "Personal", 1, {{"Email", QStringLiteral("person%1@example.org").arg(i)},
                                       {"Mobile", QStringLiteral("+1 555 %1").arg(i, 6, 10, QChar(u'0'))}});
                add(i, "Home", 2, {{"Street", QStringLiteral("%1 Main Street").arg(i)}, {"City", QStringLiteral("Springfield")},
                                   {"Zip", QStringLiteral("%1").arg(10000 + i % 90000)}});
            }
        }
        db.commit();
    });
}

double Seconds(const std::function<void()>& fn) {
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bench.fdb");
    if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path)) throw std::runtime_error("cannot copy the empty database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    FillBenchBook(path, kContacts);
    AddSections(path);

    TGDm dm;
    GDm = &dm;
    dm.SetDatabase(path);
    if (!dm.Connect()) throw std::runtime_error("cannot connect");
    // The whole People list, in the order the list shows it.
    QStringList ids;
    {
        const auto listed = dm.OpenQuery(QStringLiteral("select Id from People order by FullName"));
        for (const QVector<QVariant>& row : listed->Rows()) ids << row[0].toString();
    }
    if (ids.size() != kContacts) throw std::runtime_error("wrong number of contacts");

    const TVCardMap map = TVCardMap::FromDocument(TXmlDocument::Parse(QStringLiteral(
        "<VelmoraVCard><lines><line type='sf' s='Personal' f='Mobile' vch='TEL;CELL'/>"
        "<line type='sf' s='Personal' f='Email' vch='EMAIL;INTERNET'/>"
        "<line type='a' a='map' s='Home' vch='ADR;HOME'/></lines></VelmoraVCard>")));
    const QString exportTemplate = QStringLiteral(
        "<VelmoraExport><FullName/><GivenName/><MidName/><SurName/><Title/><Notes/><Sections>"
        "<Section Name='Personal'><Fields><Field Name='Email'/><Field Name='Mobile'/></Fields></Section>"
        "<Section Name='Home'><Fields><Field Name='Street'/><Field Name='City'/><Field Name='Zip'/></Fields></Section>"
        "</Sections></VelmoraExport>");

    std::vector<double> floor, vcard, csv, xlsx;
    for (int r = 0; r < rounds; ++r) {
        // The floor reads the rows that the exports read, with the same
        // columns (People; Sections; SectionFields; the predefined fields'
        // types and actions), each table by one statement without condition
        // or order, prepared once and fetched whole: the cheapest way found
        // to read them (cheaper than one join of sections and fields).
        floor.push_back(Seconds([&] {
            const auto people = dm.OpenQuery(QStringLiteral(
                "select Id, IsCompany, FullName, GivenName, MidName, Surname, Title, Notes from People"));
            const auto sections = dm.OpenQuery(QStringLiteral("select Id, ContactId, Name, OrderNo from Sections"));
            const auto fields = dm.OpenQuery(
                QStringLiteral("select SectionId, ContactId, FieldName, FieldValue, OrderNo, Id from SectionFields"));
            const auto predefined =
                dm.OpenQuery(QStringLiteral("select FieldName, FieldType, FieldAction from PredefinedFields"));
            if (people->RecordCount() != kContacts || sections->RecordCount() != 2 * kContacts ||
                fields->RecordCount() != 5 * kContacts || predefined->IsEmpty())
                throw std::runtime_error("wrong number of rows");
        }));
        vcard.push_back(Seconds([&] {
            TExportVCard writer(1252);
            writer.SetMap(map);
            writer.BeginFile(dir.path() + QStringLiteral("/all.vcf"));
            ReadVCardContacts(dm, map, ids, 0, [&](const TVCardContact& c) { writer.AddContact(c); });
            writer.SaveFile();
        }));
        for (const bool toCsv : {true, false})
            (toCsv ? csv : xlsx).push_back(Seconds([&] {
                TExportDm ex(1252);
                ex.SetDataModule(&dm);
                ex.SetTemplate(TXmlDocument::Parse(exportTemplate));
                ex.FillTable(ids);
                if (toCsv) ex.ExportToCsv(dir.path() + QStringLiteral("/all.csv"));
                else ex.ExportToExcel(dir.path() + QStringLiteral("/all.xlsx"));
            }));
    }
    const double floorRate = kContacts / Median(floor);
    std::printf("bare query: %.0f contacts/s\n", floorRate);
    const std::pair<const char*, std::vector<double>*> runs[] = {{"vcard", &vcard}, {"csv", &csv}, {"xlsx", &xlsx}};
    for (const auto& [name, times] : runs) {
        const double rate = kContacts / Median(*times);
        std::printf("%s: %.0f contacts/s\n", name, rate);
        std::printf("ratio export_%s = %.2f (target >= 0.5)\n", name, rate / floorRate);
    }
    dm.Disconnect();
    GDm = nullptr;
    return 0;
}
