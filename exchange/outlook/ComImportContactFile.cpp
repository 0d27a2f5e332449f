/*
 * Makes contacts of files by running each through an XSL style sheet that must yield one Contact
 * element, which is copied into ContactsNode. ConvertFiles resets the error text and the contacts,
 * then calls ConvertFile for each name; a file that raises is noted and the loop goes on.
 * ImportContactFiles sets up the importer from the context and hands the gathered contacts on.
 */
#include "outlook/ComImportContactFile.h"

#include "base/Exceptions.h"
#include "import/CodePage.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The encoding the XML declaration names, empty without one.
QString DeclaredEncoding(const QByteArray& Bytes) {
    static const QRegularExpression kDeclaration(QStringLiteral(R"(^<\?xml[^>]*\bencoding\s*=\s*["']([^"']*)["'])"));
    // The pattern is anchored at the start, so a byte order mark would hide the declaration.
    // Latin-1 gives every byte a character, so the search works whatever the encoding.
    const QByteArrayView text = WithoutUtf8Bom(Bytes, nullptr);
    const QByteArray head = text.first(std::min<qsizetype>(256, text.size())).toByteArray();
    const QRegularExpressionMatch m = kDeclaration.match(QString::fromLatin1(head));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

}  // namespace

const TXslStyleSheet& TVistaToContacts::Sheet() {
    // Loaded on first use and then shared by all files of the importer.
    if (Sheet_.IsNull()) Sheet_ = TXslStyleSheet::LoadFile(XslFileName_);
    return Sheet_;
}

void TVistaToContacts::ConvertFile(const QString& FileName) {
    // The sheet is read first, so that a broken one fails every file alike.
    const TXslStyleSheet& sheet = Sheet();
    QByteArray bytes = ReadImportFile(FileName);
    // A file that says it is UTF-8 (or says nothing, which means UTF-8) but
    // is not, is read in the code page, as every other 8-bit file.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    const QString declared = DeclaredEncoding(bytes);
    // UTF-16 would fail the UTF-8 test, and a file declaring another encoding, such as
    // windows-1252, is left to the XML parser.
    if (!utf16 && !IsUtf8Text(bytes) && (declared.isEmpty() || declared.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)) {
        const TCodePageDecoder decoder(LegacyCodePage(CodePage_));
        bytes = decoder.Decode(WithoutUtf8Bom(bytes, nullptr).toByteArray()).toUtf8();
        ErrorText += ImportFileLabel(FileName) + QStringLiteral(": the file is not UTF-8 text; it was read as ") +
                     CodePageName(decoder.CodePage()) + QStringLiteral("; ");
    }
    const TXmlDocument source = TXmlDocument::ParseBytes(bytes);
    const TXmlDocument output = TXmlDocument::ParseBytes(sheet.Transform(source));
    const TXmlNode root = output.DocumentElement();
    if (root.IsNull() || root.Name() != QLatin1String("Contact"))
        throw EAppError(QStringLiteral("The style sheet made no Contact element of the file"));
    // A name of blanks counts as none. Both checks come before the copy, so a refused file adds
    // nothing to ContactsNode.
    if (root.Attribute(QStringLiteral("Name")).trimmed().isEmpty())
        throw EAppError(QStringLiteral("No name in the file"));
    ContactsNode.AppendCopy(root);
}

int TVistaToContacts::ConvertFiles(const QStringList& FileNames) {
    ErrorText.clear();
    StartContacts();
    int converted = 0;
    for (const QString& fileName : FileNames) {
        try {
            ConvertFile(fileName);
            // Reached only when ConvertFile did not raise. A file read in the code page counts as
            // converted although it leaves a note in ErrorText.
            ++converted;
        } catch (const Exception& e) {
            ErrorText += ImportFileLabel(fileName) + u':' + e.ClassName() + u'~' + e.Message() + QStringLiteral("; ");
        }
    }
    return converted;
}

TFileImportResult ImportContactFiles(const QStringList& FileNames, const TFileImportContext& Context) {
    TVistaToContacts importer(Context.TemplatePath(QStringLiteral("ImportVista.xsl")));
    importer.SetCodePage(Context.AnsiCodePage);
    TFileImportResult result;
    result.FilesRead = importer.ConvertFiles(FileNames);
    result.ErrorText = importer.ErrorText;
    HandOnContacts(importer, Context, result);
    return result;
}
