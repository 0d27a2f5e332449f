// The text an export writes without nodes is the text the document's nodes
// would give, character for character, for the awkward texts a book holds.

#include "base/XmlDom.h"
#include "xml/XmlElementOut.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The same calls into a document (under its Contacts element, written out
// indented as exports are) and into the text of one contact at the level of
// the document's contacts.
void ExpectSameText(const std::function<void(TXmlElementOut&)>& write) {
    TXmlDocument document;
    const TXmlNode contacts =
        document.SetDocumentElement(document.CreateElement(QStringLiteral("Velmora"))).AppendElement(QStringLiteral("Contacts"));
    TXmlNodeOut nodes(contacts);
    write(nodes);
    TXmlTextOut text(2);
    write(text);
    EXPECT_EQ(("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Velmora>\n  <Contacts>\n    " + text.Bytes() +
               "\n  </Contacts>\n</Velmora>\n")
                  .toStdString(),
              document.ToUtf8(true, true).toStdString());
}

TEST(XmlElementOut, TheTextIsWhatTheNodesWouldGive) {
    const QString awkward[] = {
        QString(),
        QStringLiteral(" "),
        QStringLiteral("a & b < c > d \"e\" 'f' ]]>"),
        QStringLiteral("line\r\nnext\nlast\r"),
        QStringLiteral("\ttab\t"),
        QString::fromUtf8("Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd \x7f"),
        // Characters XML cannot hold: control characters, a lone surrogate,
        // U+FFFE and U+FFFF.
        QStringLiteral("a\x01" "b\x1f" "c") + QChar(0xD800) + QStringLiteral("d") + QChar(0xFFFE) + QChar(0xFFFF) +
            QChar(0xDC00),
        QString(QChar(0x0B)),
    };
    for (const QString& value : awkward) {
        SCOPED_TRACE(value.toStdString());
        ExpectSameText([&](TXmlElementOut& out) {
            out.Open(QLatin1StringView("Contact"));
            out.Attribute(QLatin1StringView("Name"), value);
            out.Open(QLatin1StringView("Notes"));
            out.Text(value);
            out.Close();
            out.Open(QLatin1StringView("Sections"));
            out.Open(QLatin1StringView("Section"));
            out.Attribute(QLatin1StringView("Name"), value);
            out.Open(QLatin1StringView("Fields"));
            out.Close();
            out.Close();
            out.Close();
            out.Open(QLatin1StringView("Empty"));
            out.Text(QString());
            out.Close();
            out.Close();
            out.TopAttribute(QLatin1StringView("Count"), value);
        });
    }
}

TEST(XmlElementOut, AnAttributeGivenLastGoesIntoTheTopStartTag) {
    // Of an element without content, and of one with attributes only.
    ExpectSameText([](TXmlElementOut& out) {
        out.Open(QLatin1StringView("Contact"));
        out.Close();
        out.TopAttribute(QLatin1StringView("ControlCharsTakenOut"), QStringLiteral("2"));
    });
    ExpectSameText([](TXmlElementOut& out) {
        out.Open(QLatin1StringView("Contact"));
        out.Attribute(QLatin1StringView("Name"), QStringLiteral("Ann"));
        out.Close();
        out.TopAttribute(QLatin1StringView("ControlCharsTakenOut"), QStringLiteral("1"));
    });
    ExpectSameText([](TXmlElementOut& out) {
        out.Open(QLatin1StringView("Contact"));
        out.Text(QStringLiteral("only text"));
        out.Close();
        out.TopAttribute(QLatin1StringView("ID"), QStringLiteral("7"));
    });
}

} // namespace
