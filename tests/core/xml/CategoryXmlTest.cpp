/*
 * Exports the category trees of the fixture book to XML and imports such files back, comparing the
 * exact text on the way out and the stored rows on the way in. Each document covers one tree,
 * people or companies, marked by the Iscompany attribute. The XML object reaches the database
 * through the contact sink it is given, so the sink must be set before an export or import.
 * Messages meant for the user land in the scripted prompter, where a quiet import leaves none.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "xml/CategoryXml.h"

#include <QTemporaryDir>

namespace {

// Categories of one kind as "parent name>name@order" lines, sorted.
QStringList Tree(TGDm& dm, bool isCompany) {
    // The left join keeps categories without a parent, and they print with nothing before the
    // arrow, as in >Friends@0. Sorting by parent and then name makes the list independent of row
    // order and ids.
    const auto q = dm.OpenQuery(
        "select c.Name, c.OrderNo, coalesce(p.Name, '') as ParentName from Categories c "
        "left join Categories p on p.Id = c.ParentId where c.IsCompany = ? order by 3, 1",
        {isCompany ? 1 : 0});
    QStringList lines;
    for (q->First(); !q->Eof(); q->Next())
        lines << q->FieldByName("ParentName").AsString() + ">" + q->FieldByName("Name").AsString() + "@" +
                     q->FieldByName("OrderNo").AsString();
    return lines;
}

class CategoryXmlTest : public FixtureBookTest {
protected:
    // Writes one tree of the fixture book to a file and returns its path. People and companies get
    // separate names, so both exports can exist side by side.
    QString Export(bool isCompany) {
        TXmlCategories xml;
        xml.SetContactSink(&gdm->ContactSink());
        xml.NewDocument();
        xml.ExportCategories(isCompany);
        const QString path = dir.filePath(isCompany ? "companies.xml" : "people.xml");
        EXPECT_EQ(xml.SaveToFile(path), 0);
        return path;
    }
    // Takes the target book as an argument, since a file exported from the fixture book may be
    // read into another one.
    void Import(TGDm& dm, const QString& path) {
        TXmlCategories xml;
        xml.SetContactSink(&dm.ContactSink());
        xml.LoadFromFile(path);
        xml.ImportCategories();
    }
    QString Write(const char* name, const QString& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        // The file is closed, and so written out, when the local object ends, before the caller
        // loads the path.
        return file.fileName();
    }

    QTemporaryDir dir;
    TScriptedPrompter prompter;
};

} // namespace

// The stored roots are wrapped in a top category named All with ID 0, which has no row of its own.
// A category without children gets no Categories element.
TEST_F(CategoryXmlTest, ExportWritesTheTreeInOrder) {
    TXmlCategories xml;
    xml.SetContactSink(&gdm->ContactSink());
    xml.ExportCategories(false);
    EXPECT_EQ(xml.Document().ToString(false).toStdString(),
              "<VelmoraCategories Iscompany=\"0\"><Category Name=\"All\" ID=\"0\"><Categories>"
              "<Category Name=\"Friends\" ID=\"1\"><Categories><Category Name=\"School\" ID=\"2\"/></Categories>"
              "</Category><Category Name=\"Family\" ID=\"3\"/></Categories></Category></VelmoraCategories>");

    // A second export with the same object needs a new document first, so that it starts empty.
    xml.NewDocument();
    xml.ExportCategories(true);
    EXPECT_EQ(xml.Document().ToString(false).toStdString(),
              "<VelmoraCategories Iscompany=\"1\"><Category Name=\"All\" ID=\"0\"><Categories>"
              "<Category Name=\"Suppliers\" ID=\"10\"/><Category Name=\"A/B Partners\" ID=\"11\"/>"
              "</Categories></Category></VelmoraCategories>");

    // Saving to a folder that does not exist is reported by the return value 1, not by an
    // exception.
    EXPECT_EQ(xml.SaveToFile(dir.filePath("no/such/folder/x.xml")), 1);
}

TEST_F(CategoryXmlTest, EmptyTreeHasOnlyTheTop) {
    // The links between people and categories go first, because they refer to the category rows.
    gdm->ExecScript("delete from PeopleCategory");
    gdm->ExecScript("delete from Categories");
    TXmlCategories xml;
    xml.SetContactSink(&gdm->ContactSink());
    xml.ExportCategories(false);
    EXPECT_EQ(xml.Document().ToString(false).toStdString(),
              "<VelmoraCategories Iscompany=\"0\"><Category Name=\"All\" ID=\"0\"/></VelmoraCategories>");
}

TEST_F(CategoryXmlTest, BothTreesRoundTripIntoAnEmptyBook) {
    // Adds a nested company category with a slash in its name, which must come back as one name
    // and not as a path.
    gdm->Categories().InsertCategory("Sub/Part", true, Partners, 1);
    const QString people = Export(false);
    const QString companies = Export(true);

    TTempDatabase other;
    TGDm dm;
    dm.SetDatabase(other.Path());
    dm.OpenConnection();
    Import(dm, companies);
    // The people tree is still empty here, so the kind was taken from the file.
    EXPECT_TRUE(Tree(dm, false).isEmpty());   // the company file fills the company tree only
    Import(dm, people);
    EXPECT_EQ(Tree(dm, false), QStringList({">Family@1", ">Friends@0", "Friends>School@0"}));
    EXPECT_EQ(Tree(dm, true), QStringList({">A/B Partners@1", ">Suppliers@0", "A/B Partners>Sub/Part@0"}));
    EXPECT_TRUE(prompter.Messages.isEmpty());
    // The connection is closed while the temporary database still exists.
    dm.Disconnect();
}

TEST_F(CategoryXmlTest, ImportAddsOnlyWhatIsMissing) {
    const QString people = Export(false);
    const QStringList before = Tree(*gdm, false);
    Import(*gdm, people);
    // Importing the book's own export changes neither rows nor order numbers, so a file may be
    // imported repeatedly.
    EXPECT_EQ(Tree(*gdm, false), before);
    EXPECT_TRUE(prompter.Messages.isEmpty());

    // The top is never stored whatever its name; a name known under another
    // parent is added under its own; sibling names met twice are kept once.
    Import(*gdm, Write("more.xml", "<VelmoraCategories Iscompany=\"0\"><Category Name=\"Friends\" ID=\"0\"><Categories>"
                                   "<Category Name=\"Family\"><Categories><Category Name=\"School\"/></Categories></Category>"
                                   "<!-- note --><Category Name=\"New\"/><Category Name=\"New\"><Categories>"
                                   "<Category Name=\"Kid\"/></Categories></Category></Categories></Category>"
                                   "</VelmoraCategories>"));
    // School now exists under both Friends and Family, so names are matched within their parent
    // only. The second New is merged into the first, and its child Kid is still added.
    EXPECT_EQ(Tree(*gdm, false), QStringList({">Family@2", ">Friends@1", ">New@1", "Family>School@0",
                                              "Friends>School@1", "New>Kid@0"}));
    EXPECT_TRUE(prompter.Messages.isEmpty());

    // A root without categories is accepted and adds nothing, whereas an element left open is a
    // parse error that throws.
    Import(*gdm, Write("empty.xml", "<VelmoraCategories Iscompany=\"0\"/>"));
    EXPECT_THROW(Import(*gdm, Write("bad.xml", "<VelmoraCategories>")), EXmlError);
}

// The trigger raises the duplicate error for the name Clash alone, so the insert fails although
// the look-up found no such name.
TEST_F(CategoryXmlTest, FailuresAreShownPerNodeAndTheRestGoesOn) {
    // A same-level name that appears between the look-up and the insert.
    gdm->ExecScript("SET TERM ^ ;\n"
                 "CREATE TRIGGER Test_Clash FOR Categories ACTIVE BEFORE INSERT POSITION 5 AS\n"
                 "BEGIN IF (NEW.Name = 'Clash') THEN EXCEPTION E_DUPLICATE_CATEGORY; END^\n"
                 "SET TERM ; ^");
    // 120 characters are more than the database accepts for a name, which brings up an error other
    // than the duplicate.
    const QString longName(120, u'x');
    Import(*gdm, Write("clash.xml", "<VelmoraCategories Iscompany=\"1\"><Category Name=\"All\"><Categories>"
                                    "<Category Name=\"Clash\"><Categories><Category Name=\"Lost\"/></Categories></Category>"
                                    "<Category Name=\"" + longName + "\"/>"
                                    "<Category Name=\"After\"/></Categories></Category></VelmoraCategories>"));
    // Two messages for three missing categories: Lost is skipped together with its parent and gets
    // no message of its own.
    ASSERT_EQ(prompter.Messages.size(), 2);
    EXPECT_EQ(prompter.Messages[0].toStdString(), "Better not to have duplicated category name of the same level.");
    EXPECT_TRUE(prompter.Messages[1].startsWith("EDatabaseError--")) << prompter.Messages[1].toStdString();
    EXPECT_TRUE(prompter.Messages[1].endsWith(" while adding category.")) << prompter.Messages[1].toStdString();
    // After comes behind both failures in the file and is stored all the same.
    EXPECT_EQ(Tree(*gdm, true), QStringList({">A/B Partners@2", ">After@2", ">Suppliers@1"}));
    // A failed insert must not leave its transaction open, or later work on the book would run
    // inside it.
    EXPECT_FALSE(gdm->InTransaction());
}

// A category file may name a category with nothing (Name="", or blanks),
// as an old book's tree held one: a category without a name that holds
// categories is made under a made name in its place, one that holds none is
// left out, and the user is told of each.
TEST_F(CategoryXmlTest, ANamelessCategoryIsMadeUnderAMadeNameOrLeftOutWhenItHoldsNone) {
    const QStringList before = Tree(*gdm, true);
    TXmlCategories xml;
    xml.SetContactSink(&gdm->ContactSink());
    // Covers three forms of a missing name: an empty one that holds Inner, a blank one with no
    // children, and an element without the attribute.
    xml.LoadFromFile(Write("nameless.xml",
                           "<VelmoraCategories Iscompany=\"1\"><Category Name=\"All\"><Categories>"
                           "<Category Name=\"Clients\"/>"
                           "<Category Name=\"\"><Categories><Category Name=\"Inner\"><Categories>"
                           "<Category Name=\" \"/><Category Name=\"Deep\"/></Categories></Category>"
                           "</Categories></Category>"
                           "<Category/><Category Name=\"Last\"/></Categories></Category></VelmoraCategories>"));
    xml.ImportCategories();
    QStringList expected = before;
    // Categories left out use up no order number: Deep follows the blank one and still gets 0, and
    // Last gets 2 after Clients and the made name.
    expected << ">Clients@0" << ">No name 1@1" << ">Last@2" << "No name 1>Inner@0" << "Inner>Deep@0";
    // The new lines were appended at the end, so the list is put in order to match what Tree
    // returns.
    expected.sort();
    EXPECT_EQ(Tree(*gdm, true), expected);
    // Counts over both trees, so a nameless row stored under the wrong kind would be found too.
    gdm->OpenRead("select count(*) from Categories where trim(Name) = ''");
    EXPECT_EQ(gdm->QryRead->Fields(0).AsInteger(), 0);
    // All cases are gathered into one message shown after the import, the same text that Summary
    // returns.
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(prompter.Messages[0], xml.Summary());
    EXPECT_EQ(xml.Summary(), "Categories without a name that hold contacts or categories were made under a name: "
                             "No name 1 in the companies' tree. Categories without a name that hold neither "
                             "contacts nor categories are not made: 2 in the companies' tree of the file were left "
                             "out.");
}
