/*
 * Checks what a freshly built base document contains and how saving reports its result. The header
 * is read back through the DOM, and the saved file is parsed again to show that it is a usable
 * document.
 */
#include "base/Clock.h"
#include "xml/ContactXmlBase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ContactXmlBase, NewDocumentHoldsExactlyTheHeader) {
    // The constructor stamps CreateDate, so the clock is fixed before it: 12:30:05 on 1 July 2026
    // becomes 20260701T123005Z.
    SetClock([] { return QDateTime(QDate(2026, 7, 1), QTime(12, 30, 5), Qt::UTC); });
    TContactXMLBase base;
    SetClock({});
    const TXmlNode root = base.GetXmlDocument()->DocumentElement();
    EXPECT_EQ(root.Name(), "Velmora");
    const auto children = root.Children();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0].Name(), "Version_Info");
    EXPECT_EQ(children[0].Attribute("MajorVersion"), "1");
    EXPECT_EQ(children[0].Attribute("MinorVersion"), "5");
    EXPECT_EQ(children[1].Name(), "Locale");
    EXPECT_EQ(children[1].Attribute("Lang"), "en");
    EXPECT_EQ(children[1].Attribute("CreateDate"), "20260701T123005Z");
    EXPECT_TRUE(children[1].Attribute("NoSuchAttribute").isEmpty());
}

TEST(ContactXmlBase, SaveToFileAnswersOneOnFailureAndRaisesNothing) {
    TContactXMLBase base;
    QTemporaryDir dir;
    EXPECT_EQ(base.SaveToFile(dir.filePath("ok.xml")), 0);
    EXPECT_EQ(base.SaveToFile(dir.filePath("missing/folder/x.xml")), 1);
    const TXmlDocument back = TXmlDocument::ParseFile(dir.filePath("ok.xml"));
    EXPECT_EQ(back.DocumentElement().Name(), "Velmora");
}
