/*
 * Checks the change log XML from both sides: the markup and the file that TChangeLogXml produces,
 * and the lists, entries and fields that ReadChangeLogText makes of a text. The writer keeps a
 * current position: InitDocument starts a document, the Open calls pick a list, AddDeletedContact
 * and AddContact put entries into it, and AddField goes to the contact added last. The tests build
 * their logs in that order, or break it on purpose and expect EAppError. One test feeds the
 * writer's markup to the reader, so the two must agree on escaping, order and empty values.
 */
#include "automation/ComChangeLogXml.h"

#include "export/ExportFiles.h"
#include "ExportTestSupport.h"

#include <QTemporaryDir>

namespace {

// The markup in front of Changes. The root element is still open here, so an expectation has to
// append Changes and the closing root tag. Anchor and version must match what NewLog passes.
const QString kHead = u"<VelmoraChangeLog><LastAnchor>2024-01-31 17:45:02</LastAnchor><Source>Velmora</Source>"
                      u"<SourceVersion>6.0.0.1</SourceVersion>"_qs;

// The fixed date keeps the anchor the same on each run: 31 January 2024, 17:45:02 must leave
// FormatAnchor as 2024-01-31 17:45:02, or no comparison with kHead holds.
TChangeLogXml NewLog() {
    TChangeLogXml log(u"6.0.0.1"_qs);
    log.InitDocument(TChangeLogXml::FormatAnchor(QDateTime(QDate(2024, 1, 31), QTime(17, 45, 2))));
    return log;
}

// Needs an open New or Update list. The empty MidName is expected as an element without text, so
// each call accounts for two fields in the expected markup.
void AddPerson(TChangeLogXml& log, const QString& id, const QString& fullName) {
    log.AddContact(id, false);
    log.AddField(QString(), u"FullName"_qs, fullName);
    log.AddField(QString(), u"MidName"_qs, QString());
}

// Comparing one whole string pins the order of elements and attributes too: Name stands before
// Section in the markup, although AddField takes the section first.
TEST(ChangeLogXmlTest, WriterGoldenStrings) {
    struct Case {
        const char* name;
        std::function<void(TChangeLogXml&)> fill;
        QString changes;
    } cases[] = {
        {"nothing changed", [](TChangeLogXml&) {}, u"<Changes/>"_qs},
        {"a deletion and a new person",
         [](TChangeLogXml& log) {
             log.OpenDeleteList();
             log.AddDeletedContact(u"17"_qs);
             log.OpenNewList();
             log.AddContact(u"3"_qs, false);
             // Only FullName gets a text. The other five are expected as empty elements, not left
             // out.
             for (const char* p : {"FullName", "Surname", "GivenName", "MidName", "Title", "Notes"})
                 log.AddField(QString(), QLatin1String(p), QLatin1String(p) == QLatin1String("FullName") ? u"Ann Lee"_qs : QString());
             log.AddField(u"Home"_qs, u"Phone"_qs, u"555 1234"_qs);
         },
         u"<Changes><Delete><D ID=\"17\"/></Delete><New><C ID=\"3\" IsCompany=\"0\">"
         u"<Field Name=\"FullName\" Section=\"\">Ann Lee</Field><Field Name=\"Surname\" Section=\"\"/>"
         u"<Field Name=\"GivenName\" Section=\"\"/><Field Name=\"MidName\" Section=\"\"/>"
         u"<Field Name=\"Title\" Section=\"\"/><Field Name=\"Notes\" Section=\"\"/>"
         u"<Field Name=\"Phone\" Section=\"Home\">555 1234</Field></C></New></Changes>"_qs},
        {"all three lists, each opened twice",
         [](TChangeLogXml& log) {
             log.OpenDeleteList();
             log.AddDeletedContact(u"1"_qs);
             log.OpenNewList();
             AddPerson(log, u"2"_qs, u"New One"_qs);
             log.OpenDeleteList();                 // the same Delete
             // Contact 4 lands behind contact 1 in the one Delete element, although New was opened
             // in between.
             log.AddDeletedContact(u"4"_qs);
             log.OpenUpdateList();
             log.AddContact(u"5"_qs, true);
             log.AddField(u"Company"_qs, u"Fax"_qs, QString());   // a removed field
             log.OpenNewList();                    // a current list exists: stays Update
             // Expected under Update, behind contact 5: opening New while Update is current
             // changes nothing.
             AddPerson(log, u"6"_qs, u"Changed Twice"_qs);
             log.OpenUpdateList();                 // the first Update again
             // The same ID again is not merged with the entry before it; the expected markup holds
             // contact 6 twice.
             AddPerson(log, u"6"_qs, u"Changed Twice"_qs);
         },
         u"<Changes><Delete><D ID=\"1\"/><D ID=\"4\"/></Delete><New><C ID=\"2\" IsCompany=\"0\">"
         u"<Field Name=\"FullName\" Section=\"\">New One</Field><Field Name=\"MidName\" Section=\"\"/></C></New>"
         u"<Update><C ID=\"5\" IsCompany=\"1\"><Field Name=\"Fax\" Section=\"Company\"/></C>"
         u"<C ID=\"6\" IsCompany=\"0\"><Field Name=\"FullName\" Section=\"\">Changed Twice</Field>"
         u"<Field Name=\"MidName\" Section=\"\"/></C>"
         u"<C ID=\"6\" IsCompany=\"0\"><Field Name=\"FullName\" Section=\"\">Changed Twice</Field>"
         u"<Field Name=\"MidName\" Section=\"\"/></C></Update></Changes>"_qs},
        {"markup and line breaks in values",
         [](TChangeLogXml& log) {
             log.OpenNewList();
             log.AddContact(u"8"_qs, false);
             // Quotes are escaped in the attribute. In the text the carriage return becomes a
             // character reference, because an XML parser turns a raw CR LF into a single LF and
             // the value would come back changed.
             log.AddField(u"Say \"hi\" & <go>"_qs, u"Notes"_qs, u"a < b & c\r\nd > e"_qs);
             // The bell character and the lone surrogate are not allowed in XML 1.0. Both are
             // dropped without a replacement, which leaves "bell gone".
             log.AddField(QString(), u"Title"_qs, u"bell\x07 gone"_qs + QChar(0xD800));
         },
         u"<Changes><New><C ID=\"8\" IsCompany=\"0\"><Field Name=\"Notes\" Section=\"Say &quot;hi&quot; &amp; &lt;go&gt;\">"
         u"a &lt; b &amp; c&#13;\nd &gt; e</Field><Field Name=\"Title\" Section=\"\">bell gone</Field></C></New></Changes>"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChangeLogXml log = NewLog();
        c.fill(log);
        EXPECT_EQ(log.RootMarkup(), kHead + c.changes + u"</VelmoraChangeLog>"_qs);
    }
}

// The saved file is the root markup in UTF-8 with the declaration line in front and one line feed
// at the end; RootMarkup itself gives neither of these.
TEST(ChangeLogXmlTest, TheFileCarriesTheDeclaration) {
    TChangeLogXml log = NewLog();
    log.OpenDeleteList();
    log.AddDeletedContact(u"9"_qs);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"changes.xml"_qs);
    log.SaveToFile(path);
    EXPECT_EQ(ReadBytes(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                                   (kHead + u"<Changes><Delete><D ID=\"9\"/></Delete></Changes></VelmoraChangeLog>\n"_qs)
                                       .toUtf8());
    // The folder does not exist, so saving must raise instead of creating it. The check after it
    // also shows that neither save left a temporary file beside changes.xml.
    EXPECT_THROW(log.SaveToFile(dir.filePath(u"missing/changes.xml"_qs)), EFCreateError);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({u"changes.xml"_qs}));
    // A new document starts over.
    log.InitDocument(u"2024-01-31 17:45:02"_qs);
    EXPECT_EQ(log.RootMarkup(), kHead + u"<Changes/></VelmoraChangeLog>"_qs);
    // The Delete list was open before InitDocument. The new document must forget it as the current
    // list, not just drop entry 9.
    EXPECT_THROW(log.AddDeletedContact(u"9"_qs), EAppError);
}

// Each call adds something whose parent is not open. A fresh log for each keeps a list opened by
// one call from helping the next.
TEST(ChangeLogXmlTest, EntriesNeedTheirListFirst) {
    const std::function<void(TChangeLogXml&)> calls[] = {
        [](TChangeLogXml& log) { log.AddDeletedContact(u"1"_qs); },
        [](TChangeLogXml& log) { log.AddContact(u"1"_qs, false); },
        [](TChangeLogXml& log) { log.AddField(QString(), u"FullName"_qs, u"x"_qs); },
        [](TChangeLogXml& log) {
            log.OpenDeleteList();   // a Delete list is no list for contacts
            log.AddContact(u"1"_qs, false);
        },
        [](TChangeLogXml& log) {
            log.OpenNewList();
            // An open list is not enough for a field: it needs a contact, and none has been added.
            log.AddField(QString(), u"FullName"_qs, u"x"_qs);
        },
    };
    for (const auto& call : calls) {
        TChangeLogXml log = NewLog();
        EXPECT_THROW(call(log), EAppError);
    }
    // The constructor alone makes no document, so opening a list has to fail until InitDocument
    // has run.
    TChangeLogXml uninitialised(u"6"_qs);
    EXPECT_THROW(uninitialised.OpenNewList(), EAppError);
}

// What the writer puts in comes back out of the reader.
TEST(ChangeLogXmlTest, ReadsBackWhatWasWritten) {
    TChangeLogXml log = NewLog();
    log.OpenDeleteList();
    log.AddDeletedContact(u"11"_qs);
    log.OpenNewList();
    log.AddContact(u"12"_qs, true);
    log.AddField(QString(), u"FullName"_qs, u"Zoë & Co"_qs);
    // A CR LF pair and a lone LF in one value: each must come back as it went in, not normalised
    // to one kind of line end.
    log.AddField(u"Home"_qs, u"Notes"_qs, u"one\r\ntwo\nthree"_qs);
    log.AddField(u"Home"_qs, u"Phone"_qs, QString());

    const TChangeLog read = ReadChangeLogText(log.RootMarkup());
    // The sizes are asserted, not just expected, because the lines below index into the lists and
    // would read past the end after a wrong size.
    ASSERT_EQ(read.Lists.size(), 2);
    EXPECT_EQ(read.Lists[0].Kind, TChangeLogList::TKind::Delete);
    ASSERT_EQ(read.Lists[0].Entries.size(), 1);
    EXPECT_EQ(read.Lists[0].Entries[0].NumericId(), 11);
    EXPECT_EQ(read.Lists[1].Kind, TChangeLogList::TKind::New);
    ASSERT_EQ(read.Lists[1].Entries.size(), 1);
    const TChangeLogEntry& entry = read.Lists[1].Entries[0];
    EXPECT_EQ(entry.IdText, u"12"_qs);
    EXPECT_TRUE(entry.IsCompany);
    ASSERT_EQ(entry.Fields.size(), 3);
    // Puts the three texts of a field side by side, so that a failure shows section, name and
    // value together.
    const auto field = [&](int i) { return QStringList{entry.Fields[i].Section, entry.Fields[i].Name, entry.Fields[i].Value}; };
    EXPECT_EQ(field(0), QStringList({QString(), u"FullName"_qs, u"Zoë & Co"_qs}));
    EXPECT_EQ(field(1), QStringList({u"Home"_qs, u"Notes"_qs, u"one\r\ntwo\nthree"_qs}));
    EXPECT_EQ(field(2), QStringList({u"Home"_qs, u"Phone"_qs, QString()}));
    // Markup holds the entry's element in the writer's form, with the carriage return still a
    // reference, while the Value of the same field is decoded.
    EXPECT_EQ(entry.Markup, u"<C ID=\"12\" IsCompany=\"1\"><Field Name=\"FullName\" Section=\"\">Zoë &amp; Co</Field>"
                            u"<Field Name=\"Notes\" Section=\"Home\">one&#13;\ntwo\nthree</Field>"
                            u"<Field Name=\"Phone\" Section=\"Home\"/></C>"_qs);
}

// Incoming documents from other programs, read by the receiving side's rules.
TEST(ChangeLogXmlTest, ReadsIncomingDocumentsByTheirRules) {
    // The names of the root, the entries and the fields do not matter: Entry and Anything are read
    // like C and Field. A list is known by its local name, so the prefixed New and Delete count,
    // even though the prefix x is declared nowhere.
    const TChangeLog read = ReadChangeLogText(uR"(<?xml version="1.0"?>
<SomeOtherRoot xmlns:s="urn:sync">
  <LastAnchor>not read</LastAnchor>
  <Changes>
    <Update><Entry ID="5"><Anything Name="Title">Dr.</Anything></Entry></Update>
    <Ignored><C ID="99"/></Ignored>
    <s:New>
      <C ID="a-1" IsCompany="1"/>
      <C ID="a-2" IsCompany="true"/>
      <C ID="a-3" IsCompany="01"/>
      <C><Field>no attributes</Field></C>
    </s:New>
    <x:Delete><D ID="7"/></x:Delete>
  </Changes>
</SomeOtherRoot>)"_qs);
    using K = TChangeLogList::TKind;
    // Ignored leaves no list behind, nor does its entry 99. The others keep the order of the
    // document.
    ASSERT_EQ(read.Lists.size(), 3);
    EXPECT_EQ(read.Lists[0].Kind, K::Update);
    EXPECT_EQ(read.Lists[1].Kind, K::New);
    EXPECT_EQ(read.Lists[2].Kind, K::Delete);
    ASSERT_EQ(read.Lists[0].Entries.size(), 1);
    EXPECT_EQ(read.Lists[0].Entries[0].Fields.size(), 1);
    EXPECT_EQ(read.Lists[0].Entries[0].Fields[0].Name, u"Title"_qs);
    EXPECT_EQ(read.Lists[0].Entries[0].Fields[0].Value, u"Dr."_qs);
    const QList<TChangeLogEntry>& added = read.Lists[1].Entries;
    ASSERT_EQ(added.size(), 4);
    // Only the exact text 1 marks a company: "true", "01" and an absent attribute all give false.
    EXPECT_EQ(QList<bool>({added[0].IsCompany, added[1].IsCompany, added[2].IsCompany, added[3].IsCompany}),
              QList<bool>({true, false, false, false}));
    EXPECT_EQ(added[0].IdText, u"a-1"_qs);
    // An entry without an ID is still read and has an empty IdText. A text such as a-1 is no error
    // here either, since only NumericId asks for a number.
    EXPECT_EQ(added[3].IdText, QString());
    EXPECT_EQ(added[3].Fields[0].Name, QString());
    EXPECT_EQ(added[3].Fields[0].Section, QString());
    EXPECT_EQ(added[3].Fields[0].Value, u"no attributes"_qs);
    EXPECT_EQ(read.Lists[2].Entries[0].NumericId(), 7);
}

// Covers two kinds of refusal: text that is not well-formed, and well-formed text without Changes
// directly below the root. In the second case Changes exists but one level too deep, so it does
// not count.
TEST(ChangeLogXmlTest, ADocumentThatCannotBeReadIsRefusedWhole) {
    struct Case {
        QString text;
        QString message;   // empty: not well-formed
    } cases[] = {
        {u"<VelmoraChangeLog><LastAnchor/></VelmoraChangeLog>"_qs, u"There is no element Changes in the XML."_qs},
        {u"<VelmoraChangeLog><Other><Changes/></Other></VelmoraChangeLog>"_qs,
         u"There is no element Changes in the XML."_qs},
        {u"<VelmoraChangeLog><Changes><New><C ID=\"1\"></New></Changes></VelmoraChangeLog>"_qs, QString()},
        {u"<VelmoraChangeLog><Changes><New/></Changes>"_qs, QString()},
        {u""_qs, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            ReadChangeLogText(c.text);
            ADD_FAILURE() << "read";
        } catch (const EXmlError&) {
            // A parse error is right only for the rows without a message: the unclosed C, the
            // unclosed root and the empty text.
            EXPECT_TRUE(c.message.isEmpty());
        } catch (const EAppError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // An empty Changes is a valid log with no lists, unlike an absent one.
    EXPECT_TRUE(ReadChangeLogText(u"<R><Changes/></R>"_qs).Lists.isEmpty());
}

// The limits are those of qint64: 9223372036854775807 is taken, and one more is refused instead of
// wrapping round. Since 0 marks a refusal in this table, an ID of 0 cannot be a row of it.
TEST(ChangeLogXmlTest, IdsOfUpdateAndDeleteAreWholeNumbers) {
    struct Case {
        QString text;
        qint64 id;   // 0: refused
    } cases[] = {
        {u"12"_qs, 12},
        {u"-3"_qs, -3},
        {u"+4"_qs, 4},
        {u"9223372036854775807"_qs, 9223372036854775807LL},
        {u"9223372036854775808"_qs, 0},
        {u"abc"_qs, 0},
        {u""_qs, 0},
        {u" 12"_qs, 0},
        {u"12 "_qs, 0},
        {u"1e3"_qs, 0},
        {u"0x1F"_qs, 0},
        {u"\u0663"_qs, 0},   // an Arabic-Indic digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TChangeLogEntry entry;
        entry.IdText = c.text;
        if (c.id != 0) {
            EXPECT_EQ(entry.NumericId(), c.id);
            continue;
        }
        try {
            entry.NumericId();
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            // The message quotes the text unchanged, blanks included; an empty ID leaves just the
            // two quotes in front.
            EXPECT_EQ(e.Message(), u"'"_qs + c.text + u"' is not a valid integer value"_qs);
            EXPECT_EQ(e.ClassName(), u"EConvertError"_qs);
        }
    }
}

}  // namespace
