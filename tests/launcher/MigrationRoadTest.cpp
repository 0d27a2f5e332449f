// The migration as a user goes through it: a legacy book in a working
// directory, VelmoraProxy started there, its messages answered, VelmoraV5
// exporting, VelmoraV6 importing (its question about the settings answered,
// its window closed once it is done), all three the built programs, each a
// process of its own on the offscreen platform. The new book holds the old
// one's contacts field by field; the old book is as it was.

#include "../legacy/LegacyBookContents.h"
#include "../legacy/LegacyTestBook.h"
#include "Proxy.h"
#include "XmlDomCreator.h"

#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "settings/IniFile.h"
#include "xml/XMLAgent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

using legacy_book::ContactsOf;

// The old book as the migration's export writes it.
QMap<QString, std::string> LegacyContents(const QString& path, const QString& files) {
    legacy::TGDm dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    dm.LoadCachedLists();
    TStationSettings settings;
    settings.FilesFolder = files;
    legacy::TXmlDomCreator writer;
    writer.SetDataModule(&dm);
    writer.SetSettings(&settings);
    TXmlExportOptions options;
    options.Categories = options.Settings = options.Links = options.MailMerge = options.LinkedPhoto = true;
    writer.SetOptions(options);
    writer.CreateAllContactsDocument();
    auto contents = ContactsOf(*writer.GetXmlDocument());
    dm.Disconnect();
    return contents;
}

TEST(MigrationRoad, TheThreeProgramsCarryALegacyBookIntoACurrentOne) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.path() + QStringLiteral("/old book");
    const QString old = work + QStringLiteral("/data/contacts.fdb");
    QDir().mkpath(work + QStringLiteral("/data"));
    QDir().mkpath(root.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(root.path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), old));
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner);
    QString photoPath;
    {
        legacy::TGDm dm;
        dm.SetDatabase(old);
        dm.OpenConnection();
        dm.LoadCachedLists();
        photoPath = legacy_book::FillBook(dm, root.path());
        dm.Disconnect();
    }
    {
        QFile ini(work + QStringLiteral("/main.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nDatabase=contacts.fdb\n");
    }
    const auto before = LegacyContents(old, root.path());
    ASSERT_EQ(before.size(), 4);

    const QString hand = root.path() + QStringLiteral("/hand.log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
    const auto set = [&env](const char* name, const QString& value) { env.insert(QString::fromLatin1(name), value); };
    set("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    set("HOME", root.path());
    set("XDG_CONFIG_HOME", root.path() + QStringLiteral("/config"));
    set("XDG_DATA_HOME", root.path() + QStringLiteral("/share"));
    set("XDG_RUNTIME_DIR", root.path() + QStringLiteral("/runtime"));
    set("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + root.path() + QStringLiteral("/no-bus"));
    set("QT_PLUGIN_PATH", QStringLiteral(VELMORA_TEST_PLUGINS));
    set("QT_QPA_GENERIC_PLUGINS", QStringLiteral("velmorahand"));
    set("VELMORA_HAND_LOG", hand);
    set("VELMORA_HAND_CLOSE_AFTER", QStringLiteral("There exist settings"));

    QProcess proxy;
    proxy.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/VelmoraProxy"));
    proxy.setWorkingDirectory(work);
    proxy.setProcessEnvironment(env);
    proxy.setProcessChannelMode(QProcess::MergedChannels);
    // The editions start as from a desktop, whatever the test runner blocks.
    proxy.setChildProcessModifier([] {
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
    });
    proxy.start();
    ASSERT_TRUE(proxy.waitForStarted(10000));
    // Generous for a loaded machine: a hang still shows as a failure.
    const bool ended = proxy.waitForFinished(240000);
    const QByteArray output = proxy.readAll();
    QFile handLog(hand);
    const QString answered = handLog.open(QIODevice::ReadOnly) ? QString::fromUtf8(handLog.readAll()) : QString();
    if (!ended) {
        proxy.kill();
        proxy.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << output.toStdString() << answered.toStdString();
    EXPECT_EQ(proxy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proxy.exitCode(), 0) << output.toStdString() << answered.toStdString();

    // The user saw the launcher's two messages, then the current edition's question and its summary.
    const QStringList seen = answered.split(u'\n', Qt::SkipEmptyParts);
    const char* expected[] = {"Current database is for Velmora v5 or below", "Velmora v6 will be launched",
                              "There exist settings in the XML file", "4 record(s) added",
                              "(closing the main window)"};
    ASSERT_EQ(seen.size(), 5) << answered.toStdString();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(seen[i].contains(QLatin1String(expected[i]))) << seen[i].toStdString();

    const QString copy = work + QStringLiteral("/data/") + kProxyNewDatabase;
    EXPECT_EQ(TIniFile(work + QStringLiteral("/main.ini")).ReadString("General", "Database", {}).toStdString(),
              copy.toStdString());

    // The new book, written out by the current edition's writer, equals the old one.
    TGDm gdm;
    gdm.SetDatabase(copy);
    ASSERT_TRUE(gdm.Connect());
    TStationSettings settings;
    settings.FilesFolder = work + QStringLiteral("/Files");
    StationSettings = &settings;
    const auto after = legacy_book::CurrentContents(gdm);
    StationSettings = nullptr;
    ASSERT_EQ(before.keys(), after.keys());
    for (const QString& name : before.keys()) EXPECT_EQ(before[name], after[name]) << name.toStdString();

    // The photo arrived as its bytes in the working directory's files.
    const auto photoRow = gdm.OpenQuery(QStringLiteral("select FieldValue from SectionFields where FieldName='Photo'"));
    ASSERT_FALSE(photoRow->Eof());
    QFile original(photoPath), arrived(QDir(work + QStringLiteral("/Files")).filePath(photoRow->Fields(0).AsString()));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && arrived.open(QIODevice::ReadOnly)) << arrived.fileName().toStdString();
    EXPECT_EQ(original.readAll(), arrived.readAll());
    gdm.Disconnect();

    // The old book is as it was.
    EXPECT_EQ(LegacyContents(old, root.path()), before);
}

} // namespace
