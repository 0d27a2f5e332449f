// The first start of an older server book makes the indexes the book lacks
// only when no one else has it open, and gives way to anyone who opens it
// meanwhile: the build keeps every other user's writes to its table
// waiting, so it stops, undone, as soon as another attachment arrives. Who
// is there is told by the engine's monitoring tables, which show a login
// that is neither an administrator nor the book's owner its own
// attachments alone: such a login never counts as alone.
#include "ServerBook.h"
#include "db/BookLayout.h"
#include "db/IndexBuild.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

class IndexBuildOnServer : public ServerTest {
protected:
    void DropAddedIndexes(TGDm& dm) {
        for (const TLayoutIndex& index : AddedLayoutIndexes()) dm.ExecScript("drop index " + index.Name);
    }
    // A connection to the book as login user with password.
    std::unique_ptr<TGDm> ConnectAs(const QString& user, const QString& password) {
        auto dm = std::make_unique<TGDm>();
        dm->SetUser(user);
        dm->SetPassword(password);
        dm->SetDatabase(book->Database());
        dm->OpenConnection();
        return dm;
    }
    // A login of the server's that is no administrator, made for the test.
    struct TPlainUser {
        TPlainUser(TGDm& admin, QString name) : Admin(admin), Name(std::move(name)) {
            Admin.ExecScript(QStringLiteral("create or alter user %1 password 'plain-pw' using plugin Srp").arg(Name));
        }
        ~TPlainUser() {
            try {
                Admin.ExecScript(QStringLiteral("drop user %1 using plugin Srp").arg(Name));
            } catch (const std::exception&) {
            }
        }
        TGDm& Admin;
        QString Name;
    };
};

// The count of others is right for SYSDBA with and without a plain login
// on the book; the plain login, alone or not, counts as not alone, and its
// start on an older book leaves the indexes for later without trying one.
TEST_F(IndexBuildOnServer, APlainLoginNeverCountsAsAloneAndMakesNoIndex) {
    const auto admin = Connect();
    TPlainUser plain(*admin, QStringLiteral("VQS_PLAIN_%1").arg(QCoreApplication::applicationPid()));
    DropAddedIndexes(*admin);
    {
        const auto ann = ConnectAs(plain.Name, QStringLiteral("plain-pw"));
        EXPECT_EQ(OtherAttachments(*admin), 1) << "the plain login is there";
        EXPECT_GE(OtherAttachments(*ann), 1) << "SYSDBA is there, and the plain login cannot see it";
        admin->Disconnect();
        EXPECT_GE(OtherAttachments(*ann), 1) << "alone, but it cannot tell";
        const TIndexBuild build = BuildMissingIndexes(*ann);
        EXPECT_TRUE(build.Made.isEmpty());
        EXPECT_EQ(build.Why, TIndexBuild::TLeft::OthersAttached);
        EXPECT_EQ(build.Left.size(), AddedLayoutIndexes().size());
    }
    const auto check = Connect();
    EXPECT_EQ(OtherAttachments(*check), 0);
    for (const TLayoutIndex& index : AddedLayoutIndexes()) EXPECT_FALSE(check->HasIndex(index.Name)) << qPrintable(index.Name);
}

// An older book with many endings of numbers, whose index takes a while to
// build: a user who opens the book meanwhile and saves a number (which
// writes to the table of the endings) waits no longer than it takes the
// build to notice and stop, far shorter than the build; the book is left as
// it was, without the index under way, and the next start alone makes it.
TEST_F(IndexBuildOnServer, AUserWhoOpensTheBookDuringTheBuildStopsIt) {
    qint64 junkRows = 0;
    {
        const auto admin = Connect();
        DropAddedIndexes(*admin);
        AddManyEndings(*admin, 500000);
        junkRows = admin->OpenQuery(QStringLiteral("select count(*) from PhoneSuffixes"))->Fields(0).AsLargeInt();
    }
    std::atomic<bool> building{false};
    TIndexBuild build;
    QElapsedTimer buildClock;
    std::thread starter([&] {
        // The start of the first user, on a connection of its own.
        const auto first = ConnectToBook(login, *book);
        buildClock.start();
        building = true;
        build = BuildMissingIndexes(*first);
        first->Disconnect();
    });
    while (!building) QThread::msleep(5);
    // The second user arrives while the index of the endings builds.
    QThread::msleep(400);
    QElapsedTimer saveClock;
    saveClock.start();
    const auto second = Connect();
    second->StartTransaction();
    const qint64 id = second->Writes().InsertNamedContact(QStringLiteral("Second User"), false).Value;
    const TSectionId home = second->Writes().InsertSection(QStringLiteral("Home"), QString(), 1, TContactId(id));
    second->Writes().InsertField(QStringLiteral("Phone"), QStringLiteral("040 2222"), 0, home, TContactId(id));
    second->Commit();
    const qint64 saved = saveClock.elapsed();
    starter.join();
    const qint64 stoppedAfter = buildClock.elapsed();
    EXPECT_EQ(build.Why, TIndexBuild::TLeft::OthersAttached);
    EXPECT_TRUE(build.Left.contains(QStringLiteral("IDX_PHONESUFFIXES_NAME"))) << build.Left.join(u' ').toStdString();
    second->ForgetLayoutAnswers();
    EXPECT_FALSE(second->HasIndex(QStringLiteral("IDX_PHONESUFFIXES_NAME")));
    // The endings as they were, and those of the second user's number.
    EXPECT_EQ(second->OpenQuery(QStringLiteral("select count(*) from PhoneSuffixes"))->Fields(0).AsLargeInt(),
              junkRows + 6);
    second->Disconnect();

    // Alone, the next start builds it; the wait before was a small part of that.
    QElapsedTimer aloneClock;
    aloneClock.start();
    const auto alone = Connect();
    const TIndexBuild whole = BuildMissingIndexes(*alone);
    const qint64 wholeBuild = aloneClock.elapsed();
    EXPECT_TRUE(whole.Left.isEmpty());
    EXPECT_TRUE(alone->HasIndex(QStringLiteral("IDX_PHONESUFFIXES_NAME")));
    std::printf("save waited %lld ms, the build stopped after %lld ms; alone it takes %lld ms\n", saved, stoppedAfter,
                wholeBuild);
    EXPECT_LT(saved * 2, wholeBuild) << "the save waited for most of the build";
}

} // namespace
