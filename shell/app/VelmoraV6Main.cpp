// VelmoraV6: the address book of a working directory in its main window.
#include "automation/ComServer.h"
#include "ProgramIcon.h"
#include "app/QtPrompter.h"
#include "app/Startup.h"
#include "app/TerminationSignals.h"
#include "base/Exceptions.h"
#include "data/DmG.h"
#include "settings/CommandSwitches.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Registering and unregistering show no window; they also run from an
// install script or over a terminal without a display.
bool ShowsNoWindow(const QStringList& arguments) {
    const TStartMode mode = StartModeFromArguments(arguments);
    return mode == TStartMode::smRegServer || mode == TStartMode::smUnregServer;
}

bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}

// Messages of a run without a display go to the terminal; questions take
// their safe answer (Cancel or No), as no one can see them.
class TConsolePrompter : public IPrompter {
public:
    int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons buttons, int) override {
        std::fprintf(stderr, "VelmoraV6: %s\n", text.toLocal8Bit().constData());
        if (buttons & mbCancel) return mrCancel;
        if (buttons & mbNo) return mrNo;
        return (buttons & mbOK) ? mrOk : mrCancel;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString BrowseFolder(const QString&, const QString&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
    // First of all: a password given with changepwd leaves the process's
    // arguments, which every local user can read; the program reads it from here.
    TPrivateArguments arguments(argc, argv, TEditionSwitches::Current);
    // Before any thread exists: see TerminationSignals.h.
    TTerminationSignals::BlockInThisThread();
    QStringList early;
    for (int i = 1; i < arguments.Argc(); ++i) early << QString::fromLocal8Bit(arguments.Argv()[i]);
    const bool headless = ShowsNoWindow(early) && !DisplayNamed();
    // Without a display the windowing layer would abort before any work.
    if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(arguments.Argc(), arguments.Argv());
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    // Every window without an icon of its own shows the program's.
    QApplication::setWindowIcon(ProgramIcon());
#ifdef VELMORA_FILE_VERSION
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_FILE_VERSION));
#endif
    TConsolePrompter console;
    // A failure of the sequence itself is reported here; the process then ends non-zero.
    QString failure;
    try {
        TStartupHooks hooks;
        if (headless) {
            SetPrompter(&console);
            hooks.InstallPrompter = false;
        }
        return RunVelmoraV6(app.arguments().mid(1), hooks);
    } catch (const Exception& e) {
        failure = ExceptionReport(e);
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("Unknown failure");
    }
    std::fprintf(stderr, "VelmoraV6: %s\n", failure.toLocal8Bit().constData());
    if (!headless) TQtPrompter().MessageDlg(failure, TMsgDlgType::mtError, mbOK, 0);
    return 3;
}
