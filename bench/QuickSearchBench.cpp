// How long one keystroke of the quick search takes over 100,000 persons,
// each with a phone number and an e-mail address: the window's search from
// the changed text to the filled hit list, beside the bare statement of the
// same search read through the driver.
//   velmora_bench_quicksearch [ROUNDS]     (offscreen unless QT_QPA_PLATFORM is set)
#include "BenchBook.h"
#include "FormQuickSearch.h"
#include "data/DmG.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kContacts = 100000;

void Exec(QSqlQuery& q) {
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// The persons, a section each with a phone number and an e-mail address, and
// the predefined fields that type them.
QString MakeDatabase(const QTemporaryDir& dir) {
    const QString path = dir.path() + QStringLiteral("/bench.fdb");
    if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path)) throw std::runtime_error("cannot copy the empty database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    FillBenchBook(path, kContacts);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench-fields"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        db.transaction();
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("delete from PredefinedFields where FieldName in ('Phone', 'Email')"));
            Exec(q);
            q.prepare(QStringLiteral("insert into PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, "
                                     "MultiLine) values (?, ?, ?, 0, 0)"));
            for (auto [name, type] : {std::pair{"Phone", "phone"}, std::pair{"Email", "email"}}) {
                q.bindValue(0, QString::fromLatin1(name));
                q.bindValue(1, QString::fromLatin1(type));
                q.bindValue(2, QString::fromLatin1(type));
                Exec(q);
            }
            QSqlQuery section(db), field(db);
            section.prepare(QStringLiteral("insert into Sections (Id, ContactId, Name, Notes, OrderNo) values (?, ?, "
                                           "'Home', '', 1)"));
            field.prepare(QStringLiteral("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, "
                                         "OrderNo) values (?, ?, ?, ?, ?)"));
            for (int i = 1; i <= kContacts; ++i) {
                section.bindValue(0, qint64(i));
                section.bindValue(1, qint64(i));
                Exec(section);
                // Numbers spread over the digits: "+44 (20) 7946-0123" and alike.
                const quint32 n = quint32(i) * 2654435761u;
                const QString phone = QStringLiteral("+%1 (%2) %3-%4")
                                          .arg(n % 90 + 10)
                                          .arg(n / 90 % 900 + 100)
                                          .arg(n / 81000 % 9000 + 1000)
                                          .arg(i % 10000, 4, 10, QLatin1Char('0'));
                const std::pair<const char*, QString> values[] = {
                    {"Phone", phone}, {"Email", QStringLiteral("person%1@example.org").arg(i)}};
                int order = 1;
                for (const auto& [name, value] : values) {
                    field.bindValue(0, qint64(i));
                    field.bindValue(1, qint64(i));
                    field.bindValue(2, QString::fromLatin1(name));
                    field.bindValue(3, value);
                    field.bindValue(4, order++);
                    Exec(field);
                }
            }
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fields"));
    return path;
}

// The floor: the statement the window's search runs, read whole through the
// driver on a connection of its own; the milliseconds and the rows.
double BareSearch(const QString& sql, const QString& text, int* rows) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench-floor"));
    double ms = 0;
    {
        db.setDatabaseName(GDm->DatabaseName);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QElapsedTimer timer;
        timer.start();
        q.prepare(sql);
        q.bindValue(0, text);
        Exec(q);
        int count = 0;
        while (q.next()) {
            (void)q.value(1).toString();
            (void)q.value(2).toString();
            ++count;
        }
        ms = double(timer.nsecsElapsed()) / 1e6;
        if (rows) *rows = count;
        q.finish();
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-floor"));
    return ms;
}

// One keystroke in the window: the text changes and the hits are listed.
double Keystroke(TFmQuickSearch& window, const QString& text, int* hits) {
    QElapsedTimer timer;
    timer.start();
    window.EdSearch->setText(text);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (hits) *hits = window.LstPeople->count();
    return ms;
}

struct TMode {
    const char* Name;
    int Mode;
    const char* Typed;
    const char* Sql;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString path = MakeDatabase(dir);
    auto dm = std::make_unique<TGDm>();
    dm->SetDatabase(path);
    dm->OpenConnection();
    dm->SetLevelMask(1);
    GDm = dm.get();
    // The statements of TContactLookups::SearchByPhone and SearchByFieldValue.
    const TMode modes[] = {
        {"phone", TFmQuickSearch::Phone, "7946012",
         "select distinct people.ID, Fullname, FieldValue from people, sectionfields,  PredefinedFields where "
         "people.id=sectionfields.contactId and sectionfields.fieldname=PredefinedFields.fieldname  and "
         "PredefinedFields.fieldtype='phone' and purephone(fieldvalue) containing cast(? as varchar(8191)) Order by "
         "FullName"},
        {"any_field", TFmQuickSearch::AnyField, "person4711",
         "select distinct people.ID, Fullname, FieldValue from sectionfields, people where "
         "sectionfields.contactId=people.id and fieldvalue containing cast(? as varchar(8191)) Order by FullName"},
    };
    int result = 0;
    try {
        for (const TMode& mode : modes) {
            TFmQuickSearch window;
            window.show();
            window.StartSearch(mode.Mode);
            const QString typed = QString::fromLatin1(mode.Typed);
            std::vector<double> ratios, times;
            for (int round = 0; round <= rounds; ++round) {
                window.StartSearch(mode.Mode);
                // Each keystroke from the second character on searches.
                for (int length = 2; length <= typed.size(); ++length) {
                    const QString text = typed.left(length);
                    int rows = 0, hits = 0;
                    const double bare = BareSearch(QString::fromLatin1(mode.Sql), text, &rows);
                    const double window_ms = Keystroke(window, text, &hits);
                    if (rows != hits) throw std::runtime_error("the window lists another number of hits");
                    if (round == 0) continue;   // warms the caches
                    std::printf("%s '%s': %d hits, bare statement %.1f ms, keystroke %.1f ms\n", mode.Name,
                                qPrintable(text), hits, bare, window_ms);
                    ratios.push_back(window_ms / bare);
                    times.push_back(window_ms);
                }
            }
            std::printf("keystroke_%s median %.1f ms, slowest %.1f ms (aim <= 50 ms)\n", mode.Name, Median(times),
                        *std::max_element(times.begin(), times.end()));
            std::printf("ratio quicksearch_%s_vs_statement = %.3f (target <= 1.5)\n", mode.Name, Median(ratios));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_bench_quicksearch: %s\n", e.what());
        result = 1;
    }
    GDm = nullptr;
    dm->Disconnect();
    return result;
}
