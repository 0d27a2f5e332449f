#pragma once
// The in-place upgrade of a book written by an older release of the legacy
// edition to the layout of resources/legacy-schema.sql ("2.9"), one version
// step at a time. Each step runs the scripts shipped in the program folder
// (resources/legacy-upgrade/), then writes its version into the book; a step
// that fails stops the upgrade, leaves the book at the last version written
// and says so. The scripts may run again on a book they have already
// changed, so a step cut off before its version was written is simply
// repeated on the next start.
//
//   legacy::TDatabaseUpgrade upgrade(dm, dbSettings, settings);   // DbVersion read just before
//   bool atLevel = upgrade.Run();

#include <QString>

#include <functional>

class TStationSettings;

namespace legacy {

class TDbSettings;
class TGDm;

// The version the legacy edition brings every book to.
inline constexpr const char* kLegacyDbVersion = "2.9";

class TDatabaseUpgrade {
public:
    // The folders are the settings' program folder (scripts), its
    // Dataset/templates (the template copied) and the working directory.
    TDatabaseUpgrade(TGDm& dm, TDbSettings& dbSettings, TStationSettings& settings);

    // True when the book is at kLegacyDbVersion or above afterwards (also
    // when it already was); false when a step failed. Versions compare as
    // text, as they always did: "2.10" sorts before "2.2".
    bool Run();

    // Each with a trailing separator.
    QString ScriptDir;
    QString TemplateDir;
    QString WorkingDir;
    // Each step that worked says so in a message; a failed one always does.
    bool AnnounceSteps = true;
    // Called once a step's version is stored, with that version.
    std::function<void(const QString& version)> OnStepWritten;

private:
    TGDm& dm_;
    TDbSettings& dbSettings_;
    TStationSettings& settings_;
};

// Numbers each contact's sections with a positive order number 1, 2, 3, ...
// in their old order, rows of equal numbers in the order they are read;
// sections with 0 or below keep their number.
void RenumberSectionOrder(TGDm& dm);

} // namespace legacy
