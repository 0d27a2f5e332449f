// How long the quick search's keystrokes take over books of 10,000 to
// 300,000 persons, each with a phone number, an e-mail address, a street
// and a city, in every mode of the window (any field, phone, e-mail,
// address; "phone_late" types the number of the contact the names' order
// meets last) and in the people list's search by name ("name"): on a book
// just opened by a new process, the first keystrokes included, and warm,
// each keystroke beside its floor (QuickSearchBench.h says how a round runs
// and what a floor is). For each book, mode and pass, every keystroke of
// every round, each round's 90th percentile and slowest keystroke beside
// the floor's, and their median and range over the rounds; the books side
// by side at the end.
//   velmora_bench_quicksearch [ROUNDS] [PERSONS...]   (default 3 rounds of 10000, 100000 and
//                                                     300000; offscreen unless QT_QPA_PLATFORM is set)
// VELMORA_BENCH_BOOKS=FOLDER keeps each book made there (quicksearch-PERSONS.fdb)
// and takes a copy of one found there instead of making it again;
// VELMORA_BENCH_PAGE_BUFFERS=N gives the books a page cache of N pages;
// VELMORA_BENCH_MODES=phone,email measures those modes alone;
// VELMORA_BENCH_TYPE_AFTER_MS=N types N ms after the book opened (default 0:
// at once); VELMORA_BENCH_NO_READ_AHEAD=1 opens the book without the
// background read of its pages that the program starts.
#include "BenchBook.h"
#include "QuickSearchBench.h"
#include "data/ContactLookups.h"
#include "data/DmG.h"
#include "db/BookLayout.h"
#include "lists/FormNav.h"
#include "search/FormQuickSearch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Exec(QSqlQuery& q) {
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// The persons, a section each with a phone number, an e-mail address, a
// street and a city, and the predefined fields that type them. With
// VELMORA_BENCH_WITHOUT_WORDS set, the book is one made before the words of
// the field values were kept.
QString MakeDatabase(const QTemporaryDir& dir, int persons) {
    const QString path = dir.path() + QStringLiteral("/bench-%1.fdb").arg(persons);
    const bool withoutWords = !qEnvironmentVariableIsEmpty("VELMORA_BENCH_WITHOUT_WORDS");
    // A book made by an earlier run, copied, so that a run spares the
    // minutes of making one.
    const QString books = qEnvironmentVariable("VELMORA_BENCH_BOOKS");
    const QString kept = books.isEmpty() ? QString()
                                         : books + QStringLiteral("/quicksearch-%1%2.fdb")
                                                       .arg(persons)
                                                       .arg(withoutWords ? QStringLiteral("-without-words") : QString());
    // The persons are written with their ids: the generator that hands them
    // out in a book made through the program is set as it would be there.
    const auto idsHandedOut = [&] {
        OnBenchConnection(path, QStringLiteral("bench-ids"), [persons](QSqlDatabase& db) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("set generator GEN_PEOPLE_ID to %1").arg(persons)))
                throw std::runtime_error(q.lastError().text().toStdString());
        });
    };
    if (!kept.isEmpty() && QFile::exists(kept)) {
        if (!QFile::copy(kept, path)) throw std::runtime_error("cannot copy the kept book");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        std::printf("book of %d persons copied from %s\n", persons, qPrintable(kept));
        idsHandedOut();
        return path;
    }
    if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path)) throw std::runtime_error("cannot copy the empty database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (withoutWords)
        OnBenchConnection(path, QStringLiteral("bench-schema"), [](QSqlDatabase& db) {
            for (const char* sql : {"drop trigger SectionFields_Words", "drop trigger People_Words", "drop procedure Words_Of",
                                    "drop procedure Word_Id", "drop table FieldWords", "drop table NameWords",
                                    "drop table WordSuffixes", "drop table Words"}) {
                QSqlQuery q(db);
                q.prepare(QString::fromLatin1(sql));
                Exec(q);
            }
        });
    FillBenchBook(path, persons);
    QElapsedTimer timer;
    timer.start();
    OnBenchConnection(path, QStringLiteral("bench-fields"), [persons](QSqlDatabase& db) {
        db.transaction();
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("delete from PredefinedFields where FieldName in ('Phone', 'Email', 'Street', "
                                     "'City')"));
            Exec(q);
            q.prepare(QStringLiteral("insert into PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, "
                                     "MultiLine) values (?, ?, ?, 0, 0)"));
            for (auto [name, type, action] : {std::tuple{"Phone", "phone", "phone"}, std::tuple{"Email", "email", "email"},
                                              std::tuple{"Street", "street", "map"}, std::tuple{"City", "city", "map"}}) {
                q.bindValue(0, QString::fromLatin1(name));
                q.bindValue(1, QString::fromLatin1(type));
                q.bindValue(2, QString::fromLatin1(action));
                Exec(q);
            }
            static const char* const streets[] = {"Mill Lane", "Station Road", "Church Street", "Hauptstraße",
                                                  "Rue de la Paix", "Park Avenue", "Via Roma", "Kings Road",
                                                  "Calle Mayor", "Oak Lane", "High Street", "Ulica Długa"};
            static const char* const cities[] = {"Springfield", "Riverton", "Lyon", "München", "Kraków", "Porto",
                                                 "Millbrook", "Oakham", "Sevilla", "Leeds", "Graz", "Bergen"};
            // One block on the server writes them: the triggers' work, without
            // a round trip per row.
            const auto choice = [](const QString& index, const auto& names) {
                QString decode = QStringLiteral("DECODE(") + index;
                for (std::size_t k = 0; k + 1 < std::size(names); ++k)
                    decode += QStringLiteral(", %1, '%2'").arg(k).arg(QString::fromUtf8(names[k]));
                return decode + QStringLiteral(", '%1')").arg(QString::fromUtf8(names[std::size(names) - 1]));
            };
            // Numbers spread over the digits: "+44 (20) 7946-0123" and alike.
            const QString block =
                QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE i INTEGER = 1; DECLARE n BIGINT; BEGIN WHILE (i <= %1) DO BEGIN "
                    "INSERT INTO Sections (Id, ContactId, Name, Notes, OrderNo) VALUES (:i, :i, 'Home', '', 1); "
                    "n = MOD(CAST(:i AS BIGINT) * 2654435761, 4294967296); "
                    "INSERT INTO SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (:i, :i, "
                    "'Phone', '+' || (MOD(:n, 90) + 10) || ' (' || (MOD(:n / 90, 900) + 100) || ') ' || "
                    "(MOD(:n / 81000, 9000) + 1000) || '-' || LPAD(MOD(:i, 10000), 4, '0'), 1); "
                    "INSERT INTO SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (:i, :i, "
                    "'Email', 'person' || :i || '@example.org', 2); "
                    "INSERT INTO SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (:i, :i, "
                    "'Street', %2 || ' ' || (MOD(:i, 199) + 1), 3); "
                    "INSERT INTO SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (:i, :i, "
                    "'City', %3, 4); "
                    "i = i + 1; END END")
                    .arg(persons)
                    .arg(choice(QStringLiteral("MOD(:n / 7, %1)").arg(std::size(streets)), streets),
                         choice(QStringLiteral("MOD(:n / 11, %1)").arg(std::size(cities)), cities));
            QSqlQuery fill(db);
            if (!fill.exec(block)) throw std::runtime_error(fill.lastError().text().toStdString());
        }
        db.commit();
    });
    std::printf("book of %d persons%s: fields written in %.1f s, file %.0f MB\n", persons,
                withoutWords ? " without the words of the values" : "", double(timer.elapsed()) / 1000,
                double(QFileInfo(path).size()) / 1e6);
    idsHandedOut();
    if (!kept.isEmpty() && !QFile::copy(path, kept)) throw std::runtime_error("cannot keep the book");
    std::fflush(stdout);
    return path;
}

// The modes measured, with the late number of the book's phone mode.
std::vector<TMode> ModesOf(const QString& path, int persons) {
    std::vector<TMode> modes = ModesWithLateNumber(
        path, persons, QStringLiteral("select FieldValue from SectionFields where ContactId = ? and FieldName = 'Phone'"));
    modes.push_back({"name", -1, {QStringLiteral("Dubois 4711")}});
    return modes;
}

// The floor of a keystroke: the read through an index of the text that
// gives as many hits as the window lists at once, in any order (the least a
// keystroke needs: its hits' rows through an index that leads to them),
// with the field names of the bench's book; the value (or the name) then
// decides. The ways in: a number through the endings of its digits; another
// text through the endings of one of its words, or one word with the start
// of the word after it, or the endings of a word of digits. Each is a
// candidate; the warm pass takes the fastest of those that give the hits.
struct TFloorRead {
    QString Sql;
    QVariantList Params;
    int Rows = TFmQuickSearch::FirstHits;
};

std::vector<TFloorRead> FloorCandidates(const TMode& mode, const QString& text) {
    const bool names = mode.Mode < 0;
    const int rows = names ? TContactListModel::kFirstChunk : TFmQuickSearch::FirstHits;
    const QString columns = names ? QStringLiteral("select first %1 p.Id, p.FullName from ").arg(rows)
                                  : QStringLiteral("select first %1 p.Id, p.FullName, f.FieldValue from ").arg(rows);
    const QString fieldNames = mode.Mode == TFmQuickSearch::Email     ? QStringLiteral(" and %1 = 'Email'")
                               : mode.Mode == TFmQuickSearch::Address ? QStringLiteral(" and %1 in ('Street', 'City')")
                               : mode.Mode == TFmQuickSearch::Phone   ? QStringLiteral(" and %1 = 'Phone'")
                                                                      : QString();
    const QString decides = names ? QStringLiteral(" and p.IsCompany = 0 and p.FullName containing cast(? as varchar(8191))")
                                  : QStringLiteral(" and f.FieldValue containing cast(? as varchar(8191))");
    std::vector<TFloorRead> candidates;
    const auto digitsRead = [&](const QString& digits, bool decide) {
        TFloorRead r;
        r.Rows = rows;
        r.Sql = columns +
                QStringLiteral("PhoneSuffixes s join SectionFields f on f.Id = s.FieldId join People p on p.Id = "
                               "f.ContactId where s.Digits starting with cast(? as varchar(700) character set ascii)") +
                (fieldNames.isEmpty() ? QString() : fieldNames.arg(QStringLiteral("s.FieldName"))) +
                (decide ? decides : QString());
        r.Params << digits;
        if (decide) r.Params << text;
        candidates.push_back(r);
    };
    if (mode.Mode == TFmQuickSearch::Phone) {
        digitsRead(TContactLookups::PhoneDigitsOfText(text), false);
        return candidates;
    }
    const QString postings = names ? QStringLiteral("NameWords w join People p on p.Id = w.ContactId")
                                   : QStringLiteral("FieldWords w join SectionFields f on f.Id = w.FieldId join People "
                                                    "p on p.Id = f.ContactId");
    const QString words = QStringLiteral("WordSuffixes x join ") + postings + QStringLiteral(" on w.WordId = x.WordId");
    const QString ownFields = fieldNames.isEmpty() ? QString() : fieldNames.arg(QStringLiteral("w.FieldName"));
    const QList<TContactLookups::TSearchWord> found = TContactLookups::QuickSearchWords(text);
    const int cut = TContactLookups::QuickSearchWordLength;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const TContactLookups::TSearchWord& w = found[i];
        const bool digitsOnly = TContactLookups::PhoneDigitsOfText(w.Text) == w.Text;
        if (digitsOnly && !names) {
            if (w.Text.size() >= 2) digitsRead(w.Text, true);
            continue;
        }
        // A word followed by a parting character ends a word of the value.
        const bool whole = w.Ends && w.Text.size() <= cut;
        const QString suffix = whole ? QStringLiteral("x.Suffix = upper(cast(? as varchar(12)))")
                                     : QStringLiteral("x.Suffix starting with upper(cast(? as varchar(12)))");
        TFloorRead r;
        r.Rows = rows;
        r.Sql = columns + words + QStringLiteral(" where ") + suffix + ownFields + decides;
        r.Params << w.Text.left(cut) << text;
        candidates.push_back(r);
        if (w.NextFollows && i + 1 < found.size()) {
            TFloorRead pair;
            pair.Rows = rows;
            pair.Sql = columns + words + QStringLiteral(" where ") + suffix +
                       QStringLiteral(" and w.NextWord starting with upper(cast(? as varchar(12)))") + ownFields + decides;
            pair.Params << w.Text.left(cut) << found[i + 1].Text.left(cut) << text;
            candidates.push_back(pair);
        }
    }
    return candidates;
}

// The typist: opens the book as the program does, and types the mode's
// texts at once (or VELMORA_BENCH_TYPE_AFTER_MS after), then again with
// the floor of each keystroke after it.
int Typist(const QString& path, const QString& modeName, int persons) {
    const TMode mode = ModeNamed(ModesOf(path, persons), modeName);
    QElapsedTimer opening;
    opening.start();
    TGDm dm;
    dm.SetDatabase(path);
    dm.ReadAheadOnConnect = qEnvironmentVariableIsEmpty("VELMORA_BENCH_NO_READ_AHEAD");
    if (!dm.Connect()) throw std::runtime_error("the book did not open");
    dm.LoadCachedLists();
    dm.SetLevelMask(1);
    GDm = &dm;
    std::printf("book opened in %.0f ms\n", double(opening.nsecsElapsed()) / 1e6);
    if (qEnvironmentVariableIsSet("VELMORA_BENCH_READ_AHEAD_ONLY")) {
        // How long the pages take to come in, the book left alone meanwhile.
        while (dm.ReadingAhead()) QThread::msleep(10);
        std::printf("pages read ahead in %.0f ms\n", double(opening.nsecsElapsed()) / 1e6);
        return 0;
    }
    if (const int after = qEnvironmentVariableIntValue("VELMORA_BENCH_TYPE_AFTER_MS"); after > 0) QThread::msleep(after);
    TTimedRead floors(dm.ConnectionName());
    for (const char* pass : {"open", "warm"}) {
        const bool warm = pass == std::string("warm");
        std::unique_ptr<TFmQuickSearch> window;
        std::unique_ptr<TFmNav> list;
        if (mode.Mode >= 0) {
            window = std::make_unique<TFmQuickSearch>();
            window->SetDataSources(&dm.Searches(), &dm.Lookups());
            window->show();
        } else {
            list = std::make_unique<TFmNav>();
            list->SetDataSources(&dm.Lookups(), &dm.Writes());
            list->SetQuickSearchVisible(true);
            list->show();
        }
        dm.Lookups().ForgetQuickSearchCounts();
        for (const QString& typed : mode.Typed) {
            if (window) window->StartSearch(mode.Mode);
            else list->EdSearch->clear();
            for (qsizetype length = 2; length <= typed.size(); ++length) {
                const QString text = typed.left(length);
                QElapsedTimer timer;
                timer.start();
                if (window) window->EdSearch->setText(text);
                else list->EdSearch->setText(text);
                const double ms = double(timer.nsecsElapsed()) / 1e6;
                const int hits = window ? window->LstPeople->count() : list->LstPeople->Count();
                const bool more = window && window->Reading();
                PrintKeystroke(pass, text, ms, hits, more);
                // The window's idle turn after the keystroke.
                QCoreApplication::processEvents();
                if (warm) {
                    // The fastest way in that gives as many hits as the window listed.
                    const std::vector<TFloorRead> candidates = FloorCandidates(mode, text);
                    const int wanted = std::min(hits, candidates.empty() ? 0 : candidates.front().Rows);
                    double fastest = -1;
                    int chosen = -1;
                    for (std::size_t c = 0; c < candidates.size(); ++c) {
                        int rows = 0;
                        const double ms = floors.Run(candidates[c].Sql, candidates[c].Params, candidates[c].Rows,
                                                     nullptr, &rows);
                        if (rows >= wanted && (chosen < 0 || ms < fastest)) {
                            fastest = ms;
                            chosen = int(c);
                        }
                    }
                    if (chosen < 0) throw std::runtime_error("no floor gives the hits of '" + text.toStdString() + "'");
                    PrintFloor(pass, text, fastest, 0, chosen);
                }
            }
        }
    }
    floors.Clear();
    GDm = nullptr;
    dm.Disconnect();
    return 0;
}

// The floor reader: opens the book with the page cache the program gives
// it and reads the floors of the mode's keystrokes in their order.
int FloorReader(const QString& path, const QString& modeName, int persons, const QString& choices) {
    const TMode mode = ModeNamed(ModesOf(path, persons), modeName);
    const QStringList chosen = choices.split(u',');
    TDataModAbstract dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    TTimedRead floors(dm.ConnectionName());
    const std::vector<QString> keys = Keystrokes(mode);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::vector<TFloorRead> candidates = FloorCandidates(mode, keys[i]);
        const std::size_t c = i < std::size_t(chosen.size()) ? std::size_t(chosen[qsizetype(i)].toInt()) : 0;
        const TFloorRead& floor = candidates.at(std::min(c, candidates.size() - 1));
        PrintFloor("open", keys[i], floors.Run(floor.Sql, floor.Params, floor.Rows));
    }
    floors.Clear();
    dm.Disconnect();
    return 0;
}

// One round of a mode: the floor of the book just opened takes the way in
// that was fastest warm.
std::map<std::string, TPass> Round(const QString& path, const TMode& mode, int persons) {
    return ColdRound(path, mode, persons, [](std::map<std::string, TPass>& passes) {
        QStringList choices;
        for (const TKeystroke& k : passes["warm"]) choices << QString::number(k.FloorChoice);
        return QStringList{choices.join(u',')};
    });
}

const char* const kTargets = "target p90 <= 50 ms, slowest <= 100 ms";

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        if (argc == 5 && std::string(argv[1]) == "--type")
            return Typist(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]), std::atoi(argv[4]));
        if (argc == 6 && std::string(argv[1]) == "--floors")
            return FloorReader(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]), std::atoi(argv[4]),
                               QString::fromLatin1(argv[5]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_bench_quicksearch %s: %s\n", argv[1], e.what());
        return 1;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty()) sizes = {10000, 100000, 300000};
    QTemporaryDir dir;
    // By book, mode and pass, the figures of each round.
    std::map<int, std::map<std::string, std::map<std::string, std::vector<TPassFigures>>>> books;
    std::vector<std::string> modeNames;
    try {
        for (const int persons : sizes) {
            const QString path = MakeDatabase(dir, persons);
            ApplyBenchPageBuffers(path);
            {
                // A kept book made before the layout's latest indexes gets
                // them as the program's connection gives them.
                TGDm dm;
                dm.SetDatabase(path);
                dm.OpenConnection();
                const QStringList made = AddMissingIndexes(dm);
                if (!made.isEmpty()) std::printf("indexes made in the book: %s\n", qPrintable(made.join(u", ")));
                ReportPageCache(dm);
                dm.Disconnect();
            }
            std::printf("---- %d persons\n", persons);
            const std::vector<TMode> modes = ModesOf(path, persons);
            if (modeNames.empty())
                for (const TMode& mode : modes) modeNames.push_back(mode.Name);
            for (const TMode& mode : modes) {
                if (!Measured(mode.Name)) continue;
                const std::map<std::string, std::vector<TPass>> passes =
                    Rounds("", mode, rounds, [&] { return Round(path, mode, persons); }, false);
                for (const auto& [pass, keys] : passes) {
                    const std::string ratio = "quicksearch_" + std::string(mode.Name) + "_" + pass + "_vs_floor_" +
                                              std::to_string(persons);
                    ReportPass("", mode.Name, pass.c_str(), keys, ratio.c_str(), kTargets, false);
                    for (const TPass& k : keys) books[persons][mode.Name][pass].push_back(PassFigures(k));
                }
            }
            QFile::remove(path);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_bench_quicksearch: %s\n", e.what());
        return 1;
    }
    // The books side by side: the median over the rounds, their range after it.
    std::printf("\nmedian (range) over %d rounds\n%-30s", rounds, "persons");
    for (const int persons : sizes) std::printf("%24d", persons);
    std::printf("\n");
    for (const std::string& mode : modeNames) {
        if (!Measured(mode.c_str())) continue;
        for (const char* pass : {"open", "warm"}) {
            const auto row = [&](const char* what, double TPassFigures::*field, const char* format) {
                std::printf("%-30s", (mode + " " + pass + " " + what).c_str());
                for (const int persons : sizes) std::printf("%24s", SpreadText(books[persons][mode][pass], field, format).c_str());
                std::printf("\n");
            };
            row("p90 ms", &TPassFigures::P90, "%.1f");
            row("slowest ms", &TPassFigures::Slowest, "%.1f");
            row("floor p90 ms", &TPassFigures::FloorP90, "%.1f");
            row("ratio", &TPassFigures::Ratio, "%.2f");
        }
    }
    std::fflush(stdout);
    return 0;
}
