#pragma once
// Text in 8-bit code pages (Windows code page numbers such as 1252; the
// preferences' `AnsiCodePage`), both ways, and the rule by which every
// importer reads the bytes of a file: bytes that are UTF-8 text are read as
// UTF-8; only other bytes fall back to the declared page, or to the ANSI
// page (windows-1252 where the system's own is UTF-8). A file with a UTF-16
// byte order mark, in either byte order, is UTF-16.
//
//   const QByteArray bytes = Utf16AsUtf8(file.readAll());   // before any reader
//   const TCodePageDecoder decoder(LegacyCodePage(StationSettings->AnsiCodePage));
//   const QString text = DecodeImportText(value, decoder);    // UTF-8, else the page
//
//   const TCodePageEncoder encoder(StationSettings->AnsiCodePage);   // writing
//   bool lossless = false;
//   const QByteArray out = encoder.Encode(value, &lossless);
//
// A character that the page cannot hold is written as "?", as the system's
// conversion of the original files did; the encoder tells when that happened,
// so that a writer can choose another form for the value.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

// The number that stands for UTF-8 where a code page is asked for (as Windows numbers it).
inline constexpr quint32 kUtf8CodePage = 65001;

// The system's conversion name of a Windows code page number ("CP1252",
// "ISO-8859-15" for 28605, "UTF-8" for 65001).
QByteArray CodePageIconvName(quint32 codePage);

// The code page that text which is no UTF-8 is read in: the page given, or
// windows-1252 when that is none or UTF-8 itself (the page of a system whose
// locale is UTF-8), which could not read it.
quint32 LegacyCodePage(quint32 CodePage);

// The page a whole file (or value) is read in: kUtf8CodePage when its bytes
// are UTF-8 text (ASCII is), else LegacyCodePage(DeclaredPage).
quint32 ImportCodePage(bool IsUtf8, quint32 DeclaredPage);
quint32 ImportCodePage(QByteArrayView Bytes, quint32 DeclaredPage);

// The bytes of a file that begins with a UTF-16 byte order mark (FF FE: little
// endian, FE FF: big endian) as UTF-8 behind a UTF-8 byte order mark, so that
// the readers, which read bytes, take them as UTF-8; other bytes unchanged.
// WasUtf16, when given, tells which it was. With WithoutMark, text without a
// mark whose first characters are ASCII in UTF-16 (one byte of each pair 0,
// as "B\0E\0G\0I\0N\0" or "\0B\0E\0G\0I\0N") is UTF-16 too, in that byte order.
QByteArray Utf16AsUtf8(const QByteArray& Bytes, bool* WasUtf16 = nullptr, bool WithoutMark = false);

// The code page that a CHARSET parameter or a MIME charset names, under the
// names writers use ("windows-1253", "CP1251", "ISO-8859-5", "KOI8-R",
// "Shift_JIS", "Big5", "GBK"); kUtf8CodePage for UTF-8; 0 for a name not
// known here. As web browsers read them, Shift_JIS is Windows' code page 932
// (whose byte 5C is the backslash, not the yen sign), GB2312 is GBK, and
// ISO-8859-1 and US-ASCII are Windows-1252, which only adds characters.
quint32 CharsetCodePage(QByteArrayView Charset);

// "the file begins with a UTF-8 byte order mark, but its text is not UTF-8;
// it was read as Windows-1252": the note of a file whose mark is not kept.
QString Utf8MarkNotKeptNote(quint32 CodePage);
// "Windows-1252", "UTF-8", "ISO-8859-5", "KOI8-R", "Shift_JIS", "code page 874".
QString CodePageName(quint32 CodePage);

// 8-bit text of a code page as Unicode; 0 and a page the system cannot
// convert read as windows-1252, kUtf8CodePage as UTF-8. A byte the page does
// not define becomes U+FFFD.
class TCodePageDecoder {
public:
    explicit TCodePageDecoder(quint32 CodePage);
    ~TCodePageDecoder();
    TCodePageDecoder(const TCodePageDecoder&) = delete;
    TCodePageDecoder& operator=(const TCodePageDecoder&) = delete;

    quint32 CodePage() const { return CodePage_; }
    QString Decode(const QByteArray& Bytes) const;
    // The same as UTF-8 bytes; Invalid, when given, counts the bytes that
    // became U+FFFD.
    QByteArray DecodeToUtf8(QByteArrayView Bytes, int* Invalid = nullptr) const;

private:
    quint32 CodePage_ = 1252;
    void* Handle_ = nullptr;   // iconv_t
};

// The bytes as UTF-8 when they are UTF-8 text, else through the fallback
// decoder (made with LegacyCodePage of the declared page).
QString DecodeImportText(const QByteArray& Bytes, const TCodePageDecoder& Fallback);

class TCodePageEncoder {
public:
    // 0, and a page that the system has no conversion for, give windows-1252.
    explicit TCodePageEncoder(quint32 codePage);
    ~TCodePageEncoder();
    TCodePageEncoder(const TCodePageEncoder&) = delete;
    TCodePageEncoder& operator=(const TCodePageEncoder&) = delete;
    TCodePageEncoder(TCodePageEncoder&&) noexcept;
    TCodePageEncoder& operator=(TCodePageEncoder&&) noexcept;

    // The code page used, and its name for the system's conversion ("CP1252").
    quint32 CodePage() const { return codePage_; }
    QByteArray Name() const { return name_; }

    // The text in the code page; lossless, when given, tells whether every
    // character was kept.
    QByteArray Encode(const QString& text, bool* lossless = nullptr) const;

private:
    struct TConverter;
    quint32 codePage_ = 1252;
    QByteArray name_;
    std::unique_ptr<TConverter> converter_;
};
