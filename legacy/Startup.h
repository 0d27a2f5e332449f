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
enum TStartStatus : int { StartOpen = 0, StartNotConnected = 1, StartNoDatabase = 2, StartFailed = 3 };

// Switches with a value take the next argument (an empty value in last
// place): changedir, changedb, changesvr, changeuser, changepwd, setlang,
// setcaller, exportall. Unknown arguments are skipped.
struct TLegacyCommandLine {
    QString WorkingDir, Database, Host, User, Password, Language, Caller, ExportFile;
    static TLegacyCommandLine Parse(const QStringList& arguments);
};

int OpenLegacyBook(const QStringList& arguments, TLegacyBook& book);

// The program: opens the book and reports; the status is OpenLegacyBook's.
int RunVelmoraV5(int argc, char** argv);

} // namespace legacy
