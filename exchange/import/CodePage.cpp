#include "import/CodePage.h"

#include "import/ReaderSupport.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

QByteArray IconvNameOf(quint32 codePage) {
    if (codePage == 65001) return "UTF-8";
    if (codePage == 20127) return "ASCII";
    if (codePage == 20866) return "KOI8-R";
    if (codePage == 21866) return "KOI8-U";
    if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + QByteArray::number(codePage - 28590);
    if (codePage == 28603 || codePage == 28605) return "ISO-8859-" + QByteArray::number(codePage - 28590);
    return "CP" + QByteArray::number(codePage);
}

bool IsAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// The UTF-8 length of the sequence that begins with byte b.
int SequenceLength(uchar b) { return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

}  // namespace

struct TCodePageEncoder::TConverter {
    iconv_t Handle = iconv_t(-1);
    ~TConverter() {
        if (Handle != iconv_t(-1)) iconv_close(Handle);
    }
};

TCodePageEncoder::TCodePageEncoder(quint32 codePage) : converter_(std::make_unique<TConverter>()) {
    codePage_ = codePage == 0 ? 1252 : codePage;
    name_ = IconvNameOf(codePage_);
    if (codePage_ == 65001) return;
    converter_->Handle = iconv_open(name_.constData(), "UTF-8");
    if (converter_->Handle == iconv_t(-1)) {
        codePage_ = 1252;
        name_ = "CP1252";
        converter_->Handle = iconv_open(name_.constData(), "UTF-8");
    }
}

TCodePageEncoder::~TCodePageEncoder() = default;
TCodePageEncoder::TCodePageEncoder(TCodePageEncoder&&) noexcept = default;
TCodePageEncoder& TCodePageEncoder::operator=(TCodePageEncoder&&) noexcept = default;

QByteArray TCodePageEncoder::Encode(const QString& text, bool* lossless) const {
    if (lossless) *lossless = true;
    // Every page offered here holds ASCII as ASCII.
    if (IsAscii(text)) return text.toLatin1();
    const QByteArray utf8 = text.toUtf8();
    if (codePage_ == 65001) {
        if (lossless) *lossless = QString::fromUtf8(utf8) == text;
        return utf8;
    }
    QByteArray out(utf8.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* to = out.data();
    size_t toLeft = size_t(out.size());
    iconv(converter_->Handle, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(converter_->Handle, &in, &inLeft, &to, &toLeft) != size_t(-1)) break;
        if (errno == E2BIG) break;   // cannot happen: four bytes a byte is more than any page needs
        // A character that the page cannot hold (or a broken sequence).
        if (lossless) *lossless = false;
        const size_t skip = qMin(size_t(SequenceLength(uchar(*in))), inLeft);
        in += skip;
        inLeft -= skip;
        if (toLeft > 0) {
            *to++ = '?';
            --toLeft;
        }
    }
    iconv(converter_->Handle, nullptr, nullptr, &to, &toLeft);
    out.truncate(to - out.data());
    return out;
}

QByteArray CodePageIconvName(quint32 codePage) { return IconvNameOf(codePage); }

quint32 LegacyCodePage(quint32 CodePage) { return CodePage == 0 || CodePage == kUtf8CodePage ? 1252 : CodePage; }

quint32 ImportCodePage(bool IsUtf8, quint32 DeclaredPage) { return IsUtf8 ? kUtf8CodePage : LegacyCodePage(DeclaredPage); }

quint32 ImportCodePage(QByteArrayView Bytes, quint32 DeclaredPage) { return ImportCodePage(IsUtf8Text(Bytes), DeclaredPage); }

QByteArray Utf16AsUtf8(const QByteArray& Bytes, bool* WasUtf16) {
    const bool little = Bytes.startsWith("\xFF\xFE");
    const bool big = Bytes.startsWith("\xFE\xFF");
    if (WasUtf16) *WasUtf16 = little || big;
    if (!little && !big) return Bytes;
    // Stateless: a lone last byte becomes U+FFFD rather than nothing.
    QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(Bytes).sliced(2));
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString CodePageName(quint32 CodePage) {
    if (CodePage == kUtf8CodePage) return QStringLiteral("UTF-8");
    if (CodePage >= 1250 && CodePage <= 1258) return QStringLiteral("Windows-%1").arg(CodePage);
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
    Handle_ = handle == iconv_t(-1) ? nullptr : handle;
}

TCodePageDecoder::~TCodePageDecoder() {
    if (Handle_) iconv_close(iconv_t(Handle_));
}

QString TCodePageDecoder::Decode(const QByteArray& Bytes) const {
    if (Bytes.isEmpty()) return {};
    if (CodePage_ == kUtf8CodePage) return QString::fromUtf8(Bytes);
    if (!Handle_) return QString::fromLatin1(Bytes);
    const iconv_t handle = iconv_t(Handle_);
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    QByteArray out(Bytes.size() * 4 + 8, Qt::Uninitialized);
    char* in = const_cast<char*>(Bytes.constData());
    size_t inLeft = size_t(Bytes.size());
    char* to = out.data();
    size_t toLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(handle, &in, &inLeft, &to, &toLeft) != size_t(-1)) break;
        // A byte the page leaves undefined: the replacement character, then on.
        if (toLeft < 3) break;
        memcpy(to, "\xEF\xBF\xBD", 3);
        to += 3;
        toLeft -= 3;
        ++in;
        --inLeft;
    }
    return QString::fromUtf8(out.constData(), out.size() - qsizetype(toLeft));
}

QString DecodeImportText(const QByteArray& Bytes, const TCodePageDecoder& Fallback) {
    return IsUtf8Text(Bytes) ? QString::fromUtf8(Bytes) : Fallback.Decode(Bytes);
}
