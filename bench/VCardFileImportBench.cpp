// Imports files of 1,000, 10,000 and 100,000 cards through the vCard source
// of the import dialog (the whole road: the file read, every card parsed and
// converted through the shipped template, the contacts written) into fresh
// address books, each beside the two floors of the contacts XML import of
// the same contacts (the document the source built, saved to a file): the
// statements that import sends, replayed bare, and the rows it stores,
// written bare (ImportBench.h); and beside that XML import itself, which
// the source ends in.
// The cards are written the way phones, web mail and desktop programs write
// them, several to a file, read with the box "Each file contains multiple
// vCards" left as the dialog starts.
//   velmora_bench_vcardfile [ROUNDS] [--sizes 1000,10000,100000]

#include "BenchBook.h"
#include "vcard/ComImportVCard.h"
#include "ImportBench.h"
#include "data/DmG.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

QByteArray Qp(const QString& text) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto b = uchar(c);
        if (b > ' ' && b < 0x7F && b != '=') out += char(b);
        else if (b == ' ') out += ' ';
        else out += '=' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

// A phone's 2.1 card in quoted-printable UTF-8, an iPhone's 3.0 card with
// item groups, labels and categories, a web mail 3.0 card, a 4.0 card.
QByteArray Cards(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += "BEGIN:VCARD\r\n";
        switch (i % 4) {
        case 0:
            out += "VERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + Qp(QStringLiteral("Иванов %1").arg(i)) + ";" +
                   Qp(QStringLiteral("Иван")) + ";;;\r\n";
            out += "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + Qp(QStringLiteral("Иван Иванов %1").arg(i)) + "\r\n";
            out += "TEL;CELL;PREF:+7 916 " + n + "\r\nTEL;HOME:+7 495 " + n + "\r\nTEL;WORK;FAX:+7 495 1" + n + "\r\n";
            out += "EMAIL;HOME:ivan" + n + "@example.ru\r\nADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;" +
                   Qp(QStringLiteral("ул. Тверская, %1").arg(i)) + ";" + Qp(QStringLiteral("Москва")) + ";;125009;\r\n";
            out += "NOTE;ENCODING=QUOTED-PRINTABLE:First line=0D=0ASecond line, long enough for a so=\r\nft break\r\n";
            out += "BDAY:1985-03-09\r\n";
            break;
        case 1:
            out += "VERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.4//EN\r\nN:Lindqvist " + n + ";Åsa;Maria;;\r\n";
            out += "FN:Åsa Maria Lindqvist " + n + "\r\nORG:Nordisk Design AB;Produkt;Team Ljus\r\nTITLE:Designer\r\n";
            out += "EMAIL;type=INTERNET;type=WORK;type=pref:asa" + n + "@nordisk.example\r\n";
            out += "TEL;type=CELL;type=VOICE;type=pref:+46 70 " + n + "\r\nTEL;type=WORK;type=VOICE:+46 8 " + n + "\r\n";
            out += "item1.TEL:+46 8 7" + n + "\r\nitem1.X-ABLabel:Sommarstugan\r\n";
            out += "item2.TEL:+46 8 1" + n + "\r\nitem2.X-ABLabel:_$!<WorkFAX>!$_\r\n";
            out += "item3.ADR;type=HOME;type=pref:;;Storgatan " + n + "\\nLägenhet 4;Stockholm;;111 22;Sweden\r\n";
            out += "item3.X-ABADR:se\r\nBDAY;value=date:1988-11-30\r\nCATEGORIES:Vänner,Jobb\r\n";
            out += "NOTE:Träffades på mässan\\, 2023.\\nRing efter kl. 9.\r\n";
            break;
        case 2:
            out += "VERSION:3.0\r\nFN:Ann Lee " + n + "\r\nN:Lee " + n + ";Ann;;;\r\n";
            out += "EMAIL;TYPE=INTERNET;TYPE=HOME:ann" + n + "@example.org\r\nEMAIL;TYPE=INTERNET;TYPE=WORK:ann" + n +
                   "@work.example\r\n";
            out += "TEL;TYPE=CELL:+44 7700 " + n + "\r\nADR;TYPE=HOME:;;12 High Street;London;;SW1A 1AA;United Kingdom\r\n";
            out += "ORG:Lee & Partners\r\nTITLE:Partner\r\nCATEGORIES:myContacts,Friends\r\nNOTE:Likes tea\\, not coffee.\r\n";
            break;
        default:
            out += "VERSION:4.0\r\nFN:Simon Perreault " + n + "\r\nN:Perreault " + n + ";Simon;;;ing. jr,M.Sc.\r\n";
            out += "BDAY:--0203\r\nTEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-" + n + "\r\n";
            out += "EMAIL;TYPE=work:s" + n + "@example.ca\r\nGEO:geo:46.772673,-71.282945\r\n";
            out += "ADR;TYPE=work:;Suite 6;2875 Laurier;Quebec;QC;G1V 2M2;Canada\r\nURL;TYPE=home:http://example.org/" + n + "\r\n";
            break;
        }
        out += "END:VCARD\r\n";
    }
    return out;
}

// The file through the dialog's vCard source into the book at db, expected
// to add count contacts; the seconds it took. AfterContact runs after each
// contact written.
double VCardSourceOnce(int count, const QString& db, const QString& vcfFile,
                       const std::function<void()>& afterContact = {}) {
    TGDm dm;
    dm.SetDatabase(db);
    dm.OpenConnection();
    TAfterEachContact progress(afterContact);
    TFileImportContext context;
    context.Sink = &dm.ContactSink();
    context.FormFactory = &progress;
    context.TemplatesDir = QStringLiteral(VELMORA_TEMPLATES);
    context.AnsiCodePage = 1252;
    QElapsedTimer timer;
    timer.start();
    const TFileImportResult result = ImportVCardFiles({vcfFile}, false, context);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    dm.Disconnect();
    if (!result.ErrorText.isEmpty() || result.FilesRead != 1)
        throw std::runtime_error(result.ErrorText.left(500).toStdString());
    if (result.Outcome.Added != count) throw std::runtime_error("not every card was added");
    return seconds;
}

// The document the source builds of the file, saved to xmlFile.
void SaveDocument(const QString& vcfFile, const QString& xmlFile) {
    TVcardToContacts importer;
    importer.SetTemplate(std::make_shared<TXmlDocument>(
        TXmlDocument::ParseFile(QStringLiteral(VELMORA_TEMPLATES "/ImportVCard.xml"))));
    importer.SetCodePage(1252);
    importer.ImportFiles({vcfFile});
    importer.SaveToFile(xmlFile);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = BenchRounds(argc, argv);
    QTemporaryDir dir;
    const auto vcf = [&](int n) { return dir.filePath(QStringLiteral("cards-%1.vcf").arg(n)); };
    const auto xml = [&](int n) { return dir.filePath(QStringLiteral("cards-%1.xml").arg(n)); };
    TImportBenchRoad road;
    road.Name = "vcard_file_import";
    road.Unit = "cards";
    road.Prepare = [&](int n) {
        {
            QFile out(vcf(n));
            out.open(QIODevice::WriteOnly);
            out.write(Cards(n));
        }
        SaveDocument(vcf(n), xml(n));
        const QString warm = FreshImportDatabase(dir, n, "warm");
        VCardSourceOnce(n, warm, vcf(n));
        QFile::remove(warm);
        // The source beside the XML import it ends in, the turns changing
        // from round to round.
        std::vector<double> overXml;
        for (int round = 1; round <= rounds; ++round) {
            double vcard = 0, plain = 0;
            const auto runVCard = [&] {
                const QString db = FreshImportDatabase(dir, round, "vcard");
                vcard = VCardSourceOnce(n, db, vcf(n));
                QFile::remove(db);
            };
            const auto runXml = [&] {
                const QString db = FreshImportDatabase(dir, round, "xml");
                plain = XmlImportSeconds(n, db, xml(n));
                QFile::remove(db);
            };
            if (round % 2) runVCard(), runXml();
            else runXml(), runVCard();
            std::printf("%d cards, round %d: the vCard file %.0f cards/s, the XML import of its document %.0f "
                        "contacts/s, ratio %.3f\n",
                        n, round, n / vcard, n / plain, plain / vcard);
            std::fflush(stdout);
            overXml.push_back(plain / vcard);
        }
        ReportRatio(("vcard_file_import_vs_xml_import_" + QByteArray::number(n)).constData(), overXml,
                    " (target >= 0.8)");
        return xml(n);
    };
    road.Import = [&](int n, const QString& db, const std::function<void()>& afterContact) {
        return VCardSourceOnce(n, db, vcf(n), afterContact);
    };
    return RunImportBench("velmora_bench_vcardfile", dir,
                          [&] { RunImportSizes(road, dir, BenchSizes(argc, argv), rounds); });
}
