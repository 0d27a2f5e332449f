/*
 * Runs ImportXmlFile on small files written to a temporary folder and checks the messages shown,
 * the result's counts and ids, and what the address book holds afterwards. The scripted prompter
 * stands in for the user: a test queues button answers in Buttons before the import and reads what
 * was said from Messages. Both are emptied before each case, so that one case's answers and
 * messages don't count for the next.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"
#include "xml/ImportXml.h"

#include <QTemporaryDir>

namespace {

const char* const kSettingsQuestion =
    "There exist settings in the XML file which may overwrite settings of the address book database. You may then "
    "need to restart the program to make the settings take effect. Will you import the settings?";

class ImportXmlFileTest : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        settings.FilesFolder = dir.path();
        StationSettings = &settings;
    }
    void TearDown() override {
        // The global points at a member of this fixture, so it is cleared before the fixture goes.
        StationSettings = nullptr;
        FixtureBookTest::TearDown();
    }
    QString Write(const QString& root, const QString& body) {
        const QString path = dir.filePath("import.xml");
        QFile file(path);
        // Every case reuses the same name, so the old content is truncated. The file closes as
        // this method returns, before the import opens it.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root +
                    "><Version_Info MajorVersion=\"1\" MinorVersion=\"5\"/>" + body + "</" + root + ">")
                       .toUtf8());
        return path;
    }
    QString PredefinedFields() {
        gdm->OpenRead("select list(FieldName) from PredefinedFields");
        return gdm->QryRead->Fields(0).AsString();
    }

    QTemporaryDir dir;
    TStationSettings settings;
    TScriptedPrompter prompter;
};

const char* const kBody = R"(<Settings><PredefinedFields><Field Name="OnlyThis" Type="text"/></PredefinedFields></Settings>
<Contacts><Contact Name="Pia Nilsson" IsCompany="0"/><Contact Name="Nilsson AB" IsCompany="1"/></Contacts>)";

TEST_F(ImportXmlFileTest, SettingsComeInOnlyWhenTheUserSaysYes) {
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        // The framework has already run SetUp, so each pass tears down first and sets up again;
        // the last TearDown is left to the framework.
        TearDown();
        SetUp();
        prompter.Messages.clear();
        const QString before = PredefinedFields();
        prompter.Buttons.clear();
        prompter.Buttons.enqueue(answer);
        TXmlImportResult result;
        EXPECT_TRUE(ImportXmlFile(Write("Velmora", kBody), gdm->ContactSink(), nullptr, result));
        ASSERT_EQ(prompter.Messages.size(), 2);
        EXPECT_EQ(prompter.Messages[0], kSettingsQuestion);
        EXPECT_EQ(prompter.Messages[1], "2 record(s) added;");
        // After yes the list is exactly OnlyThis: the file's fields replace those of the book
        // rather than joining them.
        EXPECT_EQ(PredefinedFields(), answer == mrYes ? QString("OnlyThis") : before);
        EXPECT_EQ(result.Added, 2);
        EXPECT_EQ(result.PeopleIds.size(), 1);
        EXPECT_EQ(result.CompanyIds.size(), 1);
    }
}

TEST_F(ImportXmlFileTest, FailuresAreShownWithTheImportPhraseAndChangeNothing) {
    const QString before = PredefinedFields();
    struct Case {
        QString root, body, message;
    };
    // The first body is well formed under a wrong root; the second breaks off inside a tag, so
    // parsing itself fails.
    const Case cases[] = {
        {"Other", kBody, "EAppError--This XML file is invalid for importing contacts.   while importing contacts from XML."},
        {"Velmora", "<Contacts><Contact", "EXmlError--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        prompter.Messages.clear();
        prompter.Buttons.clear();
        // Answers are ready, yet the single message expected below is the error: the settings
        // question is not reached.
        prompter.Buttons << mrYes << mrYes;
        TXmlImportResult result;
        EXPECT_FALSE(ImportXmlFile(Write(c.root, c.body), gdm->ContactSink(), nullptr, result));
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_TRUE(prompter.Messages[0].startsWith(c.message)) << prompter.Messages[0].toStdString();
        EXPECT_TRUE(prompter.Messages[0].endsWith("   while importing contacts from XML."));
        EXPECT_EQ(PredefinedFields(), before);
        // Both names in kBody contain Nilsson, so this finds a person or a company that slipped
        // in.
        EXPECT_EQ(gdm->OpenRead("select * from People where FullName like '%Nilsson%'"), 0);
    }
}

TEST_F(ImportXmlFileTest, AnEmptyFileNameDoesNothing) {
    TXmlImportResult result;
    EXPECT_TRUE(ImportXmlFile(QString(), gdm->ContactSink(), nullptr, result));
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

} // namespace
