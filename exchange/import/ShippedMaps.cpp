/*
 * Replaces map files in a working directory's templates folder when their bytes are a known
 * earlier release. A fixed table of file names and SHA-256 digests is what tells a released map
 * from an edited one. BringShippedMapsUpToDate takes the distinct names from that table, finds the
 * working copy through EntryOf, reads both copies and writes the program's one over the working
 * one if IsShippedMapVersion knows the old bytes. Nothing else is remembered between calls, so a
 * repeated call compares the files afresh.
 */
#include "import/ShippedMaps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. If the line of a released version were dropped, unedited copies of it would pass for
// edited ones and stay old.
const QList<TShippedMapVersion>& ShippedMapVersions() {
    // From the oldest to the current of each map; a map changed in the
    // program's folder adds a line here (a test holds each shipped map to it).
    static const QList<TShippedMapVersion> kVersions = {
        {"ImportVCard.xml", "87ff1aef9488897897a6fe1158294932de589f4b47bd27ade51a45391c993182"},
        {"ImportVCard.xml", "fa318c9951cc4846822179d5bddee73ee020b79cd4e926689b58d59cb64ff95a"},
        {"ImportVCard.xml", "2f704d2296feadefb977937f01e8876caf133005f6ef25236be8f9ef34597ad6"},
        {"ImportVCard.xml", "2ca627b3662c01818b5dba36ed4dc6823ac41c169f839e9a00af4b4eb25a255c"},
        {"ExportVCard.xml", "cea74582774cde4d922dc23e08028fe30bd3e4f06f694c653d10dbfc13df9ab0"},
        {"ExportVCard.xml", "9682a8e776e85b55b9b260b298a1c694f6344eef01692723f38a1be471c11a56"},
        {"ExportVCard.xml", "a1ce00b99f560aa1047e9e81db4db067d8c1fb8cde814fce6b6ba439476f37f8"},
        {"ExportVCard.xml", "63954f0168333aa9ac0e1da4477a988bfefe882a4a5099f2c2606612994b97ab"},
        {"ExportVCard.xml", "7fd1f5829bbc9ee0e40ab72ff8906ad744c7816593ff0a586ca008c2c7042f58"},
        {"ExportVCard.xml", "63c0db29eb24d44c7eb062139c7d4896808da7364410b20958b877548e64db7e"},
        {"ImportEudora.xml", "955db448861827d203714ca286a7e0594d0c3aafecfff818a7d91535aeba6e54"},
        {"ImportGoogleCSV.xml", "59c962c86ab795de268bf99c93355150208470f158a8708396f94bb48985eb21"},
        {"ImportGoogleCSV.xml", "5ee77f07d7ad5b04d3ed6095a9ee6a7fa474465525ef67b4c8ddf1a52a09d857"},
        {"ImportGoogleCSV.xml", "71c32923e43afe335ec0c7ce3a6c8a72e331e358156601782b613fa20e927e93"},
        {"ImportGoogleCSV.xml", "1b4d73cffebfe7bd761a1f9b5a8a649f149e5fe6ab9a8599ba09b87dc24c262d"},
        {"ImportGoogleCSVOld.xml", "b086cbd4857708dd9013f584671329498cb44e22d1882fbca5ae3c9cfe7e2f44"},
        {"ImportGoogleCSVOld.xml", "31315526e725f29f0e04f532b1ba3f691a2800f8665df267b3eeb533485cca67"},
        {"ImportGoogleCSVOld.xml", "41d8ca81b6dca0097304db0a277a3ced0ce02d702feaf6cec7adf6a2aa954fc4"},
        {"ImportNetscapeMozillaThunderbird.xml", "2ef205e6d8d764693f1406731ef2cdaf244ddfb9cae3d1ec3811df5ef39b06a5"},
        {"ImportNetscapeMozillaThunderbird.xml", "19268d4f8575f2c65f10da04dcfcc8e5bc079d0877e17847407d9dc66993fa9a"},
        {"ImportNetscapeMozillaThunderbird.xml", "2f193fe291305eab95190fb103df1814511e368e91b9ff0ceb12bea969551447"},
        {"ImportNetscapeMozillaThunderbird.xml", "4571e458708cd476f109afd401b947f51e11547808493f996b9ed8db103271a1"},
        {"ImportOutlookCSV.xml", "c210eb038b82430069dcd7731a71180217bc6b36f0fd0aab4c30d9569b75dbb9"},
        {"ImportOutlookCSV.xml", "9369e71df310a26c14985b27e6c65f53c507d667a5a2b78223dfc28bd2960fe5"},
        {"ImportOutlookCSV.xml", "cbc5ecafa823c18e5c52c07348209098edca9edbf739937ab4f6d2cbd0a53574"},
        {"ImportThunderbirdCSV.xml", "4ebae0d5158c7608bb09f48ac59465807520d57890924646e7c29021efb2bf24"},
        {"ImportThunderbirdCSV.xml", "556888d4c130341fccd8e3ad54e9f916812e64618d536ff4e74b18c2a5ab942d"},
        {"CSVImportSample.xml", "ce4a59e6ebf11cc9d378bf6d44aecb28d5cd38e2dbacf4f7356e1593d8d0c86b"},
    };
    return kVersions;
}

// Name and digest must match in the same line: the bytes of ImportVCard.xml stored as
// ExportVCard.xml do not count as shipped.
bool IsShippedMapVersion(const QString& Name, const QByteArray& Bytes) {
    // toHex gives lower-case digits and the digests are compared exactly, so the table has to hold
    // lower-case hexadecimal.
    const QByteArray digest = QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
    for (const TShippedMapVersion& v : ShippedMapVersions())
        if (Name.compare(QLatin1String(v.Name), Qt::CaseInsensitive) == 0 && digest == v.Sha256) return true;
    return false;
}

namespace {

// The entry of the folder with that name, found without regard to letter case; empty when there is none.
QString EntryOf(const QDir& folder, const QString& name) {
    // The exact spelling wins when the folder holds several names that differ only in case; the
    // listing is read only without it.
    if (QFileInfo(folder.filePath(name)).isFile()) return folder.filePath(name);
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder.filePath(entry);
    return {};
}

// ok tells a file that cannot be opened from an empty one, since both give an empty array.
QByteArray ReadAll(const QString& path, bool* ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

}  // namespace

TMapsBroughtUpToDate BringShippedMapsUpToDate(const QString& WorkingDir, const QString& ProgramDir) {
    TMapsBroughtUpToDate result;
    if (WorkingDir.isEmpty() || ProgramDir.isEmpty()) return result;
    const QDir working(QDir(WorkingDir).filePath(QStringLiteral("templates")));
    const QDir shipped(QDir(ProgramDir).filePath(QStringLiteral("Dataset/templates")));
    if (!working.exists() || !shipped.exists()) return result;
    QStringList names;
    // A map has a line per version (ImportVCard.xml has four), but its file must be handled once.
    for (const TShippedMapVersion& v : ShippedMapVersions())
        if (!names.contains(QLatin1String(v.Name))) names << QLatin1String(v.Name);
    for (const QString& name : std::as_const(names)) {
        const QString target = EntryOf(working, name);
        // A link is the user's own arrangement, and may lead out of the folder: left alone.
        if (!target.isEmpty() && QFileInfo(target).isSymLink()) continue;
        bool readTarget = false, readShipped = false;
        // For a map the folder lacks, readTarget stays false, so the test below skips it and no
        // file is created.
        const QByteArray current = target.isEmpty() ? QByteArray() : ReadAll(target, &readTarget);
        const QByteArray latest = ReadAll(shipped.filePath(name), &readShipped);
        // Equal bytes are sorted out before the digest is asked: the current version is in the
        // table too, and would otherwise be rewritten and reported as updated on each call.
        if (!readTarget || !readShipped || current == latest || !IsShippedMapVersion(name, current)) continue;
        // Replaced whole or not at all: a cut-off write leaves the old map.
        QSaveFile file(target);
        // The new bytes go to a temporary file that commit puts in the place of the old map. A
        // short write counts as a failure, and without a commit QSaveFile discards the temporary
        // file. The loop then goes on with the next map.
        if (!file.open(QIODevice::WriteOnly) || file.write(latest) != latest.size() || !file.commit()) {
            result.Failed << name + QStringLiteral(": ") + file.errorString();
            continue;
        }
        result.Updated << name;
    }
    return result;
}
