#pragma once
// The predefined label groups as one XML text: <GS><G Name="...">text</G>...</GS>,
// each group's text in a CDATA section. Built group by group, walked in
// document order.
//
//   TXmlPredefinedLabels labels;  labels.LoadFromXml(predefined.GetLabelsProfile());
//   QString name, text;
//   if (labels.First()) while (labels.Next(name, text)) use(name, text);

#include "base/XmlDom.h"

class TXmlPredefinedLabels {
public:
    // Clears the document and makes GS its document element.
    void NewDocument();
    // Appends a group (starting a document when there is none).
    void AddGroup(const QString& name, const QString& text);
    // Raises EXmlError for a text that is not well-formed.
    void LoadFromXml(const QString& xml);
    // The document without an XML declaration; empty when there is none.
    void SaveToXml(QString& xml) const;
    // False without a document element; otherwise the walk starts at the first group.
    bool First();
    // False at the end; otherwise the current group's name and text.
    bool Next(QString& name, QString& text);

private:
    static TXmlNode GroupFrom(TXmlNode node);

    TXmlDocument document_;
    TXmlNode root_;
    TXmlNode current_;
};
