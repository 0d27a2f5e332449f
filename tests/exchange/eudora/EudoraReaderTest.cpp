/*
 * Checks how TEudoraReader::Read pairs alias lines with note lines and splits them into nickname,
 * addresses, tags and notes. AddressesOf and TagsOf flatten a record so that it can be compared
 * with plain lists. Input the reader cannot use does not stop it: the line is listed in Problems
 * with its number, and reading goes on. Values are compared as raw bytes, since no code page is
 * applied at this stage.
 */
#include "eudora/EudoraReader.h"

#include "ReaderTestSupport.h"

namespace {

// Takes the bare address; the item as written, display name included, is in Item.
QByteArrayList AddressesOf(const TEudoraRecord& r) {
    return Mapped(r.Addresses, [](const TEudoraAddress& a) { return a.Address; });
}

QByteArrayList TagsOf(const TEudoraRecord& r) {
    // Joins to "first=John", and an empty value to "a=". The explicit QByteArray fixes the
    // lambda's return type even where Qt's string builder makes + yield an expression object.
    return Mapped(r.Tags, [](const TEudoraTag& t) { return QByteArray(t.Name + '=' + t.Value); });
}

TEST(EudoraReader, TrickyInputs) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray nickname;
        QByteArrayList addresses;
        QByteArrayList tags;
        QByteArray notes;
    };
    // Each case is a single record without problems. Tags are taken from the start of the note
    // text until something is not of the form <name:value>: "<a:1><b>bold</b>" gives a=1 and
    // leaves "<b>bold</b>" as notes. Blanks between tags are dropped, but those before the
    // remaining text are kept, as in "  rest". A note matches its alias regardless of letter case,
    // and the record keeps the alias line's spelling.
    const Case cases[] = {
        {"alias and note, CR LF", "alias john j@x.example\r\nnote john <first:John><last:Smith>Met at the fair\r\n",
         "john", {"j@x.example"}, {"first=John", "last=Smith"}, "Met at the fair"},
        {"LF", "alias john j@x.example\nnote john <first:John>\n", "john", {"j@x.example"}, {"first=John"}, ""},
        {"CR", "alias john j@x.example\rnote john <first:John>x\r", "john", {"j@x.example"}, {"first=John"}, "x"},
        {"CR CR LF", "alias john j@x.example\r\r\nnote john <first:John>x\r\r\n", "john", {"j@x.example"}, {"first=John"}, "x"},
        {"a quoted nickname", "alias \"John Smith\" js@x.example\nnote \"John Smith\" <first:John>\n", "John Smith",
         {"js@x.example"}, {"first=John"}, ""},
        {"two addresses", "alias t a@x.example,b@y.example\n", "t", {"a@x.example", "b@y.example"}, {}, ""},
        {"addresses with blanks", "alias t  a@x.example , b@y.example \n", "t", {"a@x.example", "b@y.example"}, {}, ""},
        {"display names and angle brackets", "alias t \"Doe, Jane\" <jane@z.example>, Bob <b@y.example>\n", "t",
         {"jane@z.example", "b@y.example"}, {}, ""},
        {"no addresses", "alias lonely\n", "lonely", {}, {}, ""},
        {"a note without tags", "alias n n@x.example\nnote n just text\n", "n", {"n@x.example"}, {}, "just text"},
        {"a caret in the note", "alias n n@x.example\nnote n <first:A^B>x ^ y\n", "n", {"n@x.example"}, {"first=A^B"},
         "x ^ y"},
        {"line-break bytes are kept", "alias n n@x.example\nnote n <address:Main St\x03Suite 4>a\x03" "b\n", "n",
         {"n@x.example"}, {"address=Main St\x03Suite 4"}, "a\x03" "b"},
        {"blanks between tags", "alias n n@x.example\nnote n <a:1> <b:2>  rest\n", "n", {"n@x.example"}, {"a=1", "b=2"},
         "  rest"},
        {"something like a tag in the notes", "alias n n@x.example\nnote n <a:1><b>bold</b>\n", "n", {"n@x.example"},
         {"a=1"}, "<b>bold</b>"},
        {"an empty tag value", "alias n n@x.example\nnote n <a:><b:2>\n", "n", {"n@x.example"}, {"a=", "b=2"}, ""},
        {"8-bit bytes stay as they are", "alias fran\xE7ois f@x.example\nnote fran\xE7ois <last:Bront\xEB>\n",
         "fran\xE7ois", {"f@x.example"}, {"last=Bront\xEB"}, ""},
        {"nickname letter case", "alias Ann a@x.example\nnote ann <first:Ann>\n", "Ann", {"a@x.example"}, {"first=Ann"},
         ""},
    };
    for (const Case& c : cases) {
        const TEudoraFile file = TEudoraReader::Read(c.bytes);
        // Fatal, because Records[0] is taken right after it.
        ASSERT_EQ(file.Records.size(), 1) << c.name;
        const TEudoraRecord& r = file.Records[0];
        EXPECT_EQ(r.Nickname, c.nickname) << c.name;
        EXPECT_EQ(AddressesOf(r), c.addresses) << c.name;
        EXPECT_EQ(TagsOf(r), c.tags) << c.name;
        EXPECT_EQ(r.Notes, c.notes) << c.name;
        EXPECT_TRUE(file.Problems.isEmpty()) << c.name << ": " << file.Problems.value(0).Text().toStdString();
    }
    const TEudoraFile tagged = TEudoraReader::Read("alias n x\nnote n <phone:1><phone:2>\n");
    // With a repeated tag the first value wins.
    EXPECT_EQ(tagged.Records[0].TagValue("phone"), "1");
    // Tag names are matched by exact case, unlike nicknames; a name not found gives an empty
    // value.
    EXPECT_EQ(tagged.Records[0].TagValue("Phone"), "");
    EXPECT_EQ(tagged.Records[0].Addresses[0].Item, "x");
    // Item keeps the display name and brackets that Address leaves out.
    EXPECT_EQ(TEudoraReader::Read("alias t Bob <b@y.example>\n").Records[0].Addresses[0].Item, "Bob <b@y.example>");
}

TEST(EudoraReader, NotesBelongOnlyBelowTheirAlias) {
    struct Case {
        const char* name;
        QByteArray bytes;
        // Line numbers count from 1, so 0 marks a record that got no note.
        QList<int> noteLines;      // of every record
        QList<int> problemLines;
    };
    const Case cases[] = {
        {"directly below", "alias a x\nnote a <first:A>\nalias b y\nnote b <first:B>\n", {2, 4}, {}},
        {"an empty line between", "alias a x\n\nnote a <first:A>\n", {0}, {3}},
        {"another nickname", "alias a x\nnote b <first:B>\n", {0}, {2}},
        {"a note before its alias", "note a <first:A>\nalias a x\n", {0}, {1}},
        {"two notes", "alias a x\nnote a <first:A>\nnote a <first:B>\n", {2}, {3}},
        {"an alias without nickname and its note", "alias \"\" x\nnote \"\" <first:A>\nalias b y\n", {0}, {1, 2}},
        {"other lines", "hello\nalias a x\n\n  \naliased a x\n", {0}, {1, 5}},
        {"a bare keyword", "alias\nnote\n", {}, {1, 2}},
        {"empty input", "", {}, {}},
    };
    for (const Case& c : cases) {
        const TEudoraFile file = TEudoraReader::Read(c.bytes);
        // Comparing the whole list also checks the number of records: a bare "alias" must make
        // none.
        EXPECT_EQ(Mapped(file.Records, [](const TEudoraRecord& r) { return r.NoteLine; }), c.noteLines) << c.name;
        EXPECT_EQ(ProblemLines(file.Problems), c.problemLines) << c.name;
    }
}

TEST(EudoraReader, SampleFiles) {
    const QList<QByteArray> samples = ReadSamples(QStringLiteral("eudora"), QStringLiteral(".txt"));
    // Fatal on a mismatch, as the samples are used by index from here on.
    ASSERT_EQ(samples.size(), 3);   // in name order: book-lf, book-mac-cr, nndbase

    const TEudoraFile book = TEudoraReader::Read(samples[0]);
    EXPECT_EQ(Mapped(book.Records, [](const TEudoraRecord& r) { return r.Nickname; }),
              QByteArrayList({"ann", "bob", "carl"}));
    EXPECT_TRUE(book.Records[0].Tags.isEmpty());
    EXPECT_EQ(TagsOf(book.Records[2]), QByteArrayList({"first=Carl", "last=Lee", "phone2=555 0002"}));
    EXPECT_EQ(book.Records[2].Line, 8);
    // Problems come in file order, and a misplaced note is reported with its own nickname, not
    // that of the alias above it.
    EXPECT_EQ(Mapped(book.Problems, [](const TReadProblem& p) { return p.Text(); }), QStringList({
        QStringLiteral("line 3: the note line for \"ann\" is not directly below the alias line of that nickname and was left out"),
        QStringLiteral("line 5: the note line for \"rob\" is not directly below the alias line of that nickname and was left out"),
        QStringLiteral("line 6: the line is neither an alias nor a note line and was left out"),
        QStringLiteral("line 7: the alias line has no nickname and was left out"),
    }));

    const TEudoraFile mac = TEudoraReader::Read(samples[1]);
    ASSERT_EQ(mac.Records.size(), 1);
    EXPECT_EQ(mac.Records[0].Notes, "Classic");

    const TEudoraFile main = TEudoraReader::Read(samples[2]);
    ASSERT_EQ(main.Records.size(), 5);
    EXPECT_TRUE(main.Problems.isEmpty());
    EXPECT_EQ(main.Records[0].TagValue("phone"), "555 1234");
    EXPECT_EQ(main.Records[1].Nickname, "John Smith");
    EXPECT_EQ(AddressesOf(main.Records[1]), QByteArrayList({"jsmith@example.com", "john.smith@work.example"}));
    // Byte 03 between the two addresses is kept for the importer to split. The literal is broken
    // there because \x03b would be read as a single escape.
    EXPECT_EQ(main.Records[1].TagValue("otheremail"), "a@x.example\x03" "b@y.example");
    EXPECT_EQ(AddressesOf(main.Records[2]), QByteArrayList({"a@x.example", "b@y.example", "jane@z.example"}));
    // A byte of the file's code page, passed on undecoded.
    EXPECT_EQ(main.Records[3].TagValue("title"), "G\xE9rant");
    // Without a tag at the start, the whole text after the nickname is the note.
    EXPECT_EQ(main.Records[4].Notes, "Just a note without tags ^ with a caret");
}

TEST(EudoraReader, MutatedSamplesNeverCrashOrHang) {
    FuzzReader(ReadSamples(QStringLiteral("eudora"), QStringLiteral(".txt")), 4000, 20240604u,
               [](const QByteArray& bytes) {
                   // Looking up a tag in each record also walks the tags read from damaged input.
                   // The loop's reference to Records keeps the returned temporary alive until the
                   // loop ends.
                   for (const TEudoraRecord& r : TEudoraReader::Read(bytes).Records) r.TagValue("first");
               });
}

} // namespace
