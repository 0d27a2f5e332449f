#pragma once
// The legacy program's start-up as far as the data layer goes: the command
// line's connection switches, the working folder and its main.ini, the
// connection of GDm (with the offer to locate the database), the cached
// lists, the stored preferences and the database version.
//
//   legacy::TLegacyBook book;
//   int status = legacy::OpenLegacyBook(arguments, book);   // 0: open

#include "DbSettings.h"
#include "DmG.h"
#include "settings/CommandSwitches.h"

#include <QStringList>

#include <memory>

class TStationSettings;

namespace legacy {

// The objects of a running legacy program; the settings are StationSettings
// when it exists, else the book's own.
struct TLegacyBook {
    std::unique_ptr<TStationSettings> OwnSettings;
    TStationSettings* Settings = nullptr;
    std::unique_ptr<TGDm> Dm;
    std::unique_ptr<TDbSettings> DbSettings;
    ~TLegacyBook();
};

// Exit status of the start: 0 the book is open.
enum TStartStatus : int { StartOpen = 0, StartNotConnected = 1, StartNoDatabase = 2, StartFailed = 3, ExportFailed = 4 };

// offerLocate: when the connection fails, ask whether to locate the file.
// upgrade: bring a book of an older version to the legacy layout
// (TDatabaseUpgrade) before the cached lists are read; the program's own
// start asks for it, the command-line export does not.
int OpenLegacyBook(const QStringList& arguments, TLegacyBook& book, bool offerLocate = true, bool upgrade = false);

// The command line is read with the legacy edition's switch set
// (ReadCommandLine, TEditionSwitches::Legacy). The exportall switch: the whole book with its settings, relationships,
// mailing choices and embedded photos written to the file. The document goes
// to a temporary name beside it and is renamed into place, so a failed export
// leaves no file (an older file of that name stays). 0 when the file was
// written, else the start's status or ExportFailed.
int ExportAllContacts(const QStringList& arguments, const QString& fileName);

// The program: with exportall the export's status; else opens the book and
// reports, the status being OpenLegacyBook's.
int RunVelmoraV5(int argc, char** argv);

} // namespace legacy
