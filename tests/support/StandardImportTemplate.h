#pragma once
// A standard-import template of one section "S" holding the given source
// properties, each as a field of its own name: what the Outlook and address
// book importers' tests map through.

#include "base/XmlDom.h"

#include <QStringList>

#include <memory>

inline std::shared_ptr<TXmlDocument> TemplateOf(const QStringList& properties) {
    QString xml = "<VelmoraStandardImport><Sections><Section Name='S'><Fields>";
    for (const QString& p : properties) xml += "<Field Name='" + p + "' Value='" + p + "'/>";
    xml += "</Fields></Section></Sections></VelmoraStandardImport>";
    return std::make_shared<TXmlDocument>(TXmlDocument::Parse(xml));
}
