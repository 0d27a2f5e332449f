/*
 * Checks the limits that reading XML puts on a document: attributes in one element, elements
 * loaded with hundreds of them, and size in bytes. The first test gives generated texts straight
 * to the parser; the second sends documents over a limit through the loaders for contacts,
 * categories, labels and options, and through a whole import. Both run their tables through a
 * helper that turns a thrown refusal into its message, so one string tells whether a text was
 * refused and why. The fixture of the second test publishes its settings through the global
 * pointer and clears it before they go.
 */
#include "TestFiles.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "base/XmlDom.h"
#include "settings/GlobalVar.h"
#include "xml/CategoryXml.h"
#include "xml/ImportXml.h"
#include "xml/LabelsXml.h"
#include "xml/XmlToContacts.h"

#include <QElapsedTimer>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

// An element with count attributes a0="1" a1="1" ...
QString Attributes(int count, const QString& value = "1") {
    QString text;
    for (int i = 0; i < count; ++i) text += QStringLiteral(" a%1=\"%2\"").arg(i).arg(value);
    return text;
}

// An empty result means that the call went through. Only EXmlError is caught, so another kind of
// exception fails the test instead of passing for a refusal.
QString Refusal(const std::function<void()>& parse) {
    try {
        parse();
    } catch (const EXmlError& e) {
        return e.Message();
    }
    return QString();
}

TEST(XmlLimits, AnElementWithTooManyAttributesIsRefusedBeforeParsing) {
    const int max = TXmlDocument::kMaxAttributes;
    struct Case {
        const char* what;
        QString text;
        bool refused;
    };
    // The counting has to follow the markup: an "=" inside a value is no attribute, and a ">"
    // inside one does not end the tag, or the extra z would not be counted. The elements at the
    // limit show a second rule: sixty pass and seventy do not, though a thousand elements with a
    // hundred attributes each do.
    const Case cases[] = {
        {"at the limit", "<r" + Attributes(max) + "/>", false},
        {"one more", "<r" + Attributes(max + 1) + "/>", true},
        {"on a later line", "<r>\n<a/>\n<b" + Attributes(max + 1) + "></b></r>", true},
        {"\"=\" inside values does not count", "<r" + Attributes(max, "x=y=z") + "/>", false},
        {"\">\" inside a value does not end the tag", "<r" + Attributes(max, "a>b") + " z='1'/>", true},
        {"many elements of a hundred", "<r>" + QString("<e" + Attributes(100) + "/>").repeated(1000) + "</r>", false},
        {"sixty elements at the limit", "<r>" + QString("<e" + Attributes(max) + "/>").repeated(60) + "</r>", false},
        {"seventy elements at the limit", "<r>" + QString("<e" + Attributes(max) + "/>").repeated(70) + "</r>", true},
        {"comments, CDATA and instructions are no tags",
         "<r><!--" + Attributes(max + 1) + "--><![CDATA[<x" + Attributes(max + 1) + ">]]><?p" + Attributes(max + 1) +
             "?></r>",
         false},
        {"a declaration is no tag", "<!DOCTYPE r [<!ATTLIST r a CDATA \"=\">]><r/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = Refusal([&] { TXmlDocument::Parse(c.text); });
        EXPECT_EQ(!message.isEmpty(), c.refused) << message.toStdString();
        if (c.refused) {
            EXPECT_TRUE(message.contains(QStringLiteral("more than %1 attributes").arg(max)) ||
                        message.contains("too many elements with hundreds of attributes"))
                << message.toStdString();
        }
    }
    EXPECT_TRUE(Refusal([&] { TXmlDocument::Parse(cases[2].text); }).contains("(line 3)"));

    // The element that takes libxml2 most of a minute is refused at once,
    // also in UTF-16, where the attributes are not ASCII bytes.
    const QString huge = "<?xml version=\"1.0\"?><r" + Attributes(100'000) + "/>";
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(Refusal([&] { TXmlDocument::Parse(huge); }).isEmpty());
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The declaration is changed along with the bytes, so that the text says of itself what it is.
    const QByteArray utf16 = toUtf16(QString(huge).replace("version=\"1.0\"", "version=\"1.0\" encoding=\"UTF-16\""));
    EXPECT_FALSE(Refusal([&] { TXmlDocument::ParseBytes(utf16); }).isEmpty());
    EXPECT_LT(timer.elapsed(), 20000);  // a guard against the slow path, not a speed check
    // A small UTF-16 text must still be read, or the refusal above could be one of the encoding
    // and not of the attributes.
    const QByteArray fine = toUtf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"Zoë\"/>");
    EXPECT_EQ(TXmlDocument::ParseBytes(fine).DocumentElement().Attribute("a"), "Zoë");
}

class XmlLimitsFiles : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        settings.FilesFolder = dir.filePath("Files");
        StationSettings = &settings;
    }
    void TearDown() override {
        StationSettings = nullptr;
        FixtureBookTest::TearDown();
    }
    QString Write(const QString& name, const QByteArray& bytes) { return WriteTestFile(dir.filePath(name), bytes); }
    // A file over the size limit that takes no room on disk.
    QString Huge(const QString& name, const QByteArray& head) {
        // The file is one byte over the limit and, after its short head, no XML at all. That the
        // message speaks of the size shows that the size is checked before the content.
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head);
        EXPECT_TRUE(file.resize(TXmlDocument::kMaxDocumentBytes + 1));
        return file.fileName();
    }

    QTemporaryDir dir;
    TStationSettings settings;
    TScriptedPrompter prompter;
};

TEST_F(XmlLimitsFiles, EveryKindOfDocumentIsRefusedWithTheLimitNamed) {
    const QString many = Attributes(TXmlDocument::kMaxAttributes + 1);
    const QString sizeText = QStringLiteral("is larger than %1 MB").arg(TXmlDocument::kMaxDocumentBytes / (1024 * 1024));
    const QString countText = QStringLiteral("more than %1 attributes").arg(TXmlDocument::kMaxAttributes);
    struct Case {
        const char* what;
        std::function<void()> parse;
        QString expected;
    };
    // Each case is a function, so its file is written only when the case runs and its refusal is
    // caught there.
    const Case cases[] = {
        {"contacts file, too large",
         [&] { TXmlToContacts().LoadFromFile(Huge("big.xml", "<Velmora><Contacts>")); }, sizeText},
        {"contacts file, too many attributes",
         [&] { TXmlToContacts().LoadFromFile(Write("many.xml", ("<Velmora><Contacts><Contact" + many + "/></Contacts></Velmora>").toUtf8())); },
         countText},
        {"category file, too large",
         [&] { TXmlCategories().LoadFromFile(Huge("cats.xml", "<VelmoraCategories>")); }, sizeText},
        {"category file, too many attributes",
         [&] { TXmlCategories().LoadFromFile(Write("cats2.xml", ("<VelmoraCategories><Category" + many + "/></VelmoraCategories>").toUtf8())); },
         countText},
        {"label groups", [&] { TXmlPredefinedLabels().LoadFromXml("<GS><G" + many + "/></GS>"); }, countText},
        {"windows options", [&] { settings.LoadWindowsOptionsXml("<WindowsOptions" + many + "/>"); }, countText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = Refusal(c.parse);
        EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
    }

    // The import shows the refusal as its failure and changes nothing.
    TXmlImportResult result;
    EXPECT_FALSE(ImportXmlFile(Huge("import.xml", "<Velmora><Contacts><Contact Name=\"Big\" IsCompany=\"0\"/>"), gdm->ContactSink(),
                               nullptr, result));
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].startsWith("EXmlError--")) << prompter.Messages[0].toStdString();
    EXPECT_TRUE(prompter.Messages[0].contains(sizeText));
    // The contact stands whole at the start of the oversized file, so a reader that took contacts
    // before checking the size would have added it.
    EXPECT_EQ(gdm->OpenRead("select * from People where FullName='Big'"), 0);
}

}  // namespace
