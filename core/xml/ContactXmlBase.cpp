/*
 * Builds the header that a contacts XML document starts with and saves the document, turning
 * failures into a return code. The document is shared with whoever asked for it.
 */
#include "xml/ContactXmlBase.h"

#include "base/Clock.h"

TContactXMLBase::TContactXMLBase() { InitDocument(); }

QString TContactXMLBase::CreateDateText(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'hhmmss'Z'"));
}

void TContactXMLBase::InitDocument() {
    // A new document is made instead of emptying the old one, which other holders may still use;
    // ContactsNode is reset because it pointed into that old one.
    document_ = std::make_shared<TXmlDocument>();
    ContactsNode = TXmlNode();
    TXmlNode root = document_->SetDocumentElement(document_->CreateElement(QStringLiteral("Velmora")));
    root.AppendElement(QStringLiteral("Version_Info"))
        .SetAttribute(QStringLiteral("MajorVersion"), QStringLiteral("1"))
        .SetAttribute(QStringLiteral("MinorVersion"), QStringLiteral("5"));
    root.AppendElement(QStringLiteral("Locale"))
        .SetAttribute(QStringLiteral("Lang"), QStringLiteral("en"))
        .SetAttribute(QStringLiteral("CreateDate"), CreateDateText(Now()));
}

int TContactXMLBase::SaveToFile(const QString& fileName) const {
    try {
        document_->SaveToFile(fileName, true);
        return 0;
    } catch (...) {
        return 1;
    }
}
