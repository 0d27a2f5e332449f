/*
 * Records in main.ini which new book a migration is filling and, at its end, makes that book the
 * current one. WriteMigrationTarget sets the name, ReadMigrationTarget fetches it for the import,
 * and EndMigration either moves it to Database or warns the user and leaves the file alone.
 */
#include "settings/MigrationTarget.h"

#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "settings/IniFile.h"

namespace {

const QString kGeneralSection = QStringLiteral("General");

// What the user is told when the old book stays the working directory's book.
void SayOldBookStays(const QString& why) {
    ShowMessageDlg(why + u' ' +
                       TranslateText(QStringLiteral("main.ini still names the old address book, and VelmoraProxy "
                                                    "migrates it again from the start when it is next started. The "
                                                    "program ends now, so that nothing is added to the unfinished "
                                                    "book.")),
                   TMsgDlgType::mtWarning, mbOK);
}

} // namespace

QString ReadMigrationTarget(const QString& iniPath) {
    return TIniFile(iniPath).ReadString(kGeneralSection, kMigrationTargetKey, QString());
}

void WriteMigrationTarget(const QString& iniPath, const QString& database) {
    TIniFile ini(iniPath);
    ini.WriteString(kGeneralSection, kMigrationTargetKey, database);
    ini.UpdateFile();
}

bool EndMigration(const QString& iniPath, const QString& target, bool whole) {
    // main.ini is not opened here, so both Database and MigrationTarget keep their values.
    if (!whole) {
        SayOldBookStays(TranslateText(QStringLiteral("The migration is not finished: not every contact of the old "
                                                     "address book was read into %1."))
                            .arg(QuotedValue(target)));
        return false;
    }
    try {
        TIniFile ini(iniPath);
        // Both edits happen in memory and reach the disk through the single UpdateFile, which
        // replaces the file as a whole; no reader can find one without the other.
        ini.WriteString(kGeneralSection, QStringLiteral("Database"), target);
        ini.DeleteKey(kGeneralSection, kMigrationTargetKey);
        ini.UpdateFile();
    } catch (const Exception& e) {
        // The two-argument arg fills both places at once, so a "%2" inside the book's name is not
        // taken for a placeholder.
        SayOldBookStays(TranslateText(QStringLiteral("main.ini could not be pointed at the new address book %1: %2"))
                            .arg(QuotedValue(target), BoundedMessage(e.Message())));
        return false;
    }
    return true;
}
