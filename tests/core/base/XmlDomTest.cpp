#include "base/XmlDom.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(XmlDom, BuildsAndSerialisesWithoutDeclaration) {
    TXmlDocument doc;
    TXmlNode root = doc.SetDocumentElement(doc.CreateElement("Root"));
    root.SetAttribute("b", "2").SetAttribute("a", "1 & \"one\"");
    root.AppendElement("Text").SetText("x < y & Zoë 東京");
    root.AppendElement("Code").AppendCData("<b>]]");
    root.AppendElement("Empty");
    EXPECT_EQ(doc.ToString(),
              "<Root b=\"2\" a=\"1 &amp; &quot;one&quot;\"><Text>x &lt; y &amp; Zoë 東京</Text>"
              "<Code><![CDATA[<b>]]]]></Code><Empty/></Root>");
    EXPECT_TRUE(doc.ToUtf8(true).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_EQ(root.FirstChild("Code").Text(), "<b>]]");
    EXPECT_EQ(root.Attribute("a"), "1 & \"one\"");
    EXPECT_FALSE(root.HasAttribute("c"));
}

// A contact's note with a pasted control character must not make an export
// that no parser reads back: what XML 1.0 cannot hold is left out.
TEST(XmlDom, WrittenTextLeavesOutWhatXmlCannotHold) {
    const QString bad = QStringLiteral("a\x01" "b\x1F") + QChar(0xFFFE) + QChar(0xD800) + "c\td\n" + QString::fromUtf8("😀");
    const QString kept = QStringLiteral("abc\td\n") + QString::fromUtf8("😀");
    TXmlDocument doc;
    TXmlNode root = doc.SetDocumentElement(doc.CreateElement("Root"));
    root.SetAttribute("a", bad);
    root.AppendElement("Text").SetText(bad);
    root.AppendElement("Code").AppendCData(bad);
    const TXmlDocument back = TXmlDocument::Parse(doc.ToString());
    const TXmlNode r = back.DocumentElement();
    EXPECT_EQ(r.Attribute("a"), kept);
    EXPECT_EQ(r.FirstChild("Text").Text(), kept);
    EXPECT_EQ(r.FirstChild("Code").Text(), kept);
}

TEST(XmlDom, ParsesAndFindsChildren) {
    const TXmlDocument doc = TXmlDocument::Parse(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
        "<List><Item n=\"1\">a<i>b</i>c</Item><Other/><Item n=\"2\">Straße</Item></List>");
    const TXmlNode root = doc.DocumentElement();
    EXPECT_EQ(root.Name(), "List");
    const QVector<TXmlNode> items = root.Children("Item");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Text(), "abc");   // the joined text of all descendants
    EXPECT_EQ(items[1].Text(), "Straße");
    EXPECT_EQ(root.Children().size(), 3);
    EXPECT_TRUE(root.FirstChild("Missing").IsNull());
    EXPECT_EQ(items[0].NextElement().Name(), "Other");
}

TEST(XmlDom, RefusesBadTextAndEntities) {
    const char* const refused[] = {
        "<a><b></a>",
        "",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>",
        "<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;&x;\">]><a>&y;</a>",
    };
    for (const char* text : refused) {
        try {
            TXmlDocument::Parse(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EXmlError& e) {
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
    EXPECT_THROW(TXmlDocument::ParseFile("/nonexistent/file.xml"), EXmlError);

    // An external DTD is never fetched, so a reference it might declare stays empty.
    const TXmlDocument doc =
        TXmlDocument::Parse("<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/none.dtd\"><a>x&undeclared;y</a>");
    EXPECT_EQ(doc.DocumentElement().Text(), "xy");
}

TEST(XmlDom, DeepCopiesOutliveTheirSource) {
    TXmlDocument target;
    TXmlNode root = target.SetDocumentElement(target.CreateElement("Target"));
    {
        const TXmlDocument source = TXmlDocument::Parse("<S><Part k=\"v\"><Leaf>text</Leaf></Part></S>");
        root.AppendCopy(source.DocumentElement().FirstChild("Part"));
        TXmlNode loose = target.ImportNode(source.DocumentElement());   // never attached: freed with target
        EXPECT_EQ(loose.Name(), "S");
        target.CreateElement("Unused");
    }
    EXPECT_EQ(target.ToString(), "<Target><Part k=\"v\"><Leaf>text</Leaf></Part></Target>");
    TXmlNode part = root.FirstChild("Part");
    part.Remove();
    EXPECT_TRUE(part.IsNull());
    EXPECT_EQ(target.ToString(), "<Target/>");

    const TXmlDocument clone = target.Clone();
    root.AppendElement("OnlyInOriginal");
    EXPECT_EQ(clone.ToString(), "<Target/>");
}

TEST(XmlDom, FileRoundTrip) {
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.xml");
    TXmlDocument doc;
    doc.SetDocumentElement(doc.CreateElement("R")).AppendElement("Name").SetText("Zoë's");
    doc.SaveToFile(path);
    EXPECT_EQ(TXmlDocument::ParseFile(path).DocumentElement().FirstChild("Name").Text(), "Zoë's");
}
