#include "import/CodePage.h"

#include <cerrno>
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
