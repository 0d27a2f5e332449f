#include "Upgrade.h"

#include "DbSettings.h"
#include "DmG.h"

#include "base/Messages.h"
#include "settings/GlobalVar.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace legacy {

namespace {

const QString kCalendarTemplate = QStringLiteral("iCalendarDescription.xsl");

// One piece of work of a step, with the message shown once the step's
// version is stored and the phrase of the box that reports its failure.
struct TStepWork {
    enum class TKind { Script, AddRelationshipName, CopyTemplate };
    TKind Kind;
    QString Script;
    QString Message;
    QString Phrase;
};

struct TUpgradeStep {
    // The step runs while DbVersion sorts before Bound (or equals it, when
    // Inclusive).
    QString Bound;
    bool Inclusive = false;
    QString Target;
    QList<TStepWork> Work;
    bool RenumberSections = false;
};

using K = TStepWork::TKind;

// The time stamps belong to the step to 2.6: its version is written only
// after them, so that a failed time-stamp script runs again on the next start.
const QList<TUpgradeStep>& Steps() {
    static const QList<TUpgradeStep> steps = {
        {"2.0", true, "2.1",
         {{K::Script, "Upgrade20to21.sql", "The database is upgraded to version 2.1", " while upgrading database to 2.1."}}},
        {"2.2", false, "2.2",
         {{K::AddRelationshipName, {}, "The database is upgraded to version 2.2.",
           " while upgrading database from 2.1 to 2.2."}}},
        {"2.3", false, "2.3",
         {{K::Script, "Upgrade22to23.sql", "The database is upgraded to version 2.3.",
           " while upgrading database from 2.2 to 2.3."}}},
        {"2.4", false, "2.4",
         {{K::Script, "Upgrade23to24.sql", "The database is upgraded to 2.4.",
           " while upgrading database from 2.3 to 2.4."}}},
        {"2.5", false, "2.5",
         {{K::Script, "Upgrade24to25.sql", "The database is upgraded to version 2.5.",
           " while upgrading database from 2.4 to 2.5."}}},
        {"2.6", false, "2.6",
         {{K::Script, "Upgrade25to26.sql", "The database is upgraded to version 2.6.",
           " while upgrading database from 2.5 to 2.6."},
          {K::Script, "Update26ForTimeStamps.sql", "The database is updated for timestamps.",
           " while updating timestamps."}}},
        {"2.7", false, "2.7",
         {{K::Script, "Upgrade26to27.sql", "The database is upgraded to version 2.7.",
           " while upgrading database from 2.6 to 2.7."}}},
        {"2.8", false, "2.8",
         {{K::Script, "Upgrade27to28.sql", "The database is upgraded to version 2.8.",
           " while upgrading database from 2.7 to 2.8."}},
         true},
        {kLegacyDbVersion, false, kLegacyDbVersion,
         {{K::CopyTemplate, {}, "The working directory is upgraded to version 2.9.",
           " while upgrading database from 2.8 to 2.9."}}},
    };
    return steps;
}

bool StepRuns(const TUpgradeStep& step, const QString& version) {
    // Byte-wise text order, as the versions were always compared.
    return step.Inclusive ? version <= step.Bound : version < step.Bound;
}

// The relationship name. The column may be there already when the step was
// cut off after it and before its version was stored.
void AddRelationshipName(TGDm& dm) {
    if (dm.OpenRead(QStringLiteral("select 1 from rdb$relation_fields where rdb$relation_name = 'PEOPLECOMPANY' "
                                   "and rdb$field_name = 'RELAT'")) > 0)
        return;
    dm.ExecSql(QStringLiteral("ALTER TABLE PEOPLECOMPANY ADD RELAT VARCHAR(64)"));
}

// A template the user has in the working directory already is kept.
void CopyTemplate(const QString& templateDir, const QString& workingDir) {
    namespace fs = std::filesystem;
    const fs::path source(QFile::encodeName(templateDir + kCalendarTemplate).toStdString());
    const fs::path folder(QFile::encodeName(workingDir + QStringLiteral("templates")).toStdString());
    const fs::path target = folder / QFile::encodeName(kCalendarTemplate).toStdString();
    std::error_code error;
    if (!fs::is_regular_file(source, error))
        throw EAppError(templateDir + kCalendarTemplate + QStringLiteral(" does not exist."));
    fs::create_directories(folder, error);
    if (!error) fs::copy_file(source, target, fs::copy_options::skip_existing, error);
    if (error)
        throw EAppError(QStringLiteral("%1 could not be copied into %2: %3")
                            .arg(templateDir + kCalendarTemplate, workingDir + QStringLiteral("templates"),
                                 QString::fromLocal8Bit(error.message().c_str())));
}

} // namespace

TDatabaseUpgrade::TDatabaseUpgrade(TGDm& dm, TDbSettings& dbSettings, TStationSettings& settings)
    : ScriptDir(settings.ProgramDir),
      TemplateDir(settings.ProgramDir + QStringLiteral("Dataset/templates/")),
      WorkingDir(settings.WorkingDir),
      dm_(dm),
      dbSettings_(dbSettings),
      settings_(settings) {}

bool TDatabaseUpgrade::Run() {
    for (const TUpgradeStep& step : Steps()) {
        if (!StepRuns(step, settings_.DbVersion)) continue;
        const QString before = settings_.DbVersion;
        const TStepWork* failing = &step.Work.front();
        try {
            // Firebird takes DDL into effect at commit, so each script's
            // statements are committed as they run; the version follows in a
            // transaction of its own, with the renumbering where there is one.
            for (const TStepWork& work : step.Work) {
                failing = &work;
                switch (work.Kind) {
                case K::Script:
                    // A script refused for its size has said so itself.
                    if (!dm_.ExecuteScriptFile(ScriptDir + work.Script)) return false;
                    break;
                case K::AddRelationshipName: AddRelationshipName(dm_); break;
                case K::CopyTemplate: CopyTemplate(TemplateDir, WorkingDir); break;
                }
            }
            failing = &step.Work.front();
            RunInTransaction(dm_, [&] {
                if (step.RenumberSections) RenumberSectionOrder(dm_);
                settings_.DbVersion = step.Target;
                dbSettings_.WriteDbVersion();
            });
        } catch (const Exception& e) {
            settings_.DbVersion = before;
            ShowMessageDlg(e.ClassName() + QLatin1Char('~') + e.Message() + failing->Phrase, TMsgDlgType::mtCustom,
                           mbOK);
            return false;
        }
        if (AnnounceSteps)
            for (const TStepWork& work : step.Work)
                ShowMessageDlg(TranslateText(work.Message), TMsgDlgType::mtInformation, mbOK);
        if (OnStepWritten) OnStepWritten(step.Target);
    }
    return true;
}

void RenumberSectionOrder(TGDm& dm) {
    // Row by row through the record key: two sections of one contact with
    // the same number get numbers of their own.
    dm.ExecSql(QStringLiteral(
        "EXECUTE BLOCK AS\n"
        "DECLARE k CHAR(8) CHARACTER SET OCTETS;\n"
        "DECLARE p INTEGER;\n"
        "DECLARE last_id INTEGER = 0;\n"
        "DECLARE n INTEGER = 0;\n"
        "BEGIN\n"
        "  FOR SELECT rdb$db_key, PeopleId FROM Sections WHERE OrderNo > 0 ORDER BY PeopleId, OrderNo\n"
        "      INTO :k, :p DO\n"
        "  BEGIN\n"
        "    IF (p <> last_id) THEN\n"
        "    BEGIN\n"
        "      last_id = p;\n"
        "      n = 0;\n"
        "    END\n"
        "    n = n + 1;\n"
        "    UPDATE Sections SET OrderNo = :n WHERE rdb$db_key = :k;\n"
        "  END\n"
        "END"));
}

} // namespace legacy
