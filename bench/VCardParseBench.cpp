// How fast the vCard parser reads a file of 10,000 cards written in the styles
// of phones (2.1 with quoted-printable names, some in a code page of their
// own), desktop address books (3.0 with groups and escapes) and 4.0 writers,
// a photo in every twentieth card, with every value read out decoded: its
// parts split and unescaped, its parameters, its file. The peer is
// Evolution's EVCard (libebook-contacts) on the same bytes doing the same
// work: the file split into cards, each card parsed, every attribute's
// decoded values and its parameters read out. The ratio of the two rates is
// printed at the end with each round's figures; the rounds are three, taken
// in turns, unless --benchmark_repetitions says otherwise. Pinned to two cores:
//   taskset -c 0,1 velmora_bench_vcard [--benchmark_...]
// Built without libebook-contacts1.2-dev, it says that the peer is missing
// and measures ours alone.

#ifdef VELMORA_HAVE_EVCARD
// Before Qt, whose keywords are names in the GLib headers.
#include <libebook-contacts/libebook-contacts.h>
#endif

#include "BenchBook.h"
#include "import/ReaderSupport.h"
#include "vcard/VCardParser.h"

#include <QCoreApplication>
#include <QStringEncoder>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kCards = 10000;
// Ours against the peer: at least as fast.
constexpr double kPeerRatioTarget = 1.0;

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

// The text in a code page, as a phone set to it writes it.
QByteArray InPage(const char* page, const QString& text) {
    QStringEncoder encoder(page);
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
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
        case 0:   // a phone's 2.1, one in four in the phone's own code page named on its name line
            out += "VERSION:2.1\r\n";
            if (i % 4 == 0) {
                const QByteArray g = InPage("windows-1251", QStringLiteral("Ольга")), f = InPage("windows-1251", QStringLiteral("Смирнова"));
                out += "N;CHARSET=WINDOWS-1251;ENCODING=QUOTED-PRINTABLE:" + QuotedPrintable(f) + ';' + QuotedPrintable(g) + ";;;\r\n";
                out += "FN;CHARSET=WINDOWS-1251;ENCODING=QUOTED-PRINTABLE:" + QuotedPrintable(g + ' ' + f) + "\r\n";
            } else {
                out += "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + QuotedPrintable(surname) + ';' + QuotedPrintable(given) + ";;;\r\n";
                out += "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + QuotedPrintable(given + ' ' + surname) + "\r\n";
            }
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

// Ours: the cards parsed, and every value read out as the importer reads it.
void BM_ParseCards(benchmark::State& state) {
    for (auto _ : state) {
        const TVCardFile file = TVCardParser::ParseCards(Cards());
        if (file.Cards.size() != kCards || !file.Problems.isEmpty()) state.SkipWithError("the cards did not parse");
        qsizetype bytes = 0;
        for (const TVCard& card : file.Cards)
            for (const TVCardProperty& p : card.Properties) {
                if (p.HasBinary) bytes += p.Binary.size();
                else
                    for (const QByteArray& part : p.Components()) bytes += part.size();
                for (const TVCardParameter& parameter : p.Parameters)
                    for (const QByteArray& v : parameter.Values) bytes += parameter.Name.size() + v.size();
                for (const QByteArray& t : p.Types) bytes += t.size();
            }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["cards_per_s"] = benchmark::Counter(double(kCards), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ParseCards)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef VELMORA_HAVE_EVCARD
// The peer: the file split at its BEGIN:VCARD and END:VCARD lines, as its
// program's importer does, each card parsed by EVCard, and every attribute's
// name, decoded values (quoted-printable and the charset undone when parsed,
// Base64 here) and parameters read out.
void BM_EVCardPeer(benchmark::State& state) {
    const QByteArray& bytes = Cards();
    for (auto _ : state) {
        int cards = 0;
        gsize read = 0;
        qsizetype from = 0;
        while (true) {
            const qsizetype begin = bytes.indexOf("BEGIN:VCARD", from);
            if (begin < 0) break;
            const qsizetype end = bytes.indexOf("END:VCARD", begin);
            if (end < 0) break;
            from = end + 9;
            gchar* text = g_strndup(bytes.constData() + begin, gsize(from - begin));
            EVCard* card = e_vcard_new_from_string(text);
            g_free(text);
            for (GList* a = e_vcard_get_attributes(card); a; a = a->next) {
                auto* attribute = static_cast<EVCardAttribute*>(a->data);
                read += strlen(e_vcard_attribute_get_name(attribute));
                GList* values = e_vcard_attribute_get_values_decoded(attribute);
                for (GList* v = values; v; v = v->next) read += static_cast<GString*>(v->data)->len;
                for (GList* p = e_vcard_attribute_get_params(attribute); p; p = p->next) {
                    auto* param = static_cast<EVCardAttributeParam*>(p->data);
                    read += strlen(e_vcard_attribute_param_get_name(param));
                    for (GList* pv = e_vcard_attribute_param_get_values(param); pv; pv = pv->next)
                        read += strlen(static_cast<const char*>(pv->data));
                }
            }
            g_object_unref(card);
            ++cards;
        }
        if (cards != kCards) state.SkipWithError("the peer did not read every card");
        benchmark::DoNotOptimize(read);
    }
    state.counters["cards_per_s"] = benchmark::Counter(double(kCards), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_EVCardPeer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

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

// "54000, 55000, 56000 cards/s", fastest round last.
std::string RoundRates(const std::vector<double>& seconds) {
    std::string out;
    for (auto it = seconds.rbegin(); it != seconds.rend(); ++it)
        out += (out.empty() ? "" : ", ") + std::to_string(long(kCards / *it + 0.5));
    return out + " cards/s";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Three rounds of each, ours and the peer's taking turns so that a change
    // in the machine's load falls on both, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    bool rounds = false, turns = false;
    for (int i = 1; i < argc; ++i) {
        rounds = rounds || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
        turns = turns || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    }
    static char kRounds[] = "--benchmark_repetitions=3";
    static char kTurns[] = "--benchmark_enable_random_interleaving=true";
    if (!rounds) args.push_back(kRounds);
    if (!turns) args.push_back(kTurns);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    Cards();
    TRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double split = reporter.Seconds("BM_SplitLines"), parse = reporter.Seconds("BM_ParseCards");
    if (split <= 0.0 || parse <= 0.0) return 1;
    const std::vector<double> parses = reporter.Repetitions("BM_ParseCards");
    std::printf("vcard_parse = %.0f cards/s, the median of rounds of %s; line_split = %.0f cards/s\n", kCards / parse,
                RoundRates(parses).c_str(), kCards / split);
#ifdef VELMORA_HAVE_EVCARD
    const double peer = reporter.Seconds("BM_EVCardPeer");
    if (peer <= 0.0) return 1;
    std::printf("evcard_peer = %.0f cards/s, the median of rounds of %s\n", kCards / peer,
                RoundRates(reporter.Repetitions("BM_EVCardPeer")).c_str());
    std::printf("ratio vcard_parse_vs_evcard = %.3f (target >= %.2f)\n", peer / parse, kPeerRatioTarget);
#else
    std::printf("the peer, Evolution's EVCard, is missing (libebook-contacts1.2-dev): no ratio\n");
#endif
    return 0;
}
