/*
 * Prints contact rows in one pass, with no separate layout stage. RowsOf copies the query into
 * plain rows, and Render walks them, comparing each row with the one before to decide which
 * headers and footers to emit. TBandPainter holds the running state: height reached, column and
 * page. A band's height must be known before it is placed, so Render asks Height first and then
 * calls Band, which may move to a new column or page before it calls back to draw. Positions stay
 * in millimetres until the painter call, where k_ converts them to device units.
 */
#include "export/ReportLayouts.h"

#include "export/ExportFiles.h"
#include "base/Exceptions.h"
#include "db/DataAbstract.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <functional>

namespace {

// A4 portrait in millimetres. Render sets the same paper on the device, so the two must change
// together.
constexpr double kPageWidth = 210.0;
constexpr double kPageHeight = 297.0;

// A data text of a band: place and size in mm, font, and whether it makes
// its band grow to fit.
struct TText {
    // X and Y count from the band's top left corner. For a growing text H is the least height, not
    // the final one.
    double X, Y, W, H;
    const char* Family;
    double Points;
    bool Grows;
};
const TText kFullName{0.8, 1.3, 64.3, 4.5, "Times New Roman", 10, false};
const TText kTitle{65.6, 1.3, 26.2, 4.5, "Arial", 8, false};
// A single line of notes gives 5.0 + 3.7 = 8.7, the least header height that Render uses with
// notes.
const TText kContactNotes{8.2, 5.0, 83.1, 3.7, "Times New Roman", 7, true};
const TText kSectionName{4.2, 0.8, 51.1, 4.0, "Arial", 8, false};
// The name column ends at 8.5 + 18.5 = 27.0, half a millimetre before the value starts at 27.5.
const TText kFieldName{8.5, 0.0, 18.5, 4.0, "Times New Roman", 7, false};
const TText kFieldValue{27.5, 0.0, 63.5, 4.0, "Times New Roman", 8, true};
const TText kSectionMemo{8.2, 0.0, 83.1, 4.2, "Times New Roman", 7, true};
constexpr double kLineWidth = 92.1;

QFont Font(const char* family, double points) {
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    return font;
}

// Lays the bands out and paints them, a column at a time.
class TBandPainter {
public:
    // The painter must already be active, because the constructor sets its pen and prints the
    // marks of page 1. The scale k_ is device units per millimetre, about 11.81 at 300 dpi, and
    // serves both directions.
    TBandPainter(QPainter& painter, QPagedPaintDevice& device, double margin, double gap, bool edgeLines)
        : p_(painter), device_(device), k_(device.logicalDpiY() / 25.4), margin_(margin), gap_(gap),
          edgeLines_(edgeLines), columnWidth_((kPageWidth - 2 * margin - gap) / 2), y_(margin) {
        QPen pen(Qt::black);
        pen.setWidthF(0.2 * k_);
        p_.setPen(pen);
        PageMarks();
    }

    int Pages() const { return page_; }

    // The height the text needs in mm: its own for a fixed text, more when a
    // growing one wraps onto further lines.
    double Height(const TText& t, const QString& text) {
        if (!t.Grows || text.isEmpty()) return t.H;
        p_.setFont(Font(t.Family, t.Points));
        // The painter measures with its current font, hence the setFont before it. The huge height
        // leaves the wrapped text unbounded downwards, so only the width limits it.
        const QRectF needed = p_.boundingRect(QRectF(0, 0, t.W * k_, 1e7), Qt::TextWordWrap, text);
        // The extra 0.3 mm is slack under the last line. At 300 dpi a text 100 units high needs
        // 100 / 11.81 + 0.3, about 8.8 mm.
        return std::max(t.H, needed.height() / k_ + 0.3);
    }

    // Places a band of that height; draw gets the band's left and top in mm.
    void Band(double height, const std::function<void(double x, double y)>& draw) {
        // With a margin of 10 the column ends at 287: a 4 mm band at 284 would reach 288 and moves
        // on. The second condition keeps a band taller than a whole column where it is when the
        // column is still empty, since moving it would only leave a blank column.
        if (y_ + height > kPageHeight - margin_ && y_ > margin_) NextColumn();
        const double x = margin_ + column_ * (columnWidth_ + gap_);
        draw(x, y_);
        if (edgeLines_) {
            // Drawn band by band over its full height, so the pieces of stacked bands join into
            // continuous vertical lines.
            Line(x - 1.1, y_, x - 1.1, y_ + height);
            Line(x + 91.0, y_, x + 91.0, y_ + height);
        }
        y_ += height;
    }

    // Sets the font itself, because Height and PageMarks leave the painter with another one.
    void Text(const TText& t, double x, double y, double height, const QString& text) {
        if (text.isEmpty()) return;
        p_.setFont(Font(t.Family, t.Points));
        p_.drawText(QRectF((x + t.X) * k_, (y + t.Y) * k_, t.W * k_, height * k_),
                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    }

    void Line(double x1, double y1, double x2, double y2) {
        p_.drawLine(QPointF(x1 * k_, y1 * k_), QPointF(x2 * k_, y2 * k_));
    }

private:
    void NextColumn() {
        y_ = margin_;
        // From the first column this only steps to the second. From the second, column_ reaches 2
        // and a new page starts at column 0.
        if (++column_ < 2) return;
        column_ = 0;
        device_.newPage();
        // The number must go up before PageMarks prints it.
        ++page_;
        PageMarks();
    }

    void PageMarks() {
        p_.setFont(Font("Arial", 16));
        p_.drawText(QRectF(margin_ * k_, 1.0 * k_, (kPageWidth - 2 * margin_) * k_, (margin_ - 1.0) * k_),
                    Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velmora"));
        p_.setFont(Font("Arial", 10));
        p_.drawText(QRectF(margin_ * k_, (kPageHeight - margin_) * k_, (kPageWidth - 2 * margin_) * k_,
                           (margin_ - 1.0) * k_),
                    Qt::AlignRight | Qt::AlignVCenter, QString::number(page_));
    }

    QPainter& p_;
    QPagedPaintDevice& device_;
    double k_;
    double margin_;
    double gap_;
    bool edgeLines_;
    double columnWidth_;
    double y_;
    int column_ = 0;
    int page_ = 1;
};

} // namespace

QList<TReportRow> TContactReport::RowsOf(TReadQuery& query) {
    QList<TReportRow> rows;
    // The query is then read from its first record, wherever it stood before.
    rows.reserve(query.RecordCount());
    const auto text = [&](const char* name) { return query.FieldByName(QString::fromLatin1(name)).AsString(); };
    // A stored section always has a name: a null one is a contact without fields.
    for (query.First(); !query.Eof(); query.Next())
        rows.append({text("FullName"), text("Title"), text("Notes"), text("Id"), text("Name"), text("SectionMemo"),
                     text("FieldName"), text("FieldValue"), !query.FieldByName(QStringLiteral("Name")).IsNull()});
    return rows;
}

int TContactReport::Render(QPagedPaintDevice& device) const {
    // Set before the painter begins, so that the first page already has this layout. The device
    // margins are zero because TBandPainter adds its own margin to each position.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device)) throw EAppError(QStringLiteral("The report could not start its first page."));
    TBandPainter bands(painter, device, layout_.Margin, layout_.ColumnGap, layout_.EdgeLines);
    const bool notes = layout_.WithNotes;

    // Closes a section. With notes it always takes a band, 3.2 mm of blank space when there is no
    // memo; without notes it takes none.
    const auto sectionFooter = [&](const TReportRow& row) {
        if (!notes) return;
        const double height = std::max(3.2, row.SectionMemo.isEmpty() ? 0.0 : bands.Height(kSectionMemo, row.SectionMemo));
        bands.Band(height, [&](double x, double y) { bands.Text(kSectionMemo, x, y, height, row.SectionMemo); });
    };
    const auto contactFooter = [&] {
        const double lineAt = notes ? 0.8 : 0.0;
        bands.Band(notes ? 2.1 : 1.1, [&](double x, double y) { bands.Line(x, y + lineAt, x + kLineWidth, y + lineAt); });
    };

    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const TReportRow& row = rows_[i];
        const TReportRow* previous = i > 0 ? &rows_[i - 1] : nullptr;
        // Only neighbouring rows are compared, so the rows must come grouped by contact. An Id
        // that came back later would get a second header.
        const bool newContact = !previous || previous->Id != row.Id;
        // A new contact always opens a new section, even when both contacts have a section of the
        // same name.
        const bool newSection = newContact || previous->Section != row.Section;
        // Footers belong to the previous row and come before the new header, section first and
        // then contact. A contact without fields opened no section, so it has none to close.
        if (previous && newSection && previous->HasField) sectionFooter(*previous);
        if (previous && newContact) contactFooter();
        if (newContact) {
            // Measured outside the callback, since Band needs the total height before it can
            // choose the column.
            const double notesHeight = notes ? bands.Height(kContactNotes, row.Notes) : 0.0;
            const double height = notes ? std::max(8.7, kContactNotes.Y + notesHeight) : 6.6;
            bands.Band(height, [&](double x, double y) {
                bands.Line(x, y, x + kLineWidth, y);
                bands.Text(kFullName, x, y, kFullName.H, row.FullName);
                bands.Text(kTitle, x, y, kTitle.H, row.Title);
                if (notes) bands.Text(kContactNotes, x, y, notesHeight, row.Notes);
            });
        }
        if (!row.HasField) continue;
        if (newSection)
            bands.Band(5.3, [&](double x, double y) { bands.Text(kSectionName, x, y, kSectionName.H, row.Section); });
        const double valueHeight = bands.Height(kFieldValue, row.FieldValue);
        bands.Band(std::max(4.0, valueHeight), [&](double x, double y) {
            bands.Text(kFieldName, x, y, kFieldName.H, row.FieldName);
            bands.Text(kFieldValue, x, y, valueHeight, row.FieldValue);
        });
    }
    // The loop closes a group only when the next row differs, so the last section and contact are
    // closed here.
    if (!rows_.isEmpty()) {
        if (rows_.last().HasField) sectionFooter(rows_.last());
        contactFooter();
    }
    const int pages = bands.Pages();
    painter.end();
    return pages;
}

void TContactReport::RenderToPdf(const QString& fileName) const {
    // The PDF is built in memory first, so an exception from Render leaves an existing file
    // untouched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before the buffer's bytes are taken for the file.
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Velmora"));
        writer.setCreator(QStringLiteral("Velmora"));
        Render(writer);
    }
    WriteFileReplacing(fileName, buffer.data());
}
