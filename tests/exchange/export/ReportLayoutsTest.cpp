// The report layouts rendered to PDF and read back with pdftotext: the order
// of the texts, the notes of the second layout, and the page breaks.

#include "ExportTestSupport.h"
#include "export/ReportLayouts.h"
#include "TestDatabase.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class ReportLayoutsTest : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        if (QStandardPaths::findExecutable(u"pdftotext"_qs).isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    }
    // The text of the PDF in the order it was drawn, pages separated by form
    // feeds. Ligatures a font draws ("ffi" in DejaVu Sans) come out of
    // pdftotext as one character, which the compatibility form splits again.
    QString PdfText(const TContactReport& report) {
        const QString pdf = out.filePath(u"report.pdf"_qs);
        report.RenderToPdf(pdf);
        QProcess run;
        run.start(u"pdftotext"_qs, {u"-raw"_qs, pdf, u"-"_qs});
        EXPECT_TRUE(run.waitForFinished(30000));
        return QString::fromUtf8(run.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    }
    static void ExpectInOrder(const QString& text, const QStringList& parts) {
        qsizetype from = 0;
        for (const QString& part : parts) {
            const qsizetype at = text.indexOf(part, from);
            ASSERT_GE(at, 0) << "\"" << part.toStdString() << "\" not after offset " << from << " in:\n"
                             << text.toStdString();
            from = at + part.size();
        }
    }
    QList<TReportRow> Rows(const QString& ids, bool isCompany = true) {
        return TContactReport::RowsOf(gdm->Lookups().PrepareContactsReport(ids, isCompany));
    }
    QTemporaryDir out;
};

TEST_F(ReportLayoutsTest, TheSimpleListPrintsContactsSectionsAndFieldsInOrder) {
    const QString text = PdfText(TReportSimple(Rows(u"1,2,3,5"_qs)));
    ExpectInOrder(text, {u"Velmora"_qs, u"Acme Ltd"_qs, u"Office"_qs, u"Street"_qs, u"10 Industrial Road"_qs,
                         u"Ann Lee"_qs, u"Home"_qs, u"ann@example.org"_qs, u"555-0199"_qs, u"John Smith"_qs, u"Dr."_qs, u"Home"_qs, u"john@example.com"_qs, u"Work"_qs, u"jsmith@acme.example"_qs, u"Zoë Brown"_qs,
                         u"Personal"_qs, u"1990-06-15"_qs});
    // The simple list carries no notes.
    EXPECT_FALSE(text.contains(u"Ring twice"_qs));
    EXPECT_FALSE(text.contains(u"Met at the fair"_qs));
    EXPECT_EQ(text.count(u'\f'), 1);
}

TEST_F(ReportLayoutsTest, TheListWithNotesAddsContactAndSectionNotes) {
    const QString text = PdfText(TReportSimpleWithNotes(Rows(u"1"_qs)));
    ExpectInOrder(text, {u"John Smith"_qs, u"Met at the fair."_qs, u"Second line."_qs, u"Home"_qs,
                         u"john@example.com"_qs, u"Ring twice"_qs, u"Work"_qs, u"j.smith@acme.example"_qs});
}

TEST_F(ReportLayoutsTest, BandsFlowIntoTheSecondColumnThenOntoNewPages) {
    // 20 contacts of 6 fields: more than the two columns of a page.
    QStringList ids;
    for (int i = 0; i < 20; ++i) {
        const TContactId id = gdm->Writes().InsertNamedContact(u"Person %1"_qs.arg(i, 2, 10, QChar(u'0')), false);
        const TSectionId section = gdm->Writes().InsertSection(u"Home"_qs, QString(), 1, id);
        for (int f = 0; f < 6; ++f)
            gdm->Writes().InsertField(u"Field%1"_qs.arg(f), u"value %1.%2"_qs.arg(i).arg(f), f, section, id);
        ids << QString::number(id.Value);
    }
    const QString text = PdfText(TReportSimple(Rows(ids.join(u','))));
    const int pages = int(text.count(u'\f'));
    EXPECT_GE(pages, 2);
    QStringList names;
    for (int i = 0; i < 20; ++i) names << u"Person %1"_qs.arg(i, 2, 10, QChar(u'0'));
    ExpectInOrder(text, names);
    // The last page's number stands on it.
    const QString lastPage = text.section(u'\f', pages - 1, pages - 1);
    EXPECT_TRUE(lastPage.contains(QString::number(pages))) << lastPage.toStdString();
}

TEST_F(ReportLayoutsTest, AnEmptyQueryPrintsThePageAlone) {
    const QString text = PdfText(TReportSimple(Rows(QString())));
    EXPECT_EQ(text.count(u'\f'), 1);
    EXPECT_EQ(text.simplified(), u"Velmora 1"_qs);
}

TEST_F(ReportLayoutsTest, AContactWithoutFieldsPrintsItsNameAndNotesAlone) {
    // Beta Corp has no fields; Acme's office stands before it, and after it
    // John with none of the fields a template names (Personal is Zoë's).
    QList<TReportRow> rows = Rows(u"5,6"_qs);
    rows << TContactReport::RowsOf(
        gdm->Lookups().PrepareContactsReportFiltered(u"1"_qs, QList<TSectionFieldName>{{u"Personal"_qs, u"Birthday"_qs}}, true));
    ASSERT_EQ(rows.size(), 7);
    EXPECT_FALSE(rows[5].HasField);
    EXPECT_FALSE(rows[6].HasField);
    for (const bool notes : {false, true}) {
        SCOPED_TRACE(notes ? "with notes" : "simple");
        const QString text = notes ? PdfText(TReportSimpleWithNotes(rows)) : PdfText(TReportSimple(rows));
        ExpectInOrder(text, {u"Acme Ltd"_qs, u"Office"_qs, u"Phone"_qs, u"555 0100"_qs, u"Beta Corp"_qs,
                             u"John Smith"_qs, u"Dr."_qs});
        if (notes) ExpectInOrder(text, {u"John Smith"_qs, u"Met at the fair."_qs});
        // No section and no field line of their own.
        EXPECT_EQ(text.count(u"Office"_qs), 1) << text.toStdString();
        EXPECT_FALSE(text.contains(u"Home"_qs)) << text.toStdString();
        EXPECT_FALSE(text.contains(u"Birthday"_qs)) << text.toStdString();
    }
}

} // namespace
