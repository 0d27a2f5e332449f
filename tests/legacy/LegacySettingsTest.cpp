// The legacy edition's preferences as Key=Value lines, their database row,
// the version row, and the start-up that opens a legacy book.

#include "LegacyTestBook.h"
#include "ScriptedPrompter.h"

#include "DbSettings.h"
#include "Startup.h"
#include "settings/Credentials.h"
#include "settings/GlobalVar.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using Origin = TStationSettings::TKeyValueOrigin;

QString ValueOf(const QStringList& lines, const QString& key) {
    for (const QString& line : lines)
        if (line.startsWith(key + "=")) return line.mid(key.size() + 1);
    return QStringLiteral("<missing>");
}

// Every key: the default an empty text gives, a value, its written form.
struct KeyCase {
    const char* key;
    const char* fromEmpty;   // the written form after reading no lines
    const char* stored;      // a line's value that is read and written back unchanged
};
const KeyCase kKeys[] = {
    {"Layout", "", "Büro"}, {"DefaultEmailer", "0", "2"}, {"SaveLayoutOnExit", "0", "1"},
    // A book that never stored the two marking colours gets the current
    // edition's, not black: "0" stored stays black.
    {"EditedColor", "10930928", "0"}, {"InsertedColor", "16772065", "65280"}, {"PeopleNavColor", "16776176", "1"},
    {"CompaniesNavColor", "14811135", "2"}, {"CurrentColor", "16776176", "3"}, {"CommandColor", "12381621", "4"},
    {"BkColor", "16776176", "5"}, {"ActionXsl", "0", "1"}, {"DropDownCount", "10", "25"}, {"EnableDemo", "0", "1"},
    {"ToPreview", "0", "1"}, {"ShowNames", "0", "2"}, {"ShowCount", "0", "1"}, {"ListBySurname", "0", "1"},
    {"CompactUI", "0", "1"}, {"EnableActionPlugin", "0", "1"}, {"RecursiveCategoryListing", "0", "1"},
    {"Maximized", "0", "1"}, {"QuickSearchName", "0", "1"}, {"AutoComplete", "0", "1"},
    {"PeopleSections", "", "Home,Work"}, {"CompanySections", "", "Office"}, {"OutlookSection1", "", "Privé"},
    {"OutlookSection2", "", "Büro"}, {"OutlookSection3", "", "其他"}, {"AddressSeparator", "", " / "},
    {"BirthdayField", "Birthday", "Geburtstag"}, {"SearchBoth", "0", "1"}, {"DateFormat", "0", "1"},
    {"DefaultNation", "", "Österreich"}, {"DefaultRegion", "", "Tirol"}, {"DefaultCity", "", "Zürich"},
    {"RoadTypes", "road,rd,street,st,way,close,cl,place,pl,lane,ln,highway,hw", "gasse,weg"},
    {"GoogleBaseURL", "https://maps.google.com/maps?hl=en&q=", "https://example.org/?q="},
    {"FilesFolder", "", "/home/zoë/Files"}, {"MapService", "0", "2"}, {"TabPosition", "0", "1"},
    {"AddressOrder", "0", "1"}, {"HtmlTarget", "0", "2"}, {"UseRoadTypes", "0", "1"}, {"TrayEnabled", "0", "1"},
    {"CloseToTray", "0", "1"}, {"vCardUnicode", "0", "1"}, {"vCardsSingleFile", "0", "1"},
    {"CatEnabled", "0", "1"}, {"Cat1", "<missing>", "12"}, {"Cat2", "<missing>", "13"}, {"Cat1r", "<missing>", "1"},
    {"Cat2r", "<missing>", "1"}, {"WarningForEdited", "0", "1"}, {"SectionLinks", "0", "1"},
    {"TabStopAtFieldName", "0", "1"}, {"ShowQv", "0", "1"}, {"Showpv", "0", "1"}, {"HideContactsCompany", "0", "1"},
    {"EnableMultiRel", "0", "1"}, {"QvWidth", "400", "0"}, {"QvHeight", "500", "450"}, {"QvLeft", "0", "30"},
    {"QvTop", "0", "40"}, {"PvWidth", "372", "300"}, {"PvHeight", "336", "200"}, {"PvLeft", "0", "5"},
    {"PvTop", "0", "6"}, {"ShowHintBar", "0", "1"}, {"EnableSyncLog", "0", "1"}, {"DatabaseAlias", "", "Büro-Buch"},
    {"PhonePrefix", "", "+43"}, {"SkypePrefix", "", "+44"}, {"EditBoxFontName", "Arial", "DejaVu Sans"},
    {"ListFontName", "Times New Roman", "Liberation Serif"}, {"CategoryFontName", "Times New Roman", "Noto Sans"},
    {"iCalendarSummaryFormat", "%s Birthday Celebration (Born in %s)", "%s hat Geburtstag (%s) 🎂"},
    {"iCalendarDescriptionTemplate", "", "Vorlage «ä».xsl"},
};

TEST(LegacyPreferences, EveryKeyDefaultsWritesAndReadsBack) {
    TStationSettings s;
    s.OptionsFromKeyValues({}, Origin::LegacyDatabase);
    const QStringList defaults = s.OptionsToKeyValues();
    QStringList stored;
    for (const auto& k : kKeys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(ValueOf(defaults, k.key), QString::fromUtf8(k.fromEmpty));
        stored << QString::fromLatin1(k.key) + "=" + QString::fromUtf8(k.stored);
    }
    EXPECT_EQ(ValueOf(defaults, "DbVersion"), "");

    TStationSettings t;
    t.DbVersion = "2.9";
    t.OptionsFromKeyValues(stored, Origin::LegacyDatabase);
    const QStringList written = t.OptionsToKeyValues();
    for (const auto& k : kKeys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(ValueOf(written, k.key), QString::fromUtf8(k.stored));
    }
    // Written in the legacy order, one line a key, the version among them.
    QStringList keys;
    for (const QString& line : written) keys << line.section('=', 0, 0);
    QStringList expected;
    for (const auto& k : kKeys) expected << QString::fromLatin1(k.key);
    expected.insert(expected.indexOf("DatabaseAlias"), "DbVersion");
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(ValueOf(written, "DbVersion"), "2.9");
}

TEST(LegacyPreferences, ReadingRules) {
    struct Case { const char* what; QStringList lines; const char* key; const char* written; };
    const Case cases[] = {
        {"a Boolean is true only for 1", {"ShowCount=2"}, "ShowCount", "0"},
        {"keys compare without case, the first line wins", {"qvwidth=300", "QvWidth=200"}, "QvWidth", "300"},
        {"QvWidth 0 stays 0", {"QvWidth=0"}, "QvWidth", "0"},
        {"QvWidth empty is 400", {"QvWidth="}, "QvWidth", "400"},
        {"DropDownCount 0 is 10", {"DropDownCount=0"}, "DropDownCount", "10"},
        {"a colour 0 gets its default", {"BkColor=0"}, "BkColor", "16776176"},
        {"CatEnabled off writes no Cat1", {"CatEnabled=0", "Cat1=5"}, "Cat1", "<missing>"},
        // A value that is no number gives that key's default; the keys after it are read.
        {"bad number", {"ShowCount=true", "DefaultNation=Ísland"}, "ShowCount", "0"},
        {"keys after a bad number", {"ShowCount=true", "DefaultNation=Ísland"}, "DefaultNation", "Ísland"},
        {"a bad quick-view width", {"QvWidth=wide"}, "QvWidth", "400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TStationSettings s;
        s.OptionsFromKeyValues(c.lines, Origin::LegacyDatabase);
        EXPECT_EQ(ValueOf(s.OptionsToKeyValues(), c.key), QString::fromUtf8(c.written));
    }
    // Read with CatEnabled on, the category ids are kept.
    TStationSettings s;
    s.OptionsFromKeyValues({"CatEnabled=1", "Cat1=5"}, Origin::LegacyDatabase);
    EXPECT_EQ(s.Cat1, 5);
    // A quick view beyond the desktop is written back onto it.
    s.SetDesktopSize(QSize(1920, 1080));
    s.QvLeft = 5000;
    EXPECT_EQ(ValueOf(s.OptionsToKeyValues(), "QvLeft"), "1520");
    // A contacts file does not set the highlighted field's colour.
    TStationSettings f;
    f.FieldHighlightedColor = TColor(7);
    f.OptionsFromKeyValues({"CurrentColor=9"}, Origin::ContactsFile);
    EXPECT_EQ(int(f.FieldHighlightedColor), 7);
}

// The highlighted field's colour 0 (or none) becomes its default whatever the
// lines came from; a contacts file still does not set another colour.
TEST(LegacyPreferences, AnUnsetHighlightedColourTakesItsDefaultFromEveryOrigin) {
    struct Case { const char* what; QStringList lines; Origin origin; };
    const Case cases[] = {
        {"the book's 0", {"CurrentColor=0"}, Origin::LegacyDatabase},
        {"the book without the key", {}, Origin::LegacyDatabase},
        {"a contacts file's 0", {"CurrentColor=0"}, Origin::ContactsFile},
        {"a contacts file without the key", {"Layout=People"}, Origin::ContactsFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStationSettings s;
        s.OptionsFromKeyValues(c.lines, c.origin);
        EXPECT_EQ(ValueOf(s.OptionsToKeyValues(), "CurrentColor"), "16776176");
    }
}

// The birthday calendar's summary format holds its default from the book's
// first reading, not only once the preferences were saved; a contacts file
// gives no text a default.
TEST(LegacyPreferences, TheBooksSummaryFormatHasItsDefaultFromTheFirstReading) {
    TStationSettings book;
    book.OptionsFromKeyValues({"iCalendarSummaryFormat="}, Origin::LegacyDatabase);
    EXPECT_EQ(book.iCalendarSummaryFormat, "%s Birthday Celebration (Born in %s)");
    TStationSettings file;
    file.OptionsFromKeyValues({"iCalendarSummaryFormat="}, Origin::ContactsFile);
    EXPECT_EQ(file.iCalendarSummaryFormat, "");
}

TEST(LegacyPreferences, MergeKeepsOldKeysAndReplacesByNameWithoutCase) {
    QStringList target{"QvWidth=400", "OldKey=kept", "Layout=A"};
    legacy::MergeKeyValues(target, {"qvwidth=500", "=skipped", "no equals", "New=1", "LAYOUT=B"});
    EXPECT_EQ(target, (QStringList{"qvwidth=500", "OldKey=kept", "LAYOUT=B", "New=1"}));
}

class LegacyDbSettingsTest : public LegacyBookTest {
protected:
    void SetUp() override {
        LegacyBookTest::SetUp();
        db.SetDataModule(dm.get());
        db.SetSettings(&settings);
    }
    QString Row(const char* name) {
        dm->OpenRead("select Profile from Profiles where ProfileName=?", {QString::fromLatin1(name)});
        return dm->QryRead->Eof() ? QStringLiteral("<none>") : dm->QryRead->Fields(0).AsString();
    }
    TStationSettings settings;
    legacy::TDbSettings db;
};

TEST_F(LegacyDbSettingsTest, MissingRowLoadsDefaultsAndTheFirstSaveInsertsIt) {
    dm->InsertPredefinedField("Photo", "photo", "image", "", false);
    settings.QvWidth = 1;
    db.LoadSettings();
    EXPECT_EQ(settings.QvWidth, 400);
    EXPECT_EQ(settings.ImageFieldNames, QStringList{"Photo"});
    EXPECT_EQ(Row("OrvendProfile"), "<none>");
    settings.DefaultCity = QString::fromUtf8("Zürich 😀");
    settings.EnableSyncLog = true;
    db.SaveSettings();
    EXPECT_TRUE(Row("OrvendProfile").contains(QString::fromUtf8("DefaultCity=Zürich 😀")));
    // The stored row gives the same preferences back, and the data module follows them.
    TStationSettings again;
    db.SetSettings(&again);
    db.LoadSettings();
    EXPECT_EQ(again.DefaultCity, QString::fromUtf8("Zürich 😀"));
    EXPECT_TRUE(dm->EnableSyncLog());
}

TEST_F(LegacyDbSettingsTest, SaveKeepsKeysTheWriterNoLongerWrites) {
    dm->ExecSql("insert into Profiles (ProfileName, Profile) values ('OrvendProfile', ?)",
                {QString("OldKey=kept\r\nqvwidth=300\r\nQvHeight=450")});
    db.LoadSettings();
    EXPECT_EQ(settings.QvWidth, 300);
    settings.QvWidth = 500;
    db.SaveSettings();
    const QStringList lines = Row("OrvendProfile").split("\r\n");
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"OldKey=kept", "QvWidth=500", "QvHeight=450"}));
    EXPECT_EQ(lines.count("Layout="), 1);
}

TEST_F(LegacyDbSettingsTest, VersionRow) {
    struct Case { const char* version; const char* stored; const char* readBack; };
    const Case cases[] = {
        {"2.5", "DbVersion=2.5", "2.5"},
        {"", "DbVersion=2.0\r\nDbVersion=", "2.0"},
        {"1.9", "DbVersion=2.0\r\nDbVersion=1.9", "2.0"},
        {"2.10", "DbVersion=2.10", "2.10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        settings.DbVersion = c.version;
        db.WriteDbVersion();
        EXPECT_EQ(Row("OrvendRegister"), c.stored);
        settings.DbVersion = "x";
        db.ReadDbVersion();
        EXPECT_EQ(settings.DbVersion, c.readBack);
    }
    // Without the row, or with a broken connection, the version stays.
    dm->ExecScript("delete from Profiles where ProfileName='OrvendRegister'");
    settings.DbVersion = "2.7";
    db.ReadDbVersion();
    EXPECT_EQ(settings.DbVersion, "2.7");
    dm->Disconnect();
    EXPECT_NO_THROW(db.ReadDbVersion());
    EXPECT_EQ(settings.DbVersion, "2.7");
}

// ---- The start-up

class LegacyStartupTest : public LegacyBookTest {
protected:
    void TearDown() override {
        // The book's own module goes first; the fixture's is closed by the base.
        LegacyBookTest::TearDown();
    }
    void WriteMainIni(const QString& database) {
        TIniFile ini(dir.path() + "/main.ini");
        ini.WriteString("General", "Database", database);
        ini.UpdateFile();
    }
};

TEST_F(LegacyStartupTest, OpensTheBookOfMainIniWithItsPreferencesAndVersion) {
    dm->ExecScript("insert into Profiles (ProfileName, Profile) values ('OrvendProfile', 'ListBySurname=1')");
    dm->Disconnect();
    WriteMainIni(path);
    legacy::TLegacyBook book;
    ASSERT_EQ(legacy::OpenLegacyBook({"changedir", dir.path()}, book), legacy::StartOpen);
    EXPECT_EQ(legacy::GDm, book.Dm.get());
    EXPECT_TRUE(book.Dm->Connected());
    EXPECT_TRUE(book.Settings->ListBySurname);
    EXPECT_TRUE(book.Dm->ListBySurname());
    EXPECT_EQ(book.Settings->DbVersion, "2.9");
    EXPECT_EQ(book.Dm->Surnames.size(), 18);
}

TEST_F(LegacyStartupTest, FailedConnectionOffersToLocateAndEndsWithAStatus) {
    dm->Disconnect();
    WriteMainIni(dir.path() + "/gone.fdb");
    {
        // No: the start ends, not connected.
        TScriptedPrompter prompter;
        prompter.Buttons << mrOk << mrNo;
        legacy::TLegacyBook book;
        EXPECT_EQ(legacy::OpenLegacyBook({"changedir", dir.path()}, book), legacy::StartNotConnected);
        ASSERT_EQ(prompter.Messages.size(), 2);
        EXPECT_TRUE(prompter.Messages[0].contains("  while connecting to db server "));
        EXPECT_TRUE(prompter.Messages[1].startsWith("Can not connect to database."));
    }
    {
        // Yes, a local file, a login: connected, and main.ini names the file without a password.
        TScriptedPrompter prompter;
        prompter.Buttons << mrOk << mrYes << mrNo;
        prompter.Files << path;
        prompter.Inputs << QString("SYSDBA") << QString("secret");
        legacy::TLegacyBook book;
        EXPECT_EQ(legacy::OpenLegacyBook({"changedir", dir.path()}, book), legacy::StartOpen);
        // The login is asked plainly, the password masked.
        ASSERT_EQ(prompter.Masked, (QList<bool>{false, true}));
        const TIniFile ini(dir.path() + "/main.ini");
        EXPECT_EQ(ini.ReadString("General", "Database", ""), path);
        EXPECT_EQ(ini.ReadString("General", "Password", "<none>"), "<none>");
    }
    // The command line's database replaces main.ini's.
    legacy::TLegacyBook book;
    EXPECT_EQ(legacy::OpenLegacyBook({"changedir", dir.path(), "changedb", dir.path() + "/none.fdb"}, book),
              legacy::StartNotConnected);
    EXPECT_EQ(book.Settings->Protocol, "firebird-2.0");
}

// changedir enters the folder: the file dialogs and relative paths then
// start there. A folder that cannot be entered leaves the working directory
// and the current one as they were, also after one that could.
TEST(LegacyCommandLine, ChangeDirEntersTheFolderAndPassesOverOneThatCannotBeEntered) {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    TStationSettings s;
    const QString started = s.WorkingDir;
    legacy::ApplyLegacyChangeDir(ReadCommandLine({"changedir", dir.path() + "/none"}, TEditionSwitches::Legacy), s);
    EXPECT_EQ(s.WorkingDir, started);
    EXPECT_EQ(QDir::currentPath(), before);
    legacy::ApplyLegacyChangeDir(
        ReadCommandLine({"changedir", dir.path(), "changedir", dir.path() + "/none"}, TEditionSwitches::Legacy), s);
    const QString entered = QFileInfo(dir.path()).canonicalFilePath();
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), entered);
    EXPECT_EQ(QFileInfo(s.WorkingDir).canonicalFilePath(), entered);
    EXPECT_TRUE(s.WorkingDir.endsWith(u'/'));
    EXPECT_EQ(QFileInfo(s.IniPath).fileName(), "main.ini");
    QDir::setCurrent(before);
}

TEST(LegacyCommandLine, SwitchesTakeTheNextArgument) {
    const auto c = ReadCommandLine({"changedb", "a.fdb", "changeuser", "changepwd", "pw", "exportall"},
                                   TEditionSwitches::Legacy);
    EXPECT_EQ(c.Database, "a.fdb");
    EXPECT_EQ(c.Protocol, "firebird-2.0");
    // A value that is a switch's name is read as the value only.
    EXPECT_EQ(c.User, "changepwd");
    EXPECT_EQ(c.Password, std::nullopt);
    EXPECT_TRUE(c.AdminPassword);
    EXPECT_EQ(c.ExportFile, "");
}

TEST(LegacyCommandLine, TheEditionsSwitchSet) {
    struct Case {
        QStringList args;
        bool createAddressBook;
        std::optional<QString> exportFile, caller;
    };
    const Case cases[] = {
        {{"createaddressbook"}, true, std::nullopt, std::nullopt},
        {{"exportall", "out.xml", "createaddressbook"}, true, QString("out.xml"), std::nullopt},
        // The current edition's own switch means nothing here.
        {{"updatedbwithxml", "exportall", "b.xml"}, false, QString("b.xml"), std::nullopt},
        {{"setcaller", "exportall"}, false, std::nullopt, QString("exportall")},
        {{"exportall", "createaddressbook"}, false, QString("createaddressbook"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto line = ReadCommandLine(c.args, TEditionSwitches::Legacy);
        EXPECT_EQ(line.CreateAddressBookFlag, c.createAddressBook) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.ExportFile, c.exportFile) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.CallerName, c.caller) << c.args.join(' ').toStdString();
        EXPECT_FALSE(line.UpdateDbWithXmlFlag);
    }
    // The current edition reads exportall as nothing and updatedbwithxml as its flag.
    const auto current = ReadCommandLine({"updatedbwithxml", "exportall", "b.xml"}, TEditionSwitches::Current);
    EXPECT_TRUE(current.UpdateDbWithXmlFlag);
    EXPECT_EQ(current.ExportFile, std::nullopt);
}

} // namespace
