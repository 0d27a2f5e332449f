#pragma once
// The import and export maps the program ships (templates/ImportVCard.xml,
// ExportVCard.xml, the LDIF, Eudora and CSV templates), and every version of
// each it has shipped. A working directory gets the maps when it is made and
// keeps them: one made by an earlier version holds the maps of its time,
// which lack what was added since. A map the user never changed (it is one
// of the shipped versions, byte for byte) is brought up to date when the
// program opens the directory; a map the user edited stays as it is.
//
//   BringShippedMapsUpToDate(settings.WorkingDir, settings.ProgramDir);

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TShippedMapVersion {
    const char* Name;     // the file name in templates/
    const char* Sha256;   // of the file's bytes, in hexadecimal
};

// Every version of every map the program has shipped, the current ones too.
const QList<TShippedMapVersion>& ShippedMapVersions();

// Whether the bytes are a version of the map of that name the program shipped.
bool IsShippedMapVersion(const QString& Name, const QByteArray& Bytes);

struct TMapsBroughtUpToDate {
    QStringList Updated;   // file names replaced by the shipped version
    QStringList Failed;    // "name: why" for those that could not be
};

// Replaces each map of WorkingDir's templates folder (its name found without
// regard to letter case) that is an earlier shipped version by the map
// ProgramDir ships (ProgramDir/Dataset/templates). Maps the folder lacks,
// maps the user changed and symbolic links are left as they are; so is
// everything when the program ships no maps.
TMapsBroughtUpToDate BringShippedMapsUpToDate(const QString& WorkingDir, const QString& ProgramDir);
