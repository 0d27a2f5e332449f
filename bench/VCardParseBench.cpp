// How fast the vCard parser reads a file of 10,000 cards written in the styles
// of phones (2.1 with quoted-printable names), desktop address books (3.0 with
// groups and escapes) and 4.0 writers, a photo in every twentieth card. The
// floor is splitting the same bytes into lines, which every reader of the file
// does first; the ratio of the two rates is printed at the end.
//   velmora_bench_vcard [--benchmark_...]

#include "BenchBook.h"
#include "import/ReaderSupport.h"
#include "vcard/VCardParser.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kCards = 10000;
// Parsing does much more than finding line ends (unfolding, parameters,
// decoding, a record with its own copies per property): on this machine it
// runs at about a twentieth of the floor. The bound, a fiftieth, lets the
// parser slow by half again and more, and fails it long before it runs ten
// times slower, as quadratic work or needless copies would make it.
constexpr double kRatioBound = 0.02;
// The rate aimed at on this machine's file, at least.
constexpr double kRateTarget = 50000;

const char* const kGiven[] = {"Ann", "John", "Zoë", "Mark", "Lena", "Omar", "Inès", "Piotr", "Yuki", "Carla"};
const char* const kSurnames[] = {"Smith", "Lee", "García", "Novak", "Okafor", "Tanaka", "Müller", "Rossi"};

QByteArray QuotedPrintable(const QByteArray& bytes) {
    QByteArray out;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u >= 0x80 || c == '=') out += '=' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        else out += c;
    }
    return out;
}

void AppendFolded(QByteArray& out, const QByteArray& line) {
    out += line.left(75) + "\r\n";
    for (qsizetype i = 75; i < line.size(); i += 74) out += ' ' + line.mid(i, 74) + "\r\n";
}

QByteArray MakeCards() {
    const QByteArray photo = QByteArray(2400, '\x5A').toBase64();   // about 3 KB of Base64 text
    QByteArray out;
    for (int i = 0; i < kCards; ++i) {
        const QByteArray given = kGiven[i % std::size(kGiven)];
        const QByteArray surname = kSurnames[(i / 10) % std::size(kSurnames)];
        const QByteArray n = QByteArray::number(i);
        out += "BEGIN:VCARD\r\n";
        switch (i % 3) {
        case 0:   // a phone's 2.1
            out += "VERSION:2.1\r\n";
            out += "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + QuotedPrintable(surname) + ';' + QuotedPrintable(given) + ";;;\r\n";
            out += "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + QuotedPrintable(given + ' ' + surname) + "\r\n";
            out += "TEL;CELL;PREF:+1 555 01" + n + "\r\nTEL;HOME:+1 555 02" + n + "\r\nTEL;WORK;FAX:+1 555 03" + n + "\r\n";
            out += "EMAIL;HOME:p" + n + "@example.org\r\n";
            out += "ADR;HOME:;;" + n + " High Street;Springfield;;62701;USA\r\n";
            out += "NOTE;ENCODING=QUOTED-PRINTABLE:First line=0D=0ASecond line of a note long enough to be brok=\r\nen\r\n";
            out += "BDAY:1980-05-17\r\nX-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Nick " + n + ";1;;;;;;;;;;;;;\r\n";
            break;
        case 1:   // a desktop address book's 3.0
            out += "VERSION:3.0\r\nPRODID:-//Example//Address Book 1.0//EN\r\n";
            out += "N:" + surname + ';' + given + ";Q.;Dr.;\r\nFN:Dr. " + given + " Q. " + surname + "\r\n";
            out += "ORG:Example Corp.;Research\\, Development\r\nTITLE:Engineer\r\n";
            out += "EMAIL;type=INTERNET;type=WORK;type=pref:w" + n + "@example.com\r\n";
            out += "item1.EMAIL;type=INTERNET:o" + n + "@example.net\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n";
            out += "TEL;type=CELL;type=VOICE;type=pref:+1 (555) 010-" + n + "\r\nTEL;type=WORK;type=VOICE:+1 555 020 " + n + "\r\n";
            out += "item2.ADR;type=HOME;type=pref:;;1 Loop\\nBuilding 2;Cupertino;CA;95014;United States\r\n";
            AppendFolded(out, "NOTE:Met at the conference\\, 2019\\; a note that is long enough to be folded by the "
                              "writer at seventy-five octets, as the RFC asks.");
            out += "CATEGORIES:Friends,Work\r\nBDAY;value=date:1976-04-01\r\n";
            break;
        default:   // 4.0
            out += "VERSION:4.0\r\nFN:" + given + ' ' + surname + "\r\nN:" + surname + ';' + given + ";;;\r\n";
            out += "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-" + n + "\r\n";
            out += "EMAIL;TYPE=work:x" + n + "@example.ca\r\nGEO:geo:46.772673,-71.282945\r\n";
            out += "ADR;TYPE=work:;Suite 6;2875 Laurier;Quebec;QC;G1V 2M2;Canada\r\nURL;TYPE=home:http://example.org/" + n + "\r\n";
            break;
        }
        if (i % 20 == 0) AppendFolded(out, "PHOTO;ENCODING=b;TYPE=JPEG:" + photo);
        out += "END:VCARD\r\n";
    }
    return out;
}

const QByteArray& Cards() {
    static const QByteArray bytes = MakeCards();
    return bytes;
}

void BM_SplitLines(benchmark::State& state) {
    for (auto _ : state) {
        const TByteLines lines = SplitByteLines(Cards());
        benchmark::DoNotOptimize(lines.Lines.size());
    }
    state.counters["cards_per_s"] = benchmark::Counter(double(kCards), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MiB"] = double(Cards().size()) / (1024.0 * 1024.0);
}

void BM_ParseCards(benchmark::State& state) {
    for (auto _ : state) {
        const TVCardFile file = TVCardParser::ParseCards(Cards());
        if (file.Cards.size() != kCards || !file.Problems.isEmpty()) state.SkipWithError("the cards did not parse");
        benchmark::DoNotOptimize(file.Cards.size());
    }
    state.counters["cards_per_s"] = benchmark::Counter(double(kCards), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ParseCards)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps the time per iteration of each benchmark for the ratio: the median
// over its repetitions (--benchmark_repetitions), each repetition's own
// figure; with only the aggregates reported, their median. The other
// aggregates (mean, standard deviation, coefficient of variation) are no
// time per iteration.
class TRateReporter : public benchmark::ConsoleReporter {
public:
    TRateReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0) continue;
            const double seconds = run.real_accumulated_time / double(run.iterations);
            if (run.run_type == Run::RT_Iteration) repetitions_[run.run_name.function_name].push_back(seconds);
            else if (run.aggregate_name == "median") medians_[run.run_name.function_name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Seconds(const std::string& name) const {
        const auto it = repetitions_.find(name);
        if (it != repetitions_.end() && !it->second.empty()) return Median(it->second);
        const auto median = medians_.find(name);
        return median == medians_.end() ? 0.0 : median->second;
    }
    // The repetitions' times, fastest first (none with only the aggregates reported).
    std::vector<double> Repetitions(const std::string& name) const {
        const auto it = repetitions_.find(name);
        std::vector<double> v = it == repetitions_.end() ? std::vector<double>() : it->second;
        std::sort(v.begin(), v.end());
        return v;
    }

private:
    std::map<std::string, std::vector<double>> repetitions_;
    std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Cards();
    TRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double split = reporter.Seconds("BM_SplitLines"), parse = reporter.Seconds("BM_ParseCards");
    if (split <= 0.0 || parse <= 0.0) return 1;
    const std::vector<double> parses = reporter.Repetitions("BM_ParseCards");
    std::printf("vcard_parse = %.0f cards/s (target >= %.0f), line_split = %.0f cards/s", kCards / parse, kRateTarget,
                kCards / split);
    if (parses.size() > 1)
        std::printf("; the median of %zu repetitions, parse %.0f-%.0f cards/s", parses.size(), kCards / parses.back(),
                    kCards / parses.front());
    std::printf("\n");
    std::printf("ratio vcard_parse_vs_line_split = %.4f (target >= %.2f)\n", split / parse, kRatioBound);
    return 0;
}
