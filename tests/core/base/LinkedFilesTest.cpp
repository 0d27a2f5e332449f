/*
 * Checks how a value naming a file is resolved against the Files folder, and how a refused value
 * is worded for the user. The fixture builds a real tree on disk before each test, because links,
 * letter case and missing files need real entries to be told apart. The first test runs a table of
 * values through LocateLinkedFile and compares the four fields of the result. The second reads the
 * text of OutsideFilesFolderText, whose quoted value must stay short and keep its direction
 * controls to itself.
 */
#include "base/LinkedFiles.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A working directory whose Files folder holds a photo, a document in a
// subfolder and links that lead out of the folder; beside it lie a file the
// user keeps elsewhere and a sibling folder whose name begins as Files does.
class LinkedFiles : public ::testing::Test {
protected:
    // Folders come before the files written into them. The two files outside Files really exist,
    // so the cases that reach them are refused for their place and not because nothing is there.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        files = root.path() + QStringLiteral("/Book/Files");
        ASSERT_TRUE(QDir().mkpath(files + QStringLiteral("/Docs")));
        ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/Book/Files2")));
        WriteTestFile(files + QStringLiteral("/ann.png"), "png");
        WriteTestFile(files + QStringLiteral("/Docs/Contract.pdf"), "pdf");
        WriteTestFile(root.path() + QStringLiteral("/x"), "outside");
        WriteTestFile(root.path() + QStringLiteral("/Book/Files2/y.txt"), "sibling");
        ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/x"), files + QStringLiteral("/out-link")));
        // This link leads to the top of the tree, so up/x names the outside file x through a
        // folder that looks like part of Files.
        ASSERT_TRUE(QFile::link(root.path(), files + QStringLiteral("/up")));
    }
    // Holds the whole tree and removes it when the fixture of the test is destroyed.
    QTemporaryDir root;
    QString files;
};

TEST_F(LinkedFiles, ValuesAreFoundInsideTheFilesFolderAndRefusedOutsideIt) {
    struct Case {
        const char* what;
        QString value;
        QString found;      // relative to the Files folder; empty for none
        QString lookedUp;   // the same, where nothing was found
        // Also true for the Files folder itself and when no folder is given; a missing file inside
        // leaves it false and fills lookedUp.
        bool outside;
        bool web;
    };
    const QString abs = files + u'/';
    // From Book/Files, ../../x and Docs/../../../x both arrive at the existing x in the top
    // folder, while Docs/../ann.png comes back to ann.png inside.
    const Case cases[] = {
        {"a bare name", "ann.png", "ann.png", "", false, false},
        {"a name in a subfolder", "Docs/Contract.pdf", "Docs/Contract.pdf", "", false, false},
        {"backslashes as another system writes them", "Docs\\Contract.pdf", "Docs/Contract.pdf", "", false, false},
        {"letter case of another system", "docs/CONTRACT.PDF", "Docs/Contract.pdf", "", false, false},
        {"an absolute path inside", abs + "ann.png", "ann.png", "", false, false},
        {"a file: URL inside", "file://" + abs + "ann.png", "ann.png", "", false, false},
        {"dots that stay inside", "Docs/../ann.png", "ann.png", "", false, false},
        {"a missing file inside", "gone.png", "", "gone.png", false, false},
        {"up and out", "../../x", "", "", true, false},
        {"up and out with backslashes", "..\\..\\x", "", "", true, false},
        {"deeper, then out", "Docs/../../../x", "", "", true, false},
        {"an absolute system file", "/etc/passwd", "", "", true, false},
        {"a file: URL of a system file", "file:///etc/passwd", "", "", true, false},
        {"an absolute image elsewhere", root.path() + "/x", "", "", true, false},
        {"a sibling folder of a longer name", "../Files2/y.txt", "", "", true, false},
        {"the folder itself", ".", "", "", true, false},
        {"a link inside that leads out", "out-link", "", "", true, false},
        {"through a linked folder", "up/x", "", "", true, false},
        {"a web page", "https://example.org/a.png", "", "", false, true},
        {"a web page in capitals", "HTTP://EXAMPLE.ORG/", "", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TLinkedFile file = LocateLinkedFile(c.value, files);
        EXPECT_EQ(file.Found, c.found.isEmpty() ? QString() : abs + c.found);
        EXPECT_EQ(file.LookedUp, c.lookedUp.isEmpty() ? QString() : abs + c.lookedUp);
        EXPECT_EQ(file.Outside, c.outside);
        EXPECT_EQ(file.WebAddress, c.web);
    }
    // Without a Files folder nothing is a linked file.
    EXPECT_TRUE(LocateLinkedFile(QStringLiteral("ann.png"), QString()).Outside);
    // A folder given with its closing slash must not double it: a path with /Files//ann.png would
    // fail this ending.
    EXPECT_TRUE(LocateLinkedFile(QStringLiteral("ann.png"), files + u'/').Found.endsWith(QStringLiteral("/Files/ann.png")));
}

TEST_F(LinkedFiles, TheRefusalNamesTheValueBoundedAndIsolated) {
    EXPECT_EQ(OutsideFilesFolderText(QStringLiteral("../../x")),
              QStringLiteral("The file \"../../x\" is outside the Files folder and is not opened."));
    const QString turned = OutsideFilesFolderText(QStringLiteral("/tmp/a\u202Etxt.exe") + QString(5000, u'x'));
    // The value has over 5000 characters; the limit leaves room for the sentence around the
    // shortened value.
    EXPECT_LT(turned.size(), 400);
    EXPECT_TRUE(turned.contains(QStringLiteral("\u2068/tmp/a\u202E")));
    EXPECT_TRUE(turned.endsWith(QStringLiteral("\u202C\u2069\" is outside the Files folder and is not opened.")));
}

}  // namespace
