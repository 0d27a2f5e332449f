/*
 * Builds and walks a small XML document through two handles: root_, where groups are appended, and
 * current_, the group that Next() reads before moving on.
 */
#include "xml/LabelsXml.h"

namespace {
const QString kGroup = QStringLiteral("G");
}

void TXmlPredefinedLabels::NewDocument() {
    document_ = TXmlDocument();
    root_ = document_.SetDocumentElement(document_.CreateElement(QStringLiteral("GS")));
    current_ = TXmlNode();
}

void TXmlPredefinedLabels::AddGroup(const QString& name, const QString& text) {
    if (!root_) NewDocument();
    current_ = root_.AppendElement(kGroup).SetAttribute(QStringLiteral("Name"), name);
    current_.AppendCDataText(text);
}

void TXmlPredefinedLabels::LoadFromXml(const QString& xml) {
    // Parsed before the handles are cleared, so a text that raises leaves the old walk intact.
    // First() then has to set root_ and current_ before Next() finds anything.
    document_ = TXmlDocument::Parse(xml);
    root_ = TXmlNode();
    current_ = TXmlNode();
}

void TXmlPredefinedLabels::SaveToXml(QString& xml) const { xml = document_.ToString(false); }

// A node that is itself a G comes back unchanged, so Next() passes in the following sibling.
TXmlNode TXmlPredefinedLabels::GroupFrom(TXmlNode node) {
    while (node && node.Name() != kGroup) node = node.NextElement();
    return node;
}

bool TXmlPredefinedLabels::First() {
    root_ = document_.DocumentElement();
    if (!root_) return false;
    current_ = root_.FirstChild(kGroup);
    return true;
}

bool TXmlPredefinedLabels::Next(QString& name, QString& text) {
    if (!current_) return false;
    name = current_.Attribute(QStringLiteral("Name"));
    // A text holding "]]>" is written as more than one CDATA section.
    text = current_.Text();
    current_ = GroupFrom(current_.NextElement());
    return true;
}
