// Preference colours as they come back from the database, from the older
// settings form and from memory, turned into the colours windows paint with.
#include "settings/GlobalVar.h"
#include "settings/PreferenceColor.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

TEST(PreferenceColor, StoredTextsReadBackAsTheirRedGreenAndBlue) {
    struct Case {
        const char* stored;
        QColor expected;
    };
    const Case cases[] = {
        {"-1971201", QColor(0xE1, 0xEB, 0xFF)},  // the default inserted-entry colour
        {"-1040", QColor(0xFF, 0xFB, 0xF0)},     // the default people-list colour
        {"-16777216", QColor(0, 0, 0)},
        {"-1", QColor(0xFF, 0xFF, 0xFF)},
        {"-16777215", QColor(0, 0, 1)},
        {"12345", QColor(0x00, 0x30, 0x39)},     // no top byte: the same three bytes
    };
    for (const Case& c : cases) {
        TStationSettings settings;
        settings.LoadWindowsOptionsXml(QStringLiteral("<WindowsOptions><CommandColor>%1</CommandColor></WindowsOptions>")
                                           .arg(QString::fromLatin1(c.stored)));
        EXPECT_EQ(quint32(settings.CommandColor) >> 24, 2u) << c.stored;
        EXPECT_EQ(PreferenceColor(settings.CommandColor), c.expected) << c.stored;
    }
}

TEST(PreferenceColor, InMemoryAndSystemValues) {
    struct Case {
        qint32 value;
        QColor expected;
    };
    const QPalette palette = QGuiApplication::palette();
    const Case cases[] = {
        {0x0000FF, QColor(0xFF, 0, 0)},           // red in the low byte
        {0x02A6CAF0, QColor(0xF0, 0xCA, 0xA6)},   // as the reader sets it
        {-16777201, palette.color(QPalette::Button)},  // the button face of the older form
        {-16777211, palette.color(QPalette::Base)},    // the window background
        {-16777191, palette.color(QPalette::Window)},  // an index without a role of its own
    };
    for (const Case& c : cases) {
        const QColor colour = PreferenceColor(TColor(c.value));
        EXPECT_TRUE(colour.isValid()) << c.value;
        EXPECT_EQ(colour, c.expected) << c.value;
    }
}

TEST(PreferenceColor, OlderFormCarriesTheValueItself) {
    TStationSettings settings;
    settings.OptionsFromKeyValues({"CommandColor=-16777201", "BkColor=16777215", "EditedColor=255"});
    EXPECT_EQ(PreferenceColor(settings.CommandColor), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(PreferenceColor(settings.BkColor), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(PreferenceColor(settings.EditedColor), QColor(0xFF, 0, 0));
}

}  // namespace
