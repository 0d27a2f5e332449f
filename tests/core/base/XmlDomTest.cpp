#include "base/XmlDom.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/resource.h>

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

namespace {

// A device that tells the largest piece it was asked for.
class TMeasuredDevice : public QBuffer {
public:
    using QBuffer::QBuffer;
    qint64 Largest = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        Largest = std::max(Largest, maxSize);
        return QBuffer::readData(data, maxSize);
    }
};

// Reading up to the size cap asks for pieces, never for the cap at once, and
// stops one byte over it.
TEST(XmlDom, AFileIsReadInPiecesUpToItsCap) {
    QByteArray content(3 * 1024 * 1024 + 17, 'a');
    struct Case {
        qint64 cap;
        qsizetype read;
    };
    const Case cases[] = {{TXmlDocument::kMaxDocumentBytes, content.size()}, {1000, 1001}, {content.size(), content.size()}};
    for (const Case& c : cases) {
        TMeasuredDevice device(&content);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        EXPECT_EQ(ReadAtMost(device, c.cap).size(), c.read) << c.cap;
        EXPECT_LE(device.Largest, 1 << 20) << c.cap;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Parses path with the address space held to what the process has now and
// 128 MiB more; exits 0 when the document was read.
[[noreturn]] void ParseWithLittleAddressSpace(const QString& path) {
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 size = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:")) size = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    const rlim_t cap = rlim_t(size + (128 << 20));
    const rlimit limit{cap, cap};
    setrlimit(RLIMIT_AS, &limit);
    const bool ok = TXmlDocument::ParseFile(path).DocumentElement().Name() == QLatin1String("Velmora");
    std::_Exit(ok ? 0 : 1);
}

// A small file parses in a process whose address space would not hold the
// cap (as under "ulimit -v").
TEST(XmlDomDeathTest, ASmallFileParsesWithLittleAddressSpace) {
    // Forked without a new start: the child runs only the parse.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    const QString path = dir.filePath("small.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Velmora><Contacts><Contact Name=\"Ann\"/></Contacts></Velmora>");
    file.close();
    EXPECT_EXIT(ParseWithLittleAddressSpace(path), ::testing::ExitedWithCode(0), "");
}
#endif

} // namespace
