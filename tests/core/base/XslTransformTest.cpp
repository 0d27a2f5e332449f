// Style sheets run under the program's rules: they write nothing, reach no
// network and read only inside their own folder; their output method holds.
#include "base/XslTransform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Makes the parent folders first, so callers can name a file in a folder that is not there yet.
// ASSERT_TRUE needs a function that returns void, and on failure it leaves just this helper: the
// calling test goes on with the failure recorded.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Puts a whole style sheet around one root template. namespaces lands inside the start tag as raw
// attributes and body is pasted without escaping, so both have to be well-formed XML already. The
// output method defaults to text, which lets a test compare the result with a plain string, free
// of markup and XML declaration.
QByteArray Sheet(const QByteArray& namespaces, const QByteArray& body, const QByteArray& output = "text") {
    return "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" " +
           namespaces + ">\n<xsl:output method=\"" + output + "\"/>\n<xsl:template match=\"/\">" + body +
           "</xsl:template>\n</xsl:stylesheet>\n";
}

class XslTransform : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // The sheets live one level below the temporary root, so a test can put files outside the
        // sheet's folder that still vanish with the QTemporaryDir.
        folder = root.path() + QStringLiteral("/templates");
        QDir().mkpath(folder);
        input = TXmlDocument::Parse(QStringLiteral("<Velmora><Contacts><Contact Name=\"Ann\"/></Contacts></Velmora>"));
    }
    // Each call overwrites the same sheet.xsl, and its place in folder is what relative addresses
    // such as 'inside.xml' are resolved against. The default rule keeps reads inside that folder;
    // {true} lifts this for local files.
    TXslStyleSheet Load(const QByteArray& text, TXslReadRule rule = {}) {
        const QString path = folder + QStringLiteral("/sheet.xsl");
        WriteFile(path, text);
        return TXslStyleSheet::LoadFile(path, rule);
    }

    QTemporaryDir root;
    QString folder;
    TXmlDocument input;
};

TEST_F(XslTransform, SheetsThatWriteFilesWriteNothing) {
    struct Case {
        const char* Label;
        QByteArray Namespaces;
        QByteArray Element;   // %1 is replaced by the target path
    };
    const Case cases[] = {
        {"xsl:document", "", "<xsl:document href=\"%1\">x</xsl:document>"},
        {"exsl:document", "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"",
         "<exsl:document href=\"%1\">x</exsl:document>"},
        {"saxon:output", "xmlns:saxon=\"http://icl.com/saxon\" extension-element-prefixes=\"saxon\"",
         "<saxon:output href=\"%1\">x</saxon:output>"},
        {"xalan:write", "xmlns:xalan=\"org.apache.xalan.xslt.extensions.Redirect\" extension-element-prefixes=\"xalan\"",
         "<xalan:write file=\"%1\">x</xalan:write>"},
        {"into a new folder", "", "<xsl:document href=\"%1/sub/deeper.txt\">x</xsl:document>"},
    };
    // The label makes a target of its own for each case, "into a new folder" giving
    // "written-into-a-new-folder", so a file left by one case cannot be taken for another's.
    for (const Case& c : cases) {
        const QString target = root.path() + QStringLiteral("/written-") + QString::fromLatin1(c.Label).replace(' ', '-');
        QByteArray element = c.Element;
        element.replace("%1", QFile::encodeName(target));
        const TXslStyleSheet sheet = Load(Sheet(c.Namespaces, "before" + element + "after"));
        // The error alone would not show that nothing was written before it was raised, so the
        // disk is looked at as well.
        EXPECT_THROW(sheet.Transform(input), EXslError) << c.Label;
        EXPECT_FALSE(QFileInfo::exists(target)) << c.Label;
        // Matters for the last case, where the target itself would be a folder: making the missing
        // folders on the way would already count as writing.
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/sub"))) << c.Label;
    }
}

TEST_F(XslTransform, DocumentReadsOnlyInsideTheSheetsFolder) {
    WriteFile(folder + QStringLiteral("/inside.xml"), "<r>inside-text</r>");
    WriteFile(root.path() + QStringLiteral("/secret.xml"), "<r>secret-text</r>");
    QDir().mkpath(root.path() + QStringLiteral("/elsewhere"));
    // A link in the folder that leads out of it counts where it leads.
    QFile::link(root.path() + QStringLiteral("/secret.xml"), folder + QStringLiteral("/link.xml"));

    // Shows that document() works at all; without it the cases below would pass even if no
    // document were ever read.
    EXPECT_EQ(Load(Sheet("", "<xsl:value-of select=\"document('inside.xml')/r\"/>")).Transform(input),
              "inside-text");
    struct Case {
        const char* Href;
    };
    const Case outside[] = {{"../secret.xml"}, {"link.xml"}, {"http://127.0.0.1:9/x.xml"}, {"ftp://127.0.0.1/x.xml"}};
    for (const Case& c : outside) {
        const QByteArray body = QByteArray("<xsl:value-of select=\"document('") + c.Href + "')/r\"/>";
        QByteArray result;
        // A refusal may come as an error or as an empty result, and both are accepted. When it
        // throws, result stays empty and the check below holds.
        try {
            result = Load(Sheet("", body)).Transform(input);
        } catch (const EXslError&) {
        }
        EXPECT_FALSE(result.contains("secret-text")) << c.Href;
    }
    // Unless the caller allows every local file.
    EXPECT_EQ(Load(Sheet("", "<xsl:value-of select=\"document('../secret.xml')/r\"/>"), {true}).Transform(input),
              "secret-text");
}

TEST_F(XslTransform, IncludesOutsideTheFolderAreRefused) {
    const QByteArray part = "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
                            "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                            "<xsl:template name=\"part\">part-text</xsl:template></xsl:stylesheet>";
    WriteFile(folder + QStringLiteral("/part.xsl"), part);
    WriteFile(root.path() + QStringLiteral("/outside.xsl"), part);
    // Builds a sheet whose output comes wholly from the included part: the root template calls
    // "part", which it does not define itself.
    const auto including = [](const QByteArray& href) {
        return "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
               "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"text\"/>"
               "<xsl:include href=\"" + href + "\"/>"
               "<xsl:template match=\"/\"><xsl:call-template name=\"part\"/></xsl:template></xsl:stylesheet>";
    };
    EXPECT_EQ(Load(including("part.xsl")).Transform(input), "part-text");
    // No Transform is called here, so the refusal has to come while the sheet is being loaded.
    EXPECT_THROW(Load(including("../outside.xsl")), EXslError);
}

TEST_F(XslTransform, OutputMethodAndEncodingHold) {
    const TXslStyleSheet html = Load(Sheet("", "<html><body><p><xsl:value-of select=\"//Contact/@Name\"/> &amp; Zoë</p>"
                                               "<br/></body></html>", "html"));
    const QString page = html.TransformToString(input);
    EXPECT_TRUE(page.contains(QStringLiteral("<p>Ann &amp; Zoë</p>"))) << page.toStdString();
    // The html method writes an empty element without a slash, where xml would give <br/>.
    EXPECT_TRUE(page.contains(QStringLiteral("<br>"))) << "html, not xml: " << page.toStdString();
    // str:encode-uri is there for links.
    const TXslStyleSheet uri = Load(Sheet("xmlns:str=\"http://exslt.org/strings\"",
                                          "<xsl:value-of select=\"str:encode-uri('a b%é', true())\"/>"));
    // The blank becomes %20, the percent sign itself %25, and é the two bytes of its UTF-8 form,
    // %C3%A9.
    EXPECT_EQ(uri.Transform(input), "a%20b%25%C3%A9");
}

TEST_F(XslTransform, BrokenSheetsRaise) {
    // These three fail in loading, before any input is seen: a file that is not there, XML that
    // breaks off, and well-formed XML with a select expression that cannot be parsed.
    EXPECT_THROW(TXslStyleSheet::LoadFile(folder + QStringLiteral("/missing.xsl")), EXslError);
    EXPECT_THROW(Load("<xsl:stylesheet"), EXslError);
    EXPECT_THROW(Load(Sheet("", "<xsl:value-of select=\"(((\"/>")), EXslError);
    // An entity of the file system is never expanded.
    const TXslStyleSheet sheet = Load("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                      "<xsl:output method=\"text\"/><xsl:template match=\"/\">[&e;]</xsl:template>"
                                      "</xsl:stylesheet>");
    // The sheet itself has to load and run, since an error would fail the test; what counts is
    // that the text between the brackets does not come from the file.
    EXPECT_FALSE(sheet.Transform(input).contains("root:"));
}

} // namespace
