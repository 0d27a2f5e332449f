/*
 * Feeds bytes to TLdifReader::Read and checks the entries, attributes and problem lines that come
 * back. Expected results are written as short strings: Items flattens one entry, EntriesOf does so
 * for a whole file, and ProblemLines gives the numbers of the lines the reader complained of.
 * Small inputs in the code cover single rules of the format, sample files cover whole exports, and
 * the last test only asks that reading and lookups come to an end on altered samples. Read is
 * called without a reader object and gets its own bytes in every call, so the tests share no
 * state.
 */
#include "ldif/LdifReader.h"

#include "ReaderTestSupport.h"

namespace {

// An entry as "name=value" items; "::" marks a Base64 value, ":<" a URL.
QStringList Items(const TLdifEntry& entry) {
    QStringList items;
    for (const TLdifAttribute& a : entry.Attributes) {
        // The mark keeps the kind of value visible in a comparison: "cn:: Sm9obg==" becomes
        // "cn::John", since Value already holds the decoded bytes, while a plain "cn: John"
        // becomes "cn=John".
        const char* mark = a.Kind == TLdifValueKind::Base64 ? "::" : a.Kind == TLdifValueKind::Url ? ":<" : "=";
        items.append(QString::fromUtf8(a.Name) + QLatin1String(mark) + QString::fromUtf8(a.Value));
    }
    return items;
}

QList<QStringList> EntriesOf(const TLdifFile& file) { return Mapped(file.Entries, Items); }

TEST(LdifReader, TrickyInputs) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<QStringList> entries;
        QList<int> problemLines;
    };
    // Folding is undone on bytes, before a value is decoded: Sm9 and obg== join to Sm9obg== and
    // then give John, and a fold between the bytes C3 and AB still gives ë. CR CR LF counts as one
    // line end; taken as two, it would make an empty line and close the entry after every line.
    const Case cases[] = {
        {"empty input", "", {}, {}},
        {"one entry", "dn: cn=a\ncn: a\n", {{"dn=cn=a", "cn=a"}}, {}},
        {"the last line without a line end", "dn: cn=a\r\ncn: a", {{"dn=cn=a", "cn=a"}}, {}},
        {"a dn alone on the last line", "dn: cn=a\n\ndn: cn=b", {{"dn=cn=a"}, {"dn=cn=b"}}, {}},
        {"runs of empty lines make no entries", "\n\ndn: a\n\n\n\ndn: b\n\n\n", {{"dn=a"}, {"dn=b"}}, {}},
        {"blanks after the colon are left out", "dn: a\ncn:John\nsn:   Lee\nx:\n", {{"dn=a", "cn=John", "sn=Lee", "x="}}, {}},
        {"Base64", "dn: a\ncn:: Sm9obg==\ncn::Sm9obg==\n", {{"dn=a", "cn::John", "cn::John"}}, {}},
        {"a Base64 dn", "dn:: Y249Sm9obg==\n", {{"dn::cn=John"}}, {}},
        {"folded values lose the one blank", "dn: a\ncn: Jo\n hn\n  Smith\n", {{"dn=a", "cn=John Smith"}}, {}},
        {"folded Base64", "dn: a\ncn:: Sm9\n obg==\n", {{"dn=a", "cn::John"}}, {}},
        {"a fold inside a UTF-8 sequence", "dn: a\ncn: Zo\xC3\n \xAB\n", {{"dn=a", QStringLiteral("cn=Zoë")}}, {}},
        {"repeated attributes stay in order", "dn: a\nmail: 1\ncn: x\nmail: 2\n", {{"dn=a", "mail=1", "cn=x", "mail=2"}}, {}},
        {"comments, folded ones too", "# c\n  folded\ndn: a\n# inside\ncn: b\n", {{"dn=a", "cn=b"}}, {}},
        {"the version line belongs to the file", "version: 1\n\ndn: a\n", {{"dn=a"}}, {}},
        {"a later version line is an attribute", "dn: a\nversion: 2\n", {{"dn=a", "version=2"}}, {}},
        {"lines before the first dn are an entry", "cn: a\nmail: b\n\ndn: c\n", {{"cn=a", "mail=b"}, {"dn=c"}}, {}},
        {"a dn begins an entry without an empty line", "dn: a\ncn: a\ndn: b\ncn: b\n",
         {{"dn=a", "cn=a"}, {"dn=b", "cn=b"}}, {}},
        {"names keep their case and options", "DN: a\nCN;lang-de: b\n", {{"DN=a", "CN;lang-de=b"}}, {}},
        {"CR line ends", "dn: a\rcn: b\r\rdn: c\r", {{"dn=a", "cn=b"}, {"dn=c"}}, {}},
        {"CR CR LF line ends, a folded value among them", "dn: a\r\r\ncn:: Sm9\r\r\n obg==\r\r\n\r\r\ndn: c\r\r\n",
         {{"dn=a", "cn::John"}, {"dn=c"}}, {}},
        {"a URL value is noted, never read", "dn: a\nphoto:< file:///etc/passwd\n", {{"dn=a", "photo:<file:///etc/passwd"}}, {2}},
        {"a line without a colon is left out", "dn: a\nnonsense\ncn: b\n", {{"dn=a", "cn=b"}}, {2}},
        {"an empty name is left out", "dn: a\n: b\n", {{"dn=a"}}, {2}},
        {"bad Base64 is left out", "dn: a\ncn:: ***\nsn: b\n", {{"dn=a", "sn=b"}}, {2}},
        {"a continuation of nothing", " x\ndn: a\n\n y\n", {{"dn=a"}}, {1, 4}},
        {"the dashes of change records", "dn: a\nchangetype: modify\nadd: mail\nmail: m\n-\n",
         {{"dn=a", "changetype=modify", "add=mail", "mail=m"}}, {}},
        {"a byte order mark", "\xEF\xBB\xBFversion: 1\ndn: a\n", {{"dn=a"}}, {}},
    };
    for (const Case& c : cases) {
        const TLdifFile file = TLdifReader::Read(c.bytes);
        // EXPECT and not ASSERT, so that one failing input does not hide the ones after it; the
        // name tells which it was.
        EXPECT_EQ(EntriesOf(file), c.entries) << c.name;
        EXPECT_EQ(ProblemLines(file.Problems), c.problemLines) << c.name;
    }
}

TEST(LdifReader, LookupsAndLines) {
    const TLdifFile file = TLdifReader::Read("version: 1\n\ndn: cn=a\nCN: first\ncn: second\nmail:: bcOk\n");
    EXPECT_EQ(file.Version, "1");
    ASSERT_EQ(file.Entries.size(), 1);
    const TLdifEntry& entry = file.Entries[0];
    EXPECT_EQ(entry.Line, 3);
    ASSERT_NE(entry.Dn(), nullptr);
    EXPECT_EQ(entry.Dn()->Value, "cn=a");
    // Names are matched without case unless the caller asks for exact names.
    ASSERT_NE(entry.Find("cn"), nullptr);
    EXPECT_EQ(entry.Find("cn")->Value, "first");
    EXPECT_EQ(entry.Find("cn", Qt::CaseSensitive)->Value, "second");
    EXPECT_EQ(entry.FindAll("cn").size(), 2);
    EXPECT_EQ(entry.Find("mail")->Value, "m\xC3\xA4");
    EXPECT_EQ(entry.Find("mail")->Line, 6);
    EXPECT_EQ(entry.Find("sn"), nullptr);
    // Attributes without a dn still make an entry, and Dn() tells of the lack by a null pointer,
    // so callers have to test it before use.
    EXPECT_EQ(TLdifReader::Read("cn: x\n").Entries.value(0).Dn(), nullptr);
    // A long value comes whole: capping it is the importer's business.
    const QByteArray longValue(5000, 'x');
    EXPECT_EQ(TLdifReader::Read("dn: a\ncn: " + longValue + "\n").Entries[0].Find("cn")->Value, longValue);
}

TEST(LdifReader, SampleFiles) {
    const QList<QByteArray> samples = ReadSamples(QStringLiteral("ldif"), QStringLiteral(".ldif"));
    // ASSERT, because the indexes below rely on the count and the name order. A sample added to
    // the folder changes the count and may shift the indexes.
    ASSERT_EQ(samples.size(), 5);   // in name order: directory-rfc2849, malformed, thunderbird-export, thunderbird-lists-phone, thunderbird-v115-birthdays

    const TLdifFile directory = TLdifReader::Read(samples[0]);
    EXPECT_EQ(directory.Version, "1");
    ASSERT_EQ(directory.Entries.size(), 2);
    EXPECT_EQ(directory.Entries[0].FindAll("cn").size(), 3);
    EXPECT_EQ(directory.Entries[0].Find("description")->Value,
              "A long description that the directory server folded, because LDIF lines are kept short by their writers.");
    const TLdifEntry& fiona = directory.Entries[1];
    // The language option stays in the attribute's name, so the lookup gives it along.
    EXPECT_EQ(QString::fromUtf8(fiona.Find("cn;lang-fr")->Value), QStringLiteral("François Brontë, été 2024"));
    EXPECT_EQ(fiona.Find("jpegphoto")->Kind, TLdifValueKind::Url);
    EXPECT_EQ(fiona.Find("telephonenumber")->Value, "+1 408 555 1212");
    EXPECT_EQ(fiona.Find("mail")->Value, "fiona@airius.example");
    // A URL value is kept but also reported, as in TrickyInputs, so the jpegphoto above accounts
    // for the one problem here.
    EXPECT_EQ(ProblemLines(directory.Problems), QList<int>({27}));

    const TLdifFile malformed = TLdifReader::Read(samples[1]);
    EXPECT_EQ(EntriesOf(malformed), QList<QStringList>({{"dn=cn=Half Good", "cn=Half Good", "mail=half@example.com"},
                                                        {"dn=cn=No Blank Line Before", "cn=Next"},
                                                        {"cn=no dn here"}}));
    EXPECT_EQ(ProblemLines(malformed.Problems), QList<int>({1, 4, 5}));
    EXPECT_EQ(malformed.Problems[1].Text(), QStringLiteral("line 4: the line has no attribute name and colon and was left out"));

    const TLdifFile thunderbird = TLdifReader::Read(samples[2]);
    ASSERT_EQ(thunderbird.Entries.size(), 3);
    EXPECT_TRUE(thunderbird.Problems.isEmpty());
    EXPECT_EQ(thunderbird.Entries[0].Attributes.size(), 23);
    // A plain LDIF value cannot hold a line break, and unfolding leaves none behind, so this value
    // has to come out of Base64.
    EXPECT_EQ(thunderbird.Entries[0].Find("description")->Value, "Line one\nLine two");
    EXPECT_EQ(QString::fromUtf8(thunderbird.Entries[1].Dn()->Value), QStringLiteral("cn=Zoë Ünal,mail=zoe@example.com"));
    EXPECT_EQ(QString::fromUtf8(thunderbird.Entries[1].Find("sn")->Value), QStringLiteral("Ünal"));
    EXPECT_EQ(thunderbird.Entries[2].FindAll("member").size(), 2);
}

TEST(LdifReader, MutatedSamplesNeverCrashOrHang) {
    FuzzReader(ReadSamples(QStringLiteral("ldif"), QStringLiteral(".ldif")), 4000, 20240603u,
               [](const QByteArray& bytes) {
                   const TLdifFile file = TLdifReader::Read(bytes);
                   // The lookups run as well, because an altered entry could be read without
                   // trouble and still upset them. Their results are thrown away: nothing is known
                   // about what an altered sample should contain.
                   for (const TLdifEntry& e : file.Entries) e.Dn(), e.Find("cn"), e.FindAll("mail", Qt::CaseSensitive);
               });
}

} // namespace
