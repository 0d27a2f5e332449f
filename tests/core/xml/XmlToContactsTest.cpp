#include "TestFiles.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "base/Clock.h"
#include "base/IntfCoreForms.h"
#include "base/MessageText.h"
#include "base/Trim.h"
#include "db/DatabaseErrors.h"
#include "settings/GlobalVar.h"
#include "xml/XmlToContacts.h"

#include <QDir>
#include <QProcess>
#include <QQueue>
#include <QScopeGuard>
#include <QSet>
#include <QWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Answers the same-name question from a queue (Cancel when exhausted) and
// records which quick views were opened.
class TFakeFormFactory : public ICoreFormFactory {
public:
    // The reader gets a bare pointer to a widget that the factory keeps, and sets the window title
    // on it. The test on equal names reads that title back, so the widgets must outlive the
    // import.
    QObject* ShowFloatingQuickView(int Left, int, qint64 Id) override {
        ExistingIds << Id;
        ExistingLeft = Left;
        return &existing;
    }
    QObject* ShowFloatingQuickViewOfNode(const TXmlNode& Node, int Left, int) override {
        IncomingNames << Node.Attribute("Name");
        IncomingLeft = Left;
        return &incoming;
    }
    int ShowImportOptions() override { return Answers.isEmpty() ? mrCancel : Answers.dequeue(); }

    QQueue<int> Answers;
    QList<qint64> ExistingIds;
    QStringList IncomingNames;
    int ExistingLeft = -1, IncomingLeft = -1;
    QWidget existing, incoming;
};

// The version written here is 1.5, which is read as the present format; the test of a legacy file
// writes its own header with 1.4. The settings stand before the contacts, and another root name
// makes a file that must be refused.
QString Wrap(const QString& contacts, const QString& settings = {}, const QString& root = "Velmora") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root +
           "><Version_Info MajorVersion=\"1\" MinorVersion=\"5\"/><Locale Lang=\"en\" CreateDate=\"20260305T130309Z\"/>" +
           settings + "<Contacts>" + contacts + "</Contacts></" + root + ">";
}

QString Scalar(TGDm& dm, const QString& sql, const SqlParams& params = {}) {
    if (dm.OpenRead(sql, params) == 0) return "<none>";
    return dm.QryRead->Fields(0).AsString();
}

// Several tests call TearDown and SetUp themselves between the cases of a table to start again
// from a new fixture book. The members declared here are not rebuilt by that: the temporary
// folder, the factory's lists and the prompter's queues keep what an earlier case left, and a test
// that depends on them has to clear them.
class XmlReaderTest : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        settings.FilesFolder = files.path();
        settings.WorkingDir = files.path() + "/";
        StationSettings = &settings;
    }
    void TearDown() override {
        StationSettings = nullptr;
        // An empty function takes away a clock that a test fixed, so that later tests do not run
        // at that time.
        SetClock({});
        FixtureBookTest::TearDown();
    }
    // The returned reference is good until the next call of this method or of ReaderOfFile, either
    // of which replaces the reader. A new reader per call also means that no summary, id list or
    // note of an earlier import is carried over.
    TXmlToContacts& Reader(const QString& xml) {
        reader = std::make_unique<TXmlToContacts>();
        reader->SetContactSink(&gdm->ContactSink());
        reader->SetFormFactory(&factory);
        reader->SetScreenWidth(1000);
        reader->SetXmlDocument(std::make_shared<TXmlDocument>(TXmlDocument::Parse(xml)));
        return *reader;
    }
    // The reader on xml written to a file and loaded from it, as a file of
    // either edition's writer comes in (Tools > Import..., a migration).
    TXmlToContacts& ReaderOfFile(const QString& xml) {
        // The counter gives every file a new name within a test. The file lands in the folder that
        // also serves for linked files, so a test that counts the files there has to take the
        // document from Reader instead.
        const QString path = files.filePath(QStringLiteral("contacts-%1.xml").arg(++fileCount));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml.toUtf8());
        file.close();
        reader = std::make_unique<TXmlToContacts>();
        reader->SetContactSink(&gdm->ContactSink());
        reader->SetFormFactory(&factory);
        reader->SetScreenWidth(1000);
        reader->LoadFromFile(path);
        lastFile = path;
        return *reader;
    }
    qint64 IdOf(const QString& name) {
        gdm->OpenRead("select Id from People where FullName=?", {name});
        // The result is -1 both when nobody has the name and when several do. A positive id
        // therefore also says that the name is there just once, and a person and a company of one
        // name cannot be looked up this way.
        return gdm->QryRead->RecordCount() == 1 ? gdm->QryRead->FieldByName("Id").AsLargeInt() : -1;
    }
    int Count(const QString& sql, const SqlParams& params = {}) { return gdm->OpenRead(sql, params); }

    QTemporaryDir files;
    TStationSettings settings;
    TScriptedPrompter prompter;
    TFakeFormFactory factory;
    std::unique_ptr<TXmlToContacts> reader;
    int fileCount = 0;
    QString lastFile;
};

// ---- Sample files against the results beside them

namespace {

// The expected results hold one item per line, so a line break inside a note or value is written
// as a backslash and an n.
QString OneLine(QString text) { return text.replace(u'\n', QStringLiteral("\\n")); }

// What an import left of the contacts a file names, in file order, and the
// categories it added.
QString ImportDump(TGDm& dm, TXmlToContacts& reader, const TXmlDocument& file, int added,
                   const QStringList& messages, const QSet<qint64>& categoriesBefore) {
    // The text is what the expected files hold, so it speaks of contacts and categories by name
    // and path and never by id. Contacts come in the order of the file; the new categories follow
    // in the order in which they were made.
    QString out = QStringLiteral("added %1\nsummary: %2\nerrors: %3\n").arg(added).arg(reader.Summary(), reader.ErrorText);
    for (const QString& message : messages) out += QStringLiteral("message: ") + message + u'\n';
    const auto names = [&](const QStringList& ids) {
        QStringList list;
        for (const QString& id : ids) list << dm.Lookups().GetContactName(id.toLongLong());
        return list.join(QStringLiteral(", "));
    };
    out += QStringLiteral("imported people: ") + names(reader.ImportedPeopleIds()) + u'\n';
    out += QStringLiteral("imported companies: ") + names(reader.ImportedCompanyIds()) + u'\n';
    for (const TXmlNode element : file.DocumentElement().FirstChild("Contacts").Children()) {
        // As the book stores names.
        const QString name = OneLineName(element.Attribute("Name"));
        // The name has to go through the same cleaning as on storing, or a contact whose name held
        // a line break would be reported as absent.
        auto row = dm.OpenQuery("select * from People where FullName = ?", {name});
        if (row->IsEmpty()) {
            out += QStringLiteral("contact %1: absent\n").arg(name);
            continue;
        }
        const qint64 id = row->FieldByName("Id").AsLargeInt();
        const auto field = [&](const char* column) { return row->FieldByName(column).AsString(); };
        // The column holds the id of the company whose address is used, and 0 stands for none,
        // which is written as a dash.
        const qint64 org = row->FieldByName("MailingIsOrg").AsLargeInt();
        // All nine values go in through one arg call. In a chain of calls, a "%2" inside a name
        // would be taken for a place to fill.
        out += QStringLiteral("contact %1: %2 | surname %3 | given %4 | mid %5 | title %6 | initial %7 | mailing %8 | "
                              "mailing company %9\n")
                   .arg(name, row->FieldByName("IsCompany").AsInteger() ? "company" : "person", field("Surname"),
                        field("GivenName"), field("MidName"), field("Title"), field("Initial"),
                        row->FieldByName("Mailing").IsNull() ? "<null>" : field("Mailing"),
                        org ? dm.Lookups().GetContactName(org) : QStringLiteral("-"));
        out += QStringLiteral("  notes: ") + OneLine(field("Notes")) + u'\n';
        for (const TSectionRecord& section : dm.Lookups().LoadContactSections(TContactId(id))) {
            out += QStringLiteral("  section %1 %2 | notes %3\n").arg(section.OrderNo).arg(section.Name, OneLine(section.Notes));
            auto fields = dm.OpenQuery("select FieldName, FieldValue, OrderNo from SectionFields where SectionId = ? "
                                       "order by OrderNo",
                                       {section.Id});
            for (; !fields->Eof(); fields->Next())
                out += QStringLiteral("    field %1 %2 = %3\n")
                           .arg(fields->FieldByName("OrderNo").AsInteger())
                           .arg(fields->FieldByName("FieldName").AsString(),
                                OneLine(fields->FieldByName("FieldValue").AsString()));
        }
        // The ids can serve as the order here because every sample starts from a new fixture book,
        // where the same file makes its categories in the same order.
        auto categories = dm.OpenQuery("select CategoryId from PeopleCategory where ContactId = ? order by CategoryId", {id});
        for (; !categories->Eof(); categories->Next())
            out += QStringLiteral("  category ") + dm.Categories().GetCategoryPath(categories->Fields(0).AsLargeInt()) + u'\n';
        auto links = dm.OpenQuery("select Other, Relationship from ContactsRelationships where ContactId = ? "
                                  "order by Relationship",
                                  {id});
        for (; !links->Eof(); links->Next())
            out += QStringLiteral("  link %1 -> %2\n")
                       .arg(links->FieldByName("Relationship").AsString(),
                            dm.Lookups().GetContactName(links->FieldByName("Other").AsLargeInt()));
    }
    // Categories of the fixture book are left out by comparing with the ids taken before the
    // import, so only those that the file brought are listed.
    auto categories = dm.OpenQuery("select Id from Categories order by Id");
    for (; !categories->Eof(); categories->Next())
        if (const qint64 id = categories->Fields(0).AsLargeInt(); !categoriesBefore.contains(id))
            out += QStringLiteral("new category ") + dm.Categories().GetCategoryPath(id) + u'\n';
    return out;
}

} // namespace

// Each sample contacts file (tests/data/contacts-xml/name.xml) read into the
// fixture book gives the result beside it (name.xml.expected). Set
// VELMORA_UPDATE_EXPECTED=1 to write the results after a deliberate change,
// and read every line of the difference before committing it.
TEST_F(XmlReaderTest, SampleFilesGiveTheirExpectedResults) {
    struct Case {
        const char* file;
        QList<int> answers;   // to the same-name question, in turn
    };
    const Case cases[] = {
        {"persons-companies-sections.xml", {}},
        {"links-and-mailing.xml", {}},
        {"failing-contact.xml", {mrYes}},
        {"repeats-and-names.xml", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each sample needs the book as the fixture makes it; the contacts of an earlier sample
        // could otherwise raise questions about equal names or leave categories behind.
        TearDown();
        SetUp();
        const QString path = TestDataPath(QStringLiteral("contacts-xml/") + QString::fromLatin1(c.file));
        const auto document = std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(path));
        // The ids must be collected before the import, since the dump tells new categories from
        // old ones by this set alone.
        QSet<qint64> categoriesBefore;
        for (auto q = gdm->OpenQuery("select Id from Categories"); !q->Eof(); q->Next())
            categoriesBefore.insert(q->Fields(0).AsLargeInt());
        reader = std::make_unique<TXmlToContacts>();
        reader->SetContactSink(&gdm->ContactSink());
        reader->SetFormFactory(&factory);
        reader->SetXmlDocument(document);
        factory.Answers.clear();
        for (const int answer : c.answers) factory.Answers.enqueue(answer);
        prompter.Messages.clear();
        const int added = reader->ImportContacts();
        // The file is parsed again for the dump, which then lists the contacts as the file gives
        // them, whatever the import did with the tree it was handed.
        const QString actual = ImportDump(*gdm, *reader, TXmlDocument::ParseFile(path), added, prompter.Messages,
                                          categoriesBefore);
        const QString expectedPath = path + QStringLiteral(".expected");
        ExpectGolden(actual, expectedPath);
        // An answer left over means that a question about an equal name was expected and not
        // asked.
        EXPECT_TRUE(factory.Answers.isEmpty());
    }
}

TEST_F(XmlReaderTest, PhotoFilesStayInsideTheFilesFolderAndNeverReplaceOne) {
    // With the clock at 2026-03-05 14:03:09 the time part of each file name is 20260305140309, so
    // the names can be written out in full below.
    SetClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 3, 9)); });
    const QString png = QByteArray("PNGDATA").toBase64();
    // Two plain fields stand before the pictures, so these are the third and fourth of the
    // section. The digit after the time is that place counted from 0, which gives "Ann" +
    // "20260305140309" + "2" + ".jpeg" and the same with 3. The second type holds a path, of which
    // only "png" may reach the name.
    auto contact = [&](const QString& name) {
        return "<Contact Name=\"" + name + "\" IsCompany=\"0\"><Sections><Section Name=\"Photo\"><Fields>"
               "<Field Name=\"a\" Value=\"x\"/><Field Name=\"b\" Value=\"\"/>"
               "<Field Name=\"Image\" Value=\"orig.png\" Encoding=\"BASE64\" FileType=\"jpeg\">" + png + "</Field>"
               "<Field Name=\"Image\" Value=\"\" Encoding=\"BASE64\" FileType=\"image=png/../x\">" + png + "</Field>"
               "</Fields></Section></Sections></Contact>";
    };
    Reader(Wrap(contact("Ann") + contact("../../etc/pass:wd") + contact("..") + contact("Ann/x") +
                contact("Ann:x")));
    EXPECT_EQ(reader->ImportContacts(), 5);

    struct Case { const char* contact; const char* image2; const char* image3; };
    // Dots and separators of a contact's name turn into underscores one by one, so the six
    // characters of "../../" give six. "Ann/x" and "Ann:x" both become Ann_x at the same time and
    // place; the later contact gets "-1" before the extension instead of writing over the earlier
    // file.
    const Case cases[] = {
        {"Ann", "Ann202603051403092.jpeg", "Ann202603051403093.png"},
        {"../../etc/pass:wd", "______etc_pass_wd202603051403092.jpeg", "______etc_pass_wd202603051403093.png"},
        {"..", "__202603051403092.jpeg", "__202603051403093.png"},
        {"Ann/x", "Ann_x202603051403092.jpeg", "Ann_x202603051403093.png"},
        {"Ann:x", "Ann_x202603051403092-1.jpeg", "Ann_x202603051403093-1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contact);
        gdm->OpenRead("select FieldValue from SectionFields where ContactId=? and FieldName='Image' order by OrderNo",
                      {IdOf(c.contact)});
        ASSERT_EQ(gdm->QryRead->RecordCount(), 2);
        EXPECT_EQ(gdm->QryRead->Fields(0).AsString(), c.image2);
        gdm->QryRead->Next();
        EXPECT_EQ(gdm->QryRead->Fields(0).AsString(), c.image3);
        QFile file(files.filePath(c.image2));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "PNGDATA");
    }
    // Five contacts with two pictures each give ten files. That there is no folder shows that no
    // part of a name was taken for a path.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files).size(), 10);
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

TEST_F(XmlReaderTest, LongNamesInAnyScriptGivePhotoNamesWithinTheFileSystemLimit) {
    SetClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 3, 9)); });
    const QString png = QByteArray("PNGDATA").toBase64();
    // The time, the digit and ".jpeg" add 20 bytes, so the 237 bytes of this name would make 257,
    // over the 255 that common Linux file systems allow for one name.
    const QString cjk = QString(79, u'漢');                                  // 237 bytes in UTF-8
    const QString clefs = QString::fromUcs4(U"\U0001D11E").repeated(60);   // 4 bytes each, not letters
    const QString hangul = "a" + QString(40, u'한');
    auto contact = [&](const QString& name) {
        return "<Contact Name=\"" + name + "\" IsCompany=\"0\"><Sections><Section Name=\"Photo\"><Fields>"
               "<Field Name=\"Image\" Value=\"\" Encoding=\"BASE64\" FileType=\"jpeg\">" + png +
               "</Field></Fields></Section></Sections></Contact>";
    };
    // The plain contacts at both ends show that a long name neither stops the import nor harms its
    // neighbours.
    Reader(Wrap("<Contact Name=\"Before\" IsCompany=\"0\"/>" + contact(cjk) + contact(clefs) + contact(hangul) +
                "<Contact Name=\"After\" IsCompany=\"0\"/>"));
    EXPECT_EQ(reader->ImportContacts(), 5);
    EXPECT_EQ(reader->ErrorText, "");
    struct Case {
        QString name, stem;
    };
    // The stem is held to 100 bytes and cut between characters. "a" and 33 Hangul characters of 3
    // bytes each make exactly 100. The 60 clefs become underscores before the cut, so all of them
    // fit, though as they came they would take 240 bytes.
    const Case cases[] = {
        {cjk, QString(33, u'漢')},         // 99 bytes: a 34th would pass 100
        {clefs, QString(60, u'_')},
        {hangul, "a" + QString(33, u'한')},
    };
    for (const Case& c : cases) {
        gdm->OpenRead("select FieldValue from SectionFields where ContactId=?", {IdOf(c.name)});
        ASSERT_EQ(gdm->QryRead->RecordCount(), 1);
        const QString value = gdm->QryRead->Fields(0).AsString();
        EXPECT_EQ(value, c.stem + "202603051403090.jpeg") << value.toStdString();
        EXPECT_LE(QFile::encodeName(value).size(), 255);
        EXPECT_TRUE(QFile::exists(files.filePath(value)));
    }
}

// A folder for linked files that cannot be written fails the contacts with
// photos, and only those: the summary counts what was added, says why the
// others were not, and claims nothing of theirs as kept. The states stop root
// too: a plain file where the folder should be, an immutable folder.
TEST_F(XmlReaderTest, AFilesFolderThatCannotBeWrittenFailsOnlyTheContactsWithPhotos) {
    // The section holds an ordinary value beside the picture. If the picture fails, that value
    // must not stay in the book either, which the search for "x" below checks.
    const QString photo = "<Sections><Section Name=\"Photo\"><Fields><Field Name=\"a\" Value=\"x\"/>"
                          "<Field Name=\"Image\" Value=\"\" Encoding=\"BASE64\" FileType=\"png\">UE5H</Field>"
                          "</Fields></Section></Sections>";
    const auto withPhoto = [&](const QString& name) {
        return "<Contact Name=\"" + name + "\" IsCompany=\"0\">" + photo +
               "<Categories><Category Name=\"Photo people/\"/></Categories></Contact>";
    };
    // This is a note as an importer would hand it over with its document. It counts values of all
    // contacts, including those that are then not added, and the summary has to take that into
    // account.
    const QString kept = QStringLiteral("44 value(s) without a place of their own were kept in section \"More\".");
    const QString immutable = files.filePath("immutable");
    ASSERT_TRUE(QDir().mkpath(immutable));
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), immutable});
    // All three conditions are needed: the program may not exist, may crash, or may be refused the
    // right to set the flag. Only when the flag is really set does the case below make sense.
    const bool frozen = chattr.waitForFinished() && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
    // The flag has to come off on each way out of the test, also after a failed ASSERT, because
    // the temporary folder around it cannot be removed while it holds an immutable one.
    const auto thaw = qScopeGuard([&] {
        if (frozen) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), immutable});
    });
    {
        // The inner block closes the file again at its end and leaves an empty plain file under
        // the name that the settings will give as the folder.
        QFile blocker(files.filePath("blocked"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* what;
        QString folder, reason;
        QString contacts;
        int added;
        QStringList failed;
    };
    const Case cases[] = {
        {"a plain file where the folder should be", files.filePath("blocked"),
         "something that is no folder has its name",
         "<Contact Name=\"Before\" IsCompany=\"0\"/>" + withPhoto("With photo") +
             "<Contact Name=\"After\" IsCompany=\"0\"/>" + withPhoto("Also photo"),
         2, {"With photo", "Also photo"}},
        {"an immutable folder", immutable, "", withPhoto("Frozen photo") + "<Contact Name=\"Plain\" IsCompany=\"0\"/>",
         1, {"Frozen photo"}},
        // Nothing added: the importer's notes are of contacts that are not there.
        {"only contacts with photos", files.filePath("blocked"), "something that is no folder has its name",
         withPhoto("Lone photo"), 0, {"Lone photo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder == immutable && !frozen) {
            // chattr needs CAP_LINUX_IMMUTABLE and a file system that has the flag.
            std::printf("skipped: the immutable folder could not be made here (%s)\n",
                        chattr.readAllStandardError().trimmed().constData());
            continue;
        }
        // The cases share one book and change only the folder, so the contacts that a case added
        // are deleted at the end of the round.
        settings.FilesFolder = c.folder;
        Reader(Wrap(c.contacts));
        reader->SetImporterSummary({}, {kept});
        EXPECT_EQ(reader->ImportContacts(), c.added);
        EXPECT_EQ(reader->FailedContacts(), c.failed);
        for (const QString& name : c.failed) EXPECT_EQ(IdOf(name), -1) << name.toStdString();
        EXPECT_EQ(Count("select * from SectionFields where FieldValue='x'"), 0);
        // The failed contacts name a category that the book does not have. It must not be there
        // afterwards, so a contact that fails takes the category made for it along.
        EXPECT_EQ(Count("select * from Categories where Name='Photo people'"), 0);
        const QString summary = reader->Summary();
        EXPECT_TRUE(summary.startsWith(QStringLiteral("%1 record(s) added;").arg(c.added))) << summary.toStdString();
        // The expected text stops after the reason and leaves the bracket open, because for the
        // immutable folder the reason is not given here and whatever the system says may follow.
        const QString said = QStringLiteral("The folder for linked files cannot be written (%1: %2")
                                 .arg(QuotedValue(c.folder), c.reason);
        EXPECT_TRUE(summary.contains(said)) << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("so %1 contact(s) with photos were not added: %2.")
                                         .arg(c.failed.size())
                                         .arg(c.failed.join(QStringLiteral("; ")))))
            << summary.toStdString();
        // These words open the general list of failed contacts. A failure of the folder has a
        // sentence of its own and must not be reported a second time.
        EXPECT_FALSE(summary.contains("something wrong")) << summary.toStdString();
        // If some contacts came in, the importer's note is still shown, but behind a sentence
        // saying how many of the contacts it counts are missing. If none did, it would speak of
        // nothing in the book and is left out.
        if (c.added > 0)
            EXPECT_TRUE(summary.endsWith(QStringLiteral("What follows counts the %1 contact(s) that were not added as "
                                                        "well, though nothing of them was kept: ")
                                             .arg(c.failed.size()) +
                                         kept))
                << summary.toStdString();
        else
            EXPECT_FALSE(summary.contains("were kept")) << summary.toStdString();
        EXPECT_TRUE(QDir(immutable).isEmpty());
        gdm->ExecSql("delete from People where FullName in ('Before', 'After', 'Plain')");
    }
}

TEST_F(XmlReaderTest, AHugeValueIsShownOnlyInPart) {
    // Both long names are over the 250 characters of the column, so those contacts fail and only
    // "Fine" is added. In the summary each is cut to 200 characters and an ellipsis.
    const QString huge(9'000'000, u'n');
    Reader(Wrap("<Contact Name=\"" + huge + "\" IsCompany=\"0\"/><Contact Name=\"" + QString(300, u'm') +
                "\" IsCompany=\"0\"/><Contact Name=\"Fine\" IsCompany=\"0\"/>"));
    EXPECT_EQ(reader->ImportContacts(), 1);
    const QString quoted = QString(200, u'n') + QChar(0x2026);
    EXPECT_EQ(reader->Summary(), "1 record(s) added;something wrong when importing these contacts: " + quoted + "; " +
                                     QString(200, u'm') + QChar(0x2026) + "; ");
    EXPECT_EQ(prompter.Messages, QStringList{reader->Summary()});

    // A value that is no number ends the import with an exception, so the cut has to be made in
    // the exception's message too.
    Reader(Wrap("<Contact Name=\"Odd\" IsCompany=\"" + huge + "\"/>"));
    try {
        reader->ImportContacts();
        ADD_FAILURE() << "no error";
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(), "'" + quoted + "' is not a valid integer value");
    }
}

// An imported folder for linked files is where later imports write photos.
TEST_F(XmlReaderTest, AnImportedFilesFolderIsTakenInsideTheWorkingDirectoryOrWhenConfirmed) {
    // The folders are made once and used by all cases, with a link inside the working directory
    // that leads out of it. The link shows that it is the real target that counts, not how the
    // path is written.
    QTemporaryDir root;
    const QString work = root.filePath("work"), outside = root.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(work + "/Inner") && QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, work + "/Link"));
    const QString own = work + "/Files";
    struct Case {
        const char* what;
        QString folder;
        QList<int> answers;
        bool asked, taken;
    };
    const Case cases[] = {
        {"the working directory's own Files folder", own, {}, false, true},
        {"a folder inside the working directory", work + "/Inner", {}, false, true},
        {"the same, written roundabout", work + "/Inner/../Inner/", {}, false, true},
        {"a link inside that leads outside, refused", work + "/Link", {mrNo}, true, false},
        {"a folder outside, refused", outside, {mrNo}, true, false},
        {"a folder outside, confirmed", outside, {mrYes}, true, true},
        {"the working directory itself, refused", work, {mrNo}, true, false},
        {"a relative folder", "Inner", {}, false, false},
        {"a folder that is not there", root.filePath("missing"), {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        prompter.Messages.clear();
        prompter.Buttons.clear();
        // SetUp has just pointed the settings at the fixture's own folder, so these lines must
        // come after it. With an empty FilesFolder, GetFilesFolder gives the place that photos go
        // to when the folder of the file is not taken, and it is read here before the import can
        // change it.
        settings.WorkingDir = work + "/";
        settings.FilesFolder = "";
        const QString before = settings.GetFilesFolder();
        Reader(Wrap("<Contact Name=\"Pic\" IsCompany=\"0\"><Sections><Section Name=\"P\"><Fields>"
                    "<Field Name=\"Image\" Value=\"\" Encoding=\"BASE64\" FileType=\"png\">UE5H</Field>"
                    "</Fields></Section></Sections></Contact>",
                    "<Settings><Preference><WindowsOptions><FilesFolder>" + c.folder +
                        "</FilesFolder></WindowsOptions></Preference></Settings>"));
        for (int a : c.answers) prompter.Buttons.enqueue(a);
        EXPECT_TRUE(reader->ImportSettings());
        // A relative folder and a missing one are passed over without a question, and so are
        // folders inside the working directory, which are simply taken. Only an existing folder
        // that leads outside, or the working directory itself, is asked about.
        EXPECT_EQ(prompter.Messages.size(), c.asked ? 1 : 0) << prompter.Messages.join("|").toStdString();
        if (c.asked) { EXPECT_TRUE(prompter.Messages.value(0).contains("\n\n" + QDir::cleanPath(c.folder) + "\n\n")); }
        // The folder is stored as the file writes it, so "Inner/../Inner/" stays in that form; the
        // question, by contrast, shows the tidied path.
        EXPECT_EQ(settings.FilesFolder, c.taken ? c.folder : QString());
        prompter.Messages.clear();
        EXPECT_EQ(reader->ImportContacts(), 1);
        const QString note = "The folder for linked files in the file's settings (" + c.folder + ") was not taken.";
        EXPECT_EQ(reader->Summary(), c.taken ? "1 record(s) added;" : "1 record(s) added; " + note);
        const QString folder = c.taken ? c.folder : before;
        // Importing the contact writes one photo, and where it lands shows which folder is really
        // in use, beyond what the setting says.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << folder.toStdString();
        if (!c.taken || c.folder != outside) { EXPECT_TRUE(QDir(outside).isEmpty()); }
        // The photos are removed after each case because the folders are kept. The next case again
        // expects exactly one file, or none in the outside folder.
        for (const QString& f : QDir(outside).entryList(QDir::Files)) QFile::remove(outside + "/" + f);
        QDir(own).removeRecursively();
        for (const QString& f : QDir(work + "/Inner").entryList(QDir::Files)) QFile::remove(work + "/Inner/" + f);
    }
}

// John Smith (1) exists; the file brings him again, then a new contact.
TEST_F(XmlReaderTest, SameNameAnswersUpdateRenameSkipOrStop) {
    const QString xml = Wrap(R"(
<Contact Name="John Smith" IsCompany="0" Surname="Smith" GivenName="John">
  <Notes>new notes</Notes>
  <Sections><Section Name="Home"><Fields><Field Name="Phone" Value="999"/></Fields></Section>
            <Section Name="A\B"><Fields><Field Name="Mail" Value="j@x.org"/></Fields></Section></Sections>
  <Companies><Company Name="Beta Corp" Relat="owner" ID="6"/></Companies>
</Contact>
<Contact Name="New One" IsCompany="0"/>)");
    struct Case {
        const char* what;
        QList<int> answers;
        QVariantList inputs;
        int added;
        QStringList peopleNames;
        const char* summary;
        bool newOneImported;
    };
    // An updated contact is among the imported ids but not counted as added, so "update" has two
    // names and one addition. In "rename clashes again" the first new name, Ann Lee, is taken as
    // well, so the question comes a second time and needs a second answer. An invalid QVariant
    // stands for a cancelled input. Stopping also drops the contact after it, which skipping does
    // not.
    const Case cases[] = {
        {"update", {mrYes}, {}, 1, {"John Smith", "New One"}, "1 record(s) added;1 record(s) updated; ", true},
        {"rename and add", {mrOk}, {QString("John Smith Jr")}, 2, {"John Smith Jr", "New One"}, "2 record(s) added;", true},
        {"rename clashes again", {mrOk, mrOk}, {QString("Ann Lee"), QString("Johnny")}, 2, {"Johnny", "New One"},
         "2 record(s) added;", true},
        {"rename to blank skips", {mrOk}, {QString("  ")}, 1, {"New One"}, "1 record(s) added;1 record(s) skipped;", true},
        {"rename cancelled skips", {mrOk}, {QVariant()}, 1, {"New One"}, "1 record(s) added;1 record(s) skipped;", true},
        {"skip", {mrNo}, {}, 1, {"New One"}, "1 record(s) added;1 record(s) skipped;", true},
        {"stop", {mrCancel}, {}, 0, {}, "", false},
        {"closed", {mrNone}, {}, 0, {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Reader(xml);
        for (int a : c.answers) factory.Answers.enqueue(a);
        for (const QVariant& v : c.inputs) prompter.Inputs.enqueue(v);
        EXPECT_EQ(reader->ImportContacts(), c.added);
        QStringList ids;
        // The ids are compared in the order of the file, so the list of names in the case must
        // follow that order.
        for (const QString& name : c.peopleNames) ids << QString::number(IdOf(name));
        EXPECT_EQ(reader->ImportedPeopleIds(), ids);
        EXPECT_EQ(reader->Summary(), c.summary);
        EXPECT_EQ(IdOf("New One") > 0, c.newOneImported);
        EXPECT_EQ(factory.ExistingIds.value(0), John);
        EXPECT_EQ(factory.IncomingNames.value(0), "John Smith");
        // The fixture gives a screen width of 1000, and the view of the incoming contact opens at
        // its middle.
        EXPECT_EQ(factory.IncomingLeft, 500);
        EXPECT_EQ(factory.existing.property("windowTitle").toString(), "Existing");

        const bool updated = c.answers.first() == mrYes;
        gdm->OpenRead("select Title, Notes from People where Id=?", {qint64(John)});
        // No Title attribute: the stored title stays.
        EXPECT_EQ(gdm->QryRead->FieldByName("Title").AsString(), "Dr.");
        EXPECT_EQ(gdm->QryRead->FieldByName("Notes").AsString() == "new notes", updated);
        EXPECT_EQ(Count("select * from SectionFields where ContactId=? and FieldValue='999'", {qint64(John)}),
                  updated ? 1 : 0);
        // A section name holding a backslash is kept whole.
        EXPECT_EQ(Count("select * from Sections s join SectionFields f on f.SectionId=s.Id "
                        "where s.ContactId=? and s.Name='A\\B' and f.FieldName='Mail'", {qint64(John)}),
                  updated ? 1 : 0);
        // Links of an updated or skipped element are not applied.
        EXPECT_EQ(Count("select * from ContactsRelationships where ContactId=? and Other=?", {qint64(John), qint64(Beta)}),
                  0);
        // Two additions are only possible if the contact was added under another name beside "New
        // One".
        const bool renamed = c.added == 2;
        EXPECT_EQ(Count("select * from People where FullName in ('John Smith Jr', 'Johnny')"), renamed ? 1 : 0);
        if (renamed) {
            const qint64 id = IdOf(c.inputs.last().toString());
            // The renamed contact is a new one, so the links of its element do apply, to it and
            // not to the contact that had the name before.
            EXPECT_EQ(Count("select * from ContactsRelationships where ContactId=? and Other=?", {id, qint64(Beta)}), 1);
        }
    }
}

// A name of blanks, control or format characters only names nobody (an old
// book can hold such a contact): the contact is added under a name made
// from what it holds, its e-mail address or phone number, else "No name"
// and its place; a name made so that is taken already takes the next free
// one without a question, and the summary names each. The names with
// control characters come in as importers build documents.
TEST_F(XmlReaderTest, NamelessContactsArriveUnderNamesMadeFromWhatTheyHold) {
    const QString xml = Wrap(R"(<Contact IsCompany="0"/><Contact Name="Ann Nameful" IsCompany="0"/>)"
                             R"(<Contact Name="   " IsCompany="0"><Notes>kept</Notes><Sections><Section Name="Home">)"
                             R"(<Fields><Field Name="Mail" Value="ann@example.org"/></Fields></Section></Sections></Contact>)"
                             R"(<Contact Name="" IsCompany="1"><Sections><Section Name="Office"><Fields>)"
                             R"(<Field Name="Tel" Value="+49 30 1234"/></Fields></Section></Sections></Contact>)"
                             R"(<Contact Name="x" IsCompany="0"><Sections><Section Name="Home"><Fields>)"
                             R"(<Field Name="Tel" Value="x"/></Fields></Section></Sections></Contact>)"
                             R"(<Contact Name="x" IsCompany="0"><Sections><Section Name="Home"><Fields>)"
                             R"(<Field Name="Mail" Value="ann@example.org"/></Fields></Section></Sections></Contact>)"
                             R"(<Contact Name="Bob Nameful" IsCompany="0"/>)");
    auto document = std::make_shared<TXmlDocument>(TXmlDocument::Parse(xml));
    QVector<TXmlNode> contacts = document->DocumentElement().FirstChild("Contacts").Children();
    contacts[4].SetAttribute("Name", QString::fromUtf8("\x01\x02 \t"));
    contacts[5].SetAttribute("Name", QString::fromUtf8("\u200b\u00a0\x7f"));
    // The reader is made from the plain text first and then given the changed document in its
    // place.
    Reader(xml).SetXmlDocument(document);
    const int before = Count("select * from People");
    EXPECT_EQ(reader->ImportContacts(), 7);
    EXPECT_EQ(Count("select * from People"), before + 7);
    for (const char* name : {"No name 1", "Ann Nameful", "ann@example.org", "No name 5", "ann@example.org (2)",
                             "Bob Nameful"})
        EXPECT_GT(IdOf(name), 0) << name;
    EXPECT_EQ(Scalar(*gdm, "select Notes from People where FullName = 'ann@example.org'"), "kept");
    EXPECT_EQ(Scalar(*gdm, "select IsCompany from People where FullName = '+49 30 1234'"), "1");
    EXPECT_EQ(Count("select * from People where trim(FullName) = ''"), 0);
    EXPECT_EQ(reader->Summary().toStdString(), "7 record(s) added; Contacts without a name were added under a name made from what "
                                 "they hold: No name 1 (number 1 in the file); ann@example.org (its e-mail "
                                 "address); +49 30 1234 (its phone number); No name 5 (number 5 in the file); "
                                 "ann@example.org (2) (its e-mail address).");
    EXPECT_TRUE(factory.IncomingNames.isEmpty());  // no same-name question among them
}

// A link or a mailing address that names a contact without a name reaches
// it under its new name, where it is the only one of its kind so named.
TEST_F(XmlReaderTest, LinksReachAContactWithoutANameUnderItsNewName) {
    // The file has one company and one person without a name. The empty name in the Companies
    // element means the company and the one in the Contacts element means the person, so the kind
    // decides where each link goes. The company is named by its address, the person by its second
    // place in the file.
    Reader(Wrap(R"(<Contact Name="" IsCompany="1"><Sections><Section Name="Office"><Fields>)"
                R"(<Field Name="Mail" Value="office@example.org"/></Fields></Section></Sections></Contact>)"
                R"(<Contact Name="" IsCompany="0"/>)"
                R"(<Contact Name="Carl Linked" IsCompany="0"><MailMerge><org></org></MailMerge>)"
                R"(<Companies><Company Name="" Relat="works at"/></Companies>)"
                R"(<Contacts><Contact Name="" Relat="lodger"/></Contacts></Contact>)"));
    EXPECT_EQ(reader->ImportContacts(), 3);
    const qint64 carl = IdOf("Carl Linked");
    EXPECT_EQ(Count("select * from ContactsRelationships where ContactId=? and Other=? and Relationship='works at'",
                    {carl, IdOf("office@example.org")}),
              1);
    EXPECT_EQ(Count("select * from ContactsRelationships where ContactId=? and Other=? and Relationship='lodger'",
                    {carl, IdOf("No name 2")}),
              1);
}

// A name up to the full name's 250 characters is stored whole; name parts
// longer than their 100 are cut to fit rather than refusing the contact.
TEST_F(XmlReaderTest, ALongNameIsStoredWholeAndItsPartsAreCutToFit) {
    // The name of 240 characters fits its column and must come back whole; each part of 150 is
    // expected as its first 100. The person and the company have the same name, yet both are added
    // without a question: the answer queue is empty, and a question would have been answered with
    // Cancel.
    const QString name = QString(240, u'n'), part = QString(150, u'p');
    Reader(Wrap(QStringLiteral(R"(<Contact Name="%1" GivenName="%2" Surname="%2" MidName="%2" IsCompany="0"/>)"
                               R"(<Contact Name="%1" IsCompany="1"/>)")
                    .arg(name, part)));
    EXPECT_EQ(reader->ImportContacts(), 2) << reader->Summary().toStdString();
    EXPECT_EQ(Count("select * from People where FullName = ? and GivenName = ? and Surname = ? and MidName = ? and "
                    "IsCompany = 0",
                    {name, part.left(100), part.left(100), part.left(100)}),
              1);
    EXPECT_EQ(Count("select * from People where FullName = ? and IsCompany = 1", {name}), 1);
}

// A bad IsCompany is not treated as the failure of one contact: the exception reaches the caller,
// no message is shown, and the contact after it is never read. The contact before it stays in the
// book. The mark of a running import must be cleared on this way out too, or the next import would
// be refused.
TEST_F(XmlReaderTest, NotAnIntegerIsCompanyStopsTheImportKeepingWhatWasCommitted) {
    Reader(Wrap(R"(<Contact Name="First" IsCompany="0"/><Contact Name="Odd" IsCompany="yes"/><Contact Name="After" IsCompany="0"/>)"));
    EXPECT_THROW(reader->ImportContacts(), EAppError);
    EXPECT_GT(IdOf("First"), 0);
    EXPECT_EQ(IdOf("Odd"), -1);
    EXPECT_EQ(IdOf("After"), -1);
    EXPECT_TRUE(prompter.Messages.isEmpty());
    EXPECT_FALSE(TXmlToContacts::ImportRunning());
}

// The pump runs once for each of the two contacts and tries to start another import with a
// different reader. Both tries must fail, so the guard holds across readers and not just within
// one. The outer import goes on undisturbed.
TEST_F(XmlReaderTest, ASecondImportWhileOneRunsIsRefused) {
    Reader(Wrap(R"(<Contact Name="First" IsCompany="0"/><Contact Name="Second" IsCompany="0"/>)"));
    TXmlToContacts other;
    other.SetContactSink(&gdm->ContactSink());
    other.SetXmlDocument(std::make_shared<TXmlDocument>(TXmlDocument::Parse(Wrap(R"(<Contact Name="Inner" IsCompany="0"/>)"))));
    int refused = 0;
    reader->SetMessagePump([&] {
        try {
            other.ImportContacts();
        } catch (const EAppError&) {
            ++refused;
        }
    });
    EXPECT_EQ(reader->ImportContacts(), 2);
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(IdOf("Inner"), -1);
}

// ---- Settings

const char* const kSettings = R"(<Settings>
  <PredefinedFields>
    <Field Name="Phone" Type="phone" Action="call" History="1" MultiLine="0"/>
    <Field Name="Notes2" Type="text" Action="" History="0" MultiLine="1"/>
    <Field Name="Phone" Type="phone" Action="dial" History="0" MultiLine="0"/>
  </PredefinedFields>
  <PredefinedSections>
    <Section Name="Home"><Field Name="Phone" Order="0"/><Field Name="Fax" Order="x"/><Field Name="Late" Order="2"/></Section>
    <Section Name="Work"><Field Name="Phone" Order="1"/></Section>
  </PredefinedSections>
  <CategoriesPeople><Category Name="Friends"><Category Name="Chess"/></Category><Category Name="Club"/></CategoriesPeople>
  <CategoriesCompanies><Category Name="Suppliers"/></CategoriesCompanies>
  <Preference><WindowsOptions><FilesFolder>/nonexistent/elsewhere</FilesFolder><GoogleBaseURL>javascript:alert(1)</GoogleBaseURL><ListBySurname>True</ListBySurname></WindowsOptions></Preference>
  <Layouts><Layout Name="Main"><![CDATA[<layout a="1"/>]]></Layout></Layouts>
</Settings>)";

// The sample settings carry a field that is given twice, an order that is no number, a folder that
// does not exist and an address with a script scheme, beside parts that are in order. The test
// shows that the good parts are taken and that the bad ones do not stop the import.
TEST_F(XmlReaderTest, SettingsReplacePredefinedDataAndCategoryTrees) {
    // The old field and the old layout are there to be replaced. The counts of two fields and one
    // layout below would not come out if the import only added to them.
    gdm->Predefined().InsertPredefinedField("Old", "text", "", false, false);
    gdm->ExecSql("insert into LayoutProfiles (OwnerId, Name, Profile) values (1, 'Old', 'x')");
    settings.GoogleBaseURL = "https://maps.example.org/?q=";
    Reader(Wrap("", kSettings));
    ASSERT_TRUE(reader->HasSettings());
    EXPECT_TRUE(reader->ImportSettings());

    gdm->OpenRead("select FieldName, FieldAction, AutoComplete, MultiLine from PredefinedFields order by FieldName");
    ASSERT_EQ(gdm->QryRead->RecordCount(), 2);
    EXPECT_EQ(gdm->QryRead->FieldByName("FieldName").AsString(), "Notes2");
    EXPECT_TRUE(gdm->QryRead->FieldByName("MultiLine").AsBoolean());
    gdm->QryRead->Next();
    // "Phone" is given twice, first with "call" and History 1, then with "dial" and History 0. The
    // values of the later one are in the table, under a single row.
    EXPECT_EQ(gdm->QryRead->FieldByName("FieldAction").AsString(), "dial");
    EXPECT_FALSE(gdm->QryRead->FieldByName("AutoComplete").AsBoolean());

    // The bad order cuts its section short; the next section still comes in.
    gdm->OpenRead("select SectionName || '.' || FieldName from PredefinedSections order by SectionName, OrderNo");
    QStringList rows;
    for (; !gdm->QryRead->Eof(); gdm->QryRead->Next()) rows << gdm->QryRead->Fields(0).AsString();
    // The fields after the bad order are lost as well: "Late" has the valid order 2 but comes
    // after "Fax" in the same section, so it is not there.
    EXPECT_EQ(rows, (QStringList{"Home.Phone", "Work.Phone"}));

    qint64 chess = 0;
    // The book already has Friends, and the new category is found under that one, so the tree of
    // the file is merged into the existing one.
    EXPECT_TRUE(gdm->Categories().FindCategory("Chess", false, Friends, chess));
    EXPECT_EQ(Count("select * from Categories where Name='Club' and ParentId=0 and IsCompany=0"), 1);
    EXPECT_EQ(Count("select * from Categories where Name='Suppliers'"), 1);

    EXPECT_EQ(Scalar(*gdm, "select Profile from LayoutProfiles"), "<layout a=\"1\"/>");
    EXPECT_EQ(Count("select * from LayoutProfiles"), 1);

    // Preferences apply, except a files folder that is not there and a non-web map address.
    EXPECT_TRUE(settings.ListBySurname);
    EXPECT_EQ(settings.FilesFolder, files.path());
    EXPECT_EQ(settings.GoogleBaseURL, "https://maps.example.org/?q=");
}

TEST_F(XmlReaderTest, APredefinedSectionCutShortIsReportedInTheNextSummary) {
    // The sections fail in two different ways: "Home" at an order that is no number, and "Work" at
    // a field name of 120 characters that the database refuses. In each, the fields before the
    // fault stay and those after it are dropped. "Club" names a field twice, which is no fault and
    // leaves no note.
    Reader(Wrap("", R"(<Settings><PredefinedSections>
      <Section Name="Home"><Field Name="Phone" Order="0"/><Field Name="Fax" Order="x"/><Field Name="Late" Order="2"/></Section>
      <Section Name="Work"><Field Name="Phone" Order="1"/><Field Name=")" + QString(120, u'W') + R"(" Order="2"/><Field Name="Late" Order="3"/></Section>
      <Section Name="Club"><Field Name="Phone" Order="1"/><Field Name="Phone" Order="2"/><Field Name="Fax" Order="3"/></Section>
    </PredefinedSections></Settings>)"));
    ASSERT_TRUE(reader->ImportSettings());
    gdm->OpenRead("select SectionName || '.' || FieldName from PredefinedSections order by SectionName, OrderNo");
    QStringList rows;
    for (; !gdm->QryRead->Eof(); gdm->QryRead->Next()) rows << gdm->QryRead->Fields(0).AsString();
    // A field a section names twice is kept once, in its first place.
    EXPECT_EQ(rows, (QStringList{"Club.Phone", "Club.Fax", "Home.Phone", "Work.Phone"}));

    // A bad order number and a field the database refuses each leave a note.
    const QStringList notes = reader->SkippedSettings();
    ASSERT_EQ(notes.size(), 2) << notes.join('\n').toStdString();
    EXPECT_EQ(notes[0], "The predefined section \"Home\" was cut short before its field \"Fax\": "
                        "The order of a predefined field is not a number");
    EXPECT_TRUE(notes[1].startsWith("The predefined section \"Work\" was cut short before its field \"WWW"))
        << notes[1].toStdString();
    EXPECT_TRUE(notes[1].contains("EDatabaseError--")) << notes[1].toStdString();
    // The note is made of plain text, yet it must keep enough of the database's words for the
    // error to be recognised as a value that was too long.
    EXPECT_TRUE(ErrorIsTruncation(EDatabaseError(notes[1], ClassifyDatabaseError(0, notes[1]))));

    // The next contact import shows them in its summary.
    reader->ImportContacts();
    // The document has no contacts, so the summary consists of the notes alone, joined by a space.
    // It is also shown as a message, and the list of notes is then empty, so a further import does
    // not repeat them.
    EXPECT_EQ(reader->Summary(), notes.join(' '));
    EXPECT_EQ(prompter.Messages, QStringList{reader->Summary()});
    EXPECT_TRUE(reader->SkippedSettings().isEmpty());
}

TEST_F(XmlReaderTest, SettingsThatFailMidwayLeaveThePredefinedFieldsAsTheyWere) {
    gdm->Predefined().InsertPredefinedField("Old", "text", "", false, false);
    Reader(Wrap("", "<Settings><PredefinedFields><Field Name=\"New\"/><Field Name=\"" + QString(200, 'n') +
                        "\"/></PredefinedFields></Settings>"));
    // list() joins the names into one value, so one comparison covers the whole table. The field
    // "New" comes before the one that fails and would be in that value if the step were not undone
    // as a whole.
    const QString before = Scalar(*gdm, "select list(FieldName) from PredefinedFields");
    EXPECT_THROW(reader->ImportSettings(), EDatabaseError);
    EXPECT_EQ(Scalar(*gdm, "select list(FieldName) from PredefinedFields"), before);
    EXPECT_TRUE(before.contains("Old"));
}

TEST_F(XmlReaderTest, AWrongRootIsRefusedBeforeAnythingChanges) {
    gdm->Predefined().InsertPredefinedField("Old", "text", "", false, false);
    const QString xml = Wrap("<Contact Name=\"Sneaky\" IsCompany=\"0\"/>", kSettings, "Other");
    QTemporaryDir dir;
    const QString path = dir.filePath("wrong.xml");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml.toUtf8());
    }
    TXmlToContacts loader;
    // The wrong root has to be refused in two places. This loader meets it on loading a file; the
    // reader further down gets the parsed document directly, without that step, so both of its
    // import calls must check the root themselves.
    loader.SetXmlDocument(std::make_shared<TXmlDocument>());
    loader.SetContactSink(&gdm->ContactSink());
    try {
        loader.LoadFromFile(path);
        ADD_FAILURE() << "no error";
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(), "This XML file is invalid for importing contacts.");
    }
    // The settings in the file would replace the predefined fields, so an unchanged list with
    // "Old" in it shows that the refusal came before the first deletion.
    const QString before = Scalar(*gdm, "select list(FieldName) from PredefinedFields");
    Reader(xml);
    EXPECT_THROW(reader->ImportSettings(), EAppError);
    EXPECT_THROW(reader->ImportContacts(), EAppError);
    EXPECT_EQ(Scalar(*gdm, "select list(FieldName) from PredefinedFields"), before);
    EXPECT_TRUE(before.contains("Old"));
    EXPECT_EQ(IdOf("Sneaky"), -1);
}

TEST_F(XmlReaderTest, ALegacyFileAppliesKeyValuePreferences) {
    QTemporaryDir dir;
    const QString path = dir.filePath("legacy.xml");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Version 1.4 marks the older format, in which the preferences are lines of key and value
        // instead of elements. The switch is taken from them; the relative folder is not, and the
        // setting keeps its value.
        file.write(R"(<?xml version="1.0" encoding="UTF-8"?><Velmora><Version_Info MajorVersion="1" MinorVersion="4"/>
<Settings><Preference>ListBySurname=1
FilesFolder=relative/folder
</Preference></Settings><Contacts/></Velmora>)");
    }
    TXmlToContacts loader;
    loader.SetContactSink(&gdm->ContactSink());
    loader.LoadFromFile(path);
    EXPECT_TRUE(loader.IsLegacyFile);
    EXPECT_TRUE(loader.ImportSettings());
    EXPECT_TRUE(settings.ListBySurname);
    EXPECT_EQ(settings.FilesFolder, files.path());
    EXPECT_EQ(loader.ImportContacts(), 0);
}

// ---- Commit groups

// Contacts with two sections of three fields each; the one at Bad has a field
// value too long for its column, so it fails alone.
QString GroupedContacts(int count, int bad = -1, const QString& prefix = QStringLiteral("Person")) {
    QString xml;
    for (int i = 0; i < count; ++i) {
        // The default of -1 matches no index, so without the argument all contacts are good.
        const QString value = i == bad ? QString(9000, u'x') : QStringLiteral("v%1").arg(i);
        xml += QStringLiteral("<Contact Name=\"%1 %2\" IsCompany=\"0\"><Sections>").arg(prefix).arg(i);
        for (const char* section : {"Home", "Work"})
            xml += QStringLiteral("<Section Name=\"%1\"><Fields><Field Name=\"Phone\" Value=\"%2\"/><Field Name=\"City\" "
                                  "Value=\"c\"/><Field Name=\"Email\" Value=\"p%3@example.org\"/></Fields></Section>")
                       .arg(QLatin1String(section), value)
                       .arg(i);
        xml += QStringLiteral("</Sections></Contact>");
    }
    return Wrap(xml);
}

// The imported persons that lack one of their two sections or six fields.
int HalfWrittenPersons(TGDm& dm) {
    // The prefix "P" covers both the default "Person" and the numbered prefixes of the test on
    // groups. Counting sections and fields apart finds a contact that has its sections but lost a
    // field.
    return dm.OpenRead("select Id from People p where FullName starting with 'P' and ((select count(*) from Sections "
                       "s where s.ContactId=p.Id) <> 2 or (select count(*) from SectionFields f where "
                       "f.ContactId=p.Id) <> 6)");
}

// With groups of 7, the bad contact is in turn the first of the first group, the last of it, the
// first of the second and the last of all, where the third group holds only 14 to 19. A group of
// 200 is never filled by 20 contacts, so there the end of the import has to store them.
TEST_F(XmlReaderTest, AFailingContactAmongGroupsIsAbsentWhileItsNeighboursArePresent) {
    struct Case {
        int groupSize;
        int bad;
    } cases[] = {{7, 0}, {7, 6}, {7, 7}, {7, 19}, {200, 10}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.groupSize << ", bad " << c.bad);
        // The rounds share one book, so each has its own prefix. The blank added in the count
        // below keeps one prefix from matching the start of a longer one.
        const QString prefix = QStringLiteral("P%1").arg(++round);
        Reader(GroupedContacts(20, c.bad, prefix)).SetCommitGroup(c.groupSize, 60000);
        EXPECT_EQ(reader->ImportContacts(), 19);
        EXPECT_EQ(IdOf(QStringLiteral("%1 %2").arg(prefix).arg(c.bad)), -1);
        for (int i : {c.bad - 1, c.bad + 1})
            if (i >= 0 && i < 20) { EXPECT_GT(IdOf(QStringLiteral("%1 %2").arg(prefix).arg(i)), 0) << i; }
        EXPECT_EQ(Count("select Id from People where FullName starting with ?", {prefix + ' '}), 19);
        EXPECT_EQ(HalfWrittenPersons(*gdm), 0);
        EXPECT_EQ(reader->ImportedPeopleCount(), 19);
        // The last group must be closed as well; a transaction left open would take in whatever
        // the next user of the connection does.
        EXPECT_FALSE(gdm->InTransaction());
    }
}

// The connection goes away in the middle of the fourth group: the three
// groups before it are stored whole, nothing of the fourth is, and the
// reader counts only what was stored.
TEST_F(XmlReaderTest, AnImportInterruptedAfterGroupsLeavesWholeContactsOnly) {
    // Sixty contacts in groups of ten make six groups. The pump runs once per contact, so its 35th
    // call falls in the fourth group: contacts 0 to 29 are committed, and those from 30 on were
    // only in the open transaction.
    Reader(GroupedContacts(60)).SetCommitGroup(10, 60000);
    int pumped = 0;
    reader->SetMessagePump([&] {
        if (++pumped == 35) gdm->Disconnect();
    });
    EXPECT_THROW(reader->ImportContacts(), EDatabaseError);
    EXPECT_FALSE(TXmlToContacts::ImportRunning());
    // The connection has to be opened again before the book can be asked what it holds. The
    // reader's own count is checked too, since it must leave out the contacts that went with the
    // open group.
    ASSERT_TRUE(gdm->Connect());
    EXPECT_EQ(Count("select Id from People where FullName starting with 'Person'"), 30);
    EXPECT_EQ(HalfWrittenPersons(*gdm), 0);
    EXPECT_EQ(reader->ImportedPeopleCount(), 30);
    EXPECT_GT(IdOf("Person 29"), 0);
    EXPECT_EQ(IdOf("Person 30"), -1);
}

// The links and mailing addresses come after the last contact, for the
// contacts of the groups committed before and of the group still open, and
// never for a contact that failed; contacts without any in between change
// nothing.
TEST_F(XmlReaderTest, LinksAndMailingReachContactsOfEveryGroupButNotAFailedOne) {
    const QString home = QStringLiteral("<Sections><Section Name=\"Home\"><Fields><Field Name=\"City\" Value=\"%1\"/>"
                                        "</Fields></Section></Sections>");
    const QString acme = QStringLiteral("<Companies><Company Name=\"Acme Group\" Relat=\"works at\"/></Companies>");
    // Eight contacts in groups of two, with the fourth failing on a value of 9000 characters. "Lin
    // Four" links to a person of an earlier group, and the company named by several contacts
    // stands in the first, so the links must reach across groups that are already committed.
    Reader(Wrap("<Contact Name=\"Acme Group\" IsCompany=\"1\"/>"
                "<Contact Name=\"Lin One\" IsCompany=\"0\">" + home.arg("a") + acme +
                "<MailMerge><org>Acme Group</org></MailMerge></Contact>"
                "<Contact Name=\"Plain Two\" IsCompany=\"0\">" + home.arg("b") + "</Contact>"
                "<Contact Name=\"Bad Three\" IsCompany=\"0\">" + home.arg(QString(9000, u'x')) + acme + "</Contact>"
                "<Contact Name=\"Lin Four\" IsCompany=\"0\">" + home.arg("d") +
                "<Contacts><Contact Name=\"Lin One\" Relat=\"knows\"/></Contacts>"
                "<MailMerge><Section>Home</Section></MailMerge></Contact>"
                "<Contact Name=\"Mail Five\" IsCompany=\"0\"><MailMerge><Section>Work</Section></MailMerge></Contact>"
                "<Contact Name=\"Lin Six\" IsCompany=\"0\">" + acme + "</Contact>"
                "<Contact Name=\"Lin Seven\" IsCompany=\"0\">" + acme + "</Contact>"))
        .SetCommitGroup(2, 60000);
    // One company and six persons make the seven; the failed contact appears in neither count.
    EXPECT_EQ(reader->ImportContacts(), 7);
    EXPECT_TRUE(reader->Summary().startsWith("7 record(s) added;")) << qPrintable(reader->Summary());
    EXPECT_EQ(reader->ImportedPeopleCount(), 6);
    EXPECT_EQ(IdOf("Bad Three"), -1);
    const qint64 company = IdOf("Acme Group");
    ASSERT_GT(company, 0);
    struct Link {
        const char* from;
        qint64 to;
        const char* relationship;
    };
    const Link links[] = {{"Lin One", company, "works at"},
                          {"Lin Four", IdOf("Lin One"), "knows"},
                          {"Lin Six", company, "works at"},
                          {"Lin Seven", company, "works at"}};
    for (const Link& link : links) {
        SCOPED_TRACE(link.from);
        EXPECT_EQ(Count("select * from ContactsRelationships where ContactId=? and Other=? and Relationship=?",
                        {IdOf(link.from), link.to, QString(link.relationship)}),
                  1);
    }
    const QString imported = "select Id from People where FullName in ('Acme Group', 'Lin One', 'Plain Two', "
                             "'Lin Four', 'Mail Five', 'Lin Six', 'Lin Seven')";
    // The table above checks that each expected link is there. The total shows that there is no
    // other one, such as a link stored for a contact that has none in the file.
    EXPECT_EQ(Count("select * from ContactsRelationships where ContactId in (" + imported + ")"),
              int(std::size(links)));
    EXPECT_EQ(Scalar(*gdm, "select MailingIsOrg from People where Id=?", {IdOf("Lin One")}), QString::number(company));
    EXPECT_EQ(Scalar(*gdm, "select Mailing from People where Id=?", {IdOf("Lin Four")}), "Home");
    EXPECT_EQ(Scalar(*gdm, "select Mailing from People where Id=?", {IdOf("Mail Five")}), "Work");
    // Three of the contacts have a mailing address in the file, one of them a company's. More
    // would mean that an address reached the wrong contact.
    EXPECT_EQ(Count("select * from People where (Mailing > '' or MailingIsOrg > 0) and Id in (" + imported + ")"), 3);
    EXPECT_FALSE(gdm->InTransaction());
}

// An import inside a transaction the caller opened leaves the decision to
// the caller: nothing is committed behind its back.
TEST_F(XmlReaderTest, AnImportInsideACallersTransactionCommitsNothing) {
    Reader(GroupedContacts(12, 5)).SetCommitGroup(3, 60000);
    // With groups of 3 and 12 contacts, the reader would have committed several times by itself.
    // Here the failed contact alone must be undone while the caller's transaction stays open, and
    // the rollback afterwards must take away the other eleven.
    gdm->StartTransaction();
    EXPECT_EQ(reader->ImportContacts(), 11);
    EXPECT_TRUE(gdm->InTransaction());
    gdm->Rollback();
    EXPECT_EQ(Count("select Id from People where FullName starting with 'Person'"), 0);
}

} // namespace

// ---- Names made, initials, links to oneself, categories without a name

// A person without a name is named by its name parts, which the user knows
// it by, before its e-mail address, phone or "No name N". A made name that
// is taken gets a number, which is never read as a pattern (an address
// holding "%1") and still fits the column when the name fills it. The
// summary names each contact as the book now shows it.
TEST_F(XmlReaderTest, AContactWithoutANameIsNamedByItsPartsAndAMadeNameFitsItsColumn) {
    const QString longAddress = QString(230, u'm') + QStringLiteral("@example.org");   // 242 characters
    const auto mail = [](const QString& value) {
        // The value is joined in with plus signs, because an arg call would be confused by the
        // address that holds "%1".
        return R"(<Sections><Section Name="Home"><Fields><Field Name="Mail" Value=")" + value +
               R"("/></Fields></Section></Sections>)";
    };
    // The parts that are present are joined, so an empty given name leaves "Q Solo". The last one
    // is a company: name parts do not name a company, and having neither address nor number it
    // becomes "No name 8".
    Reader(Wrap(R"(<Contact Name="" IsCompany="0" GivenName="Ghost" Surname="Writer">)" + mail("ghost@example.org") +
                R"(</Contact>)"
                R"(<Contact Name=" " IsCompany="0" GivenName="" MidName="Q" Surname="Solo"/>)"
                R"(<Contact Name="" IsCompany="0" GivenName="Ghost" Surname="Writer"/>)"
                R"(<Contact Name="" IsCompany="0">)" + mail("a%1b@example.org") + R"(</Contact>)"
                R"(<Contact Name="" IsCompany="0">)" + mail("a%1b@example.org") + R"(</Contact>)"
                R"(<Contact Name="" IsCompany="0">)" + mail(longAddress) + R"(</Contact>)"
                R"(<Contact Name="" IsCompany="0">)" + mail(longAddress) + R"(</Contact>)"
                R"(<Contact Name="" IsCompany="1" GivenName="Not" Surname="Used"/>)"));
    EXPECT_EQ(reader->ImportContacts(), 8);
    // The address has 242 characters, and " (2)" brings it to 246, which still fits the 250 of the
    // column without a cut.
    const QString longerCut = longAddress + QStringLiteral(" (2)");
    for (const QString& name : {QStringLiteral("Ghost Writer"), QStringLiteral("Q Solo"), QStringLiteral("Ghost Writer (2)"),
                                QStringLiteral("a%1b@example.org"), QStringLiteral("a%1b@example.org (2)"), longAddress,
                                longerCut, QStringLiteral("No name 8")})
        EXPECT_GT(IdOf(name), 0) << name.toStdString();
    EXPECT_EQ(Scalar(*gdm, "select GivenName || '|' || Surname from People where FullName = 'Ghost Writer'"),
              "Ghost|Writer");
    // The summary cuts the long address to 200 characters, so the contact and its numbered twin
    // look alike there, though their stored names differ.
    EXPECT_EQ(reader->Summary().toStdString(),
              ("8 record(s) added; Contacts without a name were added under a name made from what they hold: Ghost "
               "Writer (its given name and surname); Q Solo (its middle name and surname); Ghost Writer (2) (its "
               "given name and surname); a%1b@example.org (its e-mail address); a%1b@example.org (2) (its e-mail "
               "address); " + longAddress.left(200) + "… (its e-mail address); " + longAddress.left(200) +
               "… (its e-mail address); No name 8 (number 8 in the file).")
                  .toStdString());

    // A made name that fills its column is cut so that its number fits.
    const QString full = QString(238, u'n') + QStringLiteral("@example.org");   // 250 characters
    // Here the address fills the column. For the second contact it is cut to 246 characters, so
    // that the four of " (2)" bring it back to 250.
    Reader(Wrap(R"(<Contact Name="" IsCompany="0">)" + mail(full) + R"(</Contact>)"
                R"(<Contact Name="" IsCompany="0">)" + mail(full) + R"(</Contact>)"));
    EXPECT_EQ(reader->ImportContacts(), 2);
    EXPECT_GT(IdOf(full), 0);
    EXPECT_GT(IdOf(full.left(246) + QStringLiteral(" (2)")), 0);
    EXPECT_EQ(reader->ErrorText, "");
}

// The initial of a name is its first character; a capital outside ASCII
// stays that capital, by full name and by surname alike.
TEST_F(XmlReaderTest, TheInitialOfANameIsItsFirstCapitalInAnyScript) {
    struct Case {
        const char* name;
        const char* surname;
        bool bySurname;
        const char* initial;          // of the person
        const char* companyInitial;   // of a company of that name
    };
    // The setting to list by surname changes the initial of persons only: "anna Øre" goes under Ø
    // as a person and under A as a company. The bold A lies outside the basic plane and takes two
    // UTF-16 units, both of which must be kept. "ß" stays as it is instead of becoming two
    // letters.
    const Case cases[] = {
        {"Żółć Gęś", "Gęś", false, "Ż", "Ż"},     {"Żółć Gęś", "Gęś", true, "G", "Ż"},
        {"Émile Zola", "Zola", false, "É", "É"},  {"anna Øre", "Øre", true, "Ø", "A"},
        {"Ǆemal Ǉubić", "Ǉubić", true, "Ǉ", "Ǆ"}, {"ßtraße", "", false, "ß", "ß"},
        {"𝐀lpha Beta", "Beta", false, "𝐀", "𝐀"},  {"zoe Zed", "Zed", false, "Z", "Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gdm->SetListBySurname(c.bySurname);
        // The first two cases have the same name, and the cases share one book. The suffix keeps
        // the second from raising the question about an equal name.
        const QString name = QString::fromUtf8(c.name) + (c.bySurname ? " (s)" : "");
        Reader(Wrap(QStringLiteral(R"(<Contact Name="%1" IsCompany="0" Surname="%2"/><Contact Name="%1" IsCompany="1"/>)")
                        .arg(name, QString::fromUtf8(c.surname))));
        EXPECT_EQ(reader->ImportContacts(), 2);
        EXPECT_EQ(Scalar(*gdm, "select Initial from People where FullName = ? and IsCompany = 0", {name}),
                  QString::fromUtf8(c.initial));
        EXPECT_EQ(Scalar(*gdm, "select Initial from People where FullName = ? and IsCompany = 1", {name}),
                  QString::fromUtf8(c.companyInitial));
    }
    // The listing is set back at the end, so that the switch does not stay on after this test.
    gdm->SetListBySurname(false);
}

// A relationship whose two ends are one contact (an old book holds such
// rows) arrives as it was: by the ids of the file where it gives them,
// else by the name, a contact without a name too.
TEST_F(XmlReaderTest, ALinkOfAContactToItselfIsKept) {
    // The links reach their ends in three ways: "Mirror Me" by the id 7 that contact and link
    // share, "Loop Ltd" by its name because its contact element gives no id, and the last one with
    // an empty name on both sides. The link whose relationship is "-1" brings no row, so five
    // links in the file make four in the book.
    Reader(Wrap(R"(<Contact Name="Mirror Me" IsCompany="0" GivenName="Mirror" Surname="Me" ID="7"><Contacts>)"
                R"(<Contact Name="Mirror Me" Relat="self" GivenName="Mirror" Surname="Me" MidName="" ID="7"/>)"
                R"(<Contact Name="Other One" Relat="friend" GivenName="Other" Surname="One" MidName="" ID="9"/>)"
                R"(<Contact Name="Mirror Me" Relat="-1" GivenName="Mirror" Surname="Me" MidName="" ID="7"/>)"
                R"(</Contacts></Contact>)"
                R"(<Contact Name="Other One" IsCompany="0" GivenName="Other" Surname="One" ID="9"/>)"
                R"(<Contact Name="Loop Ltd" IsCompany="1"><Companies>)"
                R"(<Company Name="Loop Ltd" Relat="owns itself" ID="3"/></Companies></Contact>)"
                R"(<Contact Name="" IsCompany="0"><Contacts><Contact Name="" Relat="alone" GivenName="" Surname="" )"
                R"(MidName=""/></Contacts></Contact>)"));
    EXPECT_EQ(reader->ImportContacts(), 4);
    QStringList links;
    // Beta is the highest id of the fixture's contacts, so the condition picks the imported ones.
    // The rows are sorted by relationship, which sets the order of the expected list.
    for (auto q = gdm->OpenQuery("select p.FullName, r.Relationship, o.FullName from ContactsRelationships r join "
                                 "People p on p.Id = r.ContactId join People o on o.Id = r.Other where p.Id > ? "
                                 "order by 2",
                                 {Beta});
         !q->Eof(); q->Next())
        links << q->Fields(0).AsString() + "|" + q->Fields(1).AsString() + "|" + q->Fields(2).AsString();
    EXPECT_EQ(links, QStringList({"No name 4|alone|No name 4", "Mirror Me|friend|Other One",
                                  "Loop Ltd|owns itself|Loop Ltd", "Mirror Me|self|Mirror Me"}));
    EXPECT_EQ(reader->Summary().toStdString(), "4 record(s) added; Contacts without a name were added under a name made from what "
                                 "they hold: No name 4 (number 4 in the file).");
}

// The categories of a file, as either edition's writer writes an old book's
// tree: a category without a name that holds contacts or categories is made
// under a made name, one number per tree and import, the same for the tree
// and for every contact's path through it ("/" is the nameless category at
// the top, "Friends//" one under Friends); one that holds nothing is left
// out. The summary names each.
TEST_F(XmlReaderTest, CategoriesWithoutANameOfAFileAreMadeUnderAMadeName) {
    // In the people's tree the nameless category at the top holds "Inner" and becomes "No name 1";
    // the one under Friends is needed by a contact and becomes "No name 2". The one under Close
    // holds nothing and is left out. The second nameless one at the top gives no id to tell it
    // apart, so it is the same as the first. The companies' tree counts from 1 again.
    const QString settingsXml =
        R"(<Settings><CategoriesPeople>)"
        R"(<Category Name=""><Category Name="Inner"/></Category>)"
        R"(<Category Name="Friends"><Category Name=" "/><Category Name="Close"><Category Name=""/></Category>)"
        R"(</Category><Category Name=""/>)"
        R"(</CategoriesPeople><CategoriesCompanies><Category Name=""/><Category Name="Suppliers"/>)"
        R"(</CategoriesCompanies></Settings>)";
    ReaderOfFile(Wrap(R"(<Contact Name="Ann Top" IsCompany="0"><Categories><Category Name="/"/></Categories></Contact>)"
                      R"(<Contact Name="Bob Inner" IsCompany="0"><Categories><Category Name="/Inner/"/></Categories></Contact>)"
                      R"(<Contact Name="Cy Friend" IsCompany="0"><Categories><Category Name="Friends//"/>)"
                      R"(<Category Name="Friends/Close/"/></Categories></Contact>)"
                      R"(<Contact Name="Only There Ltd" IsCompany="1"><Categories><Category Name="/"/></Categories>)"
                      R"(</Contact>)"
                      R"(<Contact Name="Deep Ltd" IsCompany="1"><Categories><Category Name="Suppliers//"/>)"
                      R"(</Categories></Contact>)",
                      settingsXml));
    ASSERT_TRUE(reader->ImportSettings());
    EXPECT_EQ(reader->ImportContacts(), 5);
    QStringList tree;
    // Each row reads as kind, parent, name and order number, so "0:Friends/Close@1" is a people's
    // category under Friends with order 1. One string per row lets the checks cover name, place
    // and order together.
    for (auto q = gdm->OpenQuery("select c.IsCompany, coalesce(p.Name || '/', ''), c.Name, c.OrderNo from Categories c "
                                 "left join Categories p on p.Id = c.ParentId order by 1, 2, 4, 3");
         !q->Eof(); q->Next())
        tree << q->Fields(0).AsString() + ":" + q->Fields(1).AsString() + q->Fields(2).AsString() + "@" +
                    q->Fields(3).AsString();
    for (const char* row : {"0:No name 1@0", "0:No name 1/Inner@0", "0:Friends/No name 2@0", "0:Friends/Close@1",
                            "1:No name 1@0"})
        EXPECT_TRUE(tree.contains(row)) << row << " in " << tree.join(", ").toStdString();
    // Made where a path first needs it, after the categories there.
    EXPECT_EQ(tree.filter("1:Suppliers/No name 2@").size(), 1) << tree.join(", ").toStdString();
    // The two at the top are one; the one under Close that nobody is in was left out.
    EXPECT_EQ(Count("select * from Categories where Name starting with 'No name' and IsCompany = 0"), 2);
    QStringList members;
    for (auto q = gdm->OpenQuery("select p.FullName, c.Name from PeopleCategory pc join People p on p.Id = "
                                 "pc.ContactId join Categories c on c.Id = pc.CategoryId where p.Id > ? order by 1, 2",
                                 {Beta});
         !q->Eof(); q->Next())
        members << q->Fields(0).AsString() + ">" + q->Fields(1).AsString();
    EXPECT_EQ(members, QStringList({"Ann Top>No name 1", "Bob Inner>Inner", "Cy Friend>Close", "Cy Friend>No name 2",
                                    "Deep Ltd>No name 2", "Only There Ltd>No name 1"}));
    EXPECT_EQ(reader->Summary().toStdString(),
              "5 record(s) added; Categories without a name that hold contacts or categories were made under a "
              "name: No name 1 in the people's tree; Friends/No name 2 in the people's tree; No name 1 in the "
              "companies' tree; Suppliers/No name 2 in the companies' tree. Categories without a name that hold "
              "neither contacts nor categories are not made: 1 in the people's tree of the file were left out.");

    // The same file again finds the categories it made, and makes none.
    const int categories = Count("select * from Categories");
    const QString file = lastFile;
    // Two of the five contacts are deleted and three stay. The second import therefore asks three
    // times about equal names, is told to skip each time, and adds two.
    gdm->ExecSql("delete from People where FullName in ('Ann Top', 'Deep Ltd')");
    // A new reader knows nothing of the numbers that the first gave out, so finding the same
    // categories again must work from the book itself.
    reader = std::make_unique<TXmlToContacts>();
    reader->SetContactSink(&gdm->ContactSink());
    reader->SetFormFactory(&factory);
    reader->LoadFromFile(file);
    for (int i = 0; i < 3; ++i) factory.Answers.enqueue(mrNo);   // the other three are there already
    ASSERT_TRUE(reader->ImportSettings());
    EXPECT_EQ(reader->ImportContacts(), 2);
    EXPECT_EQ(Count("select * from Categories"), categories);
    EXPECT_EQ(Count("select * from PeopleCategory pc join People p on p.Id = pc.ContactId where p.FullName in "
                    "('Ann Top', 'Deep Ltd')"),
              2);

    // An importer's document keeps its empty parts out of the path.
    Reader(Wrap(R"(<Contact Name="Vic Card" IsCompany="0"><Categories><Category Name="a//b"/></Categories></Contact>)"));
    EXPECT_EQ(reader->ImportContacts(), 1);
    EXPECT_EQ(Scalar(*gdm, "select c.Name from PeopleCategory pc join People p on p.Id = pc.ContactId join "
                           "Categories c on c.Id = pc.CategoryId where p.FullName = 'Vic Card'"),
              "b");
}

// A file whose categories carry their ids (an export with links, the
// migration's) keeps the categories that share a name under one parent
// apart, with their members: the first keeps the name, the later ones take
// the smallest free number ("Clubs 2" is the file's, so "Clubs 3"), and
// those without a name one made name each. With the settings or without,
// every membership reaches the category of its id; a path that is not its
// id's goes by its names; a category the book holds already is reused as
// before. The same file again makes nothing new. Ids that repeat in a tree
// tell nothing apart: that tree goes by its names.
TEST_F(XmlReaderTest, CategoriesThatAFileTellsApartByTheirIdsStayApart) {
    // The second "Clubs" (102) would take number 2, but "Clubs 2" is the name of 105, so it
    // becomes "Clubs 3" with its own "Chess" below it. The nameless 106, 107, 109 and 110 become
    // No name 1 to 4, and 111, which nobody is in, is left out. Friends and Suppliers are in the
    // book already: the first of each is reused, the second gets a 2.
    const QString settingsXml =
        R"(<Settings><CategoriesPeople>)"
        R"(<Category Name="Clubs" ID="101"><Category Name="Chess" ID="103"/></Category>)"
        R"(<Category Name="Clubs" ID="102"><Category Name="Chess" ID="104"/></Category>)"
        R"(<Category Name="Clubs 2" ID="105"/><Category Name="" ID="106"/><Category Name="" ID="107"/>)"
        R"(<Category Name="Siblings" ID="108"><Category Name="" ID="109"/><Category Name="" ID="110"/></Category>)"
        R"(<Category Name="" ID="111"/><Category Name="Friends" ID="112"/><Category Name="Friends" ID="113"/>)"
        R"(</CategoriesPeople><CategoriesCompanies>)"
        R"(<Category Name="Suppliers" ID="201"/><Category Name="Suppliers" ID="202"/>)"
        R"(</CategoriesCompanies></Settings>)";
    const auto person = [](const char* name, QList<std::pair<const char*, int>> categories, int isCompany = 0) {
        QString xml = QStringLiteral(R"(<Contact Name="%1" IsCompany="%2"><Categories>)").arg(name).arg(isCompany);
        for (const auto& [path, id] : categories)
            xml += QStringLiteral(R"(<Category Name="%1" ID="%2"/>)").arg(path).arg(id);
        return xml + "</Categories></Contact>";
    };
    // "Ivy" has the path "Family/" with the id 102, which belongs to "Clubs". The two do not
    // agree, so the path wins and she ends up in Family. "Carl" has the same path twice with
    // different ids and must be in both.
    const QString contacts = person("Ann", {{"Clubs/", 101}}) + person("Bob", {{"Clubs/", 102}}) +
                             person("Carl", {{"Clubs/Chess/", 103}, {"Clubs/Chess/", 104}}) +
                             person("Dora", {{"Clubs 2/", 105}}) + person("Eve", {{"/", 106}}) +
                             person("Finn", {{"/", 107}}) + person("Gus", {{"Siblings//", 109}}) +
                             person("Hal", {{"Siblings//", 110}}) + person("Ivy", {{"Family/", 102}}) +
                             person("Jo", {{"Friends/", 112}}) + person("Kim", {{"Friends/", 113}}) +
                             person("Cobalt Works", {{"Suppliers/", 201}}, 1) + person("Delta Works", {{"Suppliers/", 202}}, 1);
    const auto members = [&] {
        QStringList rows;
        for (auto q = gdm->OpenQuery("select p.FullName, coalesce(g.Name || '/', '') || c.Name from PeopleCategory pc "
                                     "join People p on p.Id = pc.ContactId join Categories c on c.Id = pc.CategoryId "
                                     "left join Categories g on g.Id = c.ParentId where p.Id > ? order by 1, 2",
                                     {Beta});
             !q->Eof(); q->Next())
            rows << q->Fields(0).AsString() + ">" + q->Fields(1).AsString();
        // Both lists are sorted here in the program, so the comparison does not depend on how the
        // database orders digits, blanks and signs.
        rows.sort();
        return rows.join(", ").toStdString();
    };
    QStringList expectedRows{"Cobalt Works>Suppliers", "Ann>Clubs",       "Bob>Clubs 3",
                               "Delta Works>Suppliers 2", "Carl>Clubs 3/Chess", "Carl>Clubs/Chess",
                               "Dora>Clubs 2",       "Eve>No name 1",   "Finn>No name 2",
                               "Gus>Siblings/No name 3", "Hal>Siblings/No name 4", "Ivy>Family",
                               "Jo>Friends",         "Kim>Friends 2"};
    expectedRows.sort();
    const std::string expected = expectedRows.join(", ").toStdString();
    const std::string made =
        "13 record(s) added; Categories without a name that hold contacts or categories were made under a name: No "
        "name 1 in the people's tree; No name 2 in the people's tree; Siblings/No name 3 in the people's tree; "
        "Siblings/No name 4 in the people's tree. Categories that the file names twice under one parent were kept "
        "apart, the later ones under a number: ";
    // Without the settings import the tree is not made in advance, yet the contacts must reach the
    // same categories under the same names. The summaries differ only in the last sentence: the
    // empty category is counted as left out only when the tree itself was imported.
    for (const bool withSettings : {true, false}) {
        SCOPED_TRACE(withSettings ? "with the settings" : "without the settings");
        TearDown();
        SetUp();
        ReaderOfFile(Wrap(contacts, settingsXml));
        if (withSettings) ASSERT_TRUE(reader->ImportSettings());
        EXPECT_EQ(reader->ImportContacts(), 13);
        EXPECT_EQ(members(), expected);
        // The fixture's Friends must not get a twin of the same name; the second one of the file
        // goes under "Friends 2".
        EXPECT_EQ(Count("select * from Categories where Name = 'Friends'"), 1);
        if (withSettings) {
            EXPECT_EQ(reader->Summary().toStdString(),
                      made + "Clubs 3 in the people's tree; Friends 2 in the people's tree; Suppliers 2 in the "
                             "companies' tree. Categories without a name that hold neither contacts nor categories "
                             "are not made: 1 in the people's tree of the file were left out.");
        } else {
            // Made in the order the contacts need them.
            EXPECT_EQ(reader->Summary().toStdString(),
                      made + "Clubs 3 in the people's tree; Friends 2 in the people's tree; Suppliers 2 in the "
                             "companies' tree.");
        }
    }

    // The same file again reaches the same categories and makes none.
    const int categories = Count("select * from Categories");
    // The contacts are removed but their categories stay. The file read again must then fill the
    // categories made before, the numbered ones included, so neither the number of categories nor
    // the memberships may change.
    gdm->ExecSql("delete from People where Id > ?", {Beta});
    ReaderOfFile(Wrap(contacts, settingsXml));
    ASSERT_TRUE(reader->ImportSettings());
    EXPECT_EQ(reader->ImportContacts(), 13);
    EXPECT_EQ(Count("select * from Categories"), categories);
    EXPECT_EQ(members(), expected);

    // A tree in which an id repeats goes by its names.
    TearDown();
    SetUp();
    // The id 101 stands for both "Clubs" and "Other", so the ids of this tree cannot be relied on.
    // Both persons go to the one category called "Clubs", and the summary says nothing of
    // categories kept apart.
    ReaderOfFile(Wrap(person("Ann", {{"Clubs/", 101}}) + person("Bob", {{"Clubs/", 102}}),
                      R"(<Settings><CategoriesPeople><Category Name="Clubs" ID="101"/><Category Name="Clubs" ID="102"/>)"
                      R"(<Category Name="Other" ID="101"/></CategoriesPeople></Settings>)"));
    ASSERT_TRUE(reader->ImportSettings());
    EXPECT_EQ(reader->ImportContacts(), 2);
    EXPECT_EQ(members(), "Ann>Clubs, Bob>Clubs");
    EXPECT_EQ(reader->Summary().toStdString(), "2 record(s) added;");
}

// Control characters that the reading takes out of names (the book keeps
// names on one line; DEL among them, which XML allows) and of category
// names (a path would take them for ends of names) are counted and named
// in the summary beside those the file's writer took out; a relationship
// name, a note and a value keep DEL.
TEST_F(XmlReaderTest, ControlCharactersTakenOutOfNamesAreCountedAndNamed) {
    // The tabs are written as &#9; because a parser turns a bare tab in an attribute into a blank.
    // The strings are split after \x7f where a digit or a letter from a to f follows, since the
    // compiler would otherwise read it as part of the escape.
    ReaderOfFile(Wrap(
        "<Contact Name=\"Ghost Writer\" IsCompany=\"0\" GivenName=\"Ghost\x7f\" Surname=\"Writer\" "
        "ControlCharsTakenOut=\"2\"><Notes>bell\x7fnote</Notes><Sections><Section Name=\"Ho&#9;me\"><Fields>"
        "<Field Name=\"Phone\" Value=\"5\x7f" "5\"/></Fields></Section></Sections>"
        "<Contacts><Contact Name=\"Ghost Writer\" Relat=\"rel\x7f" "at\" GivenName=\"Ghost\x7f\" Surname=\"Writer\" "
        "MidName=\"\"/></Contacts>"
        "<Categories><Category Name=\"Cat&#9;egory/\"/><Category Name=\"Del\x7f/\"/></Categories></Contact>"
        "<Contact Name=\"Plain\" IsCompany=\"0\"/>"));
    EXPECT_EQ(reader->ImportContacts(), 2);
    // The given name loses its DEL both in the contact and in the link that names it. The link
    // still finds its own contact, as the relationship read below shows.
    EXPECT_EQ(Scalar(*gdm, "select GivenName from People where FullName = 'Ghost Writer'"), "Ghost");
    EXPECT_EQ(Scalar(*gdm, "select Notes from People where FullName = 'Ghost Writer'"), "bell\x7fnote");
    EXPECT_EQ(Scalar(*gdm, "select FieldValue from SectionFields where ContactId = ?", {IdOf("Ghost Writer")}),
              "5\x7f" "5");
    EXPECT_EQ(Scalar(*gdm, "select Relationship from ContactsRelationships where ContactId = ?", {IdOf("Ghost Writer")}),
              "rel\x7f" "at");
    QStringList categories;
    for (auto q = gdm->OpenQuery("select c.Name from PeopleCategory pc join Categories c on c.Id = pc.CategoryId "
                                 "where pc.ContactId = ? order by 1",
                                 {IdOf("Ghost Writer")});
         !q->Eof(); q->Next())
        categories << q->Fields(0).AsString();
    // The tab inside the first category name is gone, while the DEL in the second is kept.
    EXPECT_EQ(categories, QStringList({"Category", "Del\x7f"}));
    // The two counts stay apart: the 2 comes from the ControlCharsTakenOut attribute that the
    // writer left on the contact, the 3 from what this reading removed. "Plain" lost nothing and
    // is named in neither sentence.
    EXPECT_EQ(reader->Summary().toStdString(),
              "2 record(s) added; The file's writer took 2 control character(s), which XML cannot hold, out of the "
              "names, notes, values, categories and relationships of these contacts: Ghost Writer. 3 control "
              "character(s) were taken out of the names and category names of these contacts, which the book "
              "keeps on one line: Ghost Writer.");
}
