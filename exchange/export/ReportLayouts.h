#pragma once
// The printed contact lists: TReportSimple (name, title, and for each
// section its name and its fields) and TReportSimpleWithNotes (the same with
// the contact's notes and each section's notes). Both lay out the rows of the
// report query (the lookups' PrepareContactsReport, one row per stored field, grouped
// by contact, then section; a contact without fields has one row without one) in bands on A4 portrait paper in two newspaper
// columns, and paint them with QPainter onto any paged device: a QPrinter of
// the print preview, or a PDF.
//
//   TReportSimple report(TContactReport::RowsOf(lookups.PrepareContactsReport(ids, isCompany)));
//   report.RenderToPdf(path);            // or report.Render(printer) from a preview
//
// A contact header starts when the Id changes, a section header when the Id
// or the section name changes; a band that does not fit in what is left of a
// column goes to the top of the next column, after the second column to a
// new page. Texts wrap at words; the field value, the contact's notes and the
// section's notes make their band grow to fit. Each page carries "Velmora"
// at the top and its number at the bottom right. An empty query prints one
// page with these alone.

#include <QList>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class TReadQuery;

struct TReportRow {
    QString FullName;
    QString Title;
    QString Notes;
    QString Id;
    QString Section;
    QString SectionMemo;
    QString FieldName;
    QString FieldValue;
    // False for the one row of a contact without (chosen) fields: its name
    // and notes are printed, no section and no field line.
    bool HasField = true;
};

class TContactReport {
public:
    virtual ~TContactReport() = default;

    // The rows of an open report query, in its order.
    static QList<TReportRow> RowsOf(TReadQuery& query);

    const QList<TReportRow>& Rows() const { return rows_; }
    // Paints every page onto the device (given the A4 layout first); returns
    // the number of pages.
    int Render(QPagedPaintDevice& device) const;
    // The report as a PDF file (replaced when it exists). Raises EFCreateError.
    void RenderToPdf(const QString& fileName) const;

protected:
    // Measures in millimetres.
    struct TLayout {
        double Margin = 10.0;
        double ColumnGap = 0.0;
        bool WithNotes = false;
        bool EdgeLines = true;
    };
    TContactReport(TLayout layout, QList<TReportRow> rows) : layout_(layout), rows_(std::move(rows)) {}

private:

    TLayout layout_;
    QList<TReportRow> rows_;
};

class TReportSimple : public TContactReport {
public:
    explicit TReportSimple(QList<TReportRow> rows) : TContactReport({10.0, 0.0, false, true}, std::move(rows)) {}
};

class TReportSimpleWithNotes : public TContactReport {
public:
    explicit TReportSimpleWithNotes(QList<TReportRow> rows)
        : TContactReport({12.7, 1.27, true, false}, std::move(rows)) {}
};
