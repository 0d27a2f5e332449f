// Imports .vcf files of 1,000, 10,000 and 100,000 cards (2.1 phone style with
// quoted-printable names, 3.0 desktop style with groups and escapes, 4.0)
// into fresh address books through the shipped vCard template, each beside
// the two floors of the contacts XML import of the same contacts (the
// document the converter built, saved to a file): the statements that import
// sends, replayed bare, and the rows it stores, written bare
// (ImportBench.h). It also times the parser alone, which must be far faster
// than the writes.
//   velmora_bench_vcardimport [ROUNDS] [--sizes 1000,10000,100000]

#include "ImportBench.h"
#include "vcard/ComImportVCard.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "xml/XmlToContacts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

QByteArray Cards(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += "BEGIN:VCARD\r\n";
        switch (i % 3) {
        case 0:
            out += "VERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=96zt=C3=BCrk " + n + ";Ay=C5=9Fe;;;\r\n";
            out += "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Ay=C5=9Fe =C3=96zt=C3=BCrk " + n + "\r\n";
            out += "TEL;CELL;PREF:+90 532 " + n + "\r\nTEL;HOME:+90 212 " + n + "\r\nTEL;WORK;FAX:+90 213 " + n + "\r\n";
            out += "EMAIL;HOME:a" + n + "@example.com\r\nADR;HOME:;;" + n + " High St;Springfield;;62701;USA\r\n";
            out += "NOTE;ENCODING=QUOTED-PRINTABLE:First line=0D=0ASecond line, long enough for a so=\r\nft break\r\n";
            out += "BDAY:1985-03-09\r\n";
            break;
        case 1:
            out += "VERSION:3.0\r\nN:Appleseed " + n + ";Johnny;Q.;Dr.;Jr.\r\nFN:Dr. Johnny Q. Appleseed " + n + " Jr.\r\n";
            out += "ORG:Example Corp.;Research\\, Development\r\nTITLE:Engineer\r\n";
            out += "EMAIL;type=INTERNET;type=WORK;type=pref:j" + n + "@example.com\r\n";
            out += "item1.EMAIL;type=INTERNET:q" + n + "@example.net\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n";
            out += "TEL;type=CELL;type=VOICE;type=pref:+1 555 010 " + n + "\r\nTEL;type=WORK;type=VOICE:+1 555 020 " + n + "\r\n";
            out += "item2.ADR;type=HOME:;;1 Loop\\nBuilding 2;Cupertino;CA;95014;United States\r\n";
            out += "NOTE:Met at the conference\\, 2019\\; a note\r\n folded once.\r\nBDAY;value=date:1976-04-01\r\n";
            break;
        default:
            out += "VERSION:4.0\r\nFN:Simon Perreault " + n + "\r\nN:Perreault " + n + ";Simon;;;\r\n";
            out += "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-" + n + "\r\n";
            out += "EMAIL;TYPE=work:s" + n + "@example.ca\r\nGEO:geo:46.772673,-71.282945\r\n";
            out += "ADR;TYPE=work:;Suite 6;2875 Laurier;Quebec;QC;G1V 2M2;Canada\r\nURL;TYPE=home:http://example.org/" + n + "\r\n";
            break;
        }
        out += "END:VCARD\r\n";
    }
    return out;
}

std::shared_ptr<TXmlDocument> Template() {
    return std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(QStringLiteral(VELMORA_TEMPLATES "/ImportVCard.xml")));
}

// The parser alone over the file's bytes.
double ParseOnce(const QByteArray& bytes, int count) {
    QElapsedTimer timer;
    timer.start();
    const TVCardFile file = TVCardParser::ParseCards(bytes);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (file.Cards.size() != count || !file.Problems.isEmpty()) throw std::runtime_error("the cards did not parse");
    return seconds;
}

// The file to the database: read, parse, convert, hand over; the seconds it
// took. SaveXmlTo, when given, receives the document the converter built.
double VCardOnce(int count, const QString& db, const QString& vcfFile, const QString* saveXmlTo,
                 const std::function<void()>& afterContact = {}) {
    TGDm dm;
    dm.SetDatabase(db);
    dm.OpenConnection();
    TAfterEachContact progress(afterContact);
    QElapsedTimer timer;
    timer.start();
    TVcardToContacts importer;
    importer.SetTemplate(Template());
    importer.SetCodePage(1252);
    importer.ImportFiles({vcfFile});
    if (!importer.ErrorText.isEmpty()) throw std::runtime_error(importer.ErrorText.toStdString());
    if (saveXmlTo) importer.SaveToFile(*saveXmlTo);
    const TImportOutcome outcome = HandToXmlReader(importer, dm.ContactSink(), &progress);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    dm.Disconnect();
    if (outcome.Added != count) throw std::runtime_error("not every card was added");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = BenchRounds(argc, argv);
    QTemporaryDir dir;
    const auto vcf = [&](int n) { return dir.filePath(QStringLiteral("cards-%1.vcf").arg(n)); };
    TImportBenchRoad road;
    road.Name = "vcard_import";
    road.Unit = "cards";
    road.Prepare = [&](int n) {
        const QByteArray bytes = Cards(n);
        {
            QFile out(vcf(n));
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
        }
        // The parser beside the writes of the same cards: far faster.
        std::vector<double> rates;
        for (int round = 1; round <= rounds; ++round) rates.push_back(n / ParseOnce(bytes, n));
        std::printf("%d cards: the parser alone %.0f cards/s (median of %d rounds; target >= 20000)\n", n,
                    Median(rates), rounds);
        const QString xml = dir.filePath(QStringLiteral("cards-%1.xml").arg(n));
        const QString warm = FreshImportDatabase(dir, n, "warm");
        VCardOnce(n, warm, vcf(n), &xml);
        QFile::remove(warm);
        return xml;
    };
    road.Import = [&](int n, const QString& db, const std::function<void()>& afterContact) {
        return VCardOnce(n, db, vcf(n), nullptr, afterContact);
    };
    return RunImportBench("velmora_bench_vcardimport", dir, [&] { RunImportSizes(road, dir, BenchSizes(argc, argv), rounds); });
}
