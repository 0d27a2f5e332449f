#pragma once
// Text in the 8-bit code page of the preferences (`AnsiCodePage`, a Windows
// code page number such as 1252), for the files that the exporters write in
// it. A character that the code page cannot hold becomes "?", as the system's
// conversion of the original files did; the encoder tells when that happened,
// so that a writer can choose another form for the value.
//
//   const TCodePageEncoder encoder(StationSettings->AnsiCodePage);
//   bool lossless = false;
//   const QByteArray bytes = encoder.Encode(value, &lossless);

#include <QByteArray>
#include <QString>

#include <memory>

// The system's conversion name of a Windows code page number ("CP1252",
// "ISO-8859-15" for 28605, "UTF-8" for 65001).
QByteArray CodePageIconvName(quint32 codePage);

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
