// The maps a working directory got from an earlier version: one the user
// never changed becomes the shipped one when the directory is opened, one
// the user edited stays as it is.
#include "import/ShippedMaps.h"

#include "TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

const QString kShipped = QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates");

QByteArray ReadMapFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteMapFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A map changed in the program's folder is a new version of it: without its
// line in the table, the next version could not tell the map from one the
// user edited.
TEST(ShippedMaps, EveryShippedMapIsOneOfTheVersionsTheTableKnows) {
    QSet<QString> names;
    for (const TShippedMapVersion& v : ShippedMapVersions()) names.insert(QLatin1String(v.Name));
    for (const QString& name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = ReadMapFile(kShipped + u'/' + name);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(IsShippedMapVersion(name, bytes))
            << "add {\"" << name.toStdString() << "\", \""
            << QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString() << "\"}";
    }
    // Every import map the program ships is in the table.
    for (const QString& file : QDir(kShipped).entryList({QStringLiteral("Import*.xml"), QStringLiteral("ExportVCard.xml")}))
        EXPECT_TRUE(names.contains(file)) << file.toStdString();
}

TEST(ShippedMaps, AMapOfAnEarlierVersionBecomesTheShippedOneAndAnEditedOneStays) {
    QTemporaryDir program, work;
    QDir().mkpath(program.filePath(QStringLiteral("Dataset/templates")));
    QDir().mkpath(work.filePath(QStringLiteral("templates")));
    for (const QString& name : QDir(kShipped).entryList(QDir::Files))
        QFile::copy(kShipped + u'/' + name, program.filePath(QStringLiteral("Dataset/templates/") + name));
    const QString templates = work.filePath(QStringLiteral("templates/"));
    const QByteArray firstRelease = ReadMapFile(TestDataPath(QStringLiteral("vcard/maps/ImportVCard-first-release.xml")));
    const QByteArray edited = ReadMapFile(kShipped + QStringLiteral("/ExportVCard.xml")).replace("<lines>", "<lines><!-- mine -->");
    const QByteArray current = ReadMapFile(kShipped + QStringLiteral("/ImportEudora.xml"));
    WriteMapFile(templates + QStringLiteral("ImportVCard.xml"), firstRelease);     // never changed by the user
    WriteMapFile(templates + QStringLiteral("ExportVCard.xml"), edited);           // edited
    WriteMapFile(templates + QStringLiteral("importeudora.XML"), current);         // the shipped one, its name in other letters
    // ImportGoogleCSV.xml is missing: it stays missing.

    const TMapsBroughtUpToDate result = BringShippedMapsUpToDate(work.path(), program.path());
    EXPECT_EQ(result.Updated, QStringList{QStringLiteral("ImportVCard.xml")});
    EXPECT_EQ(result.Failed, QStringList());
    EXPECT_EQ(ReadMapFile(templates + QStringLiteral("ImportVCard.xml")), ReadMapFile(kShipped + QStringLiteral("/ImportVCard.xml")));
    EXPECT_EQ(ReadMapFile(templates + QStringLiteral("ExportVCard.xml")), edited);
    EXPECT_EQ(ReadMapFile(templates + QStringLiteral("importeudora.XML")), current);
    EXPECT_FALSE(QFile::exists(templates + QStringLiteral("ImportGoogleCSV.xml")));
    // Opened again, nothing is left to do.
    EXPECT_EQ(BringShippedMapsUpToDate(work.path(), program.path()).Updated, QStringList());
    // A link to a map elsewhere is followed nowhere, though the map it leads to is an old one.
    const QString elsewhere = program.filePath(QStringLiteral("elsewhere.xml"));
    WriteMapFile(elsewhere, firstRelease);
    ASSERT_TRUE(QFile::remove(templates + QStringLiteral("ImportVCard.xml")));
    ASSERT_TRUE(QFile::link(elsewhere, templates + QStringLiteral("ImportVCard.xml")));
    EXPECT_EQ(BringShippedMapsUpToDate(work.path(), program.path()).Updated, QStringList());
    EXPECT_EQ(ReadMapFile(elsewhere), firstRelease);
    ASSERT_TRUE(QFile::remove(templates + QStringLiteral("ImportVCard.xml")));
    // A program that ships no maps changes nothing.
    WriteMapFile(templates + QStringLiteral("ImportVCard.xml"), firstRelease);
    EXPECT_EQ(BringShippedMapsUpToDate(work.path(), work.path()).Updated, QStringList());
    EXPECT_EQ(ReadMapFile(templates + QStringLiteral("ImportVCard.xml")), firstRelease);
}

}  // namespace
