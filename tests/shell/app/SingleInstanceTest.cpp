/*
 * Checks how a start finds out whether another copy already runs, and where the two meet. The
 * first Claim on a name listens there; a later one hands its request to the listener and returns
 * false. One fixture gives the socket's name outright, the other sets environment variables and
 * lets TSingleInstance choose folder and name. Both ends live in this process, so a request
 * reaches its callback only while the event loop runs, which is why the tests wait before they
 * look at what arrived.
 */
#include "app/SingleInstance.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

class SingleInstance : public ::testing::Test {
protected:
    // Lies in the test's own temporary folder, so a copy of the program running on the machine is
    // not met.
    QString Name() const { return dir.path() + QStringLiteral("/instance"); }
    QTemporaryDir dir;
};

TEST_F(SingleInstance, ASecondStartHandsItsRequestToTheFirst) {
    TSingleInstance first(Name());
    QList<QByteArray> requests;
    first.SetOnRequest([&](const QByteArray& request) { requests << request; });
    ASSERT_TRUE(first.Claim());
    EXPECT_TRUE(first.IsRunningInstance());

    TSingleInstance second(Name());
    // Claim without an argument sends kRaiseRequest, as the check below shows; the third start
    // sends a text of its own.
    EXPECT_FALSE(second.Claim());
    EXPECT_FALSE(second.IsRunningInstance());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !requests.isEmpty(); }, 5000));
    EXPECT_EQ(requests, QList<QByteArray>{TSingleInstance::kRaiseRequest});

    TSingleInstance third(Name());
    EXPECT_FALSE(third.Claim("again"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, 5000));
    EXPECT_EQ(requests.value(1), QByteArray("again"));
}

// The inner block destroys the first instance, and with that the name must be free again, though
// the process lives on.
TEST_F(SingleInstance, TheNextStartAfterTheFirstEndedRunsAlone) {
    {
        TSingleInstance first(Name());
        ASSERT_TRUE(first.Claim());
    }
    TSingleInstance next(Name());
    EXPECT_TRUE(next.Claim());
}

TEST_F(SingleInstance, ALeftOverSocketOfACrashedRunIsTakenOver) {
    // What a crashed run leaves: the socket's name on disk with nobody listening.
    QFile stale(Name());
    // A plain file is enough here: the name is taken but no connection to it can succeed.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    TSingleInstance instance(Name());
    EXPECT_TRUE(instance.Claim());
    EXPECT_TRUE(instance.IsRunningInstance());
}

// A second user is not at hand in a test: each side is told that its own
// user id is another one, so that the real peer looks like a stranger.
TEST_F(SingleInstance, AListenerOrAClientOfAnotherUserIsNotTrusted) {
    // Just a different number; no account with this id has to exist.
    const uid_t stranger = ::getuid() + 1;
    {
        TSingleInstance theirs(Name());
        QList<QByteArray> requests;
        theirs.SetOnRequest([&](const QByteArray& request) { requests << request; });
        ASSERT_TRUE(theirs.Claim());
        // Their listener does not make this start end, nor does it get the request.
        TSingleInstance ours(Name());
        ours.SetOwnUid(stranger);
        // True lets the program start, while IsRunningInstance stays false because the name
        // belongs to the other listener. With a listener of the same user, Claim returns false
        // instead.
        EXPECT_TRUE(ours.Claim());
        EXPECT_FALSE(ours.IsRunningInstance());
        // A request sent by mistake would arrive only through the event loop, so without this wait
        // the empty list would prove nothing.
        QTest::qWait(200);
        EXPECT_TRUE(requests.isEmpty());
        // Their socket is left where it is.
        EXPECT_TRUE(QFileInfo::exists(Name()));
    }
    {
        // The roles are swapped: now the listener takes its client for a stranger. What the
        // client's Claim returns is left open; only the request must not get through.
        TSingleInstance ours(Name());
        ours.SetOwnUid(stranger);
        QList<QByteArray> requests;
        ours.SetOnRequest([&](const QByteArray& request) { requests << request; });
        ASSERT_TRUE(ours.Claim());
        TSingleInstance theirs(Name());
        theirs.Claim();
        QTest::qWait(200);
        EXPECT_TRUE(requests.isEmpty());
    }
}

TEST_F(SingleInstance, OnlyAPrivateFolderOfTheUserIsFit) {
    const uid_t uid = ::getuid();
    // The umask can take bits away from the mode given to mkdir, so chmod sets the exact one
    // afterwards.
    const auto made = [&](const char* name, mode_t mode) {
        const QString path = dir.filePath(name);
        EXPECT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    };
    const QString privateFolder = made("private", 0700);
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(privateFolder, link));
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        const char* what;
        QString folder;
        uid_t uid;
        bool create, fit;
    };
    // The link is refused although its target passes in the first row, so the link itself counts.
    // "missing" and "made" differ in the create flag, and a relative or empty path is refused even
    // with it.
    const Case cases[] = {
        {"private and ours", privateFolder, uid, false, true},
        {"private but another user's", privateFolder, uid + 1, false, false},
        {"open to all", made("open", 0755), uid, false, false},
        {"enterable by the group", made("group", 0710), uid, false, false},
        {"writable by others", made("others", 0702), uid, false, false},
        {"a link to a private folder", link, uid, false, false},
        {"a plain file", plain.fileName(), uid, true, false},
        {"missing", dir.filePath("missing"), uid, false, false},
        {"missing, made", dir.filePath("made"), uid, true, true},
        {"relative", "private", uid, true, false},
        {"empty", "", uid, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TSingleInstance::IsPrivateFolder(c.folder, c.uid, c.create), c.fit);
    }
    // Qt reports the current user's rights beside the owner's. With those masked out, the
    // comparison holds only for mode 0700: nothing for group or others.
    EXPECT_EQ(QFileInfo(dir.filePath("made")).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The environment belongs to the whole process, so each test's changes are undone in TearDown.
class SingleInstanceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is kept beside the value because qgetenv returns an empty array both for an
        // unset variable and for an empty one.
        for (const char* name : kNames) saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    }
    void TearDown() override {
        for (const auto& [name, had, value] : saved) {
            if (had) qputenv(name, value);
            else qunsetenv(name);
        }
    }
    QString Made(const QString& path, mode_t mode) {
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    }
    // A variable that a test changes must be listed here, or its new value stays for the tests
    // that follow.
    static constexpr const char* kNames[] = {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME", "DISPLAY",
                                             "WAYLAND_DISPLAY"};
    QTemporaryDir dir;
    QList<std::tuple<const char*, bool, QByteArray>> saved;
};

TEST_F(SingleInstanceFolder, WithoutARuntimeFolderTheSocketLiesInAPrivateFolder) {
    const uid_t uid = ::getuid();
    const QString own = QStringLiteral("/velmora-%1").arg(uid);
    struct Case {
        const char* what;
        QString runtime, temp;   // values of XDG_RUNTIME_DIR and TMPDIR
        QString folder;          // the folder taken
    };
    const QString runtime = Made(dir.filePath("runtime"), 0700);
    const QString openRuntime = Made(dir.filePath("open-runtime"), 0755);
    // Writable by everyone with the sticky bit, as /tmp usually is, so the socket needs a private
    // folder inside it.
    const QString temp = Made(dir.filePath("tmp1"), 01777);
    const QString squatted = Made(dir.filePath("tmp2"), 01777);
    // For user id 1000 this is tmp2/velmora-1000 with mode 0755: not private, so the choice falls
    // to the cache folder.
    Made(squatted + own, 0755);   // someone made the name first, open to all
    const Case cases[] = {
        {"the runtime folder", runtime, temp, runtime},
        {"a runtime folder open to others is passed over", openRuntime, temp, temp + own},
        {"no runtime folder", "", temp, temp + own},
        {"a taken folder in the temporary folder", "", squatted, dir.filePath("cache/velmora-runtime")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.runtime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
        else qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
        qputenv("TMPDIR", QFile::encodeName(c.temp));
        EXPECT_EQ(TSingleInstance::RuntimeFolder(uid), c.folder);
        EXPECT_EQ(TSingleInstance::DefaultServerName(),
                  c.folder + "/org.velmora.AddressBook.instance-" + TSingleInstance::SessionKey());
        EXPECT_TRUE(TSingleInstance::IsPrivateFolder(c.folder, uid, false));
    }
    // A start claims and answers there.
    TSingleInstance first;
    // The environment is still that of the last case, so both starts meet in the cache folder.
    ASSERT_TRUE(first.Claim());
    EXPECT_TRUE(first.IsRunningInstance());
    TSingleInstance second;
    EXPECT_FALSE(second.Claim());
}

TEST_F(SingleInstanceFolder, EachDisplayOfTheUserIsASessionOfItsOwn) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Made(dir.filePath("runtime"), 0700)));
    struct Case {
        const char *display, *wayland, *key;
    };
    // The colon and slashes become underscores, and the screen number after the display is
    // dropped: "localhost:10.0" gives "localhost_10". WAYLAND_DISPLAY supplies the key where
    // DISPLAY is unset.
    const Case cases[] = {
        {":35", "", "_35"},
        {":35.0", "", "_35"},            // the screen number names no session
        {"localhost:10.0", "", "localhost_10"},
        {"", "wayland-1", "wayland-1"},
        {"", "", "nodisplay"},
        {"../../x", "", ".._.._x"},       // never a path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        for (const auto& [name, value] : {std::pair{"DISPLAY", c.display}, std::pair{"WAYLAND_DISPLAY", c.wayland}}) {
            if (*value) qputenv(name, value);
            else qunsetenv(name);
        }
        EXPECT_EQ(TSingleInstance::SessionKey(), QString::fromLatin1(c.key));
    }

    qputenv("DISPLAY", ":35");
    TSingleInstance onThirtyFive;
    ASSERT_TRUE(onThirtyFive.Claim());
    qputenv("DISPLAY", ":36");
    TSingleInstance onThirtySix;
    EXPECT_TRUE(onThirtySix.Claim()) << "a start on another display runs a copy of its own";
    EXPECT_TRUE(onThirtySix.IsRunningInstance());
    // The key is "_35" again, so this start meets onThirtyFive, which is still alive, and must
    // give way.
    qputenv("DISPLAY", ":35.0");
    TSingleInstance again;
    EXPECT_FALSE(again.Claim());
}

}  // namespace
