#pragma once
// XSL style sheets over libxslt, run under one set of rules whatever the
// sheet asks for: nothing is written (no file, no folder, xsl:document,
// exsl:document and their kin are refused), nothing goes over the network,
// and document(), xsl:include and xsl:import read local files inside the
// style sheet's own folder only, unless the caller allows every local file.
// Sheets are parsed like every document of the program: no network, no DTD,
// no entity expansion. The EXSLT functions (str:encode-uri, ...) are there.
//
//   TXslStyleSheet sheet = TXslStyleSheet::LoadFile(templates + "/default.xsl");
//   const QString html = sheet.TransformToString(writer.GetXmlDocument()->...);

#include "base/XmlDom.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A style sheet that cannot be read or compiled, or a transformation that
// failed or was stopped by the rules above.
class EXslError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EXslError"); }
};

struct TXslReadRule {
    // document() may also read local files outside the style sheet's folder.
    bool AnyLocalFile = false;
};

class TXslStyleSheet {
public:
    TXslStyleSheet();
    ~TXslStyleSheet();
    TXslStyleSheet(TXslStyleSheet&&) noexcept;
    TXslStyleSheet& operator=(TXslStyleSheet&&) noexcept;
    TXslStyleSheet(const TXslStyleSheet&) = delete;
    TXslStyleSheet& operator=(const TXslStyleSheet&) = delete;

    // Raises EXslError for a missing, malformed or invalid sheet.
    static TXslStyleSheet LoadFile(const QString& path, TXslReadRule rule = {});

    bool IsNull() const { return !impl_; }
    QString FileName() const;
    // The encoding named by xsl:output; UTF-8 when it names none.
    QString OutputEncoding() const;

    // The result serialised as the sheet's xsl:output says (html, text or
    // xml) in its output encoding. Raises EXslError when the transformation
    // fails or the rules stop it; nothing is then returned.
    QByteArray Transform(const TXmlDocument& input) const;
    // The same result decoded from the output encoding.
    QString TransformToString(const TXmlDocument& input) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};
