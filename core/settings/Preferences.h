#pragma once
// The per-database preferences, one field per stored key and named like it.
// TStationSettings carries them; StoredPreferences.cpp gives their stored forms
// and data/DbSettings.cpp keeps them in the database.

#include <QString>
#include <QtGlobal>

// A colour as the windowing system holds it: red in the lowest byte, then
// green, then blue; the top byte 2 marks a colour applied from stored text.
enum TColor : qint32 {};

constexpr TColor RGBColor(int red, int green, int blue) { return TColor(red | (green << 8) | (blue << 16)); }
constexpr int ColorRed(TColor c) { return int(quint32(c) & 0xFF); }
constexpr int ColorGreen(TColor c) { return int((quint32(c) >> 8) & 0xFF); }
constexpr int ColorBlue(TColor c) { return int((quint32(c) >> 16) & 0xFF); }

struct TPreferences {
    QString Layout;
    int EmailerTypeAsInt = 0;
    int ShowNames = 0;
    bool SaveLayoutOnExit = false;
    TColor EditedColor = TColor{};
    TColor InsertedColor = TColor{};
    TColor PeopleNavColor = TColor{};
    TColor CompaniesNavColor = TColor{};
    TColor FieldHighlightedColor = TColor{};
    TColor CommandColor = TColor{};
    TColor BkColor = TColor{};
    int ActionXsl = 0;
    int DropDownCount = 0;
    bool EnableDemo = false;
    bool ToPreview = false;
    bool ShowCount = false;
    bool ListBySurname = false;
    bool CompactUI = false;
    bool EnableActionPlugin = false;
    bool RecursiveCategoryListing = false;
    bool Maximized = false;
    bool QuickSearchName = false;
    bool AutoComplete = false;
    QString PersonSections;
    QString CompanySections;
    QString AddressSeparator;
    QString BirthdayField;
    int SearchBoth = 0;
    int DateFormat = 0;
    QString DefaultNation;
    QString DefaultRegion;
    QString DefaultCity;
    QString RoadTypes;
    QString GoogleBaseURL;
    QString FilesFolder;
    int MapService = 1;
    int TabPosition = 0;
    int AddressOrder = 0;
    int HtmlTarget = 0;
    bool UseRoadTypes = false;
    bool TrayEnabled = false;
    bool CloseToTray = false;
    bool vCardUnicode = false;
    bool vCardsSingleFile = false;
    bool WarningForEdited = false;
    bool SectionLinks = false;
    bool TabStopAtFieldName = false;
    bool ShowQv = false;
    bool ShowPv = false;
    bool HideContactsCompany = false;
    bool ShowHintBar = false;
    bool EnableSyncLog = false;
    bool CatEnabled = false;
    qint64 Cat1 = 0;
    qint64 Cat2 = 0;
    bool Cat1r = false;
    bool Cat2r = false;
    int QvWidth = 0;
    int QvHeight = 0;
    int QvLeft = 0;
    int QvTop = 0;
    int PvWidth = 0;
    int PvHeight = 0;
    int PvLeft = 0;
    int PvTop = 0;
    QString DbVersion;
    QString DatabaseAlias;
    QString PhonePrefix;
    QString SkypePhonePrefix;
    QString FieldValueFontName;     // written through SetFieldValueFontName
    QString ContactListFontName;    // written through SetContactListFontName
    QString CategoryFontName;       // written through SetCategoryFontName
    QString iCalendarSummaryFormat;
    QString iCalendarDescriptionTemplate;
    // Kept by the legacy edition's Key=Value form only.
    QString OutlookSection1;
    QString OutlookSection2;
    QString OutlookSection3;
    bool EnableMultiRel = false;
};
