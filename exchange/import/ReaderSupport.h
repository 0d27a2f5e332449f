#pragma once
// What the low-level file readers of the importers share: the error raised
// for input that cannot be read at all, the problems gathered for input that
// is read in part, and the split of bytes into lines.
//
//   const TByteLines text = SplitByteLines(bytes);       // CR LF, LF and CR
//   for (qsizetype i = 0; i < text.Lines.size(); ++i)    // line i + 1
//       Use(text.Lines[i]);

#include "base/Exceptions.h"
#include "xml/FallbackName.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// Input that a reader cannot turn into records at all (a CSV field whose
// closing quote is missing). The message names the line; Line() gives it.
class EFileFormatError : public EAppError {
public:
    EFileFormatError(QString message, int line) : EAppError(std::move(message)), line_(line) {}
    QString ClassName() const override { return QStringLiteral("EFileFormatError"); }
    int Line() const { return line_; }

private:
    int line_;
};

// A part of the input that was left out or read with a guess; the rest of the
// input was read. Line is 1-based.
struct TReadProblem {
    int Line = 0;
    QString Message;
    // "line 12: the line has no colon and was left out"
    QString Text() const { return QStringLiteral("line %1: %2").arg(Line).arg(Message); }
};

// The line ends at the start of text, as every reader of lines ends its
// lines: LF is one; a run of CRs with the LF after it is one (CR LF, and
// CR CR LF of a file whose line ends were converted twice); a run of CRs that
// no LF follows is one line end per CR (Lines), taken whole, so that a reader
// looks at each CR once. Length 0 when text starts with neither.
//
//   const TLineEnds ends = LineEndsAt(rest);   // "\r\r\rx": Length 3, Lines 3
//   pos += ends.Length;  line += ends.Lines;
struct TLineEnds {
    qsizetype Length = 0;   // the bytes they take
    int Lines = 0;          // the lines they end
};
TLineEnds LineEndsAt(QByteArrayView text);
// The length of the first line end at the start of text (one CR of a run
// that no LF follows). A reader walking its input takes LineEndsAt instead:
// asked at each CR of a run, this reads the rest of the run every time.
qsizetype LineEndLength(QByteArrayView text);

// The lines of the input without their ends (LineEndLength); a line end is
// CR LF, LF or CR, and CR CR LF is one line end too. A
// line end at the very end makes no empty last line, so empty input has no
// lines. A UTF-8 byte order mark at the start is left out and noted. Text
// with a UTF-16 byte order mark is split as UTF-8 (Utf16AsUtf8), and noted
// as having had a UTF-8 mark. The views point into the bytes given, which
// must outlive them, or into Converted.
struct TByteLines {
    QList<QByteArrayView> Lines;
    bool HadUtf8Bom = false;
    bool WasUtf16 = false;
    QByteArray Converted;   // the UTF-8 text of UTF-16 input
};
TByteLines SplitByteLines(QByteArrayView bytes);

// Bytes without a leading UTF-8 byte order mark; hadBom tells whether one was there.
QByteArrayView WithoutUtf8Bom(QByteArrayView bytes, bool* hadBom);

// The bytes of Base64 text as other readers decode it: blanks and line
// breaks are passed over, and so are a pad ("=") too many or too few and pads
// inside the text (pieces padded one by one); the piece of a last character
// that gives no whole byte is left out. Nothing for text with a character
// that is no Base64 at all.
std::optional<QByteArray> DecodeBase64Leniently(QByteArrayView Text);

// Whether a and b are equal when ASCII letters are compared without case.
bool EqualsAsciiNoCase(QByteArrayView a, QByteArrayView b);

// Whether the bytes are UTF-8 throughout (ASCII text is): such text is read
// as UTF-8, and only other text falls back to a code page.
bool IsUtf8Text(QByteArrayView Bytes);

// LooksLikeEmailAddress and LooksLikePhoneNumber: xml/FallbackName.h.
