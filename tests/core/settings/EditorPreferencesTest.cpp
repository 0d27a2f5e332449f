// The editor's preferences: the station's while there is one, the defaults before.
#include "settings/EditorPreferences.h"
#include "settings/GlobalVar.h"

#include <gtest/gtest.h>

TEST(EditorPreferences, FollowTheStationSettingsInForce) {
    // The first half needs the global pointer unset; a test that left it set would make the
    // defaults comparison meaningless.
    ASSERT_EQ(StationSettings, nullptr);
    const TPreferences defaults;
    EXPECT_EQ(EditorPreferences().ShowNames, defaults.ShowNames);
    EXPECT_EQ(EditorPreferences().PersonSections, defaults.PersonSections);

    TStationSettings settings;
    settings.ShowNames = 3;
    settings.PersonSections = QStringLiteral("Home, Work");
    StationSettings = &settings;
    // Comparing addresses shows that the station's own object is handed out, not a copy.
    EXPECT_EQ(&EditorPreferences(), static_cast<const TPreferences*>(&settings));
    EXPECT_EQ(EditorPreferences().ShowNames, 3);
    // The pointer refers to a local, so it must be cleared before the test ends.
    StationSettings = nullptr;
    EXPECT_EQ(EditorPreferences().ShowNames, defaults.ShowNames);
}

TEST(EditorPreferences, SectionNamesOfACommaList) {
    struct Case {
        QString list;
        QStringList names;
    };
    // Names are trimmed and empty ones dropped, but a space inside a name stays.
    const Case cases[] = {
        {"", {}},
        {"Personal,Work", {"Personal", "Work"}},
        {" Personal , Work ,", {"Personal", "Work"}},
        {",, ,", {}},
        {"Home Office, Zuhause", {"Home Office", "Zuhause"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SectionNamesOf(c.list), c.names) << c.list.toStdString();
}
