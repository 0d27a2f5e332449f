/*
 * Turns the preference fields of TStationSettings into stored text and back, driven by one table,
 * kKeys, that ties each field to its stored names and default. The member pointer in a row carries
 * the field's type, and std::visit picks the matching conversion from it. XML is read through
 * ApplyWindowsOptions and ApplyStored and written by BuildWindowsOptions. Key=Value lines are read
 * through OptionsFromKeyValues and ApplyKeyValue, with defaults filled in afterwards, and written
 * by OptionsToKeyValues in the order of kKeyValueOrder. A new preference needs a row in kKeys, and
 * a place in kKeyValueOrder as well if the lines are to hold it.
 */
#include "settings/GlobalVar.h"

#include "base/XmlDom.h"

#include <QStringDecoder>

#include <algorithm>
#include <variant>

// The per-database preferences' stored forms: the WindowsOptions XML of the
// current layout and the Key=Value lines of the legacy one.

namespace {

// Left to us: a public map site's search page; the address text is appended.
const char* const kMapSearchUrl = "https://maps.google.com/maps?hl=en&q=";
const char* const kRoadTypes = "road,rd,street,st,way,close,cl,place,pl,lane,ln,highway,hw";

using TextField = QString TPreferences::*;
using IntField = int TPreferences::*;
using BoolField = bool TPreferences::*;
using ColorField = TColor TPreferences::*;
using LargeIntField = qint64 TPreferences::*;
using AnyField = std::variant<TextField, IntField, BoolField, ColorField, LargeIntField>;

// How a stored key is read from the older Key=Value form.
enum class TKv { Skip, Plain, Utf8 };

// One row of the key table. The type of Field decides how the value is parsed and which default
// counts: TextDefault for text, Default for the rest, where a Boolean takes any non-zero number as
// true.
struct TPrefKey {
    const char* Name;
    AnyField Field;
    // Text keys: the default when empty (nullptr: none). Colours: 0xRRGGBB.
    // Numbers: the default value.
    const char* TextDefault;
    qint64 Default;
    // Name in the Key=Value lines, which can differ from the XML name: EmailerTypeAsInt is
    // DefaultEmailer there, and PersonSections is PeopleSections.
    const char* KvName;
    // Skip keeps the key from being read out of the lines, though OptionsToKeyValues still writes
    // it. Utf8 sends the text of a contacts file through UndoDoubleEncoding, and Plain takes it
    // unchanged.
    TKv Kv;
    // Kept in the WindowsOptions XML; read from the Key=Value lines of a contacts file.
    bool XmlKey = true;
    bool FileKey = true;
};

// The field's own name becomes the XML element name through #name, so renaming a field in
// TPreferences also changes the stored key, and values saved under the old name are no longer
// found.
#define PREF_TEXT(name, def, kv, kvForm) {#name, &TPreferences::name, def, 0, kv, kvForm}
// Colours are given here as 0xRRGGBB, the reverse of TColor's byte order; ColorFromStored turns
// them round when a default is applied.
#define PREF_VALUE(name, def, kv) {#name, &TPreferences::name, nullptr, def, kv, TKv::Plain}

// The stored keys in the order they are written.
const TPrefKey kKeys[] = {
    PREF_TEXT(Layout, "People", "Layout", TKv::Utf8),
    PREF_VALUE(EmailerTypeAsInt, 0, "DefaultEmailer"),
    PREF_VALUE(ShowNames, 0, "ShowNames"),
    PREF_VALUE(SaveLayoutOnExit, 1, "SaveLayoutOnExit"),
    PREF_VALUE(EditedColor, 0xF0CAA6, "EditedColor"),
    PREF_VALUE(InsertedColor, 0xE1EBFF, "InsertedColor"),
    PREF_VALUE(PeopleNavColor, 0xFFFBF0, "PeopleNavColor"),
    PREF_VALUE(CompaniesNavColor, 0xD7FFFF, "CompaniesNavColor"),
    {"FieldHighlightedColor", &TPreferences::FieldHighlightedColor, nullptr, 0xE0FEF0, "CurrentColor", TKv::Plain,
     true, false},
    PREF_VALUE(CommandColor, 0xDCF5D8, "CommandColor"),
    PREF_VALUE(BkColor, 0xCDFED8, "BkColor"),
    PREF_VALUE(ActionXsl, 0, "ActionXsl"),
    PREF_VALUE(DropDownCount, 10, "DropDownCount"),
    PREF_VALUE(EnableDemo, 0, "EnableDemo"),
    PREF_VALUE(ToPreview, 0, "ToPreview"),
    PREF_VALUE(ShowCount, 1, "ShowCount"),
    PREF_VALUE(ListBySurname, 0, "ListBySurname"),
    PREF_VALUE(CompactUI, 0, "CompactUI"),
    PREF_VALUE(EnableActionPlugin, 0, "EnableActionPlugin"),
    PREF_VALUE(RecursiveCategoryListing, 0, "RecursiveCategoryListing"),
    PREF_VALUE(Maximized, 0, "Maximized"),
    PREF_VALUE(QuickSearchName, 0, "QuickSearchName"),
    PREF_VALUE(AutoComplete, 1, "AutoComplete"),
    PREF_TEXT(PersonSections, "Personal, Work", "PeopleSections", TKv::Plain),
    PREF_TEXT(CompanySections, "Company", "CompanySections", TKv::Plain),
    PREF_TEXT(AddressSeparator, ",", "AddressSeparator", TKv::Utf8),
    PREF_TEXT(BirthdayField, "Birthday", "BirthdayField", TKv::Utf8),
    PREF_VALUE(SearchBoth, 0, "SearchBoth"),
    PREF_VALUE(DateFormat, 0, "DateFormat"),
    PREF_TEXT(DefaultNation, nullptr, "DefaultNation", TKv::Utf8),
    PREF_TEXT(DefaultRegion, nullptr, "DefaultRegion", TKv::Utf8),
    PREF_TEXT(DefaultCity, nullptr, "DefaultCity", TKv::Utf8),
    PREF_TEXT(RoadTypes, kRoadTypes, "RoadTypes", TKv::Utf8),
    PREF_TEXT(GoogleBaseURL, kMapSearchUrl, "GoogleBaseURL", TKv::Utf8),
    PREF_TEXT(FilesFolder, nullptr, "FilesFolder", TKv::Utf8),
    PREF_VALUE(MapService, 1, "MapService"),
    PREF_VALUE(TabPosition, 0, "TabPosition"),
    PREF_VALUE(AddressOrder, 0, "AddressOrder"),
    PREF_VALUE(HtmlTarget, 0, "HtmlTarget"),
    PREF_VALUE(UseRoadTypes, 1, "UseRoadTypes"),
    PREF_VALUE(TrayEnabled, 0, "TrayEnabled"),
    PREF_VALUE(CloseToTray, 0, "CloseToTray"),
    PREF_VALUE(vCardUnicode, 0, "vCardUnicode"),
    PREF_VALUE(vCardsSingleFile, 0, "vCardsSingleFile"),
    PREF_VALUE(WarningForEdited, 0, "WarningForEdited"),
    PREF_VALUE(SectionLinks, 1, "SectionLinks"),
    PREF_VALUE(TabStopAtFieldName, 0, "TabStopAtFieldName"),
    PREF_VALUE(ShowQv, 0, "ShowQv"),
    PREF_VALUE(ShowPv, 0, "Showpv"),
    PREF_VALUE(HideContactsCompany, 1, "HideContactsCompany"),
    PREF_VALUE(ShowHintBar, 1, "ShowHintBar"),
    PREF_VALUE(EnableSyncLog, 0, "EnableSyncLog"),
    PREF_VALUE(CatEnabled, 0, "CatEnabled"),
    PREF_VALUE(Cat1, 0, "Cat1"),
    PREF_VALUE(Cat2, 0, "Cat2"),
    PREF_VALUE(Cat1r, 0, "Cat1r"),
    PREF_VALUE(Cat2r, 0, "Cat2r"),
    PREF_VALUE(QvWidth, 400, "QvWidth"),
    PREF_VALUE(QvHeight, 500, "QvHeight"),
    PREF_VALUE(QvLeft, 0, "QvLeft"),
    PREF_VALUE(QvTop, 0, "QvTop"),
    PREF_VALUE(PvWidth, 372, "PvWidth"),
    PREF_VALUE(PvHeight, 336, "PvHeight"),
    PREF_VALUE(PvLeft, 0, "PvLeft"),
    PREF_VALUE(PvTop, 0, "PvTop"),
    PREF_TEXT(DbVersion, nullptr, "DbVersion", TKv::Skip),
    PREF_TEXT(DatabaseAlias, nullptr, "DatabaseAlias", TKv::Utf8),
    PREF_TEXT(PhonePrefix, nullptr, "PhonePrefix", TKv::Plain),
    PREF_TEXT(SkypePhonePrefix, nullptr, "SkypePrefix", TKv::Plain),
    PREF_TEXT(FieldValueFontName, "Arial", "EditBoxFontName", TKv::Plain),
    PREF_TEXT(ContactListFontName, "Times New Roman", "ListFontName", TKv::Plain),
    PREF_TEXT(CategoryFontName, "Arial", "CategoryFontName", TKv::Plain),
    PREF_TEXT(iCalendarSummaryFormat, "%s Birthday Celebration (Born in %s)", "iCalendarSummaryFormat", TKv::Utf8),
    PREF_TEXT(iCalendarDescriptionTemplate, nullptr, "iCalendarDescriptionTemplate", TKv::Utf8),
    // The legacy edition's own keys, in its Key=Value lines only.
    {"OutlookSection1", &TPreferences::OutlookSection1, nullptr, 0, "OutlookSection1", TKv::Utf8, false},
    {"OutlookSection2", &TPreferences::OutlookSection2, nullptr, 0, "OutlookSection2", TKv::Utf8, false},
    {"OutlookSection3", &TPreferences::OutlookSection3, nullptr, 0, "OutlookSection3", TKv::Utf8, false},
    {"EnableMultiRel", &TPreferences::EnableMultiRel, nullptr, 0, "EnableMultiRel", TKv::Plain, false},
};

// The order of the legacy edition's Key=Value lines.
const char* const kKeyValueOrder[] = {
    "Layout", "DefaultEmailer", "SaveLayoutOnExit", "EditedColor", "InsertedColor", "PeopleNavColor",
    "CompaniesNavColor", "CurrentColor", "CommandColor", "BkColor", "ActionXsl", "DropDownCount", "EnableDemo",
    "ToPreview", "ShowNames", "ShowCount", "ListBySurname", "CompactUI", "EnableActionPlugin",
    "RecursiveCategoryListing", "Maximized", "QuickSearchName", "AutoComplete", "PeopleSections", "CompanySections",
    "OutlookSection1", "OutlookSection2", "OutlookSection3", "AddressSeparator", "BirthdayField", "SearchBoth",
    "DateFormat", "DefaultNation", "DefaultRegion", "DefaultCity", "RoadTypes", "GoogleBaseURL", "FilesFolder",
    "MapService", "TabPosition", "AddressOrder", "HtmlTarget", "UseRoadTypes", "TrayEnabled", "CloseToTray",
    "vCardUnicode", "vCardsSingleFile", "CatEnabled", "Cat1", "Cat2", "Cat1r", "Cat2r", "WarningForEdited",
    "SectionLinks", "TabStopAtFieldName", "ShowQv", "Showpv", "HideContactsCompany", "EnableMultiRel", "QvWidth",
    "QvHeight", "QvLeft", "QvTop", "PvWidth", "PvHeight", "PvLeft", "PvTop", "ShowHintBar", "EnableSyncLog",
    "DbVersion", "DatabaseAlias", "PhonePrefix", "SkypePrefix", "EditBoxFontName", "ListFontName",
    "CategoryFontName", "iCalendarSummaryFormat", "iCalendarDescriptionTemplate",
};

#undef PREF_TEXT
#undef PREF_VALUE

// Joins several lambdas into one visitor by inheriting their call operators. The visits below need
// a lambda for each alternative of AnyField, so a new field type does not compile until every
// visit handles it.
template <class... F> struct Overload : F... { using F::operator()...; };
// Lets Overload{...} work out its template arguments from the lambdas listed in the braces.
template <class... F> Overload(F...) -> Overload<F...>;

// Stored text of a colour: FF in the top byte, then red, green and blue.
QString ColorToText(TColor color) {
    // Red moves from the lowest byte to the third. The default EditedColor, 0x02A6CAF0 in memory,
    // becomes 0xFFF0CAA6, and the mark 2 in its top byte is not stored.
    const quint32 stored = 0xFF000000u | (quint32(ColorRed(color)) << 16) | (quint32(ColorGreen(color)) << 8) |
                           quint32(ColorBlue(color));
    // The FF on top makes the signed number negative: 0xFFF0CAA6 is written as -996698.
    return QString::number(qint32(stored));
}

// The in-memory colour of stored red, green and blue (0xRRGGBB in the low bits).
TColor ColorFromStored(qint64 value) {
    // Only the low 24 bits count, so the stored -996698 and the table's 0xF0CAA6 both give
    // 0x02A6CAF0. The 2 on top also keeps a black read from XML, 0x02000000, apart from an unset
    // colour, which is 0.
    return TColor(0x02000000u | quint32(RGBColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF))));
}

// Texts that went through an 8-bit code page on their way in hold UTF-8 bytes
// one per character; only such a text is decoded, any other stays as written.
QString UndoDoubleEncoding(const QString& text) {
    bool multiByte = false;
    for (QChar c : text) {
        // A character above 0xFF cannot stand for a single byte, and toLatin1 would lose it, so
        // such a text goes back whole.
        if (c.unicode() > 0xFF) return text;
        if (c.unicode() >= 0x80) multiByte = true;
    }
    // Plain ASCII is the same before and after decoding, so there is nothing to undo.
    if (!multiByte) return text;
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when the result is converted to QString, so hasError must be asked after
    // this line. Keep the type spelled out: with auto the result would still point into the
    // temporary byte array.
    const QString decoded = decoder.decode(text.toLatin1());
    // The two characters C3 A9 decode to the one character E9. A text that already holds E9 by
    // itself is not valid UTF-8, so it fails here and is returned as it was.
    return decoder.hasError() ? text : decoded;
}

// Text to store in the XML. The three font names are taken from their getters, not from the
// fields, to match the setters ApplyStored uses for them; other texts come straight from the
// field.
QString WrittenText(const TStationSettings& s, const TPrefKey& key, TextField field) {
    if (field == &TPreferences::FieldValueFontName) return s.GetFieldValueFontName();
    if (field == &TPreferences::ContactListFontName) return s.GetContactListFontName();
    if (field == &TPreferences::CategoryFontName) return s.GetCategoryFontName();
    Q_UNUSED(key);
    return s.*field;
}

// True for the four keys that are written only while CatEnabled is on. Comparing whole variants
// checks the field type as well as the member, so the integer and Boolean keys can share one test.
bool IsCategoryKey(const AnyField& field) {
    return field == AnyField(&TPreferences::Cat1) || field == AnyField(&TPreferences::Cat2) ||
           field == AnyField(&TPreferences::Cat1r) || field == AnyField(&TPreferences::Cat2r);
}

// Sets one field from its stored text; missing or bad text gives the default.
void ApplyStored(TStationSettings& s, const TPrefKey& key, bool present, const QString& text) {
    // The lambda that runs depends on the type held in key.Field, not on the text. Numbers need
    // both a present element and a clean parse, while texts and Booleans are judged by their
    // content alone.
    std::visit(Overload{
                   [&](TextField f) {
                       // In the XML form only DatabaseAlias is checked for double encoding. An
                       // element that is present but empty counts as missing, so a text key with a
                       // default cannot be stored as empty.
                       QString value = f == &TPreferences::DatabaseAlias ? UndoDoubleEncoding(text) : text;
                       if (value.isEmpty() && key.TextDefault) value = QString::fromUtf8(key.TextDefault);
                       if (f == &TPreferences::FieldValueFontName) s.SetFieldValueFontName(value);
                       else if (f == &TPreferences::ContactListFontName) s.SetContactListFontName(value);
                       else if (f == &TPreferences::CategoryFontName) s.SetCategoryFontName(value);
                       else s.*f = value;
                   },
                   [&](IntField f) {
                       // A number outside the range of int fails to parse as well and gives the
                       // default, as does a text such as "12px".
                       bool ok = false;
                       const int value = text.trimmed().toInt(&ok);
                       s.*f = present && ok ? value : int(key.Default);
                   },
                   [&](BoolField f) {
                       // The match is exact, in case and in spacing: "true" or "1" gives the
                       // default, not true.
                       if (text == QLatin1String("True")) s.*f = true;
                       else if (text == QLatin1String("False")) s.*f = false;
                       else s.*f = key.Default != 0;
                   },
                   [&](ColorField f) {
                       // Value and default pass through the same conversion, since the table's
                       // 0xRRGGBB has the same low three bytes as the stored number.
                       bool ok = false;
                       const qint64 value = text.trimmed().toLongLong(&ok);
                       s.*f = ColorFromStored(present && ok ? value : key.Default);
                   },
                   [&](LargeIntField f) {
                       bool ok = false;
                       const qint64 value = text.trimmed().toLongLong(&ok);
                       s.*f = present && ok ? value : key.Default;
                   },
               },
               key.Field);
}

// Sets one field from the older form: the text as it stands, numbers 0 when
// missing or bad, Booleans true only for the number 1.
void ApplyKeyValue(TStationSettings& s, const TPrefKey& key, const QString& text, bool mendTexts) {
    // Unlike ApplyStored, this puts no text defaults in and cannot tell a missing line from an
    // empty one; OptionsFromKeyValues fills the gaps it cares about afterwards.
    std::visit(Overload{
                   [&](TextField f) { s.*f = key.Kv == TKv::Utf8 && mendTexts ? UndoDoubleEncoding(text) : text; },
                   [&](IntField f) {
                       bool ok = false;
                       const int value = text.trimmed().toInt(&ok);
                       // The four window sizes fall back to the table, 400 by 500 and 372 by 336.
                       // Other numbers become 0 even where the table says otherwise, as with
                       // MapService and its default of 1.
                       const bool keepsDefault = f == &TPreferences::QvWidth || f == &TPreferences::QvHeight ||
                                                 f == &TPreferences::PvWidth || f == &TPreferences::PvHeight;
                       s.*f = ok ? value : (keepsDefault ? int(key.Default) : 0);
                   },
                   [&](BoolField f) {
                       bool ok = false;
                       s.*f = text.trimmed().toInt(&ok) == 1 && ok;
                   },
                   [&](ColorField f) {
                       bool ok = false;
                       const int value = text.trimmed().toInt(&ok);
                       // The number is already in TColor's byte order, so it is kept without
                       // conversion or mark. A negative system colour such as -16777201 therefore
                       // survives the reading.
                       s.*f = TColor(ok ? value : 0);
                   },
                   [&](LargeIntField f) {
                       bool ok = false;
                       const qint32 value = text.trimmed().toInt(&ok);
                       s.*f = ok ? qint64(value) : 0;
                   },
               },
               key.Field);
}

// Looks a text default up in kKeys, so that the Key=Value code need not repeat it. A field with no
// row or no default gives an empty string.
QString TextDefaultOf(TextField field) {
    const auto key = std::find_if(std::begin(kKeys), std::end(kKeys),
                                  [field](const TPrefKey& k) { return k.Field == AnyField(field); });
    return key != std::end(kKeys) && key->TextDefault ? QString::fromUtf8(key->TextDefault) : QString();
}

}  // namespace

void TStationSettings::BuildWindowsOptions(TXmlNode element) const {
    for (const TPrefKey& key : kKeys) {
        // With CatEnabled off the category keys are left out altogether. Reading such XML back
        // finds them missing and sets them to 0 and false, so the choices are not kept while the
        // option is off.
        if (!key.XmlKey || (!CatEnabled && IsCategoryKey(key.Field))) continue;
        QString text;
        std::visit(Overload{
                       [&](TextField f) { text = WrittenText(*this, key, f); },
                       [&](IntField f) {
                           // The position is asked from the on-screen getters and may differ from
                           // the field; width and height are written as they stand.
                           if (f == &TPreferences::QvLeft) text = QString::number(GetQvLeftOnScreen());
                           else if (f == &TPreferences::QvTop) text = QString::number(GetQvTopOnScreen());
                           else text = QString::number(this->*f);
                       },
                       [&](BoolField f) { text = this->*f ? QStringLiteral("True") : QStringLiteral("False"); },
                       [&](ColorField f) { text = ColorToText(this->*f); },
                       [&](LargeIntField f) { text = QString::number(this->*f); },
                   },
                   key.Field);
        // Elements follow the order of kKeys, but reading looks them up by name and does not
        // depend on it.
        element.AppendElement(QString::fromLatin1(key.Name)).SetText(text);
    }
}

// Without a parent the element becomes the root of doc; with one it is appended there, and doc is
// not used.
TXmlNode TStationSettings::AppendWindowsOptions(TXmlDocument& doc, TXmlNode parent) const {
    TXmlNode element = parent ? parent.AppendElement(QStringLiteral("WindowsOptions"))
                              : doc.SetDocumentElement(doc.CreateElement(QStringLiteral("WindowsOptions")));
    BuildWindowsOptions(element);
    return element;
}

// The empty node passed as parent makes WindowsOptions the root element of a document of its own.
QString TStationSettings::GetWindowsOptionsXml() const {
    TXmlDocument doc;
    AppendWindowsOptions(doc, TXmlNode());
    return doc.ToString(false);
}

void TStationSettings::ApplyWindowsOptions(const TXmlNode& element) {
    for (const TPrefKey& key : kKeys) {
        // DbVersion is written with the options but not taken back, so the settings keep the value
        // they already have. The legacy keys are left untouched too.
        if (!key.XmlKey || key.Field == AnyField(&TPreferences::DbVersion)) continue;
        const TXmlNode child = element.FirstChild(QString::fromLatin1(key.Name));
        ApplyStored(*this, key, !child.IsNull(), child.Text());
    }
    // A missing or bad count already got 10 from the table; this catches a stored "0", which
    // parses well.
    if (DropDownCount == 0) DropDownCount = 10;
}

// Blank text is not parsed: an empty node stands in for the options, so the fields go to their
// defaults instead of keeping what an earlier load left in them.
void TStationSettings::LoadWindowsOptionsXml(const QString& text) {
    if (text.trimmed().isEmpty()) {
        ApplyWindowsOptions(TXmlNode());
        return;
    }
    const TXmlDocument doc = TXmlDocument::Parse(text);
    ApplyWindowsOptions(doc.DocumentElement());
}

void TStationSettings::OptionsFromKeyValues(const QStringList& lines, TKeyValueOrigin origin) {
    // The origin decides three things: whether texts are checked for double encoding, whether keys
    // with FileKey off are read, and whether the defaults meant for the legacy edition's own book
    // are applied.
    const bool fromFile = origin == TKeyValueOrigin::ContactsFile;
    // Finds a value by key name, ignoring case. The first matching line wins when a key occurs
    // twice, and a missing key looks the same as one with an empty value.
    auto valueOf = [&lines](const char* name) {
        const QString key = QString::fromLatin1(name);
        for (const QString& line : lines) {
            // Only the first equals sign splits the line, so a value may hold more of them, as the
            // map address with its "hl=en&q=" does. Neither part is trimmed.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
        }
        return QString();
    };
    // Each key on its own: a value that is no number gives that key's
    // default and the keys after it are still read.
    for (const TPrefKey& key : kKeys)
        if (key.KvName && key.Kv != TKv::Skip && (key.FileKey || !fromFile))
            ApplyKeyValue(*this, key, valueOf(key.KvName), fromFile);

    // From here on gaps are filled. This has to follow the loop, which overwrites each field it
    // reads, with an empty text or 0 when the line is missing.
    if (GoogleBaseURL.isEmpty()) GoogleBaseURL = QString::fromLatin1(kMapSearchUrl);
    if (RoadTypes.isEmpty()) RoadTypes = QString::fromLatin1(kRoadTypes);
    // A colour of 0 stands for unset, so a stored black is replaced as well. The colours given
    // here belong to the Key=Value form and differ from the table's: this one is 0xFFFFE1, against
    // 0xD7FFFF for the XML.
    if (CompaniesNavColor == 0) CompaniesNavColor = RGBColor(0xFF, 0xFF, 0xE1);
    if (PeopleNavColor == 0) PeopleNavColor = RGBColor(0xF0, 0xFB, 0xFF);
    if (CommandColor == 0) CommandColor = RGBColor(0xB5, 0xED, 0xBC);
    if (BkColor == 0) BkColor = RGBColor(0xF0, 0xFB, 0xFF);
    // A book that never stored its colours (a fresh one) marks edited and new
    // boxes as the current edition does, not in black: black text on black.
    if (!fromFile && valueOf("EditedColor").isEmpty()) EditedColor = RGBColor(0xF0, 0xCA, 0xA6);
    // As for EditedColor, the test is on the text of the line and not on the colour, so a stored
    // "0" stays black and only a missing or empty value takes the default.
    if (!fromFile && valueOf("InsertedColor").isEmpty()) InsertedColor = RGBColor(0xE1, 0xEB, 0xFF);
    // The highlighted field's colour is not read from a contacts file, but
    // one still unset takes its default whatever the lines came from.
    if (FieldHighlightedColor == 0) FieldHighlightedColor = RGBColor(0xF0, 0xFB, 0xFF);
    if (BirthdayField.isEmpty()) BirthdayField = QStringLiteral("Birthday");
    // ApplyKeyValue gives 0 for a missing or bad number, so unlike in the XML form this line is
    // what supplies the default of 10.
    if (DropDownCount == 0) DropDownCount = 10;
    // The legacy edition's own book: an unset summary format of the birthday
    // calendar takes its default at once, not only once the lines are saved.
    if (!fromFile && iCalendarSummaryFormat.isEmpty()) iCalendarSummaryFormat = TextDefaultOf(&TPreferences::iCalendarSummaryFormat);
}

// Goes by kKeyValueOrder and finds the row for each name, so a key listed only in kKeys never
// reaches the lines.
QStringList TStationSettings::OptionsToKeyValues() const {
    QStringList lines;
    for (const char* name : kKeyValueOrder) {
        const auto key = std::find_if(std::begin(kKeys), std::end(kKeys), [name](const TPrefKey& k) {
            return k.KvName && qstrcmp(k.KvName, name) == 0;
        });
        // A name without a row in kKeys is passed over without a message. The comparison is exact,
        // so the spelling must agree in both lists, as in "Showpv".
        if (key == std::end(kKeys)) continue;
        // The same rule as in BuildWindowsOptions: no category lines while CatEnabled is off, and
        // reading the lines back then gives 0 and false.
        if (!CatEnabled && IsCategoryKey(key->Field)) continue;
        QString text;
        std::visit(Overload{
                       [&](TextField f) {
                           text = this->*f;
                           // The legacy edition's getters give an unset name its default.
                           if (text.isEmpty() && f == &TPreferences::FieldValueFontName) text = QStringLiteral("Arial");
                           else if (text.isEmpty() && (f == &TPreferences::ContactListFontName ||
                                                       f == &TPreferences::CategoryFontName))
                               text = QStringLiteral("Times New Roman");
                           else if (text.isEmpty() && f == &TPreferences::iCalendarSummaryFormat)
                               text = TextDefaultOf(f);
                       },
                       [&](IntField f) {
                           if (f == &TPreferences::QvLeft) text = QString::number(GetQvLeftOnScreen());
                           else if (f == &TPreferences::QvTop) text = QString::number(GetQvTopOnScreen());
                           else text = QString::number(this->*f);
                       },
                       [&](BoolField f) { text = this->*f ? QStringLiteral("1") : QStringLiteral("0"); },
                       // 0x00BBGGRR in decimal, without the mark of a colour read from XML.
                       [&](ColorField f) { text = QString::number(quint32(this->*f) & 0xFFFFFFu); },
                       [&](LargeIntField f) { text = QString::number(this->*f); },
                   },
                   key->Field);
        // Nothing is escaped; the reader splits at the first equals sign, so names must not
        // contain one, while values may. The default EditedColor comes out as
        // EditedColor=10930928, which is 0xA6CAF0.
        lines << QString::fromLatin1(name) + QLatin1Char('=') + text;
    }
    return lines;
}

