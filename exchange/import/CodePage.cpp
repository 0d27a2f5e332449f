/*
 * Converts text between Unicode and numbered code pages through iconv, and works out which page
 * some bytes or a charset name stand for. Encoder and decoder each open one iconv handle in the
 * constructor and keep it for all later calls, with windows-1252 in place of a page iconv does not
 * know. UTF-8 itself goes through Qt and opens no handle. The conversion methods are const but
 * change the state inside the handle, so each call resets it first, and one object must not
 * convert on two threads at once. The free functions keep no state between calls.
 */
#include "import/CodePage.h"

#include "import/ReaderSupport.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// Maps the numbers whose iconv name is not simply CP and the number. For the ISO pages the part is
// the number less 28590, so 28605 gives ISO-8859-15; 1251 falls through to CP1251.
QByteArray IconvNameOf(quint32 codePage) {
    if (codePage == 65001) return "UTF-8";
    if (codePage == 20127) return "ASCII";
    if (codePage == 20866) return "KOI8-R";
    if (codePage == 21866) return "KOI8-U";
    if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + QByteArray::number(codePage - 28590);
    if (codePage == 28603 || codePage == 28605 || codePage == 28606) return "ISO-8859-" + QByteArray::number(codePage - 28590);
    if (codePage == 20932) return "EUC-JP";
    if (codePage == 50220) return "ISO-2022-JP";
    if (codePage == 54936) return "GB18030";
    if (codePage == 10000) return "MACINTOSH";
    return "CP" + QByteArray::number(codePage);
}

// Looks at UTF-16 units. Both halves of a surrogate pair are above 0x80, so characters outside the
// basic plane fail the test too.
bool IsAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// The UTF-8 length of the sequence that begins with byte b.
int SequenceLength(uchar b) { return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

}  // namespace

struct TCodePageEncoder::TConverter {
    // iconv_open reports failure with -1, not null, so -1 also marks a handle that was never
    // opened and must not be closed.
    iconv_t Handle = iconv_t(-1);
    ~TConverter() {
        if (Handle != iconv_t(-1)) iconv_close(Handle);
    }
};

TCodePageEncoder::TCodePageEncoder(quint32 codePage) : converter_(std::make_unique<TConverter>()) {
    codePage_ = codePage == 0 ? 1252 : codePage;
    name_ = IconvNameOf(codePage_);
    // No handle is needed, because Encode returns for UTF-8 before it reaches iconv.
    if (codePage_ == 65001) return;
    converter_->Handle = iconv_open(name_.constData(), "UTF-8");
    if (converter_->Handle == iconv_t(-1)) {
        // Page and name change together, so CodePage and Name report the page really used, not the
        // one asked for.
        codePage_ = 1252;
        name_ = "CP1252";
        converter_->Handle = iconv_open(name_.constData(), "UTF-8");
    }
}

// Destructor and moves are defaulted here rather than in the header because unique_ptr needs the
// complete TConverter to delete it.
TCodePageEncoder::~TCodePageEncoder() = default;
TCodePageEncoder::TCodePageEncoder(TCodePageEncoder&&) noexcept = default;
TCodePageEncoder& TCodePageEncoder::operator=(TCodePageEncoder&&) noexcept = default;

QByteArray TCodePageEncoder::Encode(const QString& text, bool* lossless) const {
    if (lossless) *lossless = true;
    // Every page offered here holds ASCII as ASCII.
    if (IsAscii(text)) return text.toLatin1();
    const QByteArray utf8 = text.toUtf8();
    if (codePage_ == 65001) {
        // An unpaired surrogate has no UTF-8 form and does not survive the way there and back, so
        // the comparison shows the loss.
        if (lossless) *lossless = QString::fromUtf8(utf8) == text;
        return utf8;
    }
    QByteArray out(utf8.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* to = out.data();
    size_t toLeft = size_t(out.size());
    // Returns the handle to its initial shift state, whatever an earlier call left behind.
    iconv(converter_->Handle, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        // On an error iconv leaves in and to just behind what it has converted, so the loop
        // resumes at the offending character. For page 1252 "a€中" gives 61 80, then stops at E4;
        // three bytes are skipped, a question mark is written, and the result is 61 80 3F with
        // lossless false.
        if (iconv(converter_->Handle, &in, &inLeft, &to, &toLeft) != size_t(-1)) break;
        if (errno == E2BIG) break;   // cannot happen: four bytes a byte is more than any page needs
        // A character that the page cannot hold (or a broken sequence).
        if (lossless) *lossless = false;
        // The minimum keeps a sequence cut off at the end from running past the input.
        const size_t skip = qMin(size_t(SequenceLength(uchar(*in))), inLeft);
        in += skip;
        inLeft -= skip;
        if (toLeft > 0) {
            *to++ = '?';
            --toLeft;
        }
    }
    // Without input, iconv writes the bytes that return to the initial shift state, which a page
    // such as ISO-2022-JP needs at the end of a text. It must come before the truncation, which
    // measures how far to has moved.
    iconv(converter_->Handle, nullptr, nullptr, &to, &toLeft);
    out.truncate(to - out.data());
    return out;
}

QByteArray CodePageIconvName(quint32 codePage) { return IconvNameOf(codePage); }

quint32 LegacyCodePage(quint32 CodePage) { return CodePage == 0 || CodePage == kUtf8CodePage ? 1252 : CodePage; }

quint32 ImportCodePage(bool IsUtf8, quint32 DeclaredPage) { return IsUtf8 ? kUtf8CodePage : LegacyCodePage(DeclaredPage); }

quint32 ImportCodePage(QByteArrayView Bytes, quint32 DeclaredPage) { return ImportCodePage(IsUtf8Text(Bytes), DeclaredPage); }

namespace {

// 1 for text that begins as ASCII in UTF-16 little endian, 2 for big endian,
// 0 otherwise: its first code units (up to 16, at least 4) each hold an ASCII
// character in one byte and 0 in the other, on the same side throughout.
int Utf16OrderWithoutMark(QByteArrayView bytes) {
    // Fewer than four pairs are too little evidence: "AB" in UTF-16 is two units and gives 0.
    const qsizetype units = qMin<qsizetype>(bytes.size() / 2, 16);
    if (units < 4) return 0;
    // Zero does not count as ASCII here, so a pair can match one byte order at most, and little
    // and big cannot both stay true.
    const auto ascii = [](char c) { return c > 0 && uchar(c) < 0x80; };
    bool little = true, big = true;
    for (qsizetype i = 0; i < units; ++i) {
        const char a = bytes[2 * i], b = bytes[2 * i + 1];
        little = little && ascii(a) && b == 0;
        big = big && a == 0 && ascii(b);
    }
    return little ? 1 : big ? 2 : 0;
}

}  // namespace

QByteArray Utf16AsUtf8(const QByteArray& Bytes, bool* WasUtf16, bool WithoutMark) {
    bool little = Bytes.startsWith("\xFF\xFE");
    bool big = Bytes.startsWith("\xFE\xFF");
    // The UTF-16 mark is cut off, since a UTF-8 mark is put in front of the result. Text
    // recognised without a mark is decoded from its first byte.
    qsizetype skip = little || big ? 2 : 0;
    if (!little && !big && WithoutMark) {
        const int order = Utf16OrderWithoutMark(Bytes);
        little = order == 1;
        big = order == 2;
    }
    if (WasUtf16) *WasUtf16 = little || big;
    if (!little && !big) return Bytes;
    // Stateless: a lone last byte becomes U+FFFD rather than nothing.
    QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(Bytes).sliced(skip));
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

quint32 CharsetCodePage(QByteArrayView Charset) {
    // Upper case, without blanks, quotes and the separators writers vary in.
    QByteArray name;
    for (const char c : Charset) {
        // Shift_JIS becomes SHIFTJIS and iso-8859-5 becomes ISO88595, the form in which the table
        // and the prefixes below are written.
        if (c >= 'a' && c <= 'z') name.append(char(c - 32));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name.append(c);
    }
    if (name.startsWith("X")) {   // x-sjis, x-cp1251, X-MAC-...
        static const QByteArrayList kPlain = {"XMACROMAN"};
        if (!kPlain.contains(name)) name.remove(0, 1);
    }
    struct TAlias {
        const char* Name;
        quint32 Page;
    };
    static const TAlias kAliases[] = {
        {"UTF8", kUtf8CodePage},   {"USASCII", 1252},      {"ASCII", 1252},     {"ISO88591", 1252},   {"LATIN1", 1252},
        {"ISO88599", 1254},        {"LATIN5", 1254},       {"SHIFTJIS", 932},   {"SJIS", 932},        {"MSKANJI", 932},
        {"CSSHIFTJIS", 932},       {"WINDOWS31J", 932},    {"GB2312", 936},     {"GBK", 936},         {"EUCCN", 936},
        {"CSGB2312", 936},         {"GB18030", 54936},     {"BIG5", 950},       {"BIG5HKSCS", 950},   {"CNBIG5", 950},
        {"EUCKR", 949},            {"KSC56011987", 949},   {"UHC", 949},        {"EUCJP", 20932},     {"ISO2022JP", 50220},
        {"KOI8R", 20866},          {"KOI8U", 21866},       {"KOI8RU", 21866},   {"MACINTOSH", 10000}, {"MAC", 10000},
        {"MACROMAN", 10000},       {"XMACROMAN", 10000},
    };
    // Exact names go first because some would be read differently below. ISO88599 would give 28599
    // instead of 1254, ISO88591 would give 0, and the tail of WINDOWS31J is not a number.
    for (const TAlias& alias : kAliases)
        if (name == alias.Name) return alias.Page;
    // The whole rest of the name must be a number: ISO88598I leaves "8I" and gives 0.
    const auto number = [&](qsizetype from) -> quint32 {
        bool ok = false;
        const uint n = name.mid(from).toUInt(&ok);
        return ok ? n : 0;
    };
    if (name.startsWith("ISO8859")) {
        // The prefix is seven characters long, so ISO885915 leaves 15 and gives 28605. Part 12 is
        // left out because that standard was never published.
        const quint32 part = number(7);
        return part >= 2 && part <= 16 && part != 12 ? 28590 + part : 0;
    }
    for (const char* prefix : {"WINDOWS", "CP", "IBM", "MS", "WIN"}) {
        if (!name.startsWith(prefix)) continue;
        const quint32 page = number(qsizetype(strlen(prefix)));
        if (page == 65001) return kUtf8CodePage;
        // The last range is taken as a whole, without asking whether each number exists.
        // TCodePageDecoder falls back to 1252 for one that iconv does not know.
        if (page == 932 || page == 936 || page == 949 || page == 950 || (page >= 1250 && page <= 1258) ||
            (page >= 437 && page <= 874))
            return page;
    }
    return 0;
}

// Names for people to read, not for iconv: 936 is GBK here but CP936 in IconvNameOf.
QString CodePageName(quint32 CodePage) {
    if (CodePage == kUtf8CodePage) return QStringLiteral("UTF-8");
    if (CodePage >= 1250 && CodePage <= 1258) return QStringLiteral("Windows-%1").arg(CodePage);
    if (CodePage > 28590 && CodePage <= 28606) return QStringLiteral("ISO-8859-%1").arg(CodePage - 28590);
    switch (CodePage) {
    case 932: return QStringLiteral("Shift_JIS");
    case 936: return QStringLiteral("GBK");
    case 949: return QStringLiteral("EUC-KR");
    case 950: return QStringLiteral("Big5");
    case 20866: return QStringLiteral("KOI8-R");
    case 21866: return QStringLiteral("KOI8-U");
    case 20932: return QStringLiteral("EUC-JP");
    case 50220: return QStringLiteral("ISO-2022-JP");
    case 54936: return QStringLiteral("GB18030");
    case 10000: return QStringLiteral("Mac OS Roman");
    default: break;
    }
    return QStringLiteral("code page %1").arg(CodePage);
}

QString Utf8MarkNotKeptNote(quint32 CodePage) {
    return QStringLiteral("the file begins with a UTF-8 byte order mark, but its text is not UTF-8; it was read as %1")
        .arg(CodePageName(CodePage));
}

// ---- Reading

TCodePageDecoder::TCodePageDecoder(quint32 CodePage) : CodePage_(CodePage == 0 ? 1252 : CodePage) {
    if (CodePage_ == kUtf8CodePage) return;
    iconv_t handle = iconv_open("UTF-8", CodePageIconvName(CodePage_).constData());
    if (handle == iconv_t(-1)) {
        CodePage_ = 1252;
        handle = iconv_open("UTF-8", "CP1252");
    }
    // A null handle means that iconv is not used: either the page is UTF-8, or not even CP1252
    // could be opened, and then bytes are read as Latin-1.
    Handle_ = handle == iconv_t(-1) ? nullptr : handle;
}

TCodePageDecoder::~TCodePageDecoder() {
    if (Handle_) iconv_close(iconv_t(Handle_));
}

QString TCodePageDecoder::Decode(const QByteArray& Bytes) const {
    if (Bytes.isEmpty()) return {};
    if (CodePage_ == kUtf8CodePage) return QString::fromUtf8(Bytes);
    if (!Handle_) return QString::fromLatin1(Bytes);
    return QString::fromUtf8(DecodeToUtf8(Bytes));
}

QByteArray TCodePageDecoder::DecodeToUtf8(QByteArrayView Bytes, int* Invalid) const {
    if (Invalid) *Invalid = 0;
    if (Bytes.isEmpty()) return {};
    if (CodePage_ == kUtf8CodePage || !Handle_) {
        const QString text = CodePage_ == kUtf8CodePage ? QString::fromUtf8(Bytes) : QString::fromLatin1(Bytes);
        // Here the count is of replacement characters in the decoded text. For Latin-1 it is 0, as
        // each byte has a character.
        if (Invalid) *Invalid = int(text.count(QChar::ReplacementCharacter));
        return text.toUtf8();
    }
    const iconv_t handle = iconv_t(Handle_);
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    QByteArray out(Bytes.size() * 4 + 8, Qt::Uninitialized);
    char* in = const_cast<char*>(Bytes.constData());
    size_t inLeft = size_t(Bytes.size());
    char* to = out.data();
    size_t toLeft = size_t(out.size());
    while (inLeft > 0) {
        // iconv stops at the byte it cannot read, with everything before it already written. If
        // the page leaves 81 undefined, 41 81 42 becomes A, U+FFFD, B with Invalid at 1.
        if (iconv(handle, &in, &inLeft, &to, &toLeft) != size_t(-1)) break;
        // A byte the page leaves undefined: the replacement character, then on.
        if (toLeft < 3) break;
        memcpy(to, "\xEF\xBF\xBD", 3);
        to += 3;
        toLeft -= 3;
        // Only one byte is passed over, even in a double-byte page, so the byte after it is tried
        // as the start of a new character.
        ++in;
        --inLeft;
        if (Invalid) ++*Invalid;
    }
    out.truncate(out.size() - qsizetype(toLeft));
    return out;
}

// The choice is made once for all of Bytes, so a single value is never read partly as UTF-8 and
// partly in the page.
QString DecodeImportText(const QByteArray& Bytes, const TCodePageDecoder& Fallback) {
    return IsUtf8Text(Bytes) ? QString::fromUtf8(Bytes) : Fallback.Decode(Bytes);
}
