// Two users at once on one server book: two program instances (each its own
// station: home, working directory, main.ini) work the same contacts through
// their editors, and the rows are checked with SQL afterwards.
#include "ServerBook.h"
#include "ServerPeer.h"

#include "automation/ComChangeLogReader.h"
#include "automation/ComChangeLogXml.h"
#include "data/DbSettings.h"
#include "settings/GlobalVar.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QString kConflictMessage = QStringLiteral("another user changed this contact after it was opened here");

class TwoUsers : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped()) return;
        check = Connect();
        if (withChangeLog) SwitchChangeLogOn();
        ann = std::make_unique<TServerPeer>(login, *book, "ann");
        ASSERT_TRUE(ann->Started()) << Text(ann->StartOutput());
        bob = std::make_unique<TServerPeer>(login, *book, "bob");
        ASSERT_TRUE(bob->Started()) << Text(bob->StartOutput());
    }
    void TearDown() override {
        ann.reset();
        bob.reset();
        check.reset();
        ServerTest::TearDown();
    }

    // The book's change log on (a per-database preference both users load).
    void SwitchChangeLogOn() {
        TStationSettings prefs;
        TDbSettings store;
        store.SetDataModule(check.get());
        store.SetSettings(&prefs);
        store.LoadSettings();
        prefs.EnableSyncLog = true;
        store.SaveSettings();
    }

    // The rows of one statement, each as its values joined by "|".
    QStringList Rows(const QString& sql, const SqlParams& params = {}) { return RowsOf(*check, sql, params); }
    QStringList Fields(qint64 id) {
        return Rows("select s.Name, f.FieldName, f.FieldValue from Sections s join SectionFields f on f.SectionId = s.Id "
                    "where s.ContactId = ? order by s.OrderNo, f.OrderNo",
                    {id});
    }
    QString Name(qint64 id) {
        const QStringList rows = Rows("select FullName from People where Id = ?", {id});
        return rows.value(0);
    }
    // A stored person with a Home section, as the user who made it left it.
    qint64 Person(const QString& name, const QStringList& homeFields) {
        const qint64 id = check->Writes().InsertNamedContact(name, false).Value;
        const TSectionId home = check->Writes().InsertSection("Home", "", 1, TContactId(id));
        int order = 0;
        for (const QString& field : homeFields) {
            const QStringList nameValue = field.split(u'=');
            check->Writes().InsertField(nameValue[0], nameValue[1], order++, home, TContactId(id));
        }
        return id;
    }
    static QString Saved(const QStringList& answer) { return answer.value(answer.size() - 1); }
    static std::string Text(const QStringList& lines) { return lines.join("\n").toStdString(); }

    bool withChangeLog = false;
    std::unique_ptr<TGDm> check;
    std::unique_ptr<TServerPeer> ann, bob;
};

TEST_F(TwoUsers, BothStartThroughTheirMainIniAndAreAskedForThePassword) {
    for (TServerPeer* peer : {ann.get(), bob.get()}) {
        EXPECT_TRUE(peer->StartOutput().contains("asked: Login password to the database (masked)"))
            << Text(peer->StartOutput());
        QFile ini(peer->WorkingDir() + "/main.ini");
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_FALSE(ini.readAll().contains(login.Password.toUtf8()));
    }
    // Both are attached to the one book at the same time.
    EXPECT_GE(Rows("select mon$attachment_id from mon$attachments where mon$remote_process is not null").size(), 3);
}

TEST_F(TwoUsers, ContactSavedByOneIsSeenByTheOtherOnItsNextRead) {
    const qint64 known = Person("Grace Hopper", {"Phone=555 0100"});
    // Bob has the list and the contact open before Ann changes anything.
    QStringList listed = bob->Command("list");
    EXPECT_TRUE(listed.contains(QStringLiteral("person Grace Hopper|%1").arg(known))) << Text(listed);
    bob->Command(QStringLiteral("open %1").arg(known));

    ann->Command("open -1");
    ann->Command("name Frank Miller");
    ann->Command("field Home|Phone|555 0101");
    const QStringList answer = ann->Command("save");
    ASSERT_TRUE(Saved(answer).startsWith("saved ")) << Text(answer);
    const qint64 frank = Saved(answer).mid(6).toLongLong();
    ann->Command(QStringLiteral("open %1").arg(known));
    ann->Command("field Home|Phone|555 0111");
    ASSERT_TRUE(Saved(ann->Command("save")).startsWith("saved "));

    // Bob's next reads: the list and the contact opened again.
    listed = bob->Command("list");
    EXPECT_TRUE(listed.contains(QStringLiteral("person Frank Miller|%1").arg(frank))) << Text(listed);
    bob->Command(QStringLiteral("open %1").arg(known));
    EXPECT_TRUE(bob->Command("shown").contains("field Home|Phone|555 0111"));
    bob->Command(QStringLiteral("open %1").arg(frank));
    const QStringList shown = bob->Command("shown");
    EXPECT_TRUE(shown.contains("name Frank Miller")) << Text(shown);
    EXPECT_TRUE(shown.contains("field Home|Phone|555 0101")) << Text(shown);

    // And the other way round.
    bob->Command("field Home|Email|frank@example.org");
    ASSERT_TRUE(Saved(bob->Command("save")).startsWith("saved "));
    ann->Command(QStringLiteral("open %1").arg(frank));
    EXPECT_TRUE(ann->Command("shown").contains("field Home|Email|frank@example.org"));

    EXPECT_EQ(Rows("select FullName, GivenName, Surname from People where Id = ?", {frank}),
              QStringList{"Frank Miller|Frank|Miller"});
    QStringList fields = Fields(frank);
    fields.sort();
    EXPECT_EQ(fields, (QStringList{"Home|Email|frank@example.org", "Home|Phone|555 0101"}));
    EXPECT_EQ(Fields(known), QStringList{"Home|Phone|555 0111"});
}

// Both editors show the contact; Ann saves first. Bob's save is refused
// with a clear message, whatever either of them changed, his edits stay on
// screen, and the book holds Ann's save whole and nothing of Bob's.
TEST_F(TwoUsers, SecondOfTwoEditorsSavingOneContactIsToldAndKeepsItsEdits) {
    struct Case {
        const char* what;
        QStringList annDoes;
        QStringList bobDoes;
        QStringList bobSees;   // in his editor after the refusal
    };
    const Case cases[] = {
        {"Ann renames, Bob changes a field", {"name Heidi Klum-Seal"}, {"field Home|Phone|555 0202"},
         {"field Home|Phone|555 0202"}},
        {"both change the same field", {"field Home|Phone|555 0301"}, {"field Home|Phone|555 0302"},
         {"field Home|Phone|555 0302"}},
        {"Ann removes a field, Bob renames", {"clear Home|Email"}, {"name Heidi K."}, {"name Heidi K."}},
        {"Ann adds a section, Bob adds a field", {"field Work|Phone|555 0400"}, {"field Home|Fax|555 0401"},
         {"field Home|Fax|555 0401"}},
        {"Ann deletes the contact, Bob changes a field", {"delete"}, {"field Home|Phone|555 0500"},
         {"field Home|Phone|555 0500"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a contact of its own (Heidi Klum the first time, then Heidi Klum 2, ...).
        const QString suffix = round++ ? QStringLiteral(" %1").arg(round) : QString();
        const qint64 id = Person("Heidi Klum" + suffix, {"Phone=555 0200", "Email=heidi@example.org"});
        const QString open = QStringLiteral("open %1").arg(id);
        ASSERT_EQ(ann->Command(open).last(), "ok Heidi Klum" + suffix);
        ASSERT_EQ(bob->Command(open).last(), "ok Heidi Klum" + suffix);
        for (const QString& step : c.annDoes) ann->Command(step);
        if (c.annDoes.first() != "delete") { ASSERT_TRUE(Saved(ann->Command("save")).startsWith("saved ")); }
        const QStringList annLeft = Fields(id);
        const QString annName = Name(id);

        for (const QString& step : c.bobDoes) bob->Command(step);
        const QStringList answer = bob->Command("save");
        EXPECT_EQ(Saved(answer), "refused") << Text(answer);
        const QStringList messages = PeerMessages(answer);
        ASSERT_EQ(messages.size(), 1) << Text(answer);
        EXPECT_TRUE(messages[0].contains(kConflictMessage)) << messages[0].toStdString();
        const QStringList shown = bob->Command("shown");
        for (const QString& line : c.bobSees) EXPECT_TRUE(shown.contains(line)) << line.toStdString() << "\n" << Text(shown);

        // Ann's save is whole, and nothing of Bob's was written.
        EXPECT_EQ(Fields(id), annLeft);
        EXPECT_EQ(Name(id), annName);
        if (c.annDoes.first() == "delete") {
            EXPECT_TRUE(Rows("select Id from Sections where ContactId = ?", {id}).isEmpty());
            continue;
        }
        // Bob loads the stored contact and makes his change again: now it is saved.
        bob->Command("discard");
        for (const QString& step : c.bobDoes) bob->Command(step);
        const QStringList again = bob->Command("save");
        EXPECT_TRUE(Saved(again).startsWith("saved ")) << Text(again);
        EXPECT_TRUE(PeerMessages(again).isEmpty()) << Text(again);
    }
}

// Another user's transaction holds the contact while Bob saves: his save
// waits for it. When it commits, the server's update conflict reaches Bob
// as the same clear message; when it is rolled back, Bob's save goes through.
TEST_F(TwoUsers, SaveWaitsForAnotherUsersOpenTransactionOfTheContact) {
    for (const bool otherCommits : {true, false}) {
        SCOPED_TRACE(otherCommits ? "the other commits" : "the other rolls back");
        const qint64 id = Person(otherCommits ? "Ida Noble" : "Ida Noble II", {"Phone=555 0600"});
        bob->Command(QStringLiteral("open %1").arg(id));
        bob->Command("field Home|Phone|555 0601");

        check->StartTransaction();
        check->ExecSql("update People set Title = 'Dr' where Id = ?", {id});
        bob->Send("save");
        QThread::msleep(700);
        EXPECT_FALSE(bob->AnswerReady()) << "the save waits while the other transaction holds the contact";
        if (otherCommits) check->Commit();
        else check->Rollback();
        const QStringList answer = bob->Answer();
        if (otherCommits) {
            EXPECT_EQ(Saved(answer), "refused") << Text(answer);
            EXPECT_TRUE(PeerMessages(answer).value(0).contains(kConflictMessage)) << Text(answer);
            EXPECT_TRUE(bob->Command("shown").contains("field Home|Phone|555 0601"));
            EXPECT_EQ(Fields(id), QStringList{"Home|Phone|555 0600"});
            EXPECT_EQ(Rows("select Title from People where Id = ?", {id}), QStringList{"Dr"});
        } else {
            EXPECT_TRUE(Saved(answer).startsWith("saved ")) << Text(answer);
            EXPECT_EQ(Fields(id), QStringList{"Home|Phone|555 0601"});
        }
    }
}

// A contacts file written by the export: persons with two sections each.
QString WriteContactsFile(const QString& folder, int count) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Velmora><Version_Info MajorVersion=\"1\" "
                                 "MinorVersion=\"5\"/><Contacts>\n");
    for (int i = 0; i < count; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        xml += QStringLiteral("<Contact Name=\"Imported Person %1\" IsCompany=\"0\" GivenName=\"Imported\" "
                              "Surname=\"Person %1\" MidName=\"\" Title=\"\"><Sections>"
                              "<Section Name=\"Home\"><Fields><Field Name=\"Phone\" Value=\"555 %1\"/>"
                              "<Field Name=\"Email\" Value=\"p%1@example.org\"/></Fields></Section>"
                              "<Section Name=\"Work\"><Fields><Field Name=\"Phone\" Value=\"556 %1\"/></Fields>"
                              "</Section></Sections></Contact>\n")
                   .arg(n);
    }
    xml += QStringLiteral("</Contacts></Velmora>\n");
    const QString path = folder + QStringLiteral("/contacts.xml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(xml.toUtf8());
    return path;
}

// Ann imports a file while Bob keeps editing and saving a contact: the
// import finishes, every contact of it is whole, and Bob's saves all went in.
TEST_F(TwoUsers, ImportByOneWhileTheOtherEditsLeavesEveryContactWhole) {
    constexpr int kImported = 1500;
    QTemporaryDir files;
    const QString file = WriteContactsFile(files.path(), kImported);
    const qint64 id = Person("Jack Lemmon", {"Phone=555 0700"});
    bob->Command(QStringLiteral("open %1").arg(id));

    ann->Send("import " + file);
    int savesDuringImport = 0;
    QString lastPhone;
    for (int i = 0; i < 200 && !ann->AnswerReady(); ++i) {
        lastPhone = QStringLiteral("555 %1").arg(1000 + i);
        bob->Command("field Home|Phone|" + lastPhone);
        const QStringList answer = bob->Command("save");
        ASSERT_TRUE(Saved(answer).startsWith("saved ")) << Text(answer);
        ++savesDuringImport;
    }
    const QStringList imported = ann->Answer(240000);
    EXPECT_EQ(Saved(imported), QStringLiteral("imported %1").arg(kImported)) << Text(imported);
    EXPECT_GE(savesDuringImport, 2) << "Bob's saves ran while the import ran";

    // Every imported contact with exactly its three fields, as in the file.
    const QStringList perContact =
        Rows("select p.FullName, count(distinct s.Id), count(f.Id), min(f.FieldValue) from People p "
             "join Sections s on s.ContactId = p.Id join SectionFields f on f.SectionId = s.Id "
             "where p.FullName starting with 'Imported Person ' group by p.FullName order by p.FullName");
    ASSERT_EQ(perContact.size(), kImported);
    for (int i = 0; i < kImported; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        EXPECT_EQ(perContact[i], QStringLiteral("Imported Person %1|2|3|555 %1").arg(n));
    }
    EXPECT_TRUE(Rows("select Id from People p where not exists (select 1 from Sections s where s.ContactId = p.Id) "
                     "and p.FullName starting with 'Imported Person '")
                    .isEmpty());
    EXPECT_EQ(Fields(id), QStringList{"Home|Phone|" + lastPhone});
}

class TwoUsersWithChangeLog : public TwoUsers {
protected:
    void SetUp() override {
        withChangeLog = true;
        TwoUsers::SetUp();
    }
};

// Both users' deletions, lost fields and new contacts are in the deletion
// logs and in the change log that a synchronising program reads.
TEST_F(TwoUsersWithChangeLog, LogsRecordTheChangesOfBothUsers) {
    const qint64 gone1 = Person("Kim Novak", {"Phone=555 0801"});
    const qint64 gone2 = Person("Lee Marvin", {"Phone=555 0802"});
    const qint64 lost1 = Person("Mia Farrow", {"Phone=555 0803", "Email=mia@example.org"});
    const qint64 lost2 = Person("Ned Beatty", {"Phone=555 0804", "Email=ned@example.org"});
    // The anchor counts in whole seconds: it is taken in a second after the set-up's.
    QThread::msleep(1100);
    const QDateTime anchor = check->OpenQuery("select current_timestamp from rdb$database")->Fields(0).AsDateTime();
    QThread::msleep(1100);

    const auto work = [](TServerPeer& peer, qint64 deleted, qint64 losing, const QString& newName) {
        peer.Command(QStringLiteral("open %1").arg(deleted));
        peer.Command("delete");
        peer.Command(QStringLiteral("open %1").arg(losing));
        peer.Command("clear Home|Email");
        EXPECT_TRUE(Saved(peer.Command("save")).startsWith("saved "));
        peer.Command("open -1");
        peer.Command("name " + newName);
        peer.Command("field Home|Phone|555 0900");
        const QStringList saved = peer.Command("save");
        EXPECT_TRUE(Saved(saved).startsWith("saved ")) << Text(saved);
        return Saved(saved).mid(6).toLongLong();
    };
    const qint64 new1 = work(*ann, gone1, lost1, "Olga Korbut");
    const qint64 new2 = work(*bob, gone2, lost2, "Paul Newman");

    EXPECT_EQ(Rows("select ContactId from DeletionLog order by ContactId"),
              (QStringList{QString::number(gone1), QString::number(gone2)}));
    EXPECT_EQ(Rows("select ContactId, SectionName, FieldName from FieldDeletionLog order by ContactId"),
              (QStringList{QStringLiteral("%1|Home|Email").arg(lost1), QStringLiteral("%1|Home|Email").arg(lost2)}));

    TChangeLogXml log(TStationSettings::GetProgramVersion());
    log.InitDocument(TChangeLogXml::FormatAnchor(anchor));
    TChangeLogReader reader(check->ChangeLog(), anchor);
    reader.SetChangeLogXml(&log);
    reader.ReadChanges();
    QMap<TChangeLogList::TKind, QSet<qint64>> ids;
    for (const TChangeLogList& list : ReadChangeLog(log.Document()).Lists)
        for (const TChangeLogEntry& entry : list.Entries) ids[list.Kind].insert(entry.NumericId());
    EXPECT_EQ(ids[TChangeLogList::TKind::Delete], (QSet<qint64>{gone1, gone2}));
    EXPECT_EQ(ids[TChangeLogList::TKind::New], (QSet<qint64>{new1, new2}));
    EXPECT_TRUE(ids[TChangeLogList::TKind::Update].contains(lost1));
    EXPECT_TRUE(ids[TChangeLogList::TKind::Update].contains(lost2));
}

} // namespace
