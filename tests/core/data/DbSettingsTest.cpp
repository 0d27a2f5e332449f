/*
 * Checks how program settings are turned into text and back, and how they are kept in the
 * database. The first tests use TStationSettings alone, with its XML form and the older list of
 * key=value lines; the fixture tests put TDbSettings between a settings object and the Profiles
 * row of owner 1. A missing or unusable value generally falls back to a default, whereas XML that
 * is not well formed raises EXmlError and leaves the settings as they were. One settings object,
 * the one StationSettings points to, also passes some of its values on to the data module's
 * options when it is read.
 */
#include "TestDatabase.h"
#include "base/XmlDom.h"
#include "data/DbSettings.h"
#include "settings/GlobalVar.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Line feeds are dropped so that the golden file can be broken into lines while the writer's text
// has none. If the file cannot be opened, the test goes on with an empty string and the comparison
// fails too.
QString Golden(const QString& name) {
    QFile file(TestDataPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll()).remove(QLatin1Char('\n'));
}

// Compares the three colour channels only. A TColor has a further high byte, which must be checked
// separately where it matters.
bool SameRgb(TColor a, int red, int green, int blue) {
    return ColorRed(a) == red && ColorGreen(a) == green && ColorBlue(a) == blue;
}

}  // namespace

TEST(WindowsOptions, WriterMatchesGoldenText) {
    TStationSettings s;
    // Empty text sets every option to its default, which gives the golden text a fixed base for
    // the changes that follow.
    s.LoadWindowsOptionsXml("");
    s.CatEnabled = true;
    s.Cat1 = 12;
    s.Cat2 = -3;
    s.Cat1r = true;
    s.DefaultCity = "Zoë's <Straße> & 東京";
    s.PeopleNavColor = RGBColor(1, 2, 3);
    s.SetDesktopSize({1920, 1080});
    s.QvLeft = 1950;   // off the desktop: written where it shows
    EXPECT_EQ(s.GetWindowsOptionsXml(), Golden("windows-options.xml"));

    // With the switch off, the category values are not written at all, though the object still
    // holds 12 and -3.
    s.CatEnabled = false;
    const QString text = s.GetWindowsOptionsXml();
    EXPECT_FALSE(text.contains("<Cat1>"));
    EXPECT_FALSE(text.contains("<Cat2r>"));
    TStationSettings back;
    // A value that is not in the text must not survive the load: 99 becomes 0 because the element
    // is absent.
    back.Cat1 = 99;
    back.LoadWindowsOptionsXml(text);
    EXPECT_EQ(back.Cat1, 0);
    EXPECT_EQ(back.Cat2, 0);
    EXPECT_TRUE(SameRgb(back.PeopleNavColor, 1, 2, 3));
    // The high byte, which SameRgb ignores, must come through the text as well.
    EXPECT_EQ(quint32(back.PeopleNavColor) >> 24, 2u);
    EXPECT_EQ(back.DefaultCity, "Zoë's <Straße> & 東京");
}

TEST(WindowsOptions, EmptyTextGivesEveryDefault) {
    TStationSettings s;
    s.LoadWindowsOptionsXml("");
    EXPECT_EQ(s.Layout, "People");
    EXPECT_TRUE(s.SaveLayoutOnExit);
    EXPECT_TRUE(s.ShowCount);
    EXPECT_TRUE(s.AutoComplete);
    EXPECT_TRUE(s.HideContactsCompany);
    EXPECT_FALSE(s.EnableDemo);
    EXPECT_EQ(s.DropDownCount, 10);
    EXPECT_EQ(s.MapService, 1);
    EXPECT_EQ(s.QvWidth, 400);
    EXPECT_EQ(s.PvHeight, 336);
    EXPECT_EQ(s.PersonSections, "Personal, Work");
    EXPECT_EQ(s.AddressSeparator, ",");
    EXPECT_TRUE(s.GoogleBaseURL.endsWith("?hl=en&q="));
    EXPECT_EQ(s.GetContactListFontName(), "Times New Roman");
    EXPECT_EQ(s.DefaultNation, "");
    EXPECT_TRUE(SameRgb(s.InsertedColor, 0xE1, 0xEB, 0xFF));
    EXPECT_TRUE(SameRgb(s.BkColor, 0xCD, 0xFE, 0xD8));
    // Colours are written as signed 32-bit numbers with 0xFF in the high byte, then red, green and
    // blue: 0xFFE1EBFF is -1971201.
    EXPECT_TRUE(s.GetWindowsOptionsXml().contains("<InsertedColor>-1971201</InsertedColor>"));
    EXPECT_TRUE(s.GetWindowsOptionsXml().contains("<PeopleNavColor>-1040</PeopleNavColor>"));
}

TEST(WindowsOptions, BadValueTakesItsDefaultAndReadingGoesOn) {
    TStationSettings s;
    // These start values differ from the ones expected below, so 3, 10 and Companies can only come
    // from the load.
    s.ActionXsl = 7;
    s.DropDownCount = 25;
    s.Layout = "Before";
    s.LoadWindowsOptionsXml(
        "<WindowsOptions>"
        "<Layout>Companies</Layout>"
        "<QvWidth>wide</QvWidth>"
        "<InsertedColor>blue</InsertedColor>"
        "<ShowCount>false</ShowCount>"
        "<EnableDemo>true</EnableDemo>"
        "<Maximized>True</Maximized>"
        "<DatabaseAlias>\xC3\x83\xC2\xBC-M\xC3\xBCller</DatabaseAlias>"
        "<ActionXsl>3</ActionXsl>"
        "<DropDownCount>0</DropDownCount>"
        "<Unknown>x</Unknown>"
        "</WindowsOptions>");
    EXPECT_EQ(s.Layout, "Companies");
    EXPECT_EQ(s.QvWidth, 400);
    EXPECT_TRUE(SameRgb(s.InsertedColor, 0xE1, 0xEB, 0xFF));
    EXPECT_TRUE(s.ShowCount);     // only "False" means false
    EXPECT_FALSE(s.EnableDemo);   // only "True" means true
    EXPECT_TRUE(s.Maximized);
    // Only text that is double-encoded as a whole is repaired. The first two characters alone
    // would decode to ü, but the real ü in Müller does not fit into a UTF-8 sequence, so all of it
    // is kept.
    EXPECT_EQ(s.DatabaseAlias, "Ã¼-Müller");   // a real non-ASCII alias stays as written
    EXPECT_EQ(s.ActionXsl, 3);
    // Zero counts as not set for this option and gives the default.
    EXPECT_EQ(s.DropDownCount, 10);

    const std::pair<QString, QString> aliases[] = {
        {"M\u00C3\u00BCnchen", "München"},   // stored double-encoded
        {"München", "München"},
        {"\u00C3", "\u00C3"},                // not valid UTF-8 bytes: kept
        {"東京", "東京"},
    };
    for (const auto& [stored, expected] : aliases) {
        // The root element is called W here, so its name plays no part in reading.
        s.LoadWindowsOptionsXml("<W><DatabaseAlias>" + stored + "</DatabaseAlias></W>");
        EXPECT_EQ(s.DatabaseAlias, expected);
    }
}

TEST(WindowsOptions, NotWellFormedChangesNothing) {
    TStationSettings s;
    s.Layout = "Mine";
    s.DropDownCount = 3;
    // The error lies behind the start of the Layout element, so the text has to be parsed
    // completely before any option or default is assigned.
    EXPECT_THROW(s.LoadWindowsOptionsXml("<WindowsOptions><Layout>x</WindowsOptions>"), EXmlError);
    EXPECT_EQ(s.Layout, "Mine");
    EXPECT_EQ(s.DropDownCount, 3);
}

TEST(WindowsOptions, OlderKeyValueForm) {
    TStationSettings s;
    s.Layout = "Before";
    s.FieldHighlightedColor = RGBColor(9, 9, 9);
    // Keys match without regard to case, as layout and ShowPV show, and a line without an equals
    // sign is skipped.
    s.OptionsFromKeyValues({
        "layout=Companies",
        "DefaultEmailer=2",
        "ShowPV=1",
        "ShowQv=01",
        "TrayEnabled=true",
        "PeopleSections=Home, Work",
        "Cat1=-5",
        "Cat2=4294967295",
        "EditedColor=255",
        "DropDownCount=0",
        "DefaultCity=K\u00C3\u00B6ln",
        "EditBoxFontName=Sans",
        "QvHeight=abc",
        "broken line",
    });
    EXPECT_EQ(s.Layout, "Companies");
    EXPECT_EQ(s.EmailerTypeAsInt, 2);
    EXPECT_TRUE(s.ShowPv);
    EXPECT_TRUE(s.ShowQv);
    // Switches are numbers in this form: 1 and 01 turn one on, while the word true does not.
    EXPECT_FALSE(s.TrayEnabled);
    EXPECT_EQ(s.PersonSections, "Home, Work");
    EXPECT_EQ(s.Cat1, -5);
    // 4294967295 exceeds the signed 32-bit maximum of 2147483647 and gives 0; it must not wrap
    // round to -1.
    EXPECT_EQ(s.Cat2, 0);   // beyond 32 bits: not a number
    EXPECT_EQ(s.EditedColor, TColor(255));
    EXPECT_EQ(s.DropDownCount, 10);
    // Double-encoded text is repaired in this form too: the characters C3 and B6, taken as bytes,
    // are the UTF-8 for ö.
    EXPECT_EQ(s.DefaultCity, "Köln");
    EXPECT_EQ(s.GetFieldValueFontName(), "Sans");
    EXPECT_EQ(s.QvHeight, 500);
    EXPECT_EQ(s.QvWidth, 400);
    EXPECT_EQ(s.PvWidth, 372);
    EXPECT_EQ(s.ActionXsl, 0);
    EXPECT_EQ(s.CompanySections, "");   // no text default while reading
    EXPECT_EQ(s.BirthdayField, "Birthday");
    EXPECT_TRUE(s.RoadTypes.startsWith("road,rd"));
    // This form has its own colour defaults. The XML default, -1040, is 0xFFFFFBF0 with red 0xFF
    // and blue 0xF0; here red is 0xF0 and blue 0xFF.
    EXPECT_TRUE(SameRgb(s.PeopleNavColor, 0xF0, 0xFB, 0xFF));
    EXPECT_TRUE(SameRgb(s.CompaniesNavColor, 0xFF, 0xFF, 0xE1));
    EXPECT_TRUE(SameRgb(s.CommandColor, 0xB5, 0xED, 0xBC));
    EXPECT_TRUE(SameRgb(s.FieldHighlightedColor, 9, 9, 9));   // not part of the older form
}

class DbSettingsTest : public DatabaseTest {
protected:
    void SetUp() override {
        // Must come first, because gdm is handed to the store right after it.
        DatabaseTest::SetUp();
        store.SetDataModule(gdm.get());
        store.SetSettings(&settings);
    }
    // Tells an insert from an update: after any number of saves there must be one row for this
    // owner.
    int ProfileRows() { return gdm->OpenRead("select * from Profiles where OwnerId = 1"); }

    // Declared before the store, which is given its address, and therefore destroyed after it.
    TStationSettings settings;
    TDbSettings store;
};

TEST_F(DbSettingsTest, SaveAndLoadThroughTheProfilesRow) {
    store.LoadSettings();   // the row holds no text yet
    EXPECT_EQ(settings.Layout, "People");
    settings.DefaultCity = "Zoë's Straße, 東京 'quoted'";
    // Quotes and SQL in a value have to be stored as plain text. The query on People at the end
    // would fail if the statement had been run.
    settings.RoadTypes = "'; drop table People; --";
    settings.PeopleNavColor = RGBColor(0x12, 0x34, 0x56);
    settings.DropDownCount = 0;
    store.SaveSettings();
    EXPECT_EQ(ProfileRows(), 1);

    // A second pair of objects, so that the values checked can only have come from the database
    // row.
    TStationSettings other;
    TDbSettings otherStore;
    otherStore.SetDataModule(gdm.get());
    otherStore.SetSettings(&other);
    otherStore.LoadSettings();
    EXPECT_EQ(other.DefaultCity, "Zoë's Straße, 東京 'quoted'");
    EXPECT_EQ(other.RoadTypes, "'; drop table People; --");
    EXPECT_TRUE(SameRgb(other.PeopleNavColor, 0x12, 0x34, 0x56));
    EXPECT_EQ(other.DropDownCount, 10);
    // Zero rows is the normal content here, as this fixture adds no contacts; what counts is that
    // the table still exists.
    EXPECT_EQ(gdm->OpenRead("select * from People"), 0);
}

TEST_F(DbSettingsTest, MissingRowGivesDefaultsAndFirstSaveInsertsIt) {
    gdm->ExecSql("delete from Profiles");
    settings.Layout = "Old";
    store.LoadSettings();
    // A missing row is treated like empty text: the old value is replaced by the default, not
    // kept.
    EXPECT_EQ(settings.Layout, "People");
    settings.Layout = "Companies";
    store.SaveSettings();
    EXPECT_EQ(ProfileRows(), 1);
    store.SaveSettings();
    EXPECT_EQ(ProfileRows(), 1);
    // Cleared so that the next load has to bring the value back from the row.
    settings.Layout.clear();
    store.LoadSettings();
    EXPECT_EQ(settings.Layout, "Companies");
}

TEST_F(DbSettingsTest, BrokenStoredTextReachesTheCaller) {
    // An element that is never closed. LoadSettings passes the parser's exception on and does not
    // fall back to defaults.
    gdm->ExecSql("update Profiles set WindowsOptions = ? where OwnerId = 1", {QString("<WindowsOptions>")});
    settings.Layout = "Kept";
    EXPECT_THROW(store.LoadSettings(), EXmlError);
    EXPECT_EQ(settings.Layout, "Kept");
}

TEST_F(DbSettingsTest, ImageFieldNames) {
    gdm->ExecSql("insert into PredefinedFields (FieldName, FieldAction) values (?, 'image')", {QString("Photo")});
    gdm->ExecSql("insert into PredefinedFields (FieldName, FieldAction) values (?, 'image')", {QString("Bild ä")});
    gdm->ExecSql("insert into PredefinedFields (FieldName, FieldAction) values (?, 'email')", {QString("Mail")});
    // The load must replace this list, not add to it. Of the three fields above, only those with
    // the action image belong in it.
    settings.ImageFieldNames = QStringList{"stale"};
    store.LoadSettings();
    QStringList names = settings.ImageFieldNames;
    names.sort();
    EXPECT_EQ(names, QStringList({"Bild ä", "Photo"}));
}

TEST_F(DbSettingsTest, ReadingTheProgramsPreferencesHandsTheDataModuleItsShare) {
    // Makes this object the program's settings; without that, loading it would not touch the data
    // module's options.
    StationSettings = &settings;
    // These two are not in the stored text. They are set before the load because reading is what
    // hands them over together with the loaded values.
    settings.LevelMask = 3;
    settings.AnsiCodePage = 1252;
    gdm->ExecSql("update Profiles set WindowsOptions = ? where OwnerId = 1",
                 {QString("<WindowsOptions><ListBySurname>True</ListBySurname><DateFormat>0</DateFormat>"
                          "<EnableSyncLog>True</EnableSyncLog></WindowsOptions>")});
    store.LoadSettings();
    EXPECT_TRUE(gdm->Options().EnableSyncLog);
    EXPECT_TRUE(gdm->Options().ListBySurname);
    EXPECT_EQ(gdm->Options().LevelMask, 3);
    EXPECT_EQ(gdm->Options().CodePage, 1252);
    // Derived from DateFormat 0 in the stored text; the data module gets the pattern, not the
    // number.
    EXPECT_EQ(gdm->Options().BirthdayDateFormat, "yyyy-MM-dd");

    // The settings of an imported file, in either form, reach it as well.
    settings.OptionsFromKeyValues({"EnableSyncLog=0", "ListBySurname=0"});
    // No LoadSettings was needed for this: reading the key=value lines passes the values on by
    // itself.
    EXPECT_FALSE(gdm->Options().EnableSyncLog);
    EXPECT_FALSE(gdm->Options().ListBySurname);
    settings.LoadWindowsOptionsXml("<WindowsOptions><EnableSyncLog>True</EnableSyncLog></WindowsOptions>");
    EXPECT_TRUE(gdm->Options().EnableSyncLog);

    // Settings other than the program's leave the data module alone.
    TStationSettings other;
    other.OptionsFromKeyValues({"EnableSyncLog=0"});
    EXPECT_TRUE(gdm->Options().EnableSyncLog);
    // The settings object is a member of this fixture and ends with the test, so the global
    // pointer must not go on pointing to it.
    StationSettings = nullptr;
}
