// How long the CSV, vCard and Eudora readers take over runs of bare CRs (the
// line ends of old Mac files, or a file whose line ends were mangled): a file
// of nothing but CRs, and one whose CRs stand inside a value (a quoted CSV
// cell; lines between a card's properties or a book's records). Every
// reader splits its input at the same line ends, and a run of CRs must be
// read in one pass: each size is timed beside its floor, one pass over the
// same bytes that counts the CRs, and the time per CR at the largest size is
// compared with that at the smallest, which stays near 1 for linear work.
//   velmora_bench_lineends [ROUNDS]

#include "csv/CsvReader.h"
#include "eudora/EudoraReader.h"
#include "import/ReaderSupport.h"
#include "vcard/VCardParser.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const int kSizes[] = {143000, 286000, 300000};

struct TInput {
    const char* Name;
    std::function<QByteArray(int)> Make;
    std::function<qsizetype(const QByteArray&)> Read;   // what the reader found, for the check
    std::function<qsizetype(int)> Expected;
};

QByteArray Crs(int count) { return QByteArray(count, '\r'); }

const TInput kInputs[] = {
    {"CSV, bare CRs", Crs, [](const QByteArray& b) { return TCsvReader::Read(b).Rows.size(); }, [](int) { return qsizetype(0); }},
    {"CSV, CRs in a quoted cell",
     [](int n) { return "Ann Lee,\"" + Crs(n) + "\"\r\nBob Roe,b\r\n"; },
     [](const QByteArray& b) {
         const TCsvTable t = TCsvReader::Read(b);
         return t.Rows.size() == 2 ? t.Rows[0].Fields.value(1).size() : -1;
     },
     [](int n) { return qsizetype(n); }},
    {"vCard, bare CRs", Crs, [](const QByteArray& b) { return TVCardParser::ParseCards(b).Cards.size(); },
     [](int) { return qsizetype(0); }},
    {"vCard, CRs inside a card",
     [](int n) { return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r" + Crs(n) + "NOTE:after the run\r\nEND:VCARD\r\n"; },
     [](const QByteArray& b) {
         const TVCardFile f = TVCardParser::ParseCards(b);
         return f.Cards.size() == 1 ? f.Cards[0].Properties.size() : -1;
     },
     [](int) { return qsizetype(2); }},   // FN and NOTE; VERSION is the card's own
    {"Eudora, bare CRs", Crs, [](const QByteArray& b) { return TEudoraReader::Read(b).Records.size(); },
     [](int) { return qsizetype(0); }},
    {"Eudora, CRs between records",
     [](int n) { return "alias ann ann@example.org\r" + Crs(n) + "alias bob bob@example.org\r\n"; },
     [](const QByteArray& b) { return TEudoraReader::Read(b).Records.size(); }, [](int) { return qsizetype(2); }},
};

double Seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The least a reader does: look at each byte once.
qsizetype CountCrs(const QByteArray& bytes) { return std::count(bytes.cbegin(), bytes.cend(), '\r'); }

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bool ok = true;
    for (const TInput& input : kInputs) {
        std::vector<double> perCr;   // the best time per CR at each size
        for (const int size : kSizes) {
            const QByteArray bytes = input.Make(size);
            double best = std::numeric_limits<double>::max(), floor = best;
            qsizetype found = -2;
            volatile qsizetype sink = 0;
            for (int round = 0; round < rounds; ++round) {
                best = std::min(best, Seconds([&] { found = input.Read(bytes); }));
                floor = std::min(floor, Seconds([&] { sink = sink + CountCrs(bytes); }));
            }
            if (found != input.Expected(size)) {
                std::printf("%s, %d CRs: the reader found %lld, not %lld\n", input.Name, size, (long long)found,
                            (long long)input.Expected(size));
                ok = false;
            }
            perCr.push_back(best / size);
            std::printf("%-28s %7d CRs: %8.2f ms, floor %6.3f ms, %6.0f times the floor\n", input.Name, size, best * 1e3,
                        floor * 1e3, best / std::max(floor, 1e-9));
        }
        // Linear work takes as long per CR at 300,000 as at 143,000; work
        // that reads the rest of a run at each CR takes twice as long.
        std::printf("%-28s time per CR at %d against %d: %.2f\n", input.Name, kSizes[2], kSizes[0], perCr[2] / perCr[0]);
    }
    return ok ? 0 : 1;
}
