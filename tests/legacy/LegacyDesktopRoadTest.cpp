// The built VelmoraV5 on a desktop of its own (Xvfb, openbox, a session bus),
// on a legacy book, driven as a user drives it: it opens its main window on
// the people list of the book, a new person is typed, and SIGTERM ends it
// with exit 0 and the book holding what was typed.

#include "DesktopSession.h"
#include "LegacyTestBook.h"

#include "automation/ComServer.h"

#include <QDBusMessage>

namespace {

class LegacyDesktopRoad : public TDesktopSession {
protected:
    int Count(legacy::TGDm& dm, const QString& sql, const SqlParams& params = {}) {
        dm.OpenRead(sql, params);
        return dm.QryRead->Fields(0).AsInteger();
    }
};

TEST_F(LegacyDesktopRoad, OpensOnThePeopleListAndEndsOnSigtermWithTheBookConsistent) {
    const QString work = Path("Book");
    QDir().mkpath(work);
    const QString book = work + QStringLiteral("/legacy.fdb");
    MakeLegacyBookWithPeople(book, {QStringLiteral("John Smith"), QStringLiteral("Ann Lee")});

    const QString main =
        Start(QStringLiteral(VELMORA_LEGACY_PROGRAM), {QStringLiteral("changedir"), work, QStringLiteral("changedb"), book});
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    // The start-up opened the people list: it lists the book's two people.
    EXPECT_EQ(Ask("GetListedPeopleCount"), 2) << program.readAll().toStdString();
    // A new person from the list's own key, typed as a user types.
    Keys(QStringLiteral("ctrl+n"));
    Type(QStringLiteral("Cy Newcomer"));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();

    legacy::TGDm dm;
    dm.SetDatabase(book);
    ASSERT_TRUE(dm.Connect());
    EXPECT_EQ(Count(dm, QStringLiteral("select count(*) from People")), 3);
    EXPECT_EQ(Count(dm, QStringLiteral("select count(*) from People where FullName = ?"), {QStringLiteral("Cy Newcomer")}), 1)
        << "the person typed is saved on the way out";
    dm.Disconnect();
}

} // namespace
