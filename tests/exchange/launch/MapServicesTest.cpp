/*
 * Checks how address parts become map search links, address texts and a degrees-minutes-seconds
 * text. The fixture publishes its own settings through the global StationSettings pointer, from
 * which the map object takes the base address, default place and road types. Tests copy address
 * parts into a fresh map object, then either compare a returned string or let a recording launcher
 * catch the link that would have been opened.
 */
#include "launch/MapServices.h"
#include "launch/RecordingLauncher.h"

#include "settings/GlobalVar.h"

#include <QCoreApplication>

#include <memory>
#include <gtest/gtest.h>

namespace {

// Ends in "q=", so a request is complete once the encoded search text is appended.
const QString kBase = QStringLiteral("https://maps.example/?hl=en&q=");

// Points the global settings at a member of the fixture for each test. TearDown has to reset the
// pointer, since the member dies with the fixture and the pointer would otherwise dangle.
class MapServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.GoogleBaseURL = kBase;
        settings.RoadTypes = QStringLiteral("road,rd,street,st,way,close,cl,place,pl,lane,ln,highway,hw");
        StationSettings = &settings;
    }
    void TearDown() override { StationSettings = nullptr; }

    static std::unique_ptr<TMapServices> With(const TAddressParts& parts) {
        auto map = std::make_unique<TMapServices>();
        // The cast limits the assignment to the address base class, so the rest of the map object
        // keeps its freshly constructed state.
        static_cast<TAddressParts&>(*map) = parts;
        return map;
    }

    TStationSettings settings;
};

TAddressParts Parts(QString street, QString city, QString region = {}, QString zip = {}, QString nation = {}) {
    TAddressParts p;
    p.Street = std::move(street);
    p.City = std::move(city);
    p.Region = std::move(region);
    p.Zip = std::move(zip);
    p.Nation = std::move(nation);
    return p;
}

// Leaves street, city and the other parts empty, which is what leads a request to the free text or
// the coordinates.
TAddressParts FreeText(QString address, QString geo = {}) {
    TAddressParts p;
    p.Address = std::move(address);
    p.Geo = std::move(geo);
    return p;
}

// Valid coordinates win over free text. Defaults complete an address given in parts but are not
// added to free text, as the "A b" row with Dublin shows.
TEST_F(MapServicesTest, RequestsByCoordinatesPartsOrFreeText) {
    struct Case {
        const char* what;
        TAddressParts parts;
        QString defaults[3];   // city, region, nation
        QString request;       // after the base address
    };
    // Each non-empty part is written as "+", the encoded text and a comma. In the street the first
    // blank becomes an encoded plus and later ones %20: "12 High Street" gives
    // "+12%2BHigh%20Street,". Text in the coordinates field that is not two numbers is encoded, so
    // its "&" cannot start another query field.
    const Case cases[] = {
        {"street and city", Parts("12 High Street", "Springfield"), {}, "+12%2BHigh%20Street,+Springfield,"},
        {"all parts", Parts("1 Rue de la Paix", "Paris", "IDF", "75002", "France"), {},
         "+1%2BRue%20de%20la%20Paix,+Paris,+IDF,+75002,+France,"},
        {"defaults fill empty parts", Parts("Main St", ""), {"Dublin", "Leinster", "Ireland"},
         "+Main%2BSt,+Dublin,+Leinster,+Ireland,"},
        {"non-ASCII", Parts("K\u00f6nigstra\u00dfe 5", "M\u00fcnchen"), {},
         "+K%C3%B6nigstra%C3%9Fe%2B5,+M%C3%BCnchen,"},
        {"delimiters encoded", Parts("A&B=C#D", "x/y?z"), {}, "+A%26B%3DC%23D,+x%2Fy%3Fz,"},
        // Only the free text: every byte, letters included.
        {"free text", FreeText("A b"), {"Dublin", "", ""}, "%41%20%62"},
        {"multi-line free text", FreeText("1 Main St\r\nDublin"), {}, "%31%20%4D%61%69%6E%20%53%74%0D%0A%44%75%62%6C%69%6E"},
        {"coordinates first", FreeText("A b", "51.5,-0.125"), {}, "51.5,-0.125"},
        {"coordinates that are no numbers", FreeText("", "51.5,0&q=evil"), {}, "51%2E5%2C0%26q%3Devil"},
        {"nothing", TAddressParts{}, {}, ""},
    };
    for (const Case& c : cases) {
        // The settings object outlives a row, so all three defaults are assigned every time,
        // including the empty ones.
        settings.DefaultCity = c.defaults[0];
        settings.DefaultRegion = c.defaults[1];
        settings.DefaultNation = c.defaults[2];
        TRecordingLauncher launcher;
        const auto map = With(c.parts);
        EXPECT_TRUE(map->OpenMap()) << c.what;
        EXPECT_EQ(launcher.OpenedUrls(), QStringList{kBase + c.request}) << c.what;
        // The parts keep what the section holds.
        EXPECT_EQ(map->City, c.parts.City) << c.what;
        // Defaults go into the request and not into the object: with Ireland as default nation,
        // the stored nation is still empty afterwards.
        EXPECT_EQ(map->Nation, c.parts.Nation) << c.what;
    }
}

// An unusable base is replaced by some https address. Its exact text is not pinned, just the
// scheme and the encoded "A", which is %41.
TEST_F(MapServicesTest, OnlyAWebAddressServesAsTheMapSearchAddress) {
    const QString bad[] = {QStringLiteral("file:///etc/passwd?"), QStringLiteral("javascript:alert(1)//"), QString()};
    for (const QString& base : bad) {
        settings.GoogleBaseURL = base;
        const QString request = With(FreeText("A"))->MapRequest();
        EXPECT_TRUE(request.startsWith(QStringLiteral("https://"))) << request.toStdString();
        EXPECT_TRUE(request.endsWith(QStringLiteral("%41"))) << request.toStdString();
    }
}

// The text is divided at commas, and everything from the first segment containing a road type is
// kept, including that segment's leading blank. Case is ignored, and without a match the text
// comes back unchanged.
TEST_F(MapServicesTest, TheStreetIsCutAtTheSegmentOfTheFirstRoadType) {
    struct Case {
        QString text, roadTypes, cut;
    };
    const QString defaults = settings.RoadTypes;
    const QString longTail = QString(120, QChar(0x00E9));   // two bytes each
    // In the long row " road " takes 6 bytes and 47 characters of two bytes take 94, exactly the
    // limit of 100. Its road type list also shows that blanks around a type and empty entries are
    // ignored. "Westway" does not match "way", because the type must stand at the start of a word.
    const Case cases[] = {
        {"Flat 3, 12 High Street, London", defaults, " 12 High Street, London"},
        {"12 High Street", defaults, "12 High Street"},
        {"Flat 3, Building 7", defaults, "Flat 3, Building 7"},   // no road type
        {"Apt 1, 5 Mill RD", defaults, " 5 Mill RD"},
        {"Flat 3, Westway 2", defaults, "Flat 3, Westway 2"},     // a word must begin with it
        // Road types are words, never expression syntax.
        {"Flat 3, 5 a.b Lane", "a.b", " 5 a.b Lane"},
        {"Flat 3, 5 axb Lane", "a.b", "Flat 3, 5 axb Lane"},
        {"Flat 3, x 5", "st|x", "Flat 3, x 5"},
        {"Flat 3, road " + longTail, " road , ,", " road " + longTail.left(47)},   // 100 bytes, whole characters
        {"Flat 3, 12 High Street", "", "Flat 3, 12 High Street"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMapServices::CutAtRoadType(c.text, c.roadTypes), c.cut) << c.text.toStdString();

    TRecordingLauncher launcher;
    TAddressParts parts = Parts("Flat 3, 12 High Street", "London");
    const auto map = With(parts);
    map->OpenMapFromStreet();
    // The cut street is " 12 High Street", so the leading blank is the first one and becomes %2B,
    // and the later blanks become %20.
    EXPECT_EQ(launcher.OpenedUrls(), QStringList{kBase + "+%2B12%20High%20Street,+London,"});
    // The cut affects the request alone; the object still holds the full street.
    EXPECT_EQ(map->Street, parts.Street);
    const auto freeText = With(FreeText("Flat 3, 12 High Street, London"));
    EXPECT_EQ(freeText->MapRequestFromStreet(), kBase + "%20%31%32%20%48%69%67%68%20%53%74%72%65%65%74%2C%20%4C%6F%6E%64%6F%6E");
}

TEST_F(MapServicesTest, AddressTextsInBothOrders) {
    struct Case {
        TAddressParts parts;
        QString multi, multiReversed, single, singleReversed;
    };
    TAddressParts full = Parts("12 High St", "Springfield", "IL", "62701", "USA");
    full.ExtendedAddress = "Suite 4";
    // Forward, region and postcode share a line joined by two blanks; reversed, they are separate
    // and empty parts vanish. An empty nation leaves the preceding separator at the end, as in "12
    // High St, Springfield, ".
    const Case cases[] = {
        {full, "12 High St\r\nSpringfield\r\nIL  62701\r\nUSA", "USA\r\nIL\r\n62701\r\nSpringfield\r\n12 High St\r\n",
         "12 High St, Springfield, IL  62701, USA", "USA, IL, 62701, Springfield, 12 High St"},
        // An empty region and postcode still give a line of two blanks.
        {Parts("12 High St", "Springfield"), "12 High St\r\nSpringfield\r\n  \r\n",
         "Springfield\r\n12 High St\r\n", "12 High St, Springfield, ", "Springfield, 12 High St"},
        {TAddressParts{}, "  \r\n", "", "", ""},
    };
    for (const Case& c : cases) {
        const auto map = With(c.parts);
        EXPECT_EQ(map->GetMultiLineAddress(false), c.multi);
        EXPECT_EQ(map->GetMultiLineAddress(true), c.multiReversed);
        EXPECT_EQ(map->GetSingleLineAddress(false, ", "), c.single);
        EXPECT_EQ(map->GetSingleLineAddress(true, ", "), c.singleReversed);
    }
    // The extended address appears here but not in the texts above. The commas stay even for empty
    // parts, giving ",12 High St,, ,", and coordinates take precedence over free text.
    EXPECT_EQ(With(full)->GetLocationText(), "Suite 4,12 High St,Springfield,IL 62701,USA");
    EXPECT_EQ(With(Parts("12 High St", ""))->GetLocationText(), ",12 High St,, ,");
    EXPECT_EQ(With(FreeText("Somewhere"))->GetLocationText(), "Somewhere");
    EXPECT_EQ(With(FreeText("Somewhere", "1,2"))->GetLocationText(), "1,2");
}

TEST_F(MapServicesTest, CoordinatesAsDegreesMinutesAndSeconds) {
    struct Case {
        QString geo, angular;
    };
    // Worked example: -0.125 is negative, hence W, and 0.125 * 60 = 7.5 gives 7 minutes and 30
    // seconds. Seconds are padded to six characters, hence the blank in " 0.000". A single number
    // without a comma is read as the longitude, leaving the latitude at 0.
    const Case cases[] = {
        {"51.5,-0.125", "N 51\u00b030' 0.000\" W 0\u00b07'30.000\""},
        // Seconds that round to 60 carry into the minutes.
        {"0.35,0.35", "N 0\u00b021' 0.000\" E 0\u00b021' 0.000\""},
        {"-33.8688,151.2093", "S 33\u00b052' 7.684\" E 151\u00b012'33.497\""},
        {"59.99999999,0", "N 60\u00b00' 0.000\" E 0\u00b00' 0.000\""},
        // Lenient: blanks, no comma, text that is no number.
        {" 10.5 , 20.25", "N 10\u00b030' 0.000\" E 20\u00b015' 0.000\""},
        {"12.5", "N 0\u00b00' 0.000\" E 12\u00b030' 0.000\""},
        {"abc,xyz", "N 0\u00b00' 0.000\" E 0\u00b00' 0.000\""},
        {"", "N 0\u00b00' 0.000\" E 0\u00b00' 0.000\""},
    };
    for (const Case& c : cases) EXPECT_EQ(With(FreeText("", c.geo))->GetGeoAsAngular(), c.angular) << c.geo.toStdString();
}

TEST(MapServices, OneObjectOwnedByTheApplication) {
    TMapServices& map = MapServices();
    EXPECT_EQ(&map, &MapServices());
    // The application as parent means that Qt deletes the object together with the application, so
    // callers must not delete it.
    EXPECT_EQ(map.parent(), QCoreApplication::instance());
    EXPECT_EQ(PercentEncodeEveryByte("a\u00e9"), "%61%C3%A9");
}

}  // namespace
