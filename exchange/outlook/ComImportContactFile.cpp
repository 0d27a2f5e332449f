#include "outlook/ComImportContactFile.h"

#include "base/Exceptions.h"

const TXslStyleSheet& TVistaToContacts::Sheet() {
    if (Sheet_.IsNull()) Sheet_ = TXslStyleSheet::LoadFile(XslFileName_);
    return Sheet_;
}

void TVistaToContacts::ConvertFile(const QString& FileName) {
    // The sheet is read first, so that a broken one fails every file alike.
    const TXslStyleSheet& sheet = Sheet();
    const TXmlDocument source = TXmlDocument::ParseFile(FileName);
    const TXmlDocument output = TXmlDocument::ParseBytes(sheet.Transform(source));
    const TXmlNode root = output.DocumentElement();
    if (root.IsNull() || root.Name() != QLatin1String("Contact"))
        throw EAppError(QStringLiteral("The style sheet made no Contact element of the file"));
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
            ++converted;
        } catch (const Exception& e) {
            ErrorText += ImportFileLabel(fileName) + u':' + e.ClassName() + u'~' + e.Message() + QStringLiteral("; ");
        }
    }
    return converted;
}

TFileImportResult ImportContactFiles(const QStringList& FileNames, const TFileImportContext& Context) {
    TVistaToContacts importer(Context.TemplatePath(QStringLiteral("ImportVista.xsl")));
    TFileImportResult result;
    result.FilesRead = importer.ConvertFiles(FileNames);
    result.ErrorText = importer.ErrorText;
    HandOnContacts(importer, Context, result);
    return result;
}
