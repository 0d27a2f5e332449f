// The XML import against what files and crashes do to it: a run killed in
// the middle, and files mangled at random.
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"
#include "xml/ImportXml.h"
#include "xml/ContactXmlRecords.h"
#include "xml/XmlToContacts.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

namespace {

// Every field value of the book: photo fields hold their file's name.
QSet<QString> FieldValues(TGDm& dm) {
    // A set drops repeats, so its size counts distinct values, not rows. The kill test depends on
    // that twice: it compares the size with the 40 photos of its file, and the whole set with a
    // listing of the folder.
    QSet<QString> values;
    const auto query = dm.OpenQuery("select FieldValue from SectionFields");
    for (query->First(); !query->Eof(); query->Next()) values << query->Fields(0).AsString();
    return values;
}

// The ASSERT macros leave only this helper when they fail; the calling test is marked as failed
// but runs on. Truncate matters for the fuzz rounds, which write the same path again and again: a
// shorter text must not keep the tail of a longer one before it.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// ---- A killed import

// The child process of XmlImportKill: imports the file it is given until it is killed.
TEST(XmlImportChild, ImportsTheFileItIsGiven) {
    // Without the variable the test skips itself, so a plain run of the whole test program never
    // starts this import on its own.
    const QString database = qEnvironmentVariable("VELMORA_CHILD_DATABASE");
    if (database.isEmpty()) GTEST_SKIP() << "run by XmlImportKill in a process of its own";
    TStationSettings settings;
    settings.FilesFolder = qEnvironmentVariable("VELMORA_CHILD_FILES");
    // The global points at an object on this stack, so it is set back to null below before the
    // object goes.
    StationSettings = &settings;
    TGDm dm;
    dm.SetDatabase(database);
    dm.OpenConnection();
    TXmlImportResult result;
    EXPECT_TRUE(ImportXmlFile(qEnvironmentVariable("VELMORA_CHILD_XML"), dm.ContactSink(), nullptr, result));
    StationSettings = nullptr;
}

// The test starts its own program again as a child, filtered to the one test above, and hands it
// the paths through the environment. It watches the folder the child writes to and ends the child
// with SIGKILL, which no handler or destructor in the child can answer. What is then in the
// database and in the folder is what a crash leaves behind, and the two must agree.
TEST(XmlImportKill, AKilledImportLeavesNoFileThatNoContactNames) {
    // Twenty contacts with two photos of 256 KB each.
    std::mt19937 random(7);
    // The generator has a fixed seed, so the photos are the same bytes in each run.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" "
                     "MinorVersion=\"5\"/><Contacts>";
    for (int i = 0; i < 20; ++i) {
        xml += "<Contact Name=\"Person " + QByteArray::number(i) +
               "\" IsCompany=\"0\"><Sections><Section Name=\"Photos\"><Fields>";
        for (int j = 0; j < 2; ++j) {
            // The buffer may start uninitialized because the loop below writes each byte. In
            // base64 the 262,144 bytes become 349,528 characters, which makes every contact slow
            // enough to write that a kill can land in the middle.
            QByteArray photo(256 * 1024, Qt::Uninitialized);
            for (char& b : photo) b = char(random());
            xml += "<Field Name=\"Photo\" Value=\"\" Encoding=\"BASE64\" FileType=\"jpg\">" + photo.toBase64() + "</Field>";
        }
        xml += "</Fields></Section></Sections></Contact>";
    }
    xml += "</Contacts></Velmora>";

    // Killed the moment the first file appears, and again after a few contacts.
    for (const int entries : {1, 7}) {
        SCOPED_TRACE(entries);
        TTempDatabase db;
        QTemporaryDir dir;
        const QString files = dir.filePath("Files");
        ASSERT_TRUE(QDir().mkpath(files));
        WriteFile(dir.filePath("import.xml"), xml);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_CHILD_DATABASE", db.Path());
        env.insert("VELMORA_CHILD_FILES", files);
        env.insert("VELMORA_CHILD_XML", dir.filePath("import.xml"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=XmlImportChild.ImportsTheFileItIsGiven"});
        ASSERT_TRUE(child.waitForStarted());
        const QDir folder(files);
        QElapsedTimer timer;
        timer.start();
        // Hidden entries count too, because a file still being written can stand under a hidden
        // name. The short sleep lets the kill follow closely on the entry waited for; the limit of
        // 60 seconds ends the wait if the child never writes that many.
        while (folder.entryList(QDir::Files | QDir::Hidden).size() < entries && timer.elapsed() < 60'000)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ::kill(pid_t(child.processId()), SIGKILL);
        // The child must be gone before its database and folder are looked at. CrashExit then
        // shows that the signal ended it; a child that finished by itself would leave a complete
        // import, and the checks below would prove nothing about a kill.
        ASSERT_TRUE(child.waitForFinished(10'000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the import ended before it was killed";

        TGDm dm;
        dm.SetDatabase(db.Path());
        dm.OpenConnection();
        const QSet<QString> named = FieldValues(dm);
        // A complete import would store 20 times 2, so 40 distinct photo names. Fewer show that
        // the import was really cut short.
        EXPECT_LT(named.size(), 40);
        // This listing leaves hidden entries out, so only files that already have their final name
        // must be named by a contact here.
        for (const QString& name : folder.entryList(QDir::Files))
            EXPECT_TRUE(named.contains(name)) << "no contact names " << name.toStdString();

        // The next import settles the files the killed one left under their hidden names.
        TStationSettings settings;
        settings.FilesFolder = files;
        StationSettings = &settings;
        // The document has no contacts, so whatever changes in the folder comes from the settling
        // at the start of an import and not from new photos.
        TXmlToContacts reader;
        reader.SetContactSink(&dm.ContactSink());
        reader.SetXmlDocument(std::make_shared<TXmlDocument>(TXmlDocument::Parse("<Velmora><Contacts/></Velmora>")));
        reader.ImportContacts();
        StationSettings = nullptr;
        const QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
        // This time hidden files are listed as well and the sets must be equal in both directions:
        // no file is left that no field names, and no field names a file that is not there.
        EXPECT_EQ(QSet<QString>(left.begin(), left.end()), named);
        dm.Disconnect();
    }
}

// ---- Mangled files

// The contact's name and its sections and fields as the reader stores them:
// its repeats merged, sections with notes or fields, fields with a value or
// a photo. No name for an element the reader cannot read.
QString StoredShape(TXmlNode contact, std::pair<int, int>& shape) {
    TContactRecord record;
    try {
        record = ReadContactRecord(contact);
    } catch (const EAppError&) {
        // The shape is left as the caller gave it; the null name is what tells the caller that
        // nothing could be stored from this element.
        return QString();
    }
    // The repeats must be merged before counting. The database holds the merged sections, so a
    // count of the raw ones could come out higher than what was stored.
    MergeRepeats(record);
    shape = {0, 0};
    for (const TSectionRecord& section : record.Sections) {
        // A section with notes alone still counts, giving {1, 0}. One with the two fields "1" and
        // "" gives {1, 1}, because an empty value without a photo is not stored as a field.
        if (!section.HasNotes && section.Fields.isEmpty()) continue;
        ++shape.first;
        for (const TFieldRecord& field : section.Fields)
            if (field.Embedded || !field.Value.isEmpty()) ++shape.second;
    }
    return record.FullName;
}

using TRandom = std::mt19937;

// The result lies in 0 to n - 1. For n = 0 the maximum avoids a division by zero and gives 0,
// which is no valid index into an empty list, so callers check for emptiness first.
qsizetype Pick(TRandom& random, qsizetype n) { return qsizetype(random() % quint64(std::max<qsizetype>(n, 1))); }

// Elements come in document order, parents before their children. The node passed in is not listed
// itself, so a change can never pick the root: removing an element leaves a document, and each
// listed element has a parent to append to.
void CollectElements(TXmlNode node, QVector<TXmlNode>& into) {
    for (const TXmlNode child : node.Children()) {
        into << child;
        CollectElements(child, into);
    }
}

// Changes that keep the file well-formed: elements removed, doubled or
// copied elsewhere, attributes and texts given odd values.
void MutateTree(TXmlDocument& doc, TRandom& random) {
    static const char* const names[] = {"Name", "Value", "IsCompany", "Encoding", "FileType", "Order", "Relat", "ID"};
    static const QString values[] = {
        "", " ", "..", "../../etc/x", "a/b\\c:d", "0", "1", "2", "-5", "x", "BASE64", "png", "image=../../x",
        QString(300, 'z'), QString(800, 'v'), QString(120, u'漢'), "UE5H", "!!no base64", "\"q\" <t> & 'a'", "r-twin",
    };
    // The list is built anew for every change, since the change before may have removed some of
    // the nodes. In case 2 the target comes from the same list, so it can be the element itself or
    // one below it.
    QVector<TXmlNode> elements;
    CollectElements(doc.DocumentElement(), elements);
    if (elements.isEmpty()) return;
    TXmlNode element = elements[Pick(random, elements.size())];
    switch (Pick(random, 5)) {
    case 0: element.Remove(); break;
    case 1: element.Parent().AppendCopy(element); break;
    case 2: elements[Pick(random, elements.size())].AppendCopy(element); break;
    case 3: element.SetAttribute(names[Pick(random, std::size(names))], values[Pick(random, std::size(values))]); break;
    default: element.SetText(values[Pick(random, std::size(values))]); break;
    }
}

// Changes of the bytes, which mostly break the file.
void MutateBytes(QByteArray& text, TRandom& random) {
    static const QByteArray tokens[] = {
        "<", ">", "\"", "'", "&", "&amp;", "&#0;", "/", "../", "=", "]]>", "<![CDATA[", "\xC3", "\xFF", "-1",
        "99999999999999999999", " IsCompany=\"1\"", " Encoding=\"BASE64\"", " FileType=\"../../x\"",
        "<Field Name=\"Photo\" Value=\"\" Encoding=\"BASE64\" FileType=\"png\">UE5H</Field>",
        "<Section Name=\"Home\"><Fields><Field Name=\"P\" Value=\"1\"/></Fields></Section>",
        "<Contact Name=\"Mutant\" IsCompany=\"0\">", "</Contact>", "</Fields>", "</Section>",
        "<Preference><WindowsOptions><FilesFolder>/tmp</FilesFolder></WindowsOptions></Preference>",
    };
    if (text.isEmpty()) return;
    // The position is a valid index and the length stays inside the text. With 10 bytes and
    // position 7, the length is 1 to min(40, 3), so at most 3.
    const qsizetype at = Pick(random, text.size());
    const qsizetype length = 1 + Pick(random, std::min<qsizetype>(40, text.size() - at));
    switch (Pick(random, 4)) {
    case 0: text[at] = char(random()); break;
    case 1: text.remove(at, length); break;
    case 2: text.insert(at, text.mid(Pick(random, text.size()), length)); break;
    default: text.insert(at, tokens[Pick(random, std::size(tokens))]); break;
    }
}

// One to three changes are made to the tree, then in about one round of three a change to the
// bytes. The source itself must parse, so only the last step can give a file that is not
// well-formed.
QByteArray Mutate(const QByteArray& source, TRandom& random) {
    TXmlDocument doc = TXmlDocument::ParseBytes(source);
    for (qsizetype n = 1 + Pick(random, 3); n > 0; --n) MutateTree(doc, random);
    QByteArray text = doc.ToUtf8();
    if (Pick(random, 3) == 0) MutateBytes(text, random);
    return text;
}

// The fixture lays out one temporary root with a working directory, a folder outside it and a
// folder for the input, so anything that an import writes in the wrong place below the root can be
// found by walking it. StationSettings points at the member settings between SetUp and TearDown.
class XmlImportFuzz : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(Work() + "/Files") && QDir().mkpath(Outside()) && QDir().mkpath(root.filePath("in")));
        settings.WorkingDir = Work() + "/";
        StationSettings = &settings;
    }
    void TearDown() override {
        StationSettings = nullptr;
        FixtureBookTest::TearDown();
    }
    QString Work() const { return root.filePath("work"); }
    QString Outside() const { return root.filePath("outside"); }
    QByteArray Source(const QString& name) const {
        QFile file(TestDataPath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // The sample files cannot know the temporary path. Filling it in lets them name a folder
        // that really exists but lies outside the working directory.
        return file.readAll().replace("%OUTSIDE%", Outside().toUtf8());
    }
    qint64 LastContactId() {
        gdm->OpenRead("select coalesce(max(Id), 0) from People");
        return gdm->QryRead->Fields(0).AsLargeInt();
    }

    // Each contact added since after is whole: its sections and fields as
    // some Contact element of that name in the file gives them.
    void ExpectWholeContacts(const QByteArray& text, qint64 after) {
        // Contacts of this round are told by an id above the highest one before it, so the caller
        // must take that id before the import starts.
        const auto added = gdm->OpenQuery("select Id, FullName from People where Id > ?", {after});
        if (added->IsEmpty()) return;
        const TXmlDocument doc = TXmlDocument::ParseBytes(text);
        const QVector<TXmlNode> elements = doc.DocumentElement().FirstChild("Contacts").Children();
        for (added->First(); !added->Eof(); added->Next()) {
            const qint64 id = added->FieldByName("Id").AsLargeInt();
            const QString name = added->FieldByName("FullName").AsString();
            // OpenRead gives the number of rows, so the pair holds the stored counts of sections
            // and fields in the same order as the shape it is compared with.
            const std::pair<int, int> stored{gdm->OpenRead("select Id from Sections where ContactId=?", {id}),
                                             gdm->OpenRead("select Id from SectionFields where ContactId=?", {id})};
            bool found = false;
            for (const TXmlNode element : elements) {
                std::pair<int, int> shape;
                // The call on the left fills shape, so it must stand before the comparison on the
                // right. One matching element is enough, because a mangled file may hold several
                // contacts of the same name with different contents.
                found = found || (StoredShape(element, shape) == name && shape == stored);
            }
            EXPECT_TRUE(found) << "half a contact: " << name.toStdString() << " with " << stored.first
                               << " sections and " << stored.second << " fields";
        }
    }
    // Files only inside the working directory, each named by a contact.
    void ExpectFilesInPlace(const QString& input) {
        const QSet<QString> named = FieldValues(*gdm);
        // The walk starts at the root and includes hidden and system entries, so a half-written
        // file under a hidden name is found as a stray one too.
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path == input) continue;
            EXPECT_TRUE(path.startsWith(Work() + "/")) << "a file outside the working directory: " << path.toStdString();
            EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
            EXPECT_TRUE(named.contains(QFileInfo(path).fileName())) << "a file no contact names: " << path.toStdString();
        }
    }

    QTemporaryDir root;
    TStationSettings settings;
    TScriptedPrompter prompter;
};

TEST_F(XmlImportFuzz, MangledFilesLeaveNoHalfContactAndNoStrayFile) {
    const QByteArray sources[] = {Source("contacts-fuzz-1.xml"), Source("contacts-fuzz-2.xml")};
    // The fixed seed makes a failing round come back in the next run, and the loop stops at the
    // first failure so that its trace is the last one shown.
    TRandom random(20260305);
    const QString input = root.filePath("in/import.xml");
    // The sum must end above 300 over at most 300 rounds, so more than one contact a round on
    // average. Without that floor the test would also pass if every file were refused.
    int imported = 0;
    for (int i = 0; i < 300 && !HasFailure(); ++i) {
        QByteArray text = sources[i % 2];
        // Names of their own in each round, so that no contact meets one of an earlier round.
        text.replace("@@", "r" + QByteArray::number(i) + "-");
        text = Mutate(text, random);
        WriteFile(input, text);
        const qint64 last = LastContactId();
        prompter.Buttons.clear();
        prompter.Buttons << mrYes;   // the settings are taken; a folder outside is not confirmed
        prompter.Messages.clear();
        TXmlImportResult result;
        ImportXmlFile(input, gdm->ContactSink(), nullptr, result);
        imported += result.Added;
        SCOPED_TRACE(("round " + QString::number(i) + ": " + QString::fromUtf8(text)).toStdString());
        ExpectWholeContacts(text, last);
        ExpectFilesInPlace(input);
        // The walk before this sees files only. This listing also finds a folder or a link that an
        // import made outside.
        EXPECT_EQ(QDir(Outside()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    // Most rounds still import something, so the checks above had work to do.
    EXPECT_GT(imported, 300);
}

}  // namespace
