/*
 * Checks that label groups, pairs of a name and a text, survive being written to XML and read
 * back. A reader loads a document, calls First, then calls Next until it returns false; Walk does
 * this for the tests.
 */
#include "xml/LabelsXml.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Groups = std::vector<std::pair<QString, QString>>;

Groups Walk(TXmlPredefinedLabels& labels) {
    Groups groups;
    if (!labels.First()) return groups;
    QString name, text;
    while (labels.Next(name, text)) groups.emplace_back(name, text);
    return groups;
}

} // namespace

TEST(LabelsXml, GroupsRoundTripUnchanged) {
    // XML parsers normally turn a CR LF pair into LF, so the first text shows that line ends are
    // kept too.
    const Groups groups = {
        {"Phones", "Home\r\nWork\nMobile"},
        {"Odd <&> \"quoted\"", "a < b && c > d"},
        {"Ends", "x]]>y]]>"},   // would close a single CDATA section early
        {"", ""},
    };
    TXmlPredefinedLabels writer;
    writer.NewDocument();
    for (const auto& [name, text] : groups) writer.AddGroup(name, text);
    QString xml;
    writer.SaveToXml(xml);
    EXPECT_TRUE(xml.startsWith("<GS>")) << xml.toStdString();

    TXmlPredefinedLabels reader;
    reader.LoadFromXml(xml);
    QString name, text;
    EXPECT_FALSE(reader.Next(name, text));   // before First
    EXPECT_EQ(Walk(reader), groups);
    EXPECT_EQ(Walk(reader), groups);          // First starts over
}

TEST(LabelsXml, EmptyAndIndentedDocuments) {
    TXmlPredefinedLabels labels;
    EXPECT_FALSE(labels.First());   // no document yet
    // Without a document, saving empties the string instead of leaving the old text.
    QString xml = "stale";
    labels.SaveToXml(xml);
    EXPECT_TRUE(xml.isEmpty());

    labels.LoadFromXml("<GS/>");
    QString name, text;
    // First tells that a document is there, not that it has a group.
    EXPECT_TRUE(labels.First());
    EXPECT_FALSE(labels.Next(name, text));

    // Indentation and comments between groups are skipped, and plain text reads like CDATA.
    labels.LoadFromXml("<GS>\n  <!-- kept by hand -->\n  <G Name=\"A\"><![CDATA[one]]></G>\n  <G Name=\"B\">two</G>\n</GS>");
    EXPECT_EQ(Walk(labels), (Groups{{"A", "one"}, {"B", "two"}}));

    EXPECT_THROW(labels.LoadFromXml("<GS><G>"), EXmlError);
}
